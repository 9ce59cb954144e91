// The program's real start page (the form table's views, reached through MakeProgramStartViews)
// over a small generated profile of two accounts: its sequence comes to its end, and its headline
// counts what the module views found.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "ProfileFixture.h"
#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Str.h"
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
  ASSERT_TRUE(PumpUntil([&] { return page->FIRST_SCAN_DONE && main->ModuleSwitchEnabled(); }, 180000))
      << "status lines so far: " << page->StatusLines().size();
  EXPECT_EQ(page->StatusLines().size(), std::size(kStartSequence) + 2) << "connecting, initialising, one per module";
  EXPECT_EQ(main->CurrentModuleForm, page);
  // The page painted its last steps once at the end: it is shown (and painting) again.
  EXPECT_TRUE(IsWindowVisible(page->Handle()));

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

// The generator writes into accounts that may hold real browser data: it must only ever replace
// what it made itself.
TEST(ProfileGenerator, KeepsReplacesOrRefusesByItsStamp) {
  ScratchDir dir;
  const std::wstring users = dir / L"Users";
  const profile_fixture::TAccountTarget anna = profile_fixture::AccountBelow(users, L"anna");
  const std::wstring cache = anna.Local + L"Google\\Chrome\\User Data\\Default\\Cache\\Cache_Data";
  profile_fixture::TProfileSizes small;
  small.HistoryRows = 20;
  small.SearchTerms = small.Downloads = small.FormEntries = small.LogIns = 2;
  small.JumpLists = small.JumpListEntries = small.Shortcuts = 1;
  small.CacheFiles = 6;
  profile_fixture::TProfileSizes larger = small;
  larger.CacheFiles = 30;
  profile_fixture::TProfileSummary summary;
  std::wstring error;
  ASSERT_TRUE(profile_fixture::BuildProfile({anna}, small, summary, error)) << error;
  EXPECT_FALSE(summary.Reused);
  const size_t smallCache = ListFiles(cache + L"\\", L"*").size();
  ASSERT_GT(smallCache, 0u);
  ASSERT_TRUE(profile_fixture::BuildProfile({anna}, small, summary, error)) << error;
  EXPECT_TRUE(summary.Reused) << "the same sizes again: kept";
  ASSERT_TRUE(profile_fixture::BuildProfile({anna}, larger, summary, error)) << error;
  EXPECT_GT(ListFiles(cache + L"\\", L"*").size(), smallCache);
  ASSERT_TRUE(profile_fixture::BuildProfile({anna}, small, summary, error)) << error;
  EXPECT_EQ(ListFiles(cache + L"\\", L"*").size(), smallCache) << "other sizes: the earlier profile is replaced whole";

  // An account whose browser folders were not made by the generator is left as it is, and the
  // refusal comes before anything is written into the others.
  const profile_fixture::TAccountTarget ben = profile_fixture::AccountBelow(users, L"ben");
  const std::wstring own = ben.Local + L"Google\\Chrome\\User Data\\Default\\History";
  ASSERT_TRUE(ForceFolders(str::ExtractFileDir(own)));
  ASSERT_TRUE(WriteFileBytes(own, "a real history"));
  EXPECT_FALSE(profile_fixture::BuildProfile({anna, ben}, larger, summary, error));
  EXPECT_NE(error.find(ben.Local + L"Google\\Chrome"), std::wstring::npos) << error;
  EXPECT_EQ(ReadFileBytes(own), "a real history");
  EXPECT_FALSE(DirectoryExistsW(ben.Local + L"Microsoft\\Edge")) << "nothing written into that account";
  EXPECT_EQ(ListFiles(cache + L"\\", L"*").size(), smallCache) << "nor into the one before it";
}

}  // namespace
