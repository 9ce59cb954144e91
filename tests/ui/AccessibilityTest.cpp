// What screen readers and automation see of the controls (window class and text), and working the
// controls with the keyboard alone.
#include <gtest/gtest.h>

#include <functional>

#include "KeyPress.h"
#include "TestSupport.h"
#include "ui/Controls.h"

using testing_support::Press;

namespace {

std::wstring ClassOf(HWND h) {
  wchar_t buf[128] = {};
  GetClassNameW(h, buf, 128);
  return buf;
}

std::wstring TextOf(HWND h) {
  wchar_t buf[512] = {};
  GetWindowTextW(h, buf, 512);
  return buf;
}

struct AccessHost : ::testing::Test {
  // Each test gets a fresh 600×400 host form as a fixture member. The controls are created with
  // new and given the form as their first two arguments.
  void SetUp() override { RegisterUiFonts(); }
  TForm form{nullptr, L"TForm_TestHost", L"Form_TestHost", 600, 400};
};

TEST_F(AccessHost, EveryKindHasItsClassAndCarriesItsCaptionAsWindowText) {
  struct Kind {
    const wchar_t* windowClass;
    std::function<TControl*()> make;
    std::wstring first;
    std::function<void(TControl*)> change;  // a caption change the way callers make it
    std::wstring second;
  };
  int y = 0;
  // Each call moves y down by 30 and returns the new value, so the first control sits at 30 and
  // the second at 60, and no two controls overlap.
  auto at = [&y] { return y += 30; };
  // Changes the caption through the generic SetProperty path. The other kinds use their typed
  // setters, so both ways of changing a caption are covered.
  auto byProperty = [](const wchar_t* v) { return [v](TControl* c) { c->SetProperty(L"Caption", v); }; };
  const Kind kinds[] = {
      {L"TLabel", [&] { return new TLabel(&form, &form, L"Label_Total", 0, at(), 200, 20, L"12 Einträge"); },
       L"12 Einträge", [](TControl* c) { static_cast<TLabel*>(c)->SetCaption(L"13 Einträge"); }, L"13 Einträge"},
      {L"TAdvSmoothLabel", [&] { return new TAdvSmoothLabel(&form, &form, L"Label_Big", 0, at(), 200, 20, L"Suche"); },
       L"Suche", byProperty(L"Search"), L"Search"},
      {L"TTavoButton2", [&] { return new TTavoButton2(&form, &form, L"TavoButton_Delete", 0, at(), 100, 30, L"Jetzt löschen"); },
       L"Jetzt löschen", byProperty(L"Delete now"), L"Delete now"},
      {L"TAdvGlowButton", [&] { return new TAdvGlowButton(&form, &form, L"AdvGlowButton_Report", 0, at(), 100, 30, L"Bericht"); },
       L"Bericht", byProperty(L"Report"), L"Report"},
      {L"TTavoUnicodeSTButton", [&] { return new TTavoUnicodeSTButton(&form, &form, L"TavoUnicodeSTButton_EULA", 0, at(), 80, 20, L"EULA"); },
       L"EULA", byProperty(L"Licence"), L"Licence"},
      {L"TPellamMouseImage3State", [&] {
         auto* b = new TPellamMouseImage3State(&form, &form, L"Image_Close", 0, at(), 32, 32);
         b->SetAccessibleName(L"Schließen");
         return b;
       }, L"Schließen", byProperty(L"Close"), L"Close"},
      {L"THTMLabel", [&] {
         auto* l = new THTMLabel(&form, &form, L"HTMLabel_Status", 0, at(), 300, 20);
         l->SetHTMLText(L"<B>3</B> Einträge gefunden");
         return l;
       }, L"3 Einträge gefunden", [](TControl* c) { static_cast<THTMLabel*>(c)->SetHTMLText(L"Fertig"); }, L"Fertig"},
      {L"TAdvOfficeTabSet", [&] {
         auto* t = new TAdvOfficeTabSet(&form, &form, L"AdvOfficeTabSet1", 0, at(), 300, 28);
         t->Tabs = {L"Sprache", L"Benutzerkonten"};
         t->SetActiveTabIndex(1);
         return t;
       }, L"Benutzerkonten", [](TControl* c) { static_cast<TAdvOfficeTabSet*>(c)->SetActiveTabIndex(0); }, L"Sprache"},
      {L"TAdvProgressBar", [&] {
         auto* p = new TProgressBar(&form, &form, L"ProgressBar1", 0, at(), 300, 10);
         p->SetPosition(42);
         return p;
       }, L"42 %", [](TControl* c) { static_cast<TProgressBar*>(c)->SetPosition(100); }, L"100 %"},
      {L"Button", [&] { return new TCheckBox(&form, &form, L"CheckBox_Tooltips", 0, at(), 200, 20, L"Tooltips anzeigen"); },
       L"Tooltips anzeigen", byProperty(L"Show tool tips"), L"Show tool tips"},
  };
  for (const Kind& k : kinds) {
    TControl* c = k.make();
    SCOPED_TRACE(std::string(c->Name.begin(), c->Name.end()));
    ASSERT_NE(c->Handle(), nullptr);
    // Window classes are compared without regard to case.
    EXPECT_EQ(_wcsicmp(ClassOf(c->Handle()).c_str(), k.windowClass), 0) << "class " << ClassOf(c->Handle()).size();
    EXPECT_EQ(TextOf(c->Handle()), k.first);
    k.change(c);
    EXPECT_EQ(TextOf(c->Handle()), k.second) << "the window text follows the caption";
  }
  // A caption-less picture button is named by its accessible name; a caption wins over it.
  auto* back = new TTavoButton2(&form, &form, L"TavoButton_MainMenu", 0, 400, 40, 30, L"");
  // With no caption, the window text is the accessible name. Once a caption is set, the caption is
  // shown instead.
  back->SetAccessibleName(L"Zurück");
  EXPECT_EQ(TextOf(back->Handle()), L"Zurück");
  back->SetCaption(L"Hauptmenü");
  EXPECT_EQ(TextOf(back->Handle()), L"Hauptmenü");
}

// The custom list box answers standard LB_ messages. It reports a count of 3, no selection
// (LB_ERR), and a length of 5 for "b.org". An index past the end, such as 7, gives LB_ERR.
TEST_F(AccessHost, OwnListBoxAnswersLikeASystemListBox) {
  auto* l = new TListBox(&form, &form, L"ListBox_SafeCookies", 0, 0, 200, 100);
  l->SetItems({L"a.org", L"b.org", L"c.org"});
  HWND h = l->Handle();
  EXPECT_EQ(SendMessageW(h, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(h, LB_GETCURSEL, 0, 0), LB_ERR);
  wchar_t buf[16] = {};
  EXPECT_EQ(SendMessageW(h, LB_GETTEXTLEN, 1, 0), 5);
  EXPECT_EQ(SendMessageW(h, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf)), 5);
  EXPECT_EQ(std::wstring(buf), L"b.org");
  EXPECT_EQ(SendMessageW(h, LB_GETTEXT, 7, reinterpret_cast<LPARAM>(buf)), LB_ERR);
  int changes = 0;
  l->OnChange = [&](TComponent*) { ++changes; };
  // From no selection, Down selects 0 and then 1. End selects 2, and Down on the last item stays
  // there. That makes three changes (to 0, 1 and 2), and the window text follows the selected
  // item.
  SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(l->ItemIndex, 1);
  SendMessageW(h, WM_KEYDOWN, VK_END, 0);
  SendMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(l->ItemIndex, 2);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(SendMessageW(h, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(TextOf(h), L"c.org");
}

TEST_F(AccessHost, TheKeyboardAloneReachesAndPressesEveryControl) {
  int ok = 0, cancel = 0, navi = 0, image = 0;
  auto* okButton = new TTavoButton2(&form, &form, L"Button_Ok", 10, 10, 100, 30, L"Ok");
  auto* panel = new TPanel(&form, &form, L"Panel_Navi", 10, 50, 200, 120);
  auto* naviLabel = new TLabel(&form, panel, L"Label_BreadNavi_Big2_LM", 5, 5, 150, 30, L"Webseiten");
  naviLabel->SetTabStop(true);
  auto* disabled = new TTavoButton2(&form, panel, L"Button_Disabled", 5, 40, 100, 30, L"Aus");
  disabled->SetEnabled(false);
  auto* check = new TCheckBox(&form, panel, L"CheckBox1", 5, 80, 150, 20, L"Merken");
  auto* picture = new TPellamMouseImage3State(&form, &form, L"Image_Help", 250, 10, 32, 32);
  auto* edit = new TEdit(&form, &form, L"Edit_Filter", 250, 60, 200, 24);
  auto* cancelButton = new TTavoButton2(&form, &form, L"Button_Cancel", 250, 100, 100, 30, L"Abbrechen");
  new TLabel(&form, &form, L"Label_Plain", 250, 140, 100, 20, L"kein Halt");  // not a tab stop
  okButton->OnClick = [&](TComponent*) { ++ok; };
  cancelButton->OnClick = [&](TComponent*) { ++cancel; };
  naviLabel->OnClick = [&](TComponent*) { ++navi; };
  picture->OnClick = [&](TComponent*) { ++image; };
  form.DefaultButton = okButton;
  form.CancelButton = cancelButton;
  form.ShowForm();
  // Showing the form and handling its pending messages first lets the windows accept focus before
  // SetFocus is called.
  ProcessMessagesOnce();

  // Tab walks the tab stops in creation order, into the panel and the edit box, skipping the
  // disabled button and the plain label, and wraps; Shift+Tab walks back.
  SetFocus(okButton->Handle());
  ASSERT_EQ(GetFocus(), okButton->Handle());
  // The order runs from Ok: the panel's label (made a tab stop), the check box (the disabled
  // button is skipped), the picture, then the edit's inner edit window, which is the one holding
  // the focus. Cancel comes next, then Ok again, and the plain label never gets the focus.
  const HWND order[] = {naviLabel->Handle(), check->Handle(), picture->Handle(), edit->EditHandle(),
                        cancelButton->Handle(), okButton->Handle()};
  for (HWND want : order) {
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), want) << TextOf(want).size();
  }
  Press(VK_TAB, true);
  EXPECT_EQ(GetFocus(), cancelButton->Handle()) << "Shift+Tab goes back";
  Press(VK_TAB, true);
  EXPECT_EQ(GetFocus(), edit->EditHandle());

  // Enter and Space press own controls; in the edit field Enter is the default button and
  // Escape the cancel button.
  Press(VK_RETURN);
  EXPECT_EQ(ok, 1);
  Press(VK_ESCAPE);
  EXPECT_EQ(cancel, 1);
  SetFocus(naviLabel->Handle());
  // On the focused label both Enter and Space count as a click, so navi reaches 2.
  Press(VK_RETURN);
  Press(VK_SPACE);
  EXPECT_EQ(navi, 2);
  SetFocus(picture->Handle());
  Press(VK_SPACE);
  EXPECT_EQ(image, 1);
  EXPECT_EQ(ok, 1) << "a focused own button takes Enter itself";
  SetFocus(cancelButton->Handle());
  Press(VK_RETURN);
  EXPECT_EQ(cancel, 2);
  EXPECT_EQ(ok, 1);
  // A control that is not clicked (a list) leaves Enter to the default button.
  auto* list = new TListBox(&form, &form, L"ListBox1", 400, 200, 150, 100);
  SetFocus(list->Handle());
  Press(VK_RETURN);
  // ok reaches 2 because the list does not take Enter itself and passes it to the default button.
  EXPECT_EQ(ok, 2);

  // The focused control shows a focus mark; the same control without the focus does not.
  auto render = [](TControl* c) {
    void* bits = nullptr;
    HBITMAP bmp = CreateDib32(c->Width(), c->Height(), &bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    c->PaintAsShown(dc);
    GdiFlush();
    std::vector<uint32_t> px(static_cast<const uint32_t*>(bits),
                             static_cast<const uint32_t*>(bits) + static_cast<size_t>(c->Width()) * c->Height());
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
    return px;
  };
  for (TControl* c : std::initializer_list<TControl*>{okButton, naviLabel, picture}) {
    SCOPED_TRACE(std::string(c->Name.begin(), c->Name.end()));
    SetFocus(c->Handle());
    auto focused = render(c);
    // Focusing the form takes the focus off the control. More than 20 differing pixels between the
    // two paintings counts as a visible focus mark.
    SetFocus(form.Handle());
    auto unfocused = render(c);
    size_t differ = 0;
    for (size_t i = 0; i < focused.size(); ++i) differ += focused[i] != unfocused[i];
    EXPECT_GT(differ, 20u);
  }
}

}  // namespace
