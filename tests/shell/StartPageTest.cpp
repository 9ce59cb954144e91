#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "FakeOnlineLibrary.h"
#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Str.h"
#include "app/main/FormLMStart.h"
#include "app/main/ModuleForms.h"
#include "app/shell/MainForm.h"
#include "app/shell/OnlineServices.h"
#include "i18n/Messages.h"
#include "ui/Skin.h"
#include "ui/SmoothPanel.h"
#include "ui/Synchronize.h"
#include "ui/VirtualTree.h"

using namespace testing_support;

namespace {

// A module view as the page sees it: a form with a tree of rows (text, count, last use).
struct FakeRow {
  std::wstring text;
  int64_t count = 0;
  int64_t last = 0;
};

struct FakeView {
  TForm* form = nullptr;
  TVirtualDrawTree tree;
  int firstReads = 0;
  std::vector<FakeRow> data;  // what the next read finds
  ~FakeView() { delete form; }
  void Read() {
    tree.Clear();
    for (const FakeRow& r : data) tree.AddChild(nullptr, r);
  }
};

class FakeViews : public TStartViews {
 public:
  std::map<TStartModule, std::unique_ptr<FakeView>> views;
  std::vector<std::wstring>* log = nullptr;
  std::vector<TStartModule> shown;
  std::map<TStartModule, std::vector<FakeRow>> profile;
  bool bookmarksOnly = false;
  std::function<void(TStartModule)> duringRead;  // runs inside a module's first read
  TStartCleanerState cleaner;
  std::vector<bool> locks;

