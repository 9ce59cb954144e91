/*
 * Applies the active skin's colours to flat buttons, start-page boxes and their labels.
 * SkinChildren reads the "TavoButtons2" colour set once per call and recolours each TTavoButton2
 * among a panel's or form's direct children; buttons on panels also get a fixed Segoe UI 10 pt
 * font. Start-page buttons take the "TavoButtons2_Startpages" set instead. Both paths give the
 * caption-less main-menu button its back glyph and tool tip. SkinDashboard colours a page and its
 * boxes, and picks each label's colour from its font size.
 */
#include "app/shell/SkinButtons.h"

#include "app/AppContext.h"
#include "app/Str.h"
#include "app/shell/ToolTips.h"
#include "i18n/Messages.h"
#include "ui/Controls.h"
#include "ui/Skin.h"
#include "ui/SmoothPanel.h"

namespace {

void ApplyColors(TTavoButton2& b, const TTavoButtonColors& c) {
  b.BorderColor = c.BorderColor;
  b.BorderColor_Hover = c.BorderColor_Hover;
  b.BorderColorDisabled = c.BorderColor_Disabled;
  b.FontColor_NormalEnabled = c.FontColor_NormalEnabled;
  b.FontColor_NormalDisabled = c.FontColor_NormalDisabled;
  b.FontColor_ActionButtonEnabled = c.FontColor_ActionButton;
  b.FaceColor_Normal = c.FaceColor_Normal;
  b.FaceColor_Normal_Hover = c.FaceColor_Normal_Hover;
  b.FaceColor_Disabled = c.FaceColor_Disabled;
  b.FaceColor_ActionButton = c.FaceColor_ActionButton;
  b.FaceColor_ActionButton_Hover = c.FaceColor_ActionButton_Hover;
}

// The caption-less button named TavoButton_MainMenu leads back to the main menu.
void SkinBackButton(TTavoButton2& b) {
  // The name is compared upper-cased, so any casing of TavoButton_MainMenu matches; a button under
  // that name that has a caption is left as it is.
  if (!b.Caption().empty() || str::Upper(b.Name) != L"TAVOBUTTON_MAINMENU") return;
  b.Glyph.LoadFromFile(AppContext().ProgramFolder + L"\\skins\\back.png");
  ToolTipManager().AddToList(&b, MESSAGE_BACKTOMAINMENU, MESSAGEHTML_TOOLTIPS_BACK);
}

void SkinChildren(TWinControl& parent, bool onPanel) {
  const TTavoButtonColors colors = ReadTavoButtonColors(L"TavoButtons2");
  // Only direct children are visited, so buttons nested inside a child panel are not reached by
  // this call.
  for (TControl* c : parent.Controls()) {
    auto* b = dynamic_cast<TTavoButton2*>(c);
    if (!b) continue;
    ApplyColors(*b, colors);
    if (onPanel) {
      b->Font.Name = L"Segoe UI";
      b->Font.Size = 10;
      // A zero PixelHeight makes Size the font's measure, the same rule FontPoints reads.
      b->Font.PixelHeight = 0;
    }
    SkinBackButton(*b);
    b->Invalidate();
  }
}

}  // namespace

void SkinButtonsOnPanel(TWinControl& panel) { SkinChildren(panel, true); }
void SkinButtonsOnForm(TForm& form) { SkinChildren(form, false); }

void SkinStartpageButton(TTavoButton2& button) {
  ApplyColors(button, ReadTavoButtonColors(L"TavoButtons2_Startpages"));
  SkinBackButton(button);
  button.Invalidate();
}

namespace {
// A label's font size in points (designed either in points or in pixels at 96 dpi).
int FontPoints(const TFontSpec& f) { return f.PixelHeight > 0 ? (f.PixelHeight * 3 + 3) / 4 : f.Size; }
}  // namespace

void SkinDashboardPanel(TAdvSmoothPanel& panel) {
  const TDashboardColors& c = ReadDashboardColors();
  panel.StartColor = c.BoxStartColor;
  panel.EndColor = c.BoxEndColor;
  panel.GlowColor = c.BoxGlowColor;
  panel.ShadowColor = c.ShadowColor;
  panel.ShadowOffset = c.ShadowOffset;
  for (TControl* child : panel.Controls()) {
    if (auto* b = dynamic_cast<TTavoButton2*>(child)) {
      SkinStartpageButton(*b);
    } else if (dynamic_cast<TLabel*>(child) || dynamic_cast<THTMLabel*>(child)) {
      // Inside a box every label is recoloured: below 14 pt it takes the normal text colour,
      // otherwise the header colour. A 16 px label is 12 pt, so it gets TextNormalColor.
      child->Font.Color = FontPoints(child->Font) < 14 ? c.TextNormalColor : c.BoxHeaderFontColor;
      child->Invalidate();
    }
  }
  panel.UpdateBackground();
  panel.Invalidate();
}

void SkinDashboard(TForm& page) {
  const TDashboardColors& c = ReadDashboardColors();
  page.Color = c.BackgroundColor;
  for (TControl* child : page.Controls()) {
    if (auto* box = dynamic_cast<TAdvSmoothPanel*>(child)) {
      SkinDashboardPanel(*box);
    } else if ((dynamic_cast<TLabel*>(child) || dynamic_cast<THTMLabel*>(child)) && FontPoints(child->Font) > 13) {
      child->Font.Color = c.BoxHeaderFontColor;
      child->Invalidate();
    }
  }
  page.Invalidate();
}
