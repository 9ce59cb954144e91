// The program's side of the online-services library: the start-up's calls and their order, the
// end sequence, the internet menu built from the library, and every title-bar button, menu entry
// and dialog link that leads to the library or to the help and link pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "FakeOnlineLibrary.h"
#include "ShippedOnlineLibrary.h"
#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/main/ModuleForms.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleForms.h"
#include "app/shell/OnlineServices.h"
#include "app/shell/Options.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "i18n/WebEndpoints.h"
#include "ui/Synchronize.h"

using namespace testing_support;

namespace {

// Polls cond, handling one pending message and sleeping 5 ms per round, and returns false once
// more than timeoutMs has passed. The unsigned DWORD subtraction keeps the elapsed time right
// across a tick-count wrap: a start of 4294967290 and a current value of 10 give 16.
template <typename F>
bool PumpUntil(F cond, DWORD timeoutMs) {
  DWORD t0 = GetTickCount();
  while (!cond()) {
    if (GetTickCount() - t0 > timeoutMs) return false;
    ProcessMessagesOnce();
    Sleep(5);
  }
  return true;
}

// The stand-in library that writes down every call (FakeOnlineLibrary.h).
namespace fake = fake_inet;

// The shipped library, loaded by name, as the program's table.
struct ShippedLibrary {
  // The module is declared before calls, so it is loaded before the table is read from it. If the
  // file is missing the handle is null, and StartWithMenu stops the test on the table's Complete
  // check.
  HMODULE module = LoadLibraryW((DistDir() + L"\\orv_inet2.dll").c_str());
  TOrvInetCalls calls = OrvInetCallsOf(module);
  ~ShippedLibrary() {
    if (module) FreeLibrary(module);
  }
};

// Each test runs against the fake library with the program folder in a scratch directory, English
// as the language and no stored options. The process end is replaced by a counter, so an ordered
// end shows up in processEnds instead of ending the test run.
struct OnlineEnv : ::testing::Test {
  ScratchDir dir;
  std::wstring oldFolder, oldLangFile;
  int oldLcid = 0;
  int processEnds = 0;
  void SetUp() override {
    RegisterUiFonts();
    InitSynchronize();
    TAppContext& ctx = AppContext();
    // These three context fields are changed by the tests and are restored in TearDown.
    oldFolder = ctx.ProgramFolder, oldLangFile = ctx.LanguageFile, oldLcid = ctx.LanguageLcid;
    ctx.ProgramFolder = dir.path();
    ctx.SkinFolder = DistDir() + L"\\skins\\default";
    // LCID 1033 is English (United States), which is why the start-up reports the language as
    // en-us.
    ctx.LanguageLcid = 1033;
    ctx.TerminateNow = 0;
    SetFirstArgumentForTests(L"");
    // Removing the options key keeps values stored by earlier runs out of what the start-up sends
    // to the library.
    Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
    fake::calls.clear();
    // A checks result of 0 is one that lets the program go on, so start-ups in tests that do not
    // set it never end the process.
    fake::checksResult = fake::processResult = fake::menuCountCalls = 0;
    // The reset clears the once-per-process guard before the fake table is installed, so every
    // test sees a first start-up.
    ResetOnlineServicesForTests();
    InstallOnlineServices(&fake::Calls());
    SetProcessEndForTests([this] { ++processEnds; });
  }
  void TearDown() override {
    // The table is removed before the reset, and the hooks are cleared before the fixture, which
    // the process-end lambda captures, goes away.
    InstallOnlineServices(nullptr);
    ResetOnlineServicesForTests();
    SetProcessEndForTests(nullptr);
    SetShellOpenForTests(nullptr);
    // Translated forms fill the process-wide store and catalogue: later tests expect neither.
    ResetGlobalLangForTests();
    ResetMessageCatalogueForTests();
    Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
    TAppContext& ctx = AppContext();
    ctx.ProgramFolder = oldFolder, ctx.LanguageFile = oldLangFile, ctx.LanguageLcid = oldLcid;
    ctx.TerminateNow = 0;
  }
};

// ---- start-up and end ------------------------------------------------------------------------------------------
TEST_F(OnlineEnv, StartUpTellsTheLibraryEverythingInOrderOnceAndLogsTheChecks) {
  LogCapture log;
  // An arbitrary handle value that is never a real window: the fake only records it in the call
  // text.
  HWND main = reinterpret_cast<HWND>(0x1234);
  EXPECT_TRUE(OnlineServices_StartUp(main));
  const std::wstring key = L"SOFTWARE\\Orvanta\\Orvanta Lumentra\\orv_inet";
  const std::wstring hklm = fake::H(HKEY_LOCAL_MACHINE);
  // Product name is set twice, first with the fixed name and then with the display name. All three
  // registry keys point at the same machine key.
  std::vector<std::wstring> want = {L"Init 3",
                                    L"SetBaseFolder " + dir.path() + L"\\",
                                    std::wstring(L"SetProductID ") + kWebProductId,
                                    L"SetProductVersion 01.00.10",
                                    L"SetProductName Orvanta Lumentra",
                                    L"SetProductName " + AppContext().ProductDisplayName,
                                    L"SetProductLang en-us",
                                    L"SetRegistryKey " + hklm + L" " + key,
                                    L"SetUserRegistryKey " + hklm + L" " + key,
                                    L"SetSystemRegistryKey " + hklm + L" " + key,
                                    L"InitAnalyticsManager",
                                    L"StartAllChecks " + fake::H(main)};
  EXPECT_EQ(fake::calls, want);
  EXPECT_TRUE(log.Contains(L"oinet_StartAllChecks RETURNED = 0"));
  EXPECT_EQ(AppContext().TerminateNow.load(), 0);
  // A second start-up still reports success but adds no call, which shows the guard.
  EXPECT_TRUE(OnlineServices_StartUp(main));
  EXPECT_EQ(fake::calls.size(), want.size()) << "once per process";
  EXPECT_EQ(processEnds, 0);
}

// Results 1 and 7 end the program and 2 does not. Each round clears the recorded calls, the
// counter, TerminateNow and the guard, so the rounds do not see one another.
TEST_F(OnlineEnv, TheLibraryOrdersTheEndWithOneOrSeven) {
  HWND main = reinterpret_cast<HWND>(0x4321);
  for (int result : {1, 7, 2}) {
    SCOPED_TRACE(result);
    fake::calls.clear();
    processEnds = 0;
    AppContext().TerminateNow = 0;
    ResetOnlineServicesForTests();
    fake::checksResult = result;
    LogCapture log;
    const bool goesOn = OnlineServices_StartUp(main);
    const bool ends = result != 2;
    EXPECT_EQ(goesOn, !ends);
    EXPECT_EQ(AppContext().TerminateNow.load(), ends ? 1 : 0);
    EXPECT_EQ(processEnds, ends ? 1 : 0);
    std::vector<std::wstring> lines = log.lines();
    // Gives the index of the first log line equal to l, or lines.size() when there is none. The
    // ASSERT_LT below therefore proves that the line is present.
    auto at = [&](const std::wstring& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
    ASSERT_LT(at(L"oinet_StartAllChecks RETURNED = " + std::to_wstring(result)), static_cast<long>(lines.size()));
    if (!ends) {
      EXPECT_FALSE(log.Contains(L"KV15: TerminateNow"));
      EXPECT_NE(fake::calls.back(), L"Destroy");
      continue;
    }
    // Comparing the indexes shows that the end is logged after the checks' result.
    EXPECT_GT(at(L"KV15: TerminateNow"), at(L"oinet_StartAllChecks RETURNED = " + std::to_wstring(result)));
    ASSERT_GE(fake::calls.size(), 2u);
    // On an ordered end the library is shut down with the main window's handle, and Destroy is the
    // last call.
    EXPECT_EQ(fake::calls[fake::calls.size() - 2], L"Shutdown " + fake::H(main));
    EXPECT_EQ(fake::calls.back(), L"Destroy");
    // The process end later finds the library shut down already.
    size_t before = fake::calls.size();
    // A second shutdown, as the process end makes it, finds the library already down and records
    // nothing.
    OnlineServices_Shutdown(GetDesktopWindow());
    EXPECT_EQ(fake::calls.size(), before);
  }
}

// Two normal shutdowns record one Shutdown and Destroy pair, because the second call finds the
// library already down.
TEST_F(OnlineEnv, NormalEndShutsTheLibraryDownOnceWithTheDesktopHandle) {
  OnlineServices_Shutdown(GetDesktopWindow());
  OnlineServices_Shutdown(GetDesktopWindow());
  EXPECT_EQ(fake::calls, (std::vector<std::wstring>{L"Shutdown " + fake::H(GetDesktopWindow()), L"Destroy"}));
  EXPECT_EQ(processEnds, 0) << "the end sequence's process end is not part of a normal end";
}

// ---- the main window ---------------------------------------------------------------------------------------------
struct OnlineMainWindow : OnlineEnv {
  std::unique_ptr<TForm_KV7> main;
  // Every shell open after SetUp's hook is recorded here instead of opening anything.
  std::vector<std::wstring> opened;
  void SetUp() override {
    OnlineEnv::SetUp();
    std::vector<TModuleForm> forms = ProgramModuleForms();
    // Plain forms in place of the overview and one module: no start sequence runs here.
    for (TModuleForm& f : forms)
      for (const wchar_t* cls : {L"TForm_Websites", L"TForm_LM_Start"})
        if (f.FormClass == std::wstring(cls))
          f.Create = [cls](TComponent* o) { return new TForm(o, cls, std::wstring(cls).substr(1), 600, 400); };
    // The changed form list has to be installed before the main window is created.
    SetModuleForms(forms);
    main = std::make_unique<TForm_KV7>();
    main->ShowForm();
    main->Perform_EveryThingAfterOnCreate();
    SetShellOpenForTests([this](const std::wstring& a) { opened.push_back(a); });
  }
  void TearDown() override {
    main.reset();
    OnlineEnv::TearDown();
  }
  // The shipped library started for the main window, its internet menu built.
  void StartWithMenu(ShippedLibrary& lib) {
    // Complete fails when the library could not be loaded or lacks an entry, and the start-up is
    // not attempted then.
    ASSERT_TRUE(lib.calls.Complete());
    InstallOnlineServices(&lib.calls);
    // With ProgramFolder set to the distribution folder, the shipped library gets that folder as
    // its base folder instead of the scratch directory.
    AppContext().ProgramFolder = DistDir();
    ASSERT_TRUE(OnlineServices_StartUp(main->Handle()));
    main->INIT_INTERNETMENU();
  }
  // Returns the index of the navigation entry whose FormClass is cls, or -1 when no entry has it.
  int EntryOf(const std::wstring& cls) {
    for (size_t i = 0; i < main->Navi.size(); ++i)
      if (cls == main->Navi[i].FormClass) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(OnlineMainWindow, InternetMenuIsBuiltFromTheShippedLibrary) {
  ShippedLibrary lib;
  ASSERT_NO_FATAL_FAILURE(StartWithMenu(lib));
  const int count = lib.calls.GetMenuItemsCount(kOrvInetInternetMenu);
  ASSERT_GT(count, 0);
  // There is one menu item per library entry. An empty text becomes the separator caption "-", and
  // HelpContext carries the library's id for the entry.
  ASSERT_EQ(main->AdvPopupMenu_IM->Items.size(), static_cast<size_t>(count));
  int pictures = 0;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const TMenuItem& item = main->AdvPopupMenu_IM->Items[static_cast<size_t>(i)];
    std::wstring text = lib.calls.GetMenuItemsText(kOrvInetInternetMenu, i);
    EXPECT_EQ(item.Caption, text.empty() ? L"-" : text);
    EXPECT_EQ(item.HelpContext, lib.calls.GetMenuItemsID(kOrvInetInternetMenu, i));
    if (!item.Picture.Empty()) {
      ++pictures;
      EXPECT_EQ(item.Picture.Width(), 16);
      // The top byte of the centre pixel of the 16-pixel picture is its alpha, so a zero value
      // would mean a transparent centre.
      EXPECT_NE(item.Picture.PixelAt(8, 8) >> 24, 0u) << "the icon's picture is not blank";
    }
  }
  EXPECT_EQ(pictures, 1) << "the product page shows the program's icon";
  EXPECT_EQ(main->AdvPopupMenu_IM->Items[3].Caption, L"Send us your feedback") << "in the program's language";
  // The library is shut down and its table removed while lib still holds the module; lib frees it
  // only when the test's scope ends.
  OnlineServices_Shutdown(GetDesktopWindow());
  InstallOnlineServices(nullptr);
}

TEST_F(OnlineMainWindow, AChosenEntryGoesToTheLibraryWhichMayCloseTheWindow) {
  // With the fake installed, the menu has three entries, and the middle one is a separator.
  main->INIT_INTERNETMENU();
  ASSERT_EQ(main->AdvPopupMenu_IM->Items.size(), 3u);
  EXPECT_EQ(main->AdvPopupMenu_IM->Items[1].Caption, L"-");
  LogCapture log;
  // A result of 3 leaves the window open but makes the program rebuild the menu. The rebuild is
  // seen as a new count request, pumped for up to 30 s.
  fake::processResult = 3;
  int countsBefore = fake::menuCountCalls;
  TMenuItem& zwei = main->AdvPopupMenu_IM->Items[2];
  zwei.OnClick(zwei);
  EXPECT_EQ(fake::calls.back(), L"ProcessMenuItem " + fake::H(main->Handle()) + L" 22");
  EXPECT_TRUE(log.Contains(L"oinet_ProcessMenuItem RETURNED = 3"));
  ASSERT_TRUE(PumpUntil([&] { return fake::menuCountCalls > countsBefore; }, 30000)) << "the menu is rebuilt";
  EXPECT_EQ(main->AdvPopupMenu_IM->Items.size(), 3u);
  EXPECT_NE(main->Handle(), nullptr);

  // A result of 7 closes the main window the same way as the close button: TerminateNow becomes 1
  // and the handle becomes null.
  fake::processResult = 7;
  TMenuItem& eins = main->AdvPopupMenu_IM->Items[0];
  eins.OnClick(eins);
  EXPECT_TRUE(log.Contains(L"oinet_ProcessMenuItem RETURNED = 7"));
  EXPECT_EQ(AppContext().TerminateNow.load(), 1) << "closed as by the close button";
  EXPECT_EQ(main->Handle(), nullptr);
  MSG m;
  // Closing the main window posts WM_QUIT. Removing it keeps it from ending a later message loop
  // on this thread.
  PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// The visible top-level window of a class on this thread (a modal dialog being shown), or null.
HWND ShownWindowOfClass(const wchar_t* cls) {
  // The callback returns FALSE at the first visible window of the class, which stops the
  // enumeration. Class names longer than 63 characters are cut off and never match.
  struct Search {
    const wchar_t* cls;
    HWND found = nullptr;
    static BOOL CALLBACK Each(HWND w, LPARAM p) {
      auto* s = reinterpret_cast<Search*>(p);
      wchar_t name[64] = {};
      GetClassNameW(w, name, 64);
      if (!IsWindowVisible(w) || std::wstring(name) != s->cls) return TRUE;
      s->found = w;
      return FALSE;
    }
  } search{cls};
  EnumThreadWindows(GetCurrentThreadId(), &Search::Each, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The About dialog is modal: its links and its Ok button are clicked from a timer of this thread.
void CALLBACK ClickAboutLinks(HWND, UINT, UINT_PTR id, DWORD) {
  // Until the dialog is visible the callback just returns, so the 50 ms timer fires again. Once
  // the dialog is found the timer is killed first, so the clicks cannot run twice. Ok closes the
  // modal dialog, and ShowAbout returns.
  HWND h = ShownWindowOfClass(L"TForm_About");
  auto* about = h ? dynamic_cast<TForm*>(TControl::FromHandle(h)) : nullptr;
  if (!about) return;
  KillTimer(nullptr, id);
  for (const wchar_t* name : {L"TavoUnicodeSTButton_EULA", L"TavoUnicodeSTButton_Privacy", L"Button_Ok"})
    if (auto* c = dynamic_cast<TControl*>(about->FindComponentDeep(name))) c->Click();
}

TEST_F(OnlineMainWindow, FeedbackAndAboutLinksOpenTheirTargetsThroughTheLibrary) {
  main->Image_Feedback->Click();
  // Every link the library opens carries the same tail: product id, version, 0 and the language
  // code, separated by bars.
  const std::wstring tail = std::wstring(L"|") + kWebProductId + L"|01.00.10|0|en-us|";
  ASSERT_FALSE(fake::calls.empty());
  EXPECT_EQ(fake::calls.back(), L"OpenLinkTargetInBrowser feedback" + tail);
  fake::calls.clear();
  // The timer has to exist before ShowAbout, which does not return until the dialog closes. Its
  // ticks arrive in the dialog's own message loop.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, &ClickAboutLinks);
  main->ShowAbout(L"Über diese &Software");
  // The timer is killed here as well, in case the dialog was never found.
  KillTimer(nullptr, timer);
  EXPECT_EQ(fake::calls, (std::vector<std::wstring>{L"OpenLinkTargetInBrowser eula" + tail,
                                                    L"OpenLinkTargetInBrowser privacypolicy" + tail}));
  EXPECT_TRUE(opened.empty()) << "the library opens these pages, not the program";
}

// Clicks Configure and then Cancel on the Options dialog once it is visible, killing the timer
// first so this happens only once.
void CALLBACK CancelOptions(HWND, UINT, UINT_PTR id, DWORD) {
  HWND h = ShownWindowOfClass(L"TForm_Options");
  auto* d = h ? dynamic_cast<TForm_Options*>(TControl::FromHandle(h)) : nullptr;
  if (!d) return;
  KillTimer(nullptr, id);
  d->Button_ConfigChannels->Click();
  d->Button_Cancel->Click();
}

TEST_F(OnlineMainWindow, OptionsReportTheFeatureAndConfigureOpensTheLibrarysDialog) {
  // A new dialog, so each test starts from a dialog that has not been opened before.
  RecreateOptionsDialog();
  UINT_PTR timer = SetTimer(nullptr, 0, 50, &CancelOptions);
  main->OpenOptionsDialog();
  KillTimer(nullptr, timer);
  // The handle is read before DestroyOptionsDialog, and it is the one the fake recorded for
  // StartInfoChannelsConfig.
  HWND dialog = OptionsDialog()->Handle();
  EXPECT_EQ(fake::calls, (std::vector<std::wstring>{L"AnalyticsManagerAddFeature KV12.OTHER.OPTIONS 1",
                                                    L"StartInfoChannelsConfig " + fake::H(dialog)}));
  DestroyOptionsDialog();
}

// The shipped library's information window, reached as a user reaches it: from the internet menu
// over the main window, and from the Options dialog's button over that dialog. Each time it is
// owned by that window, which is disabled while it is open and enabled again once it is closed.
struct InfoWindowSeen {
  // Records the information window's owner, whether that owner was enabled while the window was
  // open, and the window's caption.
  HWND owner = nullptr;
  bool ownerEnabled = true;
  std::wstring caption;
};
// Globals, because a timer callback gets no context. The test clears both before starting the
// timer.
std::vector<InfoWindowSeen> g_infoSeen;
bool g_configClicked = false;
// On each tick an open information window is recorded and closed with Escape. Otherwise a visible
// Options dialog gets its Configure click, and the information window it opens is seen on a later
// tick of the nested loop. g_configClicked keeps ticks that arrive during that loop from clicking
// again.
void CALLBACK AnswerInfoWindowAndOptions(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND info = ShownWindowOfClass(L"TOrvInetInformation")) {
    HWND owner = GetWindow(info, GW_OWNER);
    wchar_t caption[256] = {};
    GetWindowTextW(info, caption, 256);
    // A null owner counts as not enabled.
    g_infoSeen.push_back({owner, owner && IsWindowEnabled(owner) != FALSE, caption});
    PostMessageW(info, WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
  HWND h = ShownWindowOfClass(L"TForm_Options");
  auto* d = h ? dynamic_cast<TForm_Options*>(TControl::FromHandle(h)) : nullptr;
  if (!d || g_configClicked) return;
  g_configClicked = true;
  d->Button_ConfigChannels->Click();  // returns once the window above is closed
  d->Button_Cancel->Click();
}

TEST_F(OnlineMainWindow, TheShippedLibrarysInformationWindowStandsOverTheMainWindowAndTheOptionsDialog) {
  ShippedLibrary lib;
  ASSERT_NO_FATAL_FAILURE(StartWithMenu(lib));
  TMenuItem* whatIsSent = nullptr;
  for (TMenuItem& item : main->AdvPopupMenu_IM->Items)
    if (item.HelpContext == 5) whatIsSent = &item;  // the library's "what is sent" entry
  ASSERT_NE(whatIsSent, nullptr);
  g_infoSeen.clear();
  g_configClicked = false;
  // One timer serves both steps and stays alive until the Options dialog has been closed.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, &AnswerInfoWindowAndOptions);
  whatIsSent->OnClick(*whatIsSent);
  ASSERT_EQ(g_infoSeen.size(), 1u);
  EXPECT_EQ(g_infoSeen[0].owner, main->Handle());
  EXPECT_FALSE(g_infoSeen[0].ownerEnabled);
  EXPECT_EQ(g_infoSeen[0].caption, L"Orvanta Lumentra – services and privacy") << "in the program's language";
  // Once the information window is closed, its owner is enabled again.
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));

  RecreateOptionsDialog();
  main->OpenOptionsDialog();
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_configClicked);
  ASSERT_EQ(g_infoSeen.size(), 2u);
  EXPECT_EQ(g_infoSeen[1].owner, OptionsDialog()->Handle());
  EXPECT_FALSE(g_infoSeen[1].ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(OptionsDialog()->Handle()));
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  DestroyOptionsDialog();
  OnlineServices_Shutdown(GetDesktopWindow());
  InstallOnlineServices(nullptr);
}

TEST_F(OnlineMainWindow, HelpButtonMenuAndF1OpenTheOnlineHelpOfTheModuleShown) {
  // LCID 1031 is German (Germany), so the help addresses carry de-de.
  AppContext().LanguageLcid = 1031;
  const std::wstring helpBase = std::wstring(kWebHelpEndpoint) + kWebProductId + L"/de-de/";
  LogCapture log;
  TMenuItem& help = main->AdvPopupMenu_Help->Items[0];
  help.OnClick(help);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.back(), helpBase + L"main") << "no module shown yet";
  EXPECT_TRUE(log.Contains(L"Call Online Help ; URL=" + helpBase + L"main"));
  // Shows the module whose form class is TForm_Websites, so its help topic becomes websites.
  main->NaviLabelClick(EntryOf(L"TForm_Websites"));
  // F1 on a focused control of the window.
  SendMessageW(main->NaviLabels[0]->Handle(), WM_KEYDOWN, VK_F1, 0);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened.back(), helpBase + L"websites");
  main->NaviLabelClick(0);  // the overview keeps the topic of the module before it
  help.OnClick(help);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened.back(), helpBase + L"websites");
  // Help pages are opened through the shell hook; the library gets no call.
  EXPECT_TRUE(fake::calls.empty()) << "the help pages are the program's own";
}

// ---- the Options dialog's language page and the translated shell items ------------------------------------
TEST_F(OnlineEnv, LanguageListShowsFlagsAndTheTranslationLinkOpensItsTarget) {
  // Two translation files but only one flag bitmap, so only the German row can get an image.
  ASSERT_TRUE(ForceFolders(dir / L"translation"));
  ASSERT_TRUE(ForceFolders(dir / L"Flags"));
  for (const wchar_t* f : {L"de-de.nlang3", L"fr-fr.nlang3"})
    ASSERT_TRUE(WriteTextFileLines(dir / (std::wstring(L"translation\\") + f), {L"MESSAGES.MESSAGE_BYTE=Byte"},
                                   TTextEncoding::Utf16LE));
  ASSERT_TRUE(CopyFileW((DistDir() + L"\\Flags\\de-de.bmp").c_str(), (dir / L"Flags\\de-de.bmp").c_str(), FALSE));
  // The process-wide language lists are replaced by the scan and restored after the dialog block.
  TLanguageLists saved = LanguageLists();
  LanguageLists().Clear();
  ScanTranslationFolder(dir / L"translation", LanguageLists());
  std::vector<std::wstring> opened;
  SetShellOpenForTests([&](const std::wstring& a) { opened.push_back(a); });
  {
    // The dialog lives in its own block so it is destroyed before the lists are restored.
    TForm_Options d(nullptr);
    ASSERT_EQ(d.ListView_Options_Language->ItemCount(), 2);
    for (int row = 0; row < 2; ++row) {
      const bool german = d.LanguageBaseNames[static_cast<size_t>(row)] == L"de-de";
      // An image index of 0 or more means the row shows a flag.
      EXPECT_EQ(d.ListView_Options_Language->ItemImage(row) >= 0, german) << "a flag only where there is a file";
    }
    THTMLabel* link = d.HTMLabel_Options_GUI_TranslationLinkTarget;
    EXPECT_NE(link->HTMLText().find(L"href=\"translation\""), std::wstring::npos);
    EXPECT_NE(link->Tag, 0) << "translated like any control";
    ASSERT_TRUE(static_cast<bool>(link->OnAnchorClick));
    // The anchor click and the Enter key each open the target once, which gives the two equal
    // entries checked below.
    link->OnAnchorClick(L"translation");
    // The keyboard reaches the link as well.
    EXPECT_TRUE(GetWindowLongW(link->Handle(), GWL_STYLE) & WS_TABSTOP);
    SendMessageW(link->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  }
  LanguageLists() = saved;
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], opened[0]);
  LCID current = MAKELCID(1033, SORT_DEFAULT);
  // The expected address is built from the product's Edition value, the user's locale code, the
  // program's current language (1033) and the target.
  EXPECT_EQ(opened[0], LinkTargetAddress(Reg_ReadString(HKEY_LOCAL_MACHINE, kProductRegKey, L"Edition"),
                                         LanguageCodeOfLocale(LOCALE_USER_DEFAULT), LanguageCodeOfLocale(current),
                                         L"translation"));
  EXPECT_NE(opened[0].find(L"&target=translation"), std::wstring::npos);
}