  TForm* Find(TStartModule m) override {
    auto it = views.find(m);
    return it == views.end() ? nullptr : it->second->form;
  }
  TForm* Create(TStartModule m) override {
    auto v = std::make_unique<FakeView>();
    v->form = new TForm(nullptr, L"TForm_Fake", L"Form_Fake", 300, 200);
    v->data = profile[m];
    // Column 2 is the count (the search view: its last use), column 3 the last use.
    v->tree.OnGetSortKey = [m](TVirtualDrawTree& t, TVirtualNode* n, int column, TVTSortKey& key) {
      const FakeRow* r = t.GetNodeData<FakeRow>(n);
      if (!r) return false;
      const bool byLast = column == 3 || (m == TStartModule::WebSearch && column == 2);
      key = TVTSortKey::OfInt(byLast ? r->last : r->count);
      return true;
    };
    log->push_back(L"create " + std::to_wstring(static_cast<int>(m)));
    TForm* f = v->form;
    views[m] = std::move(v);
    return f;
  }
  void FirstRead(TStartModule m, TForm*) override {
    if (m == TStartModule::Privacy) return;
    views[m]->firstReads++;
    views[m]->Read();
    log->push_back(L"read " + std::to_wstring(static_cast<int>(m)));
    // Last, and from a copy: the hook may free the page and these views with it.
    if (auto hook = duringRead) hook(m);
  }
  TVirtualDrawTree* Tree(TStartModule m, TForm*) override {
    return m == TStartModule::Privacy ? nullptr : &views[m]->tree;
  }
  void ClickDelete(TStartModule m, TForm*) override {
    views[m]->data.clear();
    views[m]->Read();
    log->push_back(L"delete " + std::to_wstring(static_cast<int>(m)));
  }
  TStartListRow Row(TStartModule, TVirtualDrawTree& tree, TVirtualNode* node) override {
    const FakeRow* r = tree.GetNodeData<FakeRow>(node);
    return r ? TStartListRow{r->text, r->count} : TStartListRow{};
  }
  bool WebSitesBeyondBookmarks(TForm*) override { return !bookmarksOnly; }
  TStartCleanerState Cleaner(TForm*) override { return cleaner; }
  void ShowModule(TStartModule m) override { shown.push_back(m); }
  void LockModuleSwitch(bool locked) override { locks.push_back(locked); }
  void KeepLoaded(const std::wstring& formClass, TForm*) override { log->push_back(L"keep " + formClass); }
  std::wstring NaviCaption(TStartModule m) override { return L"nav" + std::to_wstring(static_cast<int>(m)); }
};

// Every message shows as its identifier, so the test sees which one the page chose.
struct CatalogueAsIds {
  CatalogueAsIds() {
    ResetMessageCatalogueForTests();
    FillMessageCatalogue([](const std::wstring& id) { return id + L"|%1|%2"; });
  }
  ~CatalogueAsIds() { ResetMessageCatalogueForTests(); }
};

struct StartPage : ::testing::Test {
  CatalogueAsIds ids;
  std::vector<std::wstring> log;
  FakeViews* views = nullptr;
  std::unique_ptr<TForm_LM_Start> page;
  void SetUp() override {
    RegisterUiFonts();
    InitSynchronize();
    AppContext().SkinFolder = DistDir() + L"\\skins\\default";
    AppContext().TerminateNow = 0;
    SetFirstArgumentForTests(L"");
    auto v = std::make_unique<FakeViews>();
    views = v.get();
    views->log = &log;
    page = std::make_unique<TForm_LM_Start>(nullptr, std::move(v));
    page->SetBounds(0, 0, 900, 920);
  }
  void TearDown() override {
    page.reset();
    ResetMessageCatalogueForTests();
  }
  void Profile(int sites, int searches, int jumplists, int downloads) {
    auto rows = [](const wchar_t* prefix, int n) {
      std::vector<FakeRow> out;
      for (int i = 0; i < n; ++i) out.push_back({prefix + std::to_wstring(i), i % 7, i});
      return out;
    };
    views->profile[TStartModule::WebSites] = rows(L"site", sites);
    views->profile[TStartModule::WebSearch] = rows(L"term", searches);
    views->profile[TStartModule::JumpLists] = rows(L"C:\\Users\\u\\file", jumplists);
    views->profile[TStartModule::Downloads] = rows(L"dl", downloads);
  }
  void RunSequence() {
    page->FormShowHandler();
    ASSERT_TRUE(page->FIRST_ONSHOW_DONE);
    page->TavoThreadTimer_StartTimer();
  }
};

TEST_F(StartPage, SequenceReadsEveryModuleInOrderWithItsStatusLine) {
  Profile(3, 2, 4, 1);
  std::vector<bool> boxesDuringReads, cleanerBoxDuringReads;
  std::vector<std::wstring> cutOff;
  page->OnStatusLine = [&](const std::wstring& text) {
    boxesDuringReads.push_back(page->AdvSmoothPanel_WebSites->Visible());
    cleanerBoxDuringReads.push_back(page->AdvSmoothPanel_IC->Visible());
    // Every status line shows whole, inside the page.
    const TLabel* l = page->Label_Animation;
    if (MeasureText(l->Font, text).cx > l->Width() || l->Left() < 0 || l->Left() + l->Width() > page->ClientWidth())
      cutOff.push_back(text);
  };
  RunSequence();
  EXPECT_TRUE(cutOff.empty()) << str::WideToUtf8(cutOff.empty() ? L"" : cutOff.front());
  const std::vector<std::wstring> status = {
      MESSAGE_LM_STARTPAGE_STATUS_ORVINET,     MESSAGE_LM_STARTPAGE_STATUS_INIT,
      MESSAGE_LM_STARTPAGE_STATUS_JUMPLISTS,   MESSAGE_LM_STARTPAGE_STATUS_WEBSITES,
      MESSAGE_LM_STARTPAGE_STATUS_DOWNLOADS,   MESSAGE_LM_STARTPAGE_STATUS_WEBSEARCHES,
      MESSAGE_LM_STARTPAGE_STATUS_WEBDATA,     MESSAGE_LM_STARTPAGE_STATUS_WEBLOGINS,
      MESSAGE_LM_STARTPAGE_STATUS_AS,          MESSAGE_LM_STARTPAGE_STATUS_IC};
  EXPECT_EQ(page->StatusLines(), status);
  // Made, read and kept one after another in the fixed order; the privacy page is only made.
  const std::vector<std::wstring> expected = {
      L"keep TForm_LM_Start", L"create 0", L"read 0", L"keep TForm_JumpLists", L"create 1", L"read 1",
      L"keep TForm_Websites", L"create 2", L"read 2", L"keep TForm_WebDownloads", L"create 3", L"read 3",
      L"keep TForm_WebSearch", L"create 4", L"read 4", L"keep TForm_WebFormData", L"create 5", L"read 5",
      L"keep TForm_WebLogIns", L"create 6", L"keep TForm_ASWin10", L"create 7", L"read 7", L"keep TForm_IC"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(views->locks, (std::vector<bool>{true, false}));
  // The list boxes are hidden while the modules read, the status line is gone afterwards.
  ASSERT_GE(boxesDuringReads.size(), 3u);
  EXPECT_FALSE(boxesDuringReads[2]);
  EXPECT_FALSE(cleanerBoxDuringReads[2]) << "nothing to show before the cleaner's search";
  EXPECT_TRUE(page->AdvSmoothPanel_IC->Visible()) << "it fits the page after the sequence";
  EXPECT_TRUE(page->AdvSmoothPanel_WebSites->Visible());
  EXPECT_FALSE(page->Label_Animation->Visible());
  EXPECT_TRUE(page->FIRST_SCAN_DONE && page->DONE_IC);
  EXPECT_FALSE(IsWindowVisible(page->Handle())) << "a page that is not shown is not shown by its last steps";
  // Showing the page again does not read again.
  page->FormShowHandler();
  EXPECT_EQ(views->views[TStartModule::WebSites]->firstReads, 1);
}

// The sequence's first step starts the online services with the main window's handle, after its
// status line and before any module; the internet menu is built from the library afterwards. A
// library that orders the end stops the sequence there: no module is read and nothing stays locked.
TEST_F(StartPage, OnlineServicesStartFirstAndAnOrderedEndStopsTheSequence) {
  auto main = std::make_unique<TForm_KV7>();
  int processEnds = 0;
  SetProcessEndForTests([&] { ++processEnds; });
  for (int checks : {0, kOrvInetEndProgram}) {
    SCOPED_TRACE(checks);
    fake_inet::calls.clear();
    fake_inet::checksResult = checks;
    fake_inet::menuCountCalls = 0;
    AppContext().TerminateNow = 0;
    ResetOnlineServicesForTests();
    InstallOnlineServices(&fake_inet::Calls());
    main->AdvPopupMenu_IM->Items.clear();
    log.clear();
    auto v = std::make_unique<FakeViews>();
    views = v.get();
    views->log = &log;
    page = std::make_unique<TForm_LM_Start>(nullptr, std::move(v));
    Profile(3, 2, 4, 1);
    page->OnStatusLine = [&](const std::wstring& text) {
      fake_inet::calls.push_back(L"status " + text);
      if (text == MESSAGE_LM_STARTPAGE_STATUS_INIT)
        fake_inet::calls.push_back(L"menu entries " + std::to_wstring(main->AdvPopupMenu_IM->Items.size()));
    };
    RunSequence();
    auto at = [](const std::wstring& call) {
      return std::find(fake_inet::calls.begin(), fake_inet::calls.end(), call) - fake_inet::calls.begin();
    };
    const long calls = static_cast<long>(fake_inet::calls.size());
    const long status = at(L"status " + MESSAGE_LM_STARTPAGE_STATUS_ORVINET);
    const long checked = at(L"StartAllChecks " + fake_inet::H(main->Handle()));
    ASSERT_LT(status, calls);
    ASSERT_LT(checked, calls) << "the library's checks get the main window";
    EXPECT_LT(status, checked);
    if (checks == 0) {
      // Before the first module: the internet menu holds the library's three entries.
      EXPECT_LT(checked, at(L"menu entries 3"));
      EXPECT_LT(at(L"menu entries 3"), at(L"status " + MESSAGE_LM_STARTPAGE_STATUS_JUMPLISTS));
      EXPECT_TRUE(page->FIRST_SCAN_DONE);
      EXPECT_EQ(processEnds, 0);
      continue;
    }
    EXPECT_EQ(AppContext().TerminateNow.load(), 1);
    EXPECT_EQ(processEnds, 1) << "the end sequence ran";
    EXPECT_EQ(fake_inet::menuCountCalls, 0) << "no internet menu for a program that ends";
    EXPECT_EQ(page->StatusLines(), std::vector<std::wstring>{MESSAGE_LM_STARTPAGE_STATUS_ORVINET});
    EXPECT_TRUE(log.empty()) << "no module made or read: " << (log.empty() ? "" : str::WideToUtf8(log.front()));
    EXPECT_TRUE(views->locks.empty()) << "the module switch was never locked";
    EXPECT_FALSE(page->FIRST_SCAN_DONE);
  }
  page.reset();
  InstallOnlineServices(nullptr);
  ResetOnlineServicesForTests();
  SetProcessEndForTests(nullptr);
  AppContext().TerminateNow = 0;
}

// The result line stands on the head's dark tile in every skin: its pictures are drawn in the
// colour of its labels, also where the skin's navigation pictures are dark.
TEST_F(StartPage, ResultPicturesTakeTheLabelColourInEverySkin) {
  InstallModuleForms();  // the pictures are those of the navigation entries
  for (const wchar_t* skin : {L"light", L"default"}) {  // the default skin's stripe stays loaded
    SCOPED_TRACE(str::WideToUtf8(skin));
    AppContext().SkinFolder = DistDir() + L"\\skins\\" + skin;
    ASSERT_TRUE(StripeSkinner().LoadFromStripeFile(AppContext().SkinFolder + L"\\stripe.png"));
    page = std::make_unique<TForm_LM_Start>(nullptr, std::make_unique<FakeViews>());
    const TPicture& picture = page->Image_Result[TForm_LM_Start::rWebSites]->Picture;
    ASSERT_FALSE(picture.Empty());
    const COLORREF want = page->Label_Result[TForm_LM_Start::rWebSites]->Font.Color;
    int opaque = 0, otherColour = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        const uint32_t p = picture.PixelAt(x, y);
        if ((p >> 24) != 255) continue;
        ++opaque;
        if (RGB(p >> 16 & 255, p >> 8 & 255, p & 255) != want) ++otherColour;
      }
    EXPECT_GT(opaque, 0) << "the picture is not blank";
    EXPECT_EQ(otherColour, 0);
  }
}

TEST_F(StartPage, APageFreedDuringTheSequenceIsNotTouchedAgain) {
  // A close of the program during a module's read frees the page under its own start sequence;
  // the sequence must end there (the log shows any step it would still take).
  Profile(3, 2, 4, 1);
  TForm_LM_Start* raw = page.get();
  views->duringRead = [&](TStartModule m) {
    if (m == TStartModule::WebSites) page.reset();
  };
  raw->FormShowHandler();
  raw->TavoThreadTimer_StartTimer();
  EXPECT_EQ(page, nullptr);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), L"read 1") << "nothing after the read during which the page went";
}

