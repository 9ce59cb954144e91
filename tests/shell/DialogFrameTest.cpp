// The dialogs of the main window (the Options dialog, the message dialogs, the browsers-open, safe-cookie,
// drive and About dialogs) sit centred over the main window or its module area, borderless, with the
// skin's edge and shadow right behind them.
#include <gtest/gtest.h>

#include <set>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/main/ModuleForms.h"
#include "app/shell/BrowsersOpen.h"
#include "app/shell/DialogFrame.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "cleaner/FormIC_SafeSites.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"
#include "privacy/FormPrivacyBackups.h"
#include "ui/Synchronize.h"
#include "undelete/FormUNDELETE_Drive.h"

using namespace testing_support;

namespace {

TEST(DialogFrame, PositionIsCentredOverTheArea) {
  struct Case {
    RECT area;
    int w, h;
    POINT want;
  } cases[] = {
      {{228, 39, 1122, 737}, 760, 540, {228 + 67, 39 + 79}},
      {{100, 100, 301, 201}, 100, 50, {150, 125}},     // halves rounded towards zero
      {{0, 0, 500, 400}, 700, 500, {-100, -50}},       // a larger dialog overlaps the area evenly
  };
  for (const Case& c : cases) {
    POINT p = CalcDialogPosition(c.area, c.w, c.h);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
  }
}

// True when `backdrop` comes after `dialog` and before `main` in the windows' z-order.
bool BackdropBetween(HWND dialog, HWND backdrop, HWND main) {
  for (HWND w = GetWindow(dialog, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == backdrop) return true;
    if (w == main) return false;
  }
  return false;
}

TForm_Options* g_modal = nullptr;
HWND g_mainWindow = nullptr;
struct {
  bool visible = false, betweenDialogAndMain = false;
} g_seen;
void CALLBACK LookInsideModalLoop(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND b = g_modal->Backdrop()->Handle();
  g_seen.visible = IsWindowVisible(b);
  g_seen.betweenDialogAndMain = BackdropBetween(g_modal->Handle(), b, g_mainWindow);
  g_modal->ModalResult = 2;
}

struct OptionsOverMainWindow : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    RegisterUiFonts();
    InitSynchronize();
    AppContext().ProgramFolder = dir.path();
    AppContext().TerminateNow = 0;
    SetFirstArgumentForTests(L"");
    Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
  }
  void TearDown() override { Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey); }
};