// Each case gives the expected texts for the help entry, the About entry, the translation link and
// the Firefox description of one language.
TEST_F(OnlineEnv, HelpMenuAndOptionsTextsComeInBothLanguages) {
  struct Case {
    const wchar_t* language;
    const wchar_t *help, *about, *link, *firefox;
  } cases[] = {{L"de-de", L"Hilfe", L"Über diese Software", L"Helfen Sie mit", L"Mozilla Firefox auf diesem Computer"},
               {L"en-us", L"Help", L"About this software", L"Help translate", L"Mozilla Firefox leaves on this"}};
  const std::wstring folder = DistDir() + L"\\translation";
  AppContext().ProgramFolder = DistDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.language));
    AppContext().LanguageFile = c.language;
    // The global language is switched before the forms are created; the test resets it at the end.
    SwitchGlobalLang(folder, c.language);
    TForm_KV7 main;
    LOAD_TRANSLATION_TO_FORM(folder, c.language, main);
    EXPECT_EQ(main.AdvPopupMenu_Help->Items[0].Caption, c.help);
    EXPECT_EQ(main.AdvPopupMenu_Help->Items[2].Caption, c.about);
    TForm_Options d(nullptr);
    EXPECT_NE(d.HTMLabel_Options_GUI_TranslationLinkTarget->HTMLText().find(c.link), std::wstring::npos);
    auto* firefox = dynamic_cast<THTMLabel*>(d.FindComponent(L"HTMLabel_Desc_TabSheet_FireFox"));
    ASSERT_NE(firefox, nullptr);
    EXPECT_NE(firefox->HTMLText().find(c.firefox), std::wstring::npos) << str::WideToUtf8(firefox->HTMLText());
  }
  ResetGlobalLangForTests();
}