TEST_F(StartPage, TotalsAreTheSumOfTheViewsAndEachLineCountsItsModule) {
  Profile(5, 3, 4, 2);
  views->cleaner.checkedCount = 11;
  views->cleaner.checkedBytes = 4096;
  std::vector<std::wstring> siteOrder;
  views->duringRead = [&](TStartModule m) {
    if (m != TStartModule::WebSites) return;
    views->views[m]->tree.ForEach([&](TVirtualNode* n) { siteOrder.push_back(views->views[m]->tree.GetNodeData<FakeRow>(n)->text); });
  };
  RunSequence();
  EXPECT_EQ(page->Total(), 5 + 3 + 4 + 2 + 11);
  EXPECT_NE(page->HTMLabel_Header->HTMLText().find(MESSAGE_LM_STARTPAGE_HEADER_FOUND.substr(0, 10)), std::wstring::npos);
  EXPECT_NE(page->HTMLabel_Header->HTMLText().find(L"25"), std::wstring::npos);
  EXPECT_EQ(page->Label_Result[TForm_LM_Start::rWebSites]->Caption(), L"5 nav1");
  EXPECT_EQ(page->Label_Result[TForm_LM_Start::rDownloads]->Caption(), L"2 nav2");
  EXPECT_EQ(page->Label_Result[TForm_LM_Start::rIC]->Caption(), L"11 nav7  (" + FormatByteSize(4096) + L")");
  EXPECT_TRUE(page->Label_Result[TForm_LM_Start::rJumpLists]->Visible());
  // The lists: most visited first, then by visits; the tree keeps its own order afterwards.
  const std::wstring most = page->HTMLabel_WebSites_Most->HTMLText();
  EXPECT_LT(most.find(L"site4"), most.find(L"site0")) << most;
  TVirtualDrawTree& sites = views->views[TStartModule::WebSites]->tree;
  EXPECT_EQ(sites.Header.SortColumn, -1);
  std::vector<std::wstring> orderAfter;
  sites.ForEach([&](TVirtualNode* n) { orderAfter.push_back(sites.GetNodeData<FakeRow>(n)->text); });
  EXPECT_EQ(orderAfter, siteOrder) << "the view's rows stand as its read left them";
  // A site with no visits counts as one.
  EXPECT_NE(most.find(L"<b>1</b></FONT><IND x=\"48\">site0"), std::wstring::npos) << most;
  const std::wstring recent = page->HTMLabel_WebSearches_Recent->HTMLText();
  EXPECT_LT(recent.find(L"term2"), recent.find(L"term0")) << recent;
}