TEST_F(OptionsOverMainWindow, BorderlessOverTheModuleAreaWithEdgeAndShadowBehind) {
  for (const wchar_t* skin : {L"default", L"light"}) {
    SCOPED_TRACE(str::WideToUtf8(skin));
    AppContext().SkinFolder = DistDir() + L"\\skins\\" + skin;
    std::vector<TModuleForm> forms = ProgramModuleForms();
    for (TModuleForm& f : forms) f.Create = nullptr;  // empty module panels are enough here
    SetModuleForms(forms);
    TForm_KV7 main;
    main.ShowForm();
    main.Perform_EveryThingAfterOnCreate();
    TForm_Options d(nullptr);
    d.OwnerWindow = main.Handle();
    PlaceOverModuleArea(d);
    // Shown modally as the options button does; looked at from inside the modal loop.
    g_modal = &d;
    g_mainWindow = main.Handle();
    SetTimer(nullptr, 0, 300, LookInsideModalLoop);
    d.ShowModal();
    EXPECT_TRUE(g_seen.visible);
    EXPECT_TRUE(g_seen.betweenDialogAndMain) << "behind the dialog, in front of the main window";
    d.ShowForm();
    ProcessMessagesOnce();

    RECT area, dr;
    ASSERT_TRUE(ModuleAreaOnScreen(area));
    GetWindowRect(d.Handle(), &dr);
    EXPECT_EQ(dr.right - dr.left, d.Width()) << "no frame of the system's";
    EXPECT_EQ(GetWindowLongW(d.Handle(), GWL_STYLE) & WS_CAPTION, 0);
    POINT want = CalcDialogPosition(area, dr.right - dr.left, dr.bottom - dr.top);
    EXPECT_EQ(dr.left, want.x);
    EXPECT_EQ(dr.top, want.y);
    EXPECT_GE(dr.left, area.left) << "not over the navigation column";

    TDialogBackdrop* b = d.Backdrop();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(IsWindowVisible(b->Handle()));
    const TDialogFrameColors& c = b->Colors();
    RECT br;
    GetWindowRect(b->Handle(), &br);
    EXPECT_EQ(br.left, dr.left - 1);
    EXPECT_EQ(br.top, dr.top - 1);
    EXPECT_EQ(br.right, dr.right + 1 + c.ShadowOffset);
    EXPECT_EQ(br.bottom, dr.bottom + 1 + c.ShadowOffset);
    EXPECT_TRUE(BackdropBetween(d.Handle(), b->Handle(), main.Handle())) << "behind the dialog, in front of the main window";
    EXPECT_FALSE(IsWindowEnabled(b->Handle())) << "clicks never reach the backdrop";
    // The edge shows against the module area's background.
    EXPECT_NE(c.Edge, RGB(255, 255, 255));
    // Only the edge and the shadow belong to the backdrop: the corner beside the shadow shows what is under it.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(b->Handle(), rgn), ERROR);
    const int w = br.right - br.left, h = br.bottom - br.top;
    EXPECT_TRUE(PtInRegion(rgn, 0, 0));                                 // edge, top left
    EXPECT_TRUE(PtInRegion(rgn, w - 1, h - 1));                         // shadow, bottom right
    EXPECT_FALSE(PtInRegion(rgn, w - 1, 0)) << "top right beside the shadow";
    EXPECT_FALSE(PtInRegion(rgn, 0, h - 1)) << "bottom left below the edge";
    DeleteObject(rgn);

    d.Hide();
    ShowWindow(d.Handle(), SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(b->Handle())) << "goes with the dialog";
  }
  InstallModuleForms();
}

}  // namespace

namespace {

// No control of an Options page covers another or reaches past the page, in either language.
TEST_F(OptionsOverMainWindow, NoControlOfAPageCoversAnotherInEitherLanguage) {
  AppContext().SkinFolder = DistDir() + L"\\skins\\default";
  for (const wchar_t* language : {L"", L"en-us"}) {
    SCOPED_TRACE(language[0] ? "English" : "design");
    ResetGlobalLangForTests();
    ResetMessageCatalogueForTests();
    AppContext().LanguageFile = language;
    if (language[0]) LOAD_INTERNAL_ONLY(DistDir() + L"\\translation", language);
    TForm_Options d(nullptr);
    if (language[0]) {
      ASSERT_EQ(d.Button_Cancel->Caption(), L"Cancel");
    }
    for (TTabSheet* page : d.Pages) {
      SCOPED_TRACE(str::WideToUtf8(page->Name));
      std::vector<TControl*> shown;
      for (TControl* c : page->Controls())
        if (c->Visible()) shown.push_back(c);
      for (size_t i = 0; i < shown.size(); ++i) {
        RECT a{shown[i]->Left(), shown[i]->Top(), shown[i]->Left() + shown[i]->Width(),
               shown[i]->Top() + shown[i]->Height()};
        EXPECT_LE(a.right, page->Width()) << str::WideToUtf8(shown[i]->Name);
        EXPECT_LE(a.bottom, page->Height()) << str::WideToUtf8(shown[i]->Name);
        for (size_t j = i + 1; j < shown.size(); ++j) {
          RECT b{shown[j]->Left(), shown[j]->Top(), shown[j]->Left() + shown[j]->Width(),
                 shown[j]->Top() + shown[j]->Height()};
          RECT both;
          EXPECT_FALSE(IntersectRect(&both, &a, &b))
              << str::WideToUtf8(shown[i]->Name) << " and " << str::WideToUtf8(shown[j]->Name);
        }
        // A check box is as high as its caption needs at its width: nothing of it is cut.
        if (auto* cb = dynamic_cast<TCheckBox*>(shown[i])) {
          HDC dc = CreateCompatibleDC(nullptr);
          HGDIOBJ old = SelectObject(dc, GetUiFont(cb->Font));
          std::wstring text = cb->Caption();
          RECT r{0, 0, cb->Width() - 20, 0};
          DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
          SelectObject(dc, old);
          DeleteDC(dc);
          EXPECT_GE(cb->Height(), r.bottom - r.top) << str::WideToUtf8(cb->Name);
        }
      }
    }
  }
  ResetGlobalLangForTests();
  ResetMessageCatalogueForTests();
  AppContext().LanguageFile.clear();
}

}  // namespace

