// The program's real start page (the form table's views, reached through MakeProgramStartViews)
// over a small generated profile of two accounts: its sequence comes to its end, and its headline
// counts what the module views found.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "ProfileFixture.h"
#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/UserAccounts.h"
#include "app/main/FormLMStart.h"
#include "app/main/ModuleForms.h"
#include "app/main/StartViews.h"
#include "app/shell/MainForm.h"
#include "app/shell/ToolTips.h"
#include "browserdata/nogui_StartPage.h"
#include "ui/Synchronize.h"
#include "ui/VirtualTree.h"

using namespace testing_support;

namespace {

template <typename F>
bool PumpUntil(F done, DWORD timeoutMs) {
  const DWORD t0 = GetTickCount();
  while (!done()) {
    if (GetTickCount() - t0 > timeoutMs) return false;
    ProcessMessagesOnce();
    Sleep(5);
  }
  return true;
}

profile_fixture::TProfileSizes SmallProfile() {
  profile_fixture::TProfileSizes s;
  s.HistoryRows = 300;
  s.SearchTerms = 12;
  s.Downloads = 4;
  s.FormEntries = 10;
  s.LogIns = 3;
  s.JumpLists = 6;
  s.JumpListEntries = 5;
  s.Shortcuts = 2;
  s.CacheFiles = 30;
  return s;
}

struct StartPageOverProfile : ::testing::Test {
  ScratchDir dir;
  std::wstring savedUsers = UsersFolder(), savedProgramFolder = AppContext().ProgramFolder;
  std::unique_ptr<TForm_KV7> main;
  std::function<bool()> savedToolTips = ToolTipManager().Enabled;
  void SetUp() override {
    // The tool-tip list is the process's and keeps the first registration of a button's name: the
    // real views' buttons must not take the names other tests of this program register.
    ToolTipManager().Enabled = [] { return false; };
    RegisterUiFonts();
    InitSynchronize();
    AppContext().ProgramFolder = dir.path();  // anything a view keeps goes to the scratch folder
    AppContext().SkinFolder = DistDir() + L"\\skins\\default";
    AppContext().TerminateNow = 0;
    SetFirstArgumentForTests(L"");
    // Two accounts below a scratch users folder; the running account of the test prefix is left alone.
    const std::wstring users = dir / L"Users";
    profile_fixture::TProfileSummary summary;
    std::wstring error;
    ASSERT_TRUE(profile_fixture::BuildProfile(
        {profile_fixture::AccountBelow(users, L"anna"), profile_fixture::AccountBelow(users, L"ben")}, SmallProfile(),
        summary, error))
        << error;
    SetUsersFolderForTests(users);
    BuildUserAccountsFrom(users);
    InstallModuleForms();
  }
  void TearDown() override {
    if (main) main->KeepFormLoaded_ClearAll();
    main.reset();
    SetUsersFolderForTests(savedUsers);
    BuildUserAccountsFrom(savedUsers);
    AppContext().ProgramFolder = savedProgramFolder;
    ToolTipManager().Enabled = savedToolTips;
  }
};

TEST_F(StartPageOverProfile, SequenceEndsAndTheHeadlineIsTheSumOfTheModuleViews) {
  main = std::make_unique<TForm_KV7>();
  main->ShowForm();
  main->Perform_EveryThingAfterOnCreate();
  main->ShowMainmenu_Real();
  auto* page = dynamic_cast<TForm_LM_Start*>(main->CurrentModuleForm);
  ASSERT_NE(page, nullptr) << "the program opens on the start page";
  // The sequence unlocks the module switch as its last step; a read that hangs fails here.
  ASSERT_TRUE(PumpUntil([&] { return page->FIRST_SCAN_DONE && main->ModuleSwitchEnabled(); }, 600000))
      << "status lines so far: " << page->StatusLines().size();
  EXPECT_EQ(page->StatusLines().size(), std::size(kStartSequence) + 2) << "connecting, initialising, one per module";
  EXPECT_EQ(main->CurrentModuleForm, page);

  // The views the page made, counted through the same interface: every list module's rows, the
  // web sites only when not bookmarks alone, the cleaner's checked objects.
  std::unique_ptr<TStartViews> views = MakeProgramStartViews();
  int64_t sum = 0;
  for (TStartModule m : kStartSequence) {
    TForm* view = views->Find(m);
    if (!view) continue;
    if (m == TStartModule::Cleaner) {
      sum += views->Cleaner(view).checkedCount;
      continue;
    }
    TVirtualDrawTree* tree = views->Tree(m, view);
    if (!tree) continue;
    // The profile holds traces of every kind in both accounts.
    EXPECT_GT(static_cast<int64_t>(tree->TotalCount()), 0) << "module " << static_cast<int>(m);
    if (m != TStartModule::WebSites || views->WebSitesBeyondBookmarks(view)) sum += tree->TotalCount();
  }
  EXPECT_EQ(page->Total(), sum);
  const std::wstring headline = startpage::WithoutMarkup(page->HTMLabel_Header->HTMLText());
  if (sum > 0) {
    EXPECT_NE(headline.find(std::to_wstring(sum)), std::wstring::npos) << headline;
  }
  EXPECT_EQ(page->Label_Result[TForm_LM_Start::rJumpLists]->Visible(), sum > 0);
}

}  // namespace
