/*
 * Checks the skinning of TavoButton2 buttons against a scratch skin.ini. SkinButtonsOnPanel gives
 * a panel's buttons the [TavoButtons2] colours and Segoe UI 10, and gives the button named
 * TavoButton_MainMenu a back glyph, the localised caption as its accessible name, and a tool tip.
 * SkinButtonsOnForm colours a form's own buttons and leaves their font, and SkinStartpageButton
 * applies the [TavoButtons2_Startpages] border. Global folders and the back caption are swapped in
 * at the start and put back at the end.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/shell/SkinButtons.h"
#include "app/shell/ToolTips.h"
#include "i18n/Messages.h"
#include "ui/Controls.h"
#include "ui/Skin.h"

using namespace testing_support;

namespace {

TEST(SkinButtons, PanelButtonsTakeTheSkinColoursAndTheBackButtonItsGlyph) {
  ScratchDir skin;
  // Every key gets a distinct value so each field can be traced to its own key; the start-page
  // section overrides only the border.
  WriteFileBytes(skin / L"skin.ini",
                 "[TavoButtons2]\r\nBorderColor=255\r\nBorderColor_Hover=65280\r\nBorderColor_Disabled=1\r\n"
                 "FontColor_NormalEnabled=2\r\nFontColor_NormalDisabled=3\r\nFontColor_ActionButton=4\r\n"
                 "FaceColor_Normal=5\r\nFaceColor_Normal_Hover=6\r\nFaceColor_Disabled=7\r\n"
                 "FaceColor_ActionButton=8\r\nFaceColor_ActionButton_Hover=9\r\n"
                 "[TavoButtons2_Startpages]\r\nBorderColor=16711680\r\n");
  // Only EXPECT checks follow, so the restore at the end is always reached.
  std::wstring savedSkin = AppContext().SkinFolder, savedProgram = AppContext().ProgramFolder;
  std::wstring savedCaption = MESSAGE_BACKTOMAINMENU;
  AppContext().SkinFolder = skin.path();
  // The back glyph is loaded from the shipped skins folder under the program folder.
  AppContext().ProgramFolder = DistDir();
  MESSAGE_BACKTOMAINMENU = L"Zurück";

  // The tool-tip list is the process's: it keeps the first registration of a (parent class, button
  // name) key for the whole run, and every module view's back button sits on a TPanel. The panel
  // here has a class of its own so that the entry looked at below is this test's registration,
  // whichever tests ran before; registrations are on whatever an earlier test left switched.
  struct ToolTipsOn {
    // Saved on construction and put back on destruction, so the global switch is restored however
    // the test ends.
    std::function<bool()> saved = ToolTipManager().Enabled;
    ToolTipsOn() { ToolTipManager().Enabled = nullptr; }
    ~ToolTipsOn() { ToolTipManager().Enabled = saved; }
  } toolTipsOn;
  const std::wstring panelClass = L"TPanel_SkinButtonsTest";
  TForm form(nullptr, L"TForm_SkinTest", L"Form_SkinTest", 400, 300);
  // A panel class used by no other test, so the tool-tip entry found below is this test's own.
  auto* panel = new TWinControl(&form, &form, panelClass, L"Panel_Bottom", 0, 200, 400, 100);
  auto* del = new TTavoButton2(&form, panel, L"TavoButton_Delete", 10, 10, 100, 30, L"Löschen");
  auto* back = new TTavoButton2(&form, panel, L"TavoButton_MainMenu", 120, 10, 40, 30, L"");
  auto* onForm = new TTavoButton2(&form, &form, L"TavoButton_Other", 10, 10, 100, 30, L"Andere");
  // Copied before any skinning, to show SkinButtonsOnForm leaves the font alone.
  const TFontSpec formFont = onForm->Font;

  SkinButtonsOnPanel(*panel);
  const std::wstring ini = skin / L"skin.ini";
  EXPECT_EQ(del->BorderColor, ReadSkinColor(ini, L"TavoButtons2", L"BorderColor"));
  EXPECT_EQ(del->BorderColor, (COLORREF)255);
  EXPECT_EQ(del->BorderColorDisabled, (COLORREF)1);
  EXPECT_EQ(del->FontColor_ActionButtonEnabled, (COLORREF)4);
  EXPECT_EQ(del->FaceColor_ActionButton_Hover, (COLORREF)9);
  EXPECT_EQ(del->Font.Name, L"Segoe UI");
  EXPECT_EQ(del->Font.Size, 10);
  EXPECT_FALSE(back->Glyph.Empty()) << "the back button shows skins\\back.png";
  EXPECT_TRUE(del->Glyph.Empty());
  int registered = 0;
  for (const auto& t : ToolTipManager().List())
    if (t.ParentClassName == panelClass && t.ControlName == L"TavoButton_MainMenu") {
      ++registered;
      EXPECT_EQ(t.Caption, L"Zurück");
      EXPECT_EQ(t.Text, MESSAGEHTML_TOOLTIPS_BACK);
    }
  EXPECT_EQ(registered, 1) << "the back button gets its tool tip";
  EXPECT_EQ(back->AccessibleName(), L"Zurück");
  EXPECT_TRUE(static_cast<bool>(back->OnMouseEnter)) << "hovering the back button shows the tip";
  // Panel skinning does not reach buttons placed straight on the form.
  EXPECT_NE(onForm->BorderColor, (COLORREF)255) << "buttons on the form are not the panel's";

  SkinButtonsOnForm(form);
  EXPECT_EQ(onForm->BorderColor, (COLORREF)255);
  EXPECT_EQ(onForm->Font, formFont) << "no font change for buttons on a form";

  SkinStartpageButton(*del);
  // Only the border is checked here; it now comes from the start-page section.
  EXPECT_EQ(del->BorderColor, (COLORREF)16711680);

  AppContext().SkinFolder = savedSkin;
  AppContext().ProgramFolder = savedProgram;
  MESSAGE_BACKTOMAINMENU = savedCaption;
}

}  // namespace