TEST_F(OnlineEnv, TheTranslationDumpKeepsTheNewTextsAsTheyAre) {
  // The forms translated from the German file and dumped back into it change none of these lines.
  const std::wstring folder = dir / L"translation";
  ASSERT_TRUE(ForceFolders(folder));
  for (const wchar_t* f : {L"de-de.nlang3", L"index.txt"})
    ASSERT_TRUE(CopyFileW((DistDir() + L"\\translation\\" + f).c_str(), (folder + L"\\" + f).c_str(), FALSE));
  // linesOf collects the lines of the German file that start with these prefixes, in the order of
  // names. The ASSERT_EQ needs four matching lines in all.
  const std::vector<std::wstring> names = {L"Form_KV7.MenuItem_Help=", L"Form_KV7.MenuItem_About=",
                                           L"Form_Options.HTMLabel_Options_GUI_TranslationLinkTarget=",
                                           L"Form_Options.HTMLabel_Desc_TabSheet_FireFox="};
  auto linesOf = [&] {
    std::vector<std::wstring> all, mine;
    EXPECT_TRUE(ReadTextFileLines(folder + L"\\de-de.nlang3", all));
    for (const std::wstring& n : names)
      for (const std::wstring& l : all)
        if (l.rfind(n, 0) == 0) mine.push_back(l);
    return mine;
  };
  const std::vector<std::wstring> before = linesOf();
  ASSERT_EQ(before.size(), names.size());
  AppContext().LanguageFile = L"de-de";
  SwitchGlobalLang(folder, L"de-de");
  {
    TForm_KV7 main;
    LOAD_TRANSLATION_TO_FORM(folder, L"de-de", main);
    // Both forms are dumped into the same German file with the program's version.
    ASSERT_TRUE(SAVE_TRANSLATION_FROM_FORM(folder, L"de-de", main, L"01.00.10"));
  }
  {
    TForm_Options d(nullptr);
    ASSERT_TRUE(SAVE_TRANSLATION_FROM_FORM(folder, L"de-de", d, L"01.00.10"));
  }
  // The same lines before and after show that translating and dumping changed none of the new
  // texts.
  EXPECT_EQ(linesOf(), before);
}

}  // namespace