TEST_F(StartPage, NothingFoundAndBookmarksAlone) {
  Profile(2, 0, 0, 0);
  views->bookmarksOnly = true;
  RunSequence();
  // Bookmarks alone are no traces: the headline says none, the result line stays hidden, but the
  // list of web sites still shows them.
  EXPECT_EQ(page->Total(), 0);
  EXPECT_NE(page->HTMLabel_Header->HTMLText().find(L"MESSAGE_LM_STARTPAGE_HEADER_NONE"), std::wstring::npos);
  EXPECT_FALSE(page->Label_Result[TForm_LM_Start::rWebSites]->Visible());
  EXPECT_NE(page->HTMLabel_WebSites_Recent->HTMLText().find(L"site1"), std::wstring::npos);
  EXPECT_NE(page->HTMLabel_WebSearches_Recent->HTMLText().find(L"MESSAGEHTML_LM_STARTPAGE_WEBSEARCHES_NOTHING"),
            std::wstring::npos);
  EXPECT_FALSE(page->TavoButton_WebSearches_Delete->Enabled());
  EXPECT_FALSE(page->TavoButton_JumpLists_Delete->Enabled());
  EXPECT_FALSE(page->TavoButton_IC_Delete->Enabled());
  EXPECT_TRUE(page->TavoButton_WebSites_Delete->Enabled());
}