namespace {

// Each row of the language list shows its language's flag.
TEST_F(OptionsOverMainWindow, TheLanguageListShowsEachLanguageWithItsFlag) {
  AppContext().SkinFolder = DistDir() + L"\\skins\\default";
  ASSERT_TRUE(ForceFolders(dir / L"Flags"));
  for (const std::wstring& f : ListFiles(DistDir() + L"\\Flags", L"*.bmp"))
    ASSERT_TRUE(CopyFileW((DistDir() + L"\\Flags\\" + f).c_str(), (dir / (L"Flags\\" + f)).c_str(), FALSE));
  TLanguageLists saved = LanguageLists();
  ScanTranslationFolder(DistDir() + L"\\translation", LanguageLists());
  ASSERT_EQ(LanguageLists().Count(), 2u);
  {
    TForm_Options d(nullptr);
    ASSERT_EQ(d.ListView_Options_Language->ItemCount(), 2);
    ASSERT_NE(d.ListView_Options_Language->SmallImages(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(d.ListView_Options_Language->SmallImages()), 2);
    std::set<int> images;
    for (int row = 0; row < 2; ++row) images.insert(d.ListView_Options_Language->ItemImage(row));
    EXPECT_EQ(images, (std::set<int>{0, 1})) << "a flag of its own per row";
  }
  // A language without a flag file has a row without a picture.
  DeleteFileW((dir / L"Flags\\en-us.bmp").c_str());
  {
    TForm_Options d(nullptr);
    int withFlag = 0;
    for (int row = 0; row < d.ListView_Options_Language->ItemCount(); ++row)
      if (d.ListView_Options_Language->ItemImage(row) >= 0) ++withFlag;
    EXPECT_EQ(withFlag, 1);
  }
  LanguageLists() = saved;
}

}  // namespace

namespace {

// Every dialog of the main window, opened the way the program opens it, looked at from inside its
// modal loop: borderless, centred where it belongs, with the skin's edge and shadow right behind it,
// and the backdrop following it when it is moved.
struct TSeenDialog {
  bool found = false;
  std::wstring windowClass;
  RECT dialog{}, backdrop{}, area{};
  LONG style = 0;
  bool backdropVisible = false, betweenDialogAndMain = false, backdropDisabled = false;
  bool edgeAndShadowOnly = false;
  RECT backdropAfterMove{}, dialogAfterMove{};
  int shadowOffset = 0;
  COLORREF edge = 0;
  RECT checkBox{};
  TFontSpec checkBoxFont;
  std::wstring checkBoxText;
  std::wstring zorder;
  bool backgroundPicture = false;
};

TSeenDialog g_dialogSeen;
TDialogPlace g_expectedPlace = TDialogPlace::MainWindow;
HWND g_mainOfTable = nullptr;
int g_lookTries = 0;

BOOL CALLBACK FindShownDialog(HWND h, LPARAM out) {
  if (!IsWindowVisible(h)) return TRUE;
  if (auto* d = dynamic_cast<TSkinnedDialog*>(TControl::FromHandle(h))) {
    *reinterpret_cast<TSkinnedDialog**>(out) = d;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK LookAtTheShownDialog(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  TSkinnedDialog* d = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&d));
  if (!d) {
    // Not shown yet (or never): look again a little later rather than leave the loop running.
    if (++g_lookTries < 50) SetTimer(nullptr, 0, 100, LookAtTheShownDialog);
    return;
  }
  TSeenDialog& s = g_dialogSeen;
  s.found = true;
  wchar_t cls[128] = {};
  GetClassNameW(d->Handle(), cls, 128);
  s.windowClass = cls;
  GetWindowRect(d->Handle(), &s.dialog);
  s.style = GetWindowLongW(d->Handle(), GWL_STYLE);
  s.backgroundPicture = !d->BackgroundPicture.Empty();
  if (g_expectedPlace == TDialogPlace::ModuleArea) ModuleAreaOnScreen(s.area);
  else GetWindowRect(g_mainOfTable, &s.area);
  if (TDialogBackdrop* b = d->Backdrop()) {
    HWND bh = b->Handle();
    s.backdropVisible = IsWindowVisible(bh);
    s.backdropDisabled = !IsWindowEnabled(bh);
    s.betweenDialogAndMain = BackdropBetween(d->Handle(), bh, g_mainOfTable);
    // The visible windows from the top, for the message of a failure.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
      wchar_t c[64] = {};
      GetClassNameW(w, c, 64);
      if (IsWindowVisible(w)) s.zorder += std::wstring(c) + L" ";
    }
    GetWindowRect(bh, &s.backdrop);
    s.shadowOffset = b->Colors().ShadowOffset;
    s.edge = b->Colors().Edge;
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(bh, rgn) != ERROR) {
      const int w = s.backdrop.right - s.backdrop.left, h = s.backdrop.bottom - s.backdrop.top;
      s.edgeAndShadowOnly = PtInRegion(rgn, 0, 0) && PtInRegion(rgn, w - 1, h - 1) && !PtInRegion(rgn, w - 1, 0) &&
                            !PtInRegion(rgn, 0, h - 1);
    }
    DeleteObject(rgn);
    // Dragged somewhere else: the edge and the shadow go along.
    SetWindowPos(d->Handle(), nullptr, s.dialog.left + 37, s.dialog.top + 23, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(d->Handle(), &s.dialogAfterMove);
    GetWindowRect(bh, &s.backdropAfterMove);
  }
  // A check box shown over the dialog's background picture is no wider than its caption needs.
  for (TControl* c : d->Controls())
    if (auto* cb = dynamic_cast<TCheckBox*>(c); cb && cb->Visible()) {
      s.checkBox = RECT{cb->Left(), cb->Top(), cb->Left() + cb->Width(), cb->Top() + cb->Height()};
      s.checkBoxText = cb->Caption();
      s.checkBoxFont = cb->Font;
    }
  // Leave it the way a person would.
  if (d->CancelButton) d->CancelButton->Click();
  else d->ModalResult = 2;
}

struct DialogsOverMainWindow : OptionsOverMainWindow {};

TEST_F(DialogsOverMainWindow, EachDialogIsBorderlessWithEdgeAndShadowAndCentredWhereItBelongs) {
  struct Kind {
    const char* name;
    const wchar_t* windowClass;
    TDialogPlace place;
    bool picture;  // the skin gives it a background picture
    std::function<void(TForm_KV7&)> open;  // shows it modally, as the program does
  };
  const Kind kinds[] = {
      {"question", L"TForm_YesNo", TDialogPlace::MainWindow, true,
       [](TForm_KV7&) { AskYesOrNo(L"Sollen die <B>ausgewählten Einträge</B> gelöscht werden?", 7); }},
      {"information", L"TForm_YesNo", TDialogPlace::MainWindow, true, [](TForm_KV7&) { Show_Info(L"Fertig."); }},
      {"reboot note", L"TForm_YesNo", TDialogPlace::MainWindow, true,
       [](TForm_KV7&) { Show_InfoWithCheckBox(3, L"Neustart nötig.", L"Diesen Hinweis nicht mehr anzeigen"); }},
      {"browsers open", L"TForm_BrowsersOpen", TDialogPlace::ModuleArea, true,
       [](TForm_KV7&) { AskCloseBrowsersAndRetry(kBrowsersOpen_Chrome | kBrowsersOpen_EdgeChrome); }},
      {"first-run note", L"TForm_BrowsersOpen", TDialogPlace::ModuleArea, true,
       [](TForm_KV7&) { ShowBrowsersOpenInfo(L"Web-Sitzungen", L"Erklärung", L"Nicht mehr anzeigen"); }},
      {"failed-deletions report", L"TForm_BrowsersOpen", TDialogPlace::ModuleArea, true,
       [](TForm_KV7&) { ShowBrowsersOpenReport(L"Verwendete Objekte", L"<B>3 Einträge</B> blieben."); }},
      {"privacy backups", L"TForm_PrivacyBackups", TDialogPlace::MainWindow, false,
       [](TForm_KV7& main) {
         TForm_PrivacyBackups d(nullptr);
         d.OwnerWindow = main.Handle();
         d.ShowModal();
       }},
      {"safe cookies", L"TForm_IC_SafeSites", TDialogPlace::ModuleArea, false,
       [](TForm_KV7&) {
         TForm_IC_SafeSites d(nullptr);
         d.SearchHosts = [] { return std::vector<std::wstring>{L"a.test"}; };
         d.Run();
       }},
      {"drive", L"TForm_UNDELETE_Drive", TDialogPlace::MainWindow, true,
       [](TForm_KV7& main) {
         TForm_UNDELETE_Drive d(nullptr);
         d.OwnerWindow = main.Handle();
         d.ShowModal();
       }},
      {"about", L"TForm_About", TDialogPlace::MainWindow, true, [](TForm_KV7& main) { main.ShowAbout(L"Über"); }},
      {"options", L"TForm_Options", TDialogPlace::ModuleArea, false,
       [](TForm_KV7& main) {
         TForm_Options d(nullptr);
         d.OwnerWindow = main.Handle();
         d.ShowModal();
       }},
  };
  for (const wchar_t* skin : {L"default", L"light"}) {
    AppContext().SkinFolder = DistDir() + L"\\skins\\" + skin;
    std::vector<TModuleForm> forms = ProgramModuleForms();
    for (TModuleForm& f : forms) f.Create = nullptr;
    SetModuleForms(forms);
    TForm_KV7 main;
    main.ShowForm();
    main.Perform_EveryThingAfterOnCreate();
    // Not centred on the screen, so that "centred on the screen" and "over the main window" differ.
    SetWindowPos(main.Handle(), nullptr, 40, 30, 1122, 737, SWP_NOZORDER | SWP_NOACTIVATE);
    ProcessMessagesOnce();
    g_mainOfTable = main.Handle();
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(k.name) + " / " + str::WideToUtf8(skin));
      g_dialogSeen = TSeenDialog{};
      g_expectedPlace = k.place;
      g_lookTries = 0;
      SetTimer(nullptr, 0, 300, LookAtTheShownDialog);
      k.open(main);
      const TSeenDialog& s = g_dialogSeen;
      ASSERT_TRUE(s.found) << "no dialog was shown";
      EXPECT_EQ(s.windowClass, k.windowClass);
      if (k.picture) {
        EXPECT_TRUE(s.backgroundPicture) << "the skin's picture fills it";
      }
      EXPECT_EQ(s.style & (WS_CAPTION | WS_BORDER | WS_DLGFRAME), 0) << "no caption bar or frame of the system's";
      POINT want = CalcDialogPosition(s.area, s.dialog.right - s.dialog.left, s.dialog.bottom - s.dialog.top);
      EXPECT_EQ(s.dialog.left, want.x);
      EXPECT_EQ(s.dialog.top, want.y);
      EXPECT_TRUE(s.backdropVisible);
      EXPECT_TRUE(s.backdropDisabled) << "clicks never reach the backdrop";
      EXPECT_TRUE(s.betweenDialogAndMain)
          << "behind the dialog, in front of the main window: " << str::WideToUtf8(s.zorder);
      EXPECT_TRUE(s.edgeAndShadowOnly) << "the backdrop is only the edge and the shadow";
      EXPECT_NE(s.edge, RGB(255, 255, 255)) << "the edge shows against a white page";
      EXPECT_EQ(s.backdrop.left, s.dialog.left - 1);
      EXPECT_EQ(s.backdrop.top, s.dialog.top - 1);
      EXPECT_EQ(s.backdrop.right, s.dialog.right + 1 + s.shadowOffset);
      EXPECT_EQ(s.backdrop.bottom, s.dialog.bottom + 1 + s.shadowOffset);
      EXPECT_EQ(s.dialogAfterMove.left, s.dialog.left + 37);
      EXPECT_EQ(s.backdropAfterMove.left, s.dialogAfterMove.left - 1) << "follows the dialog";
      EXPECT_EQ(s.backdropAfterMove.top, s.dialogAfterMove.top - 1) << "follows the dialog";
      if (!s.checkBoxText.empty()) {
        // Its box, the gap and the caption; no empty strip beyond.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetUiFont(s.checkBoxFont));
        SIZE ext{};
        GetTextExtentPoint32W(dc, s.checkBoxText.c_str(), static_cast<int>(s.checkBoxText.size()), &ext);
        SelectObject(dc, old);
        DeleteDC(dc);
        EXPECT_LT(s.checkBox.right - s.checkBox.left, ext.cx + 80) << str::WideToUtf8(s.checkBoxText);
      }
    }
  }
  InstallModuleForms();
}

