#pragma once
// Button skinning: the flat buttons of panels, forms and start-page boxes take their colours from
// the active skin (read each time, so a changed skin.ini shows at the next skinning).
class TWinControl;
class TForm;
class TTavoButton2;
class TAdvSmoothPanel;

void SkinButtonsOnPanel(TWinControl& panel);
void SkinButtonsOnForm(TForm& form);
void SkinStartpageButton(TTavoButton2& button);

// The start page's colours from the skin's dashboard section: the page, its boxes (gradient, glow,
// shadow), the boxes' buttons and labels, and the page's large labels.
void SkinDashboard(TForm& page);
void SkinDashboardPanel(TAdvSmoothPanel& panel);
