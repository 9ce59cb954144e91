// The program's real start page (the form table's views, reached through MakeProgramStartViews)
// over a small generated profile of two accounts: its sequence comes to its end, its headline
// counts what the module views found, and each box's Delete empties its module through the view.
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
#include "app/shell/ModuleForms.h"
#include "app/shell/ToolTips.h"
#include "browserdata/FormWebView.h"
#include "browserdata/nogui_StartPage.h"
#include "jumplists/FormJumpLists.h"
#include "ui/Skin.h"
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

// The views' questions answered with yes; everything they tell is written down.
struct YesWebViewUi : TWebViewUi {
  std::vector<std::wstring> told;
  int AskYesOrNo(const std::wstring& text, int) override {
    told.push_back(L"ask " + text);
    return 6;
  }
  void Show_Info(const std::wstring& text) override { told.push_back(L"info " + text); }
  void Show_Error(const std::wstring& text) override { told.push_back(L"error " + text); }
  bool AskCloseBrowsers(const TBrowserSet&) override {
    told.push_back(L"browsers open");
    return false;
  }
  bool ShowInfoWindow(const std::wstring&, const std::wstring&, const std::wstring&) override { return true; }
  void Wait(unsigned) override {}
};

struct YesJumpListsUi : TJumpListsUi {
  std::vector<std::wstring> told;
  int AskYesOrNo(const std::wstring& text, int) override {
    told.push_back(L"ask " + text);
    return 6;
  }
  void ShowDeleteErrors(const std::wstring&, const std::wstring& html) override { told.push_back(L"errors " + html); }
  bool ShowTutorial(const std::wstring&, const std::wstring&, const std::wstring&) override { return true; }
};

// What the headline must count: every list module's rows, the web sites only when not bookmarks
// alone, the cleaner's checked objects.
int64_t ExpectedTotal(TStartViews& views) {
  int64_t sum = 0;
  for (TStartModule m : kStartSequence) {
    TForm* view = views.Find(m);
    if (!view) continue;
    if (m == TStartModule::Cleaner) {
      sum += views.Cleaner(view).checkedCount;
      continue;
    }
    TVirtualDrawTree* tree = views.Tree(m, view);
    if (tree && (m != TStartModule::WebSites || views.WebSitesBeyondBookmarks(view))) sum += tree->TotalCount();
  }
  return sum;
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
  // The main window opened on the start page, its sequence run to its end.
  TForm_LM_Start* RunToOverview() {
    main = std::make_unique<TForm_KV7>();
    main->ShowForm();
    main->Perform_EveryThingAfterOnCreate();
    main->ShowMainmenu_Real();
    auto* page = dynamic_cast<TForm_LM_Start*>(main->CurrentModuleForm);
    if (!page) {
      ADD_FAILURE() << "the program opens on the start page";
      return nullptr;
    }
    // The sequence unlocks the module switch as its last step; a read that hangs fails here.
    if (!PumpUntil([&] { return page->FIRST_SCAN_DONE && main->ModuleSwitchEnabled(); }, 180000)) {
      ADD_FAILURE() << "status lines so far: " << page->StatusLines().size();
      return nullptr;
    }
    return page;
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
  TForm_LM_Start* page = RunToOverview();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->StatusLines().size(), std::size(kStartSequence) + 2) << "connecting, initialising, one per module";
  EXPECT_EQ(main->CurrentModuleForm, page);
  // The page painted its last steps once at the end: it is shown (and painting) again.
  EXPECT_TRUE(IsWindowVisible(page->Handle()));

  // The views the page made, counted through the same interface.
  std::unique_ptr<TStartViews> views = MakeProgramStartViews();
  for (TStartModule m : kStartSequence) {
    TForm* view = views->Find(m);
    TVirtualDrawTree* tree = view && m != TStartModule::Cleaner ? views->Tree(m, view) : nullptr;
    // The profile holds traces of every kind in both accounts.
    if (tree) {
      EXPECT_GT(static_cast<int64_t>(tree->TotalCount()), 0) << "module " << static_cast<int>(m);
    }
  }
  const int64_t sum = ExpectedTotal(*views);
  EXPECT_EQ(page->Total(), sum);
  const std::wstring headline = startpage::WithoutMarkup(page->HTMLabel_Header->HTMLText());
  if (sum > 0) {
    EXPECT_NE(headline.find(std::to_wstring(sum)), std::wstring::npos) << headline;
  }
  EXPECT_EQ(page->Label_Result[TForm_LM_Start::rJumpLists]->Visible(), sum > 0);

  // Each result picture has the shape of its module's normal navigation picture (the page copies
  // the main window's, where the page's own entry is the chosen one).
  const struct {
    TForm_LM_Start::TResult line;
    const wchar_t* formClass;
  } results[] = {{TForm_LM_Start::rJumpLists, L"TForm_JumpLists"},  {TForm_LM_Start::rWebSites, L"TForm_Websites"},
                 {TForm_LM_Start::rDownloads, L"TForm_WebDownloads"}, {TForm_LM_Start::rWebSearches, L"TForm_WebSearch"},
                 {TForm_LM_Start::rLogIns, L"TForm_WebLogIns"},      {TForm_LM_Start::rFormData, L"TForm_WebFormData"},
                 {TForm_LM_Start::rIC, L"TForm_IC"}};
  for (const auto& r : results) {
    SCOPED_TRACE(str::WideToUtf8(r.formClass));
    const TModuleForm* row = FindModuleForm(r.formClass);
    ASSERT_NE(row, nullptr);
    TPicture normal;
    normal.TakeBitmap(StripeSkinner().GetOnePngImage(24, row->Navi.IconNormal, false, 1.0));
    const TPicture& shown = page->Image_Result[r.line]->Picture;
    ASSERT_EQ(shown.Width(), normal.Width());
    ASSERT_EQ(shown.Height(), normal.Height());
    int differing = 0;
    for (int y = 0; y < shown.Height(); ++y)
      for (int x = 0; x < shown.Width(); ++x) differing += (shown.PixelAt(x, y) >> 24) != (normal.PixelAt(x, y) >> 24);
    EXPECT_EQ(differing, 0);
  }
}

