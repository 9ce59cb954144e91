#pragma once
// Button skinning: the flat buttons of panels, forms and start-page boxes take their colours from
// the active skin (read each time, so a changed skin.ini shows at the next skinning).
class TWinControl;
class TForm;
class TTavoButton2;

void SkinButtonsOnPanel(TWinControl& panel);
void SkinButtonsOnForm(TForm& form);
void SkinStartpageButton(TTavoButton2& button);
