/*
 * Exercises the program's shell inside the test process: pure layout arithmetic, the main window's
 * module switching, kept views, navigation locks, icons, sizes and close, the yes/no dialogs, tool
 * tips, the thread timer and the Options dialog. ShellEnv points the app context at a scratch
 * folder and the shipped default skin, and removes the options registry key before and after each
 * test. MainWindow builds on it: it swaps two module factories for counting fakes before it makes
 * and shows the real main window. Deferred work arrives as queued messages, so tests drive the GUI
 * thread's queue themselves through Pump and PumpUntil. Dialog tests answer through
 * g_DialogShownHook, which the Dialogs fixture clears afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Registry.h"
#include "app/main/ModuleForms.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "app/shell/ThreadTimer.h"
#include "app/shell/ToolTips.h"
#include "ui/Skin.h"
#include "ui/Synchronize.h"

using namespace testing_support;

namespace {

// Runs the GUI thread's queue for `ms` milliseconds.
void Pump(DWORD ms) {
  // The difference is unsigned, so the elapsed time stays right even when GetTickCount wraps past
  // zero.
  DWORD t0 = GetTickCount();
  while (GetTickCount() - t0 < ms) {
    ProcessMessagesOnce();
    // The short sleep keeps the loop from spinning a core while nothing is queued.
    Sleep(5);
  }
}

// Checks the condition before each round, so a condition that already holds returns true at once
// without running any message. It gives up with false only once more than timeoutMs has passed and
// the condition still fails.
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

struct ShellEnv : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    // Fonts and the synchronisation set-up come before any form is built.
    RegisterUiFonts();
    InitSynchronize();
    // Data files the dialogs read and write, such as data\SafeCookies.txt, resolve against this
    // folder, so each test starts with an empty one.
    AppContext().ProgramFolder = dir.path();
    AppContext().SkinFolder = DistDir() + L"\\skins\\default";
    // The close test sets this flag to 1, so it is cleared for every test.
    AppContext().TerminateNow = 0;
    // An empty first argument leaves the navigation unlocked; the lock test sets "-TASK" and
    // relies on this reset too.
    SetFirstArgumentForTests(L"");
    // With no stored options every dialog loads its designed defaults; TearDown deletes the key
    // again so no value outlives the test.
    Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
  }
  void TearDown() override { Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey); }
};

// ---- pure geometry ---------------------------------------------------------------------------------
TEST(ShellGeometry, ToolTipPlacementBelowOrAbove) {
  // bottomLeft and cw, ch describe the control; limit is the lowest row a tip may reach; the tip
  // is always 360 by 130. In the first case x = 100 + 32/2 - 360/2 = -64.
  struct Case {
    POINT bottomLeft;
    int cw, ch, limit;
    POINT want;
  } cases[] = {
      {{100, 200}, 32, 32, 1000, {100 + 16 - 180, 204}},   // room below: 4 px under the control
      {{100, 900}, 32, 32, 1000, {-64, 904 - 130 - 32 - 8}},  // 904 + 130 + 4 > 1000: above the control
      {{100, 862}, 32, 32, 1000, {-64, 866}},              // exactly fits: 866 + 130 + 4 = 1000
      {{100, 863}, 32, 32, 1000, {-64, 867 - 170}},        // one pixel more goes above
      {{0, 10}, 33, 20, 1000, {16 - 180, 14}},             // integer halves, no clamping to the screen
  };
  for (const Case& c : cases) {
    // Above the control the top is the bottom + 4 - 130 - ch - 8: 900 + 4 - 170 = 734 in the
    // second case.
    POINT p = CalcToolTipPosition(c.bottomLeft, c.cw, c.ch, 360, 130, c.limit);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
  }
}

TEST(ShellGeometry, NavigationLayoutAndWindowLimits) {
  // With 24 the icon sits 13 below its label (79 to 92), which fits (50 - 24) / 2; labels are 50
  // apart, so the eleventh is at 79 + 10 * 50.
  std::vector<TNaviSlot> s = CalcNaviLayout(11, 24);
  ASSERT_EQ(s.size(), 11u);
  EXPECT_EQ(s[0].LabelTop, 79);
  EXPECT_EQ(s[0].IconTop, 92);
  EXPECT_EQ(s[10].LabelTop, 79 + 500);
  EXPECT_EQ(CalcNaviLayout(1, 25)[0].IconTop, 79 + 12) << "12.5 rounds to even";
  EXPECT_EQ(CalcNaviLayout(1, 23)[0].IconTop, 79 + 14) << "13.5 rounds to even";
  // 1040 gives 1052, while 1075 would go past the desktop and is held at 1080 - 1.
  EXPECT_EQ(CalcMaxWindowHeight(1040, 1080), 1052);
  EXPECT_EQ(CalcMaxWindowHeight(1075, 1080), 1079) << "at most the desktop height minus one";
}

// ---- main window -------------------------------------------------------------------------------------
struct FakeModule : TForm {
  // Static and shared by every fake view, so MainWindow::SetUp sets them back to zero before each
  // test.
  static inline int created = 0, shown = 0, freed = 0;
  // The name drops the leading T, so TForm_Websites is named Form_Websites, the name the log lines
  // below look for.
  FakeModule(TComponent* owner, const std::wstring& cls) : TForm(owner, cls, cls.substr(1), 600, 400) {
    ++created;
    OnShow = [] { ++shown; };
    // The show handler is set before DoCreate so the count covers every showing.
    DoCreate();
  }
  ~FakeModule() override { ++freed; }
};

// The program's own form table, with the given factories in place of the table's.
void InstallFormsWith(const std::vector<std::pair<std::wstring, TFormFactory>>& factories) {
  // Starts from the full program table; a factory whose class is in no row is ignored.
  std::vector<TModuleForm> forms = ProgramModuleForms();
  for (const auto& [cls, make] : factories)
    for (TModuleForm& f : forms)
      if (cls == f.FormClass) f.Create = make;
  // SetUp calls this before the main window is made.
  SetModuleForms(forms);
}

struct MainWindow : ShellEnv {
  // Reset in TearDown before ShellEnv's, so the window and its views are gone before the options
  // key is removed.
  std::unique_ptr<TForm_KV7> main;
  void SetUp() override {
    ShellEnv::SetUp();
    FakeModule::created = FakeModule::shown = FakeModule::freed = 0;
    std::vector<std::pair<std::wstring, TFormFactory>> fakes;
    for (const wchar_t* cls : {L"TForm_Websites", L"TForm_WebVisits"})
      fakes.emplace_back(cls, [cls](TComponent* o) { return new FakeModule(o, cls); });
    InstallFormsWith(fakes);
    main = std::make_unique<TForm_KV7>();
    main->ShowForm();
    // Called after ShowForm, as the program does once its window exists.
    main->Perform_EveryThingAfterOnCreate();
  }
  void TearDown() override {
    main.reset();
    ShellEnv::TearDown();
  }
  // Gives -1 for a class that has no navigation entry.
  int EntryOf(const std::wstring& cls) {
    for (size_t i = 0; i < main->Navi.size(); ++i)
      if (cls == main->Navi[i].FormClass) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(MainWindow, KeptModulesAreReusedOthersRecreated) {
  // Captures log lines from here on, so only this test's switches are searched.
  LogCapture log;
  main->NaviLabelClick(EntryOf(L"TForm_Websites"));
  ASSERT_NE(main->CurrentModuleForm, nullptr);
  TForm* websites = main->CurrentModuleForm;
  EXPECT_EQ(websites->Parent(), main->Panel1) << "embedded in the module area";
  // From now on this view survives a switch away and is handed back when its entry is chosen
  // again.
  main->KeepFormLoaded_Add(L"TForm_Websites", websites);
  EXPECT_TRUE(log.Contains(L"KeepFormLoaded_Add ; Form=Form_Websites"));
  main->NaviLabelClick(EntryOf(L"TForm_WebVisits"));
  EXPECT_TRUE(log.Contains(L"DO NOT Close: TForm_Websites"));
  EXPECT_EQ(FakeModule::freed, 0);
  main->NaviLabelClick(EntryOf(L"TForm_Websites"));
  EXPECT_TRUE(log.Contains(L"Close: TForm_WebVisits"));
  // Only the WebVisits view was freed; the kept Websites view was not.
  EXPECT_EQ(FakeModule::freed, 1) << "the sessions view is not kept";
  EXPECT_TRUE(log.Contains(L"KeepForm found: TForm_Websites ; FormName=Form_Websites"));
  EXPECT_EQ(main->CurrentModuleForm, websites);
  // Clicking the shown, kept entry again reuses it and runs its show handler again.
  int shownBefore = FakeModule::shown;
  main->NaviLabelClick(EntryOf(L"TForm_Websites"));
  EXPECT_EQ(main->CurrentModuleForm, websites);
  EXPECT_EQ(FakeModule::shown, shownBefore + 1);
  // One Websites and one WebVisits view so far: the kept view was found, not built anew.
  EXPECT_EQ(FakeModule::created, 2);
  // A non-kept entry clicked twice is created twice.
  main->NaviLabelClick(EntryOf(L"TForm_WebVisits"));
  main->NaviLabelClick(EntryOf(L"TForm_WebVisits"));
  // Each click on WebVisits builds a new view and frees the one before it: created goes from 2 to
  // 4, freed from 1 to 2.
  EXPECT_EQ(FakeModule::created, 4);
  EXPECT_EQ(main->LastHelpKeyword, L"webvisits");
  // Free slots are reused from the back; ClearAll frees the kept forms.
  main->KeepFormLoaded_ClearAll();
  EXPECT_TRUE(main->KeepFormsLoaded.empty());
  EXPECT_EQ(FakeModule::freed, 3) << "websites and two sessions views; the shown sessions view is not kept";
}

TEST_F(MainWindow, NavigationLocksAndOverviewKeepsHelpTopic) {
  main->NaviLabelClick(EntryOf(L"TForm_Websites"));
  EXPECT_EQ(main->LastHelpKeyword, L"websites");
  // Entry 0 is the overview, built from this build's form table.
  main->NaviLabelClick(0);  // overview: a module this build does not contain gets an empty panel
  ASSERT_NE(main->CurrentModuleForm, nullptr);
  EXPECT_TRUE(main->CurrentModuleForm->IsClass(L"TForm_LM_Start"));
  EXPECT_EQ(main->LastHelpKeyword, L"websites") << "the overview keeps the previous topic";
  std::wstring topic;
  // Replacing the opener lets the test read the topic without a help viewer.
  main->OpenHelpTopic = [&](const std::wstring& t) { topic = t; };
  main->OpenHelp();
  EXPECT_EQ(topic, L"websites");

  TForm* before = main->CurrentModuleForm;
  // false locks the module switch: clicks are remembered, not carried out.
  main->EnableDisable_Modulwechsel(false);
  main->NaviLabelClick(EntryOf(L"TForm_WebVisits"));
  main->NaviLabelClick(EntryOf(L"TForm_Websites"));
  EXPECT_EQ(main->CurrentModuleForm, before) << "no module change while the switch is locked";
  EXPECT_TRUE(main->CurrentModuleForm->IsClass(L"TForm_LM_Start"));
  // The last click made while locked is carried out once the lock is gone.
  main->EnableDisable_Modulwechsel(true);
  // (By class: the overview is freed by the switch, and the new view may take its address.)
  ASSERT_TRUE(PumpUntil([&] { return main->CurrentModuleForm->IsClass(L"TForm_Websites"); }, 30000));
  main->NaviLabelClick(0);
  before = main->CurrentModuleForm;
  // This argument alone locks the navigation; it is set back to empty right after.
  SetFirstArgumentForTests(L"-TASK");
  main->NaviLabelClick(EntryOf(L"TForm_WebVisits"));
  EXPECT_EQ(main->CurrentModuleForm, before) << "-TASK locks the navigation";
  SetFirstArgumentForTests(L"");
  main->NaviLabelClick(EntryOf(L"TForm_WebVisits"));
  ASSERT_NE(main->CurrentModuleForm, nullptr);
  EXPECT_TRUE(main->CurrentModuleForm->IsClass(L"TForm_WebVisits"));
}

// The chosen entry shows its selected icon, every other its normal one, through a sequence of
// choices that comes back to an entry chosen before (icons are scaled only when they change).
TEST_F(MainWindow, NavigationIconsFollowTheChosenEntry) {
  // Compares size first, then every pixel, so any differing icon fails.
  auto same = [](const TPicture& a, const TPicture& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.PixelAt(x, y) != b.PixelAt(x, y)) return false;
    return true;
  };
  // The expected image is cut from the skin's stripe at size 24 and scale 1.0, the same way for
  // every entry.
  auto stripe = [](int icon) {
    TPicture p;
    p.TakeBitmap(StripeSkinner().GetOnePngImage(24, icon, false, 1.0));
    return p;
  };
  ASSERT_FALSE(main->NaviIcons.empty());
  ASSERT_FALSE(main->NaviIcons[0]->Picture.Empty()) << "the skin's stripe is loaded";
  // Websites comes twice so that a return to an earlier choice is checked as well.
  for (int chosen : {EntryOf(L"TForm_Websites"), EntryOf(L"TForm_WebVisits"), 0, EntryOf(L"TForm_Websites")}) {
    ASSERT_GE(chosen, 0);
    main->NaviLabelClick(chosen);
    for (size_t i = 0; i < main->NaviIcons.size(); ++i) {
      const TModuleForm& e = main->Navi[i];
      // Only the entry just clicked should show its selected icon.
      const int icon = static_cast<int>(i) == chosen ? e.Navi.IconSelected : e.Navi.IconNormal;
      EXPECT_TRUE(same(main->NaviIcons[i]->Picture, stripe(icon))) << "entry " << i << " after choosing " << chosen;
    }
  }
}

TEST_F(MainWindow, DeferredMainMenuAndMinimumSize) {
  main->ShowMainmenu();
  // The menu is built later from the queue, so right after the call there is no module view yet.
  EXPECT_EQ(main->CurrentModuleForm, nullptr) << "returns at once";
  ASSERT_TRUE(PumpUntil([&] { return main->CurrentModuleForm != nullptr; }, 30000));
  EXPECT_TRUE(main->CurrentModuleForm->IsClass(L"TForm_LM_Start")) << "before any click: the overview";
  EXPECT_EQ(main->BreadNavi_Current_BigLabel, main->NaviLabels[0]);
  // The breadcrumb arrow sits 2 pixels above the chosen label's top.
  EXPECT_EQ(main->Image_BreadNavi_Down->Top(), main->NaviLabels[0]->Top() - 2);
  // Asks for a size below the minimum; the window keeps at least 1122 by 737.
  SetWindowPos(main->Handle(), nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  RECT r;
  GetWindowRect(main->Handle(), &r);
  EXPECT_GE(r.right - r.left, 1122);
  EXPECT_GE(r.bottom - r.top, 737);
  // The module area fills the client right of the navigation, below the header.
  EXPECT_EQ(main->Panel1->Left(), 228);
  EXPECT_EQ(main->Panel1->Top(), 39);
  EXPECT_EQ(main->Panel1->Width(), main->ClientWidth() - 228);
}

TEST_F(MainWindow, MaximisingHidesTheGripsAndRestoringShowsThem) {
  // Stands in for the TForm_UNDELETE view with a size grip of its own on a bottom panel, marked by
  // the diagonal resize cursor.
  struct GripModule : TForm {
    TImage* grip;
    explicit GripModule(TComponent* o) : TForm(o, L"TForm_UNDELETE", L"Form_UNDELETE", 600, 400) {
      auto* panel = new TPanel(this, this, L"Panel_Bottom", 0, 300, 600, 100);
      grip = new TImage(this, panel, L"Image_Grip", 570, 70, 24, 24);
      grip->Cursor = IDC_SIZENWSE;
      DoCreate();
    }
  };
  // Starts from the table in force, which already holds the fakes installed in SetUp.
  std::vector<TModuleForm> forms = ModuleForms();
  for (TModuleForm& f : forms)
    if (f.FormClass == std::wstring(L"TForm_UNDELETE")) f.Create = [](TComponent* o) { return new GripModule(o); };
  SetModuleForms(forms);
  main->NaviLabelClick(EntryOf(L"TForm_UNDELETE"));
  auto* module = dynamic_cast<GripModule*>(main->CurrentModuleForm);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(main->Image_SizeGrip->Visible());
  ShowWindow(main->Handle(), SW_MAXIMIZE);
  Pump(100);
  // Without a window manager SW_MAXIMIZE may leave the window unzoomed; the grip rules are then
  // left unchecked.
  if (!IsZoomed(main->Handle())) GTEST_SKIP() << "no maximised state without a window manager";
  // Called directly after pumping, so the check does not wait on any message the window may get.
  main->Update_MaximizeButtons_and_Sizegrip();
  EXPECT_FALSE(main->Image_SizeGrip->Visible());
  EXPECT_FALSE(module->grip->Visible()) << "the module's own grip follows";
  ShowWindow(main->Handle(), SW_RESTORE);
  Pump(100);
  main->Update_MaximizeButtons_and_Sizegrip();
  EXPECT_TRUE(main->Image_SizeGrip->Visible());
  EXPECT_TRUE(module->grip->Visible());
}

TEST_F(MainWindow, CloseRequestSetsFlagsAndFreesKeptForms) {
  main->NaviLabelClick(EntryOf(L"TForm_Websites"));
  main->KeepFormLoaded_Add(L"TForm_Websites", main->CurrentModuleForm);
  // Started after the click, so the first captured line is the close query's own.
  LogCapture log;
  SendMessageW(main->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(AppContext().TerminateNow.load(), 1);
  EXPECT_EQ(AppContext().StopRequested.load(), 1);
  // The kept Websites view is the one freed by the close.
  EXPECT_EQ(FakeModule::freed, 1);
  std::vector<std::wstring> lines = log.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), L"KV16: FormCloseQuery");
  EXPECT_EQ(lines.back(), L"KV16: FormCloseQuery DONE");
  // No handle remains after WM_CLOSE: the window was destroyed during the SendMessage call.
  EXPECT_EQ(main->Handle(), nullptr) << "the close always proceeds";
  MSG m;
  // WM_QUIT in the queue shows the close posted the end of the message loop.
  EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the message loop ends";
}

// ---- message dialogs -----------------------------------------------------------------------------------
struct Dialogs : ShellEnv {
  void TearDown() override {
    // The hooks capture a finished test's locals by reference, so the hook is cleared before any
    // later test shows a dialog.
    g_DialogShownHook = nullptr;
    ShellEnv::TearDown();
  }
};

TEST_F(Dialogs, EnterGivesTheDefaultAnswerAndAltF4DoesNothing) {
  // 7 puts the focus on Button_Nein and 6 on Button_Ja; each must come back as the answer.
  for (int def : {7, 6}) {
    int hooks = 0;
    g_DialogShownHook = [&](TForm_YesNo& f) {
      ++hooks;
      // Alt+F4 and the close command first: the dialog must stay open.
      PostMessageW(f.Handle(), WM_SYSKEYDOWN, VK_F4, 1 << 29);
      PostMessageW(f.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      PostMessageW(f.Handle(), WM_CLOSE, 0, 0);
      HWND focus = (def == 7 ? f.Button_Nein : f.Button_Ja)->Handle();
      EXPECT_EQ(GetFocus(), focus) << "the default answer's button has the focus";
      PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 0);
    };
    // The text carries markup, so the HTML label path is used.
    EXPECT_EQ(AskYesOrNo(L"Wirklich <b>löschen</b>?", def), def);
    EXPECT_EQ(hooks, 1);
  }
}

TEST_F(Dialogs, OkDialogLayoutWithAndWithoutCheckBox) {
  int labelHeight = 0;
  bool okVisible = false, yesVisible = true;
  g_DialogShownHook = [&](TForm_YesNo& f) {
    // Read inside the hook because the dialog is gone once the call returns.
    labelHeight = f.HTMLabel1->Height();
    okVisible = f.Button_Ok->Visible();
    yesVisible = f.Button_Ja->Visible();
    EXPECT_EQ(f.Button_Ok->Top(), 140);
    EXPECT_EQ(f.Caption(), AppContext().ProductDisplayName);
    // Checking the box before Ok makes the checkbox variant below return true.
    f.CheckBox_Remember->Click();
    f.Button_Ok->Click();
  };
  Show_Info(L"Fertig.");
  // The label is 113 high without the check box and 21 less, 92, with it.
  EXPECT_EQ(labelHeight, 113);
  EXPECT_TRUE(okVisible);
  EXPECT_FALSE(yesVisible);
  EXPECT_TRUE(Show_InfoWithCheckBox(3, L"Neustart nötig.", L"Nicht mehr anzeigen"));
  EXPECT_EQ(labelHeight, 92);
}

// ---- tool tips --------------------------------------------------------------------------------------------
TEST_F(ShellEnv, ToolTipRegistrationRules) {
  TToolTips tips;
  TForm f(nullptr, L"TForm_Tips", L"Form_Tips", 300, 200);
  // Two images of the same name on two forms of the same class test the key the list uses.
  auto* a = new TImage(&f, &f, L"Image_A", 0, 0, 20, 20);
  TForm g(nullptr, L"TForm_Tips", L"Form_Tips2", 300, 200);
  auto* a2 = new TImage(&g, &g, L"Image_A", 0, 0, 20, 20);
  auto* label = new TLabel(&f, &f, L"Label_A", 0, 30, 50, 20, L"x");
  tips.AddToList(a, L"Eins", L"erster Text");
  tips.AddToList(a2, L"Zwei", L"zweiter Text");
  tips.AddToList(label, L"L", L"label");
  // The list holds the first Image_A and the label; the second Image_A was left out.
  ASSERT_EQ(tips.List().size(), 2u) << "same name under a parent of the same class: the first wins";
  EXPECT_EQ(tips.List()[0].Caption, L"Eins");
  EXPECT_EQ(tips.List()[0].ParentClassName, L"TForm_Tips");
  // A control left out of the list still gets its mouse-enter handler.
  EXPECT_TRUE(static_cast<bool>(a2->OnMouseEnter)) << "still hooked";
  EXPECT_FALSE(static_cast<bool>(label->OnMouseEnter)) << "labels are registered but not hooked";
  // A switch that returns false turns registration off for every later call.
  tips.Enabled = [] { return false; };
  auto* b = new TImage(&f, &f, L"Image_B", 0, 0, 20, 20);
  tips.AddToList(b, L"B", L"b");
  EXPECT_EQ(tips.List().size(), 2u) << "tool tips switched off: nothing registered";
  EXPECT_FALSE(static_cast<bool>(b->OnMouseEnter));
}

TEST_F(ShellEnv, ToolTipAppearsAfter600msNotBefore) {
  TForm f(nullptr, L"TForm_Tips", L"Form_Tips", 300, 200);
  f.ShowForm();
  auto* img = new TImage(&f, &f, L"Image_Help", 50, 50, 32, 32);
  // The process-wide manager; a null switch means tool tips are on.
  TToolTips& tips = ToolTipManager();
  tips.Enabled = nullptr;
  tips.AddToList(img, L"Hilfe", L"Öffnet die Hilfe.");
  // Leaving after about 400 ms: no balloon, not even later.
  img->SimulateMouseEnter();
  Pump(400);
  EXPECT_FALSE(tips.BalloonVisible());
  // Leaving before the delay cancels the pending tip; the next pump shows none appeared.
  img->SimulateMouseLeave();
  Pump(500);
  EXPECT_FALSE(tips.BalloonVisible()) << "a cancelled delay never shows the balloon";
  // Staying: not yet at 450 ms, shown well after 600 ms.
  DWORD t0 = GetTickCount();
  img->SimulateMouseEnter();
  Pump(450);
  bool early = tips.BalloonVisible();
  DWORD elapsed = GetTickCount() - t0;
  // Pumping can overrun on a slow machine; the early check counts only when well under 600 ms had
  // passed.
  if (elapsed < 560) {
    EXPECT_FALSE(early);
  }
  EXPECT_TRUE(PumpUntil([&] { return tips.BalloonVisible(); }, 30000));
  // 590 rather than 600 leaves room for the tick counter's coarse steps.
  EXPECT_GE(GetTickCount() - t0, 590u);
  EXPECT_EQ(tips.Window()->Label_InfoHover_Fixed1->Caption(), L"Hilfe");
  img->SimulateMouseLeave();
  // Leaving hides the balloon at once, without any pumping.
  EXPECT_FALSE(tips.BalloonVisible());
}

// ---- thread timer ------------------------------------------------------------------------------------------
TEST_F(ShellEnv, ThreadTimerTicksNeverOverlapAndStopSafely) {
  // Atomics count entries into the handler; a tick entering while another is running raises
  // overlaps.
  std::atomic<int> inHandler{0}, overlaps{0}, ticks{0};
  std::vector<DWORD> times;
  // Made with a 20 ms interval and disabled.
  auto* timer = new TTavoThreadTimer(nullptr, L"TavoThreadTimer_Test", 20);
  timer->OnTimer = [&](TComponent* sender) {
    EXPECT_EQ(sender, timer);
    if (inHandler.fetch_add(1) != 0) ++overlaps;
    times.push_back(GetTickCount());
    ++ticks;
    // A slow handler that lets messages run, as the module handlers do.
    Pump(60);
    --inHandler;
  };
  Pump(200);
  EXPECT_EQ(ticks.load(), 0) << "disabled until Enabled is set";
  timer->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 5; }, 30000));
  EXPECT_EQ(overlaps.load(), 0);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 60u) << "no queued-up ticks";
  // A handler that disables its timer gets no further tick.
  int afterDisable = 0;
  timer->OnTimer = [&](TComponent*) {
    ++afterDisable;
    // Disabling inside its own handler must stop every later tick.
    timer->SetEnabled(false);
  };
  ASSERT_TRUE(PumpUntil([&] { return afterDisable >= 1; }, 30000));
  // 200 ms is ten intervals, enough for a wrongly queued tick to arrive.
  Pump(200);
  EXPECT_EQ(afterDisable, 1);
  // Destroyed while enabled: the worker ends without touching the component.
  timer->SetEnabled(true);
  // Deleted while enabled; the pump after it shows the handler is not called again.
  delete timer;
  Pump(200);
  EXPECT_EQ(afterDisable, 1);
}

// ---- Options dialog ------------------------------------------------------------------------------------------
TEST_F(ShellEnv, OptionsLoadAndSaveFollowTheRegistryRules) {
  // Stored as a string, 0 unchecks, while a string that is not a number ("yes") leaves the
  // designed default.
  Reg_WriteString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Chrome_Cache", L"0");
  Reg_WriteString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_FireFox_Cache", L"yes");
  // As a number only 0 and 1 count; 7 leaves the default.
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_Other_Tooltips", 7);
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_Undeleter_DontShowLost", 1);
  // The warning boxes read inverted values: IC_Hide_Message_Chrome = 1 unchecks
  // CheckBox_IC_Chrome_Warning.
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"IC_Hide_Message_Chrome", 1);
  Reg_WriteString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ForceLanguage_LCID", L"en");
  CreateDirectoryW((dir / L"data").c_str(), nullptr);
  // Lines end in CRLF; they come back without line ends and sorted, Alpha.com before zeta.org.
  WriteFileBytes(dir / L"data\\SafeCookies.txt", "zeta.org\r\nAlpha.com\r\n");
  TForm_Options d(nullptr);
  EXPECT_FALSE(d.IsChecked(L"CheckBox_IC_Chrome_Cache")) << "a string \"0\" unchecks";
  EXPECT_TRUE(d.IsChecked(L"CheckBox_IC_FireFox_Cache")) << "\"yes\" leaves the default";
  EXPECT_TRUE(d.IsChecked(L"CheckBox_Other_Tooltips")) << "numbers other than 0 and 1 are ignored";
  EXPECT_TRUE(d.IsChecked(L"CheckBox_Undeleter_DontShowLost"));
  EXPECT_FALSE(d.IsChecked(L"CheckBox_IC_Chrome_Warning")) << "IC_Hide_Message_Chrome = 1";
  EXPECT_TRUE(d.IsChecked(L"CheckBox_IC_Firefox_Warning"));
  EXPECT_FALSE(d.IsChecked(L"CheckBox_IC_IE")) << "not stored, designed unchecked";
  EXPECT_FALSE(d.Box(L"CheckBox_IC_Chrome_History_KV20")->Visible()) << "hidden box";
  EXPECT_EQ(d.CookieItems, (std::vector<std::wstring>{L"Alpha.com", L"zeta.org"}));

  // Unchecking this warning is saved as IC_Hide_Message_FireFox = 1, never under the box's own
  // name.
  d.Box(L"CheckBox_IC_Firefox_Warning")->Click();
  // The browser's main box switches its page's other boxes off, the hidden one too.
  d.Box(L"CheckBox_IC_Chrome")->Click();  // unchecks Chrome: the page's other boxes are disabled
  EXPECT_FALSE(d.Box(L"CheckBox_IC_Chrome_Cookies")->Enabled());
  EXPECT_FALSE(d.Box(L"CheckBox_IC_Chrome_History_KV20")->Enabled());
  // The cookie list is saved to the file on SAVE_OPTIONS.
  d.CookieItems.push_back(L"neu.de");
  d.SAVE_OPTIONS();
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"IC_Hide_Message_FireFox"), 1);
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"IC_Hide_Message_Chrome"), 1);
  EXPECT_FALSE(Reg_ValueExists(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Firefox_Warning"));
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Chrome"), 0);
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Chrome_Cookies"), 1)
      << "disabled boxes are still written";
  EXPECT_FALSE(Reg_ValueExists(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_IE"));
  EXPECT_EQ(Reg_ReadString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ForceLanguage_LCID"), L"en")
      << "no language row selected: unchanged";
  // UseSkin is written even with no skin chosen, as an empty string.
  EXPECT_EQ(Reg_ReadString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"UseSkin"), L"");
  // A second dialog reads back what was saved; neu.de takes its sorted place.
  TForm_Options again(nullptr);
  EXPECT_EQ(again.CookieItems, (std::vector<std::wstring>{L"Alpha.com", L"neu.de", L"zeta.org"}));
  EXPECT_FALSE(again.IsChecked(L"CheckBox_IC_Firefox_Warning"));
}

TEST_F(Dialogs, OptionsResetDeletesTheKeyAndRestoresDefaultLists) {
  CreateDirectoryW((dir / L"data").c_str(), nullptr);
  // Only a list file with a _default copy beside it is restored by a reset.
  WriteFileBytes(dir / L"data\\DC-Files2.txt", "edited");
  WriteFileBytes(dir / L"data\\DC-Files2_default.txt", "default");
  WriteFileBytes(dir / L"data\\DC-Folders2.txt", "edited folders");  // no default copy: untouched
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Chrome_Cache", 0);
  TForm_Options d(nullptr);
  int asked = 0;
  g_DialogShownHook = [&](TForm_YesNo& f) {
    ++asked;
    EXPECT_EQ(f.ActiveControl, f.Button_Nein) << "reset asks with no as the default";
    f.Button_Nein->Click();
  };
  // Answered no: the key, the files and the signal stay unchanged.
  d.Button_ResetClick();
  EXPECT_EQ(d.SIGNAL_RECREATE_FORM, 0) << "answered no: nothing happens";
  EXPECT_TRUE(Reg_KeyExists(HKEY_LOCAL_MACHINE, kOptionsRegKey));
  g_DialogShownHook = [&](TForm_YesNo& f) {
    ++asked;
    f.Button_Ja->Click();
  };
  // Answered yes: the key is deleted, the lists restored and the dialog marked to be built anew.
  d.Button_ResetClick();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(d.SIGNAL_RECREATE_FORM, 1);
  EXPECT_FALSE(Reg_KeyExists(HKEY_LOCAL_MACHINE, kOptionsRegKey));
  EXPECT_EQ(ReadFileBytes(dir / L"data\\DC-Files2.txt"), "default");
  EXPECT_EQ(ReadFileBytes(dir / L"data\\DC-Folders2.txt"), "edited folders");
  // With the key gone a new dialog loads the designed defaults.
  TForm_Options fresh(nullptr);
  EXPECT_TRUE(fresh.IsChecked(L"CheckBox_IC_Chrome_Cache")) << "the recreated dialog has the defaults";
}

TEST_F(ShellEnv, OptionsGroupsOfferTheirPages) {
  TForm_Options d(nullptr);
  // The first group offers three tabs; navigation button 0 is disabled.
  EXPECT_EQ(d.OfferedTabs(), (std::vector<std::wstring>{L"Sprache", L"Benutzerkonten", L"Sonstiges"}));
  EXPECT_FALSE(d.NaviButtons[0]->Enabled());
  // Choosing the cleaner group opens its first page, enables button 0 and disables button 1.
  d.SelectGroup(grpInternetCleaner);
  EXPECT_EQ(d.OfferedTabs(),
            (std::vector<std::wstring>{L"Mozilla Firefox", L"Google Chrome", L"Edge Chromium", L"Sichere Cookies"}));
  EXPECT_EQ(d.ActivePage(), pgFireFox);
  EXPECT_TRUE(d.NaviButtons[0]->Enabled());
  EXPECT_FALSE(d.NaviButtons[1]->Enabled());
  // Tab index 3 is the safe-cookies tab; only its page becomes visible.
  d.AdvOfficeTabSet1->SetActiveTabIndex(3);
  EXPECT_EQ(d.ActivePage(), pgSafeCookies);
  EXPECT_TRUE(d.Pages[pgSafeCookies]->Visible());
  EXPECT_FALSE(d.Pages[pgFireFox]->Visible());
  d.SelectGroup(grpDeletedFiles);
  EXPECT_EQ(d.OfferedTabs(), (std::vector<std::wstring>{L"Undeleter"}));
  // Shared captions come from the IE and Firefox boxes.
  EXPECT_EQ(d.Box(L"CheckBox_IC_Chrome")->Caption(), d.Box(L"CheckBox_IC_IE")->Caption());
  EXPECT_EQ(d.Box(L"CheckBox_IC_Edge_Warning")->Caption(), d.Box(L"CheckBox_IC_Firefox_Warning")->Caption());
}

}  // namespace