// The safe-cookie dialog has no frame of the system's but keeps its size grip: the client area is
// the whole window, and a resize takes the edge and the shadow along.
TEST_F(DialogsOverMainWindow, TheSafeCookieDialogResizesWithoutASystemFrame) {
  AppContext().SkinFolder = DistDir() + L"\\skins\\default";
  TForm_IC_SafeSites d(nullptr);
  d.SearchHosts = [] { return std::vector<std::wstring>{}; };
  d.ShowForm();
  ProcessMessagesOnce();
  RECT wr, cr;
  GetWindowRect(d.Handle(), &wr);
  GetClientRect(d.Handle(), &cr);
  EXPECT_EQ(wr.right - wr.left, cr.right) << "no frame shows";
  EXPECT_EQ(wr.bottom - wr.top, cr.bottom);
  EXPECT_NE(GetWindowLongW(d.Handle(), GWL_STYLE) & WS_THICKFRAME, 0) << "the size grip's sizing command needs it";
  SetWindowPos(d.Handle(), nullptr, 0, 0, 900, 650, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ProcessMessagesOnce();
  ASSERT_NE(d.Backdrop(), nullptr);
  RECT br;
  GetWindowRect(d.Backdrop()->Handle(), &br);
  GetWindowRect(d.Handle(), &wr);
  EXPECT_EQ(br.right, wr.right + 1 + d.Backdrop()->Colors().ShadowOffset);
  EXPECT_EQ(br.bottom, wr.bottom + 1 + d.Backdrop()->Colors().ShadowOffset);
  EXPECT_EQ(d.ClientWidth(), 900);
  // The grip sits in the bottom right corner of the enlarged dialog.
  d.Hide();
  ShowWindow(d.Handle(), SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(d.Backdrop()->Handle())) << "goes with the dialog";
}

}  // namespace