TEST_F(StartPage, DeleteEmptiesTheModuleAndDetailsOpensIt) {
  Profile(3, 2, 4, 0);
  RunSequence();
  ASSERT_TRUE(page->TavoButton_WebSearches_Delete->Enabled());
  page->TavoButton_WebSearches_Delete->Click();
  EXPECT_EQ(log.back(), L"delete 3");
  EXPECT_EQ(page->Total(), 3 + 4);
  EXPECT_NE(page->HTMLabel_WebSearches_Recent->HTMLText().find(L"NOTHING"), std::wstring::npos);
  EXPECT_FALSE(page->TavoButton_WebSearches_Delete->Enabled());
  EXPECT_TRUE(page->TavoButton_WebSearches_Details->Enabled());
  page->TavoButton_JumpLists_Delete->Click();
  EXPECT_EQ(page->Total(), 3);
  page->TavoButton_WebSites_Details->Click();
  page->Label_Result[TForm_LM_Start::rDownloads]->Click();
  page->Image_Result[TForm_LM_Start::rIC]->Click();
  EXPECT_EQ(views->shown, (std::vector<TStartModule>{TStartModule::WebSites, TStartModule::Downloads,
                                                      TStartModule::Cleaner}));
}

// Everything the boxes show, for comparing two states of the page.
std::vector<std::wstring> BoxContents(TForm_LM_Start& page) {
  std::vector<std::wstring> out;
  for (THTMLabel* l : {page.HTMLabel_Header, page.HTMLabel_JumpLists_Most, page.HTMLabel_JumpLists_Recent,
                       page.HTMLabel_WebSites_Most, page.HTMLabel_WebSites_Recent, page.HTMLabel_WebSearches_Recent,
                       page.HTMLabel_IC})
    out.push_back(l->Name + L"=" + l->HTMLText() + L" " + std::to_wstring(l->Width()) + L" " +
                  std::to_wstring(l->Visible()));
  for (TLabel* l : page.Label_Result) out.push_back(l->Name + L"=" + l->Caption());
  for (TTavoButton2* b : {page.TavoButton_JumpLists_Delete, page.TavoButton_WebSearches_Delete,
                          page.TavoButton_WebSites_Delete, page.TavoButton_IC_Delete, page.TavoButton_IC_Details})
    out.push_back(b->Name + L" enabled " + std::to_wstring(b->Enabled()));
  // The cleaner box's rows per browser: each control's kind, place and text.
  for (TControl* c : page.AdvSmoothPanel_IC->Controls())
    if (c->Tag == 1)
      out.push_back(c->ClassName() + L" " + std::to_wstring(c->Left()) + L"," + std::to_wstring(c->Top()) + L" " +
                    std::to_wstring(c->Width()) + L"x" + std::to_wstring(c->Height()) + L" " + c->CurrentWindowText());
  return out;
}