// A box's Delete runs its module view's own deletion (its question answered yes): the module's
// files lose their traces, the view reads them anew, and the page shows what is left.
TEST_F(StartPageOverProfile, EachBoxDeletesItsModuleThroughTheViewAndThePageRepaints) {
  YesWebViewUi webUi;
  YesJumpListsUi jumpUi;
  SetWebViewUiForTests(&webUi);
  std::vector<TModuleForm> forms = ModuleForms();
  for (TModuleForm& f : forms)
    if (std::wstring(f.FormClass) == L"TForm_JumpLists")
      f.Create = [&jumpUi](TComponent* o) { return new TForm_JumpLists(o, &jumpUi); };
  SetModuleForms(forms);
  struct Restore {
    ~Restore() {
      SetWebViewUiForTests(nullptr);
      InstallModuleForms();
    }
  } restore;

  TForm_LM_Start* page = RunToOverview();
  ASSERT_NE(page, nullptr);
  std::unique_ptr<TStartViews> views = MakeProgramStartViews();
  struct Box {
    TStartModule module;
    TTavoButton2* del;
    TTavoButton2* details;
    std::vector<THTMLabel*> lists;
    TForm_LM_Start::TResult result;
  } boxes[] = {
      {TStartModule::WebSearch, page->TavoButton_WebSearches_Delete, page->TavoButton_WebSearches_Details,
       {page->HTMLabel_WebSearches_Recent}, TForm_LM_Start::rWebSearches},
      {TStartModule::JumpLists, page->TavoButton_JumpLists_Delete, page->TavoButton_JumpLists_Details,
       {page->HTMLabel_JumpLists_Most}, TForm_LM_Start::rJumpLists},
      {TStartModule::WebSites, page->TavoButton_WebSites_Delete, page->TavoButton_WebSites_Details,
       {page->HTMLabel_WebSites_Most, page->HTMLabel_WebSites_Recent}, TForm_LM_Start::rWebSites},
  };
  for (const Box& box : boxes) {
    SCOPED_TRACE(static_cast<int>(box.module));
    TForm* view = views->Find(box.module);
    ASSERT_NE(view, nullptr);
    TVirtualDrawTree* tree = views->Tree(box.module, view);
    ASSERT_NE(tree, nullptr);
    const int64_t before = tree->TotalCount();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(box.del->Enabled());
    std::vector<std::wstring> listsBefore;
    for (THTMLabel* l : box.lists) listsBefore.push_back(l->HTMLText());
    const int64_t totalBefore = page->Total();

    box.del->Click();

    const int64_t after = views->Tree(box.module, view)->TotalCount();
    if (box.module == TStartModule::WebSites) {
      // The bookmarks stay (they are no history); every visited site is gone.
      EXPECT_LT(after, before);
      EXPECT_FALSE(views->WebSitesBeyondBookmarks(view)) << after << " rows left";
    } else {
      EXPECT_EQ(after, 0);
    }
    // The page shows the views as they are now.
    EXPECT_LT(page->Total(), totalBefore);
    EXPECT_EQ(page->Total(), ExpectedTotal(*views));
    EXPECT_EQ(box.del->Enabled(), after > 0);
    EXPECT_TRUE(box.details->Enabled());
    for (size_t i = 0; i < box.lists.size(); ++i)
      EXPECT_NE(box.lists[i]->HTMLText(), listsBefore[i]) << "the list is painted anew";
    if (page->Total() > 0) {
      EXPECT_EQ(page->Label_Result[box.result]->Caption().rfind(std::to_wstring(after) + L" ", 0), 0u)
          << str::WideToUtf8(page->Label_Result[box.result]->Caption());
    }
  }
  // Each deletion was asked once and went through without an error.
  EXPECT_EQ(jumpUi.told.size(), 1u);
  ASSERT_EQ(webUi.told.size(), 2u);
  for (const std::wstring& t : webUi.told) EXPECT_EQ(t.rfind(L"ask ", 0), 0u) << str::WideToUtf8(t);
  // The search and jump-list lists name nothing of what was there.
  EXPECT_EQ(page->HTMLabel_WebSearches_Recent->HTMLText().find(L"<b>• </b>"), std::wstring::npos);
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