// The end of the sequence lays the page out several times and fills the boxes once, at the last
// layout: what it leaves is what a repaint of the finished page shows, standing alone (tests, the
// dump) and embedded in a window (the program, where the size changes run the layout).
TEST_F(StartPage, TheFinishedSequenceShowsWhatARepaintShows) {
  for (bool embedded : {false, true}) {
    SCOPED_TRACE(embedded);
    log.clear();
    auto v = std::make_unique<FakeViews>();
    views = v.get();
    views->log = &log;
    page = std::make_unique<TForm_LM_Start>(nullptr, std::move(v));
    auto host = std::make_unique<TForm>(nullptr, L"TForm_Host", L"Form_Host", 1500, 1100);
    if (embedded) {
      page->BorderStyle = TBorderStyle::bsNone;
      page->SetParent(host.get());
      host->ShowForm();
      page->SetVisible(true);
    }
    // Client width above 1400 (both jump-list columns), room for the cleaner box below the others.
    page->SetBounds(0, 0, 1450, 1000);
    Profile(30, 12, 25, 3);
    views->cleaner.checkedCount = 9;
    views->cleaner.checkedBytes = 5000;
    views->cleaner.browsers = {{3, L"Chrome", 5, 5, 3000}, {2, L"Firefox", 3, 2, 0}, {5, L"Edge", 1, 1, 2000}};
    RunSequence();
    ASSERT_TRUE(page->FIRST_SCAN_DONE);
    ASSERT_TRUE(page->AdvSmoothPanel_IC->Visible());
    const std::vector<std::wstring> finished = BoxContents(*page);
    EXPECT_NE(page->HTMLabel_JumpLists_Recent->HTMLText().find(L"file24"), std::wstring::npos)
        << str::WideToUtf8(page->HTMLabel_JumpLists_Recent->HTMLText());
    EXPECT_EQ(std::count_if(finished.begin(), finished.end(),
                            [](const std::wstring& line) { return line.find(L"Firefox") != std::wstring::npos; }),
              1)
        << "one row per browser";
    page->Repaint_All();
    EXPECT_EQ(BoxContents(*page), finished);
    page.reset();
  }
}

TEST_F(StartPage, BoxesFollowTheWidthAndHeightThresholds) {
  Profile(3, 2, 4, 0);
  RunSequence();
  struct {
    int width, height;
    bool recentJumpLists;
    int boxHeight;
  } cases[] = {{1400, 921, false, 190}, {1401, 922, true, 211}, {1399, 964, false, 232}};
  for (auto& c : cases) {
    page->SetBounds(0, 0, c.width + (page->Width() - page->ClientWidth()),
                    c.height + (page->Height() - page->ClientHeight()));
    page->FormResizeHandler();
    ASSERT_EQ(page->ClientWidth(), c.width);
    EXPECT_EQ(page->HTMLabel_JumpLists_Recent->Visible(), c.recentJumpLists) << c.width;
    EXPECT_EQ(page->AdvSmoothPanel_JumpLists->Height(), c.boxHeight) << c.height;
    EXPECT_EQ(page->AdvSmoothPanel_WebSites->Top(), page->AdvSmoothPanel_JumpLists->Top() + c.boxHeight + 16);
    EXPECT_TRUE(page->HTMLabel_WebSites_Recent->Visible());
  }
}

}  // namespace
