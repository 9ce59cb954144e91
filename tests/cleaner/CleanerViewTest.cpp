// The internet cleaner view driven in-process over a generated profile: its search and deletion on
// the worker, Stop in both, the filter, the safe-cookie commands, the report, the running-browser
// warning and the tutorial, and the safe-cookie and browsers-open dialogs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>

#include "CleanerTestUtil.h"
#include "app/AppContext.h"
#include "app/Registry.h"
#include "i18n/Messages.h"
#include "app/main/ModuleForms.h"
#include "app/main/StartViews.h"
#include "app/shell/BrowsersOpen.h"
#include "app/shell/Options.h"
#include "ui/Synchronize.h"
#include "browserdata/SQLiteDb.h"
#include "cleaner/CleanerView.h"
#include "cleaner/FormIC.h"
#include "cleaner/FormIC_SafeSites.h"
#include "cleaner/SafeCookies.h"

using namespace cleaner_test;

namespace {

// Answers and records what the view asks of the program.
class RecordingUi : public TCleanerUi {
 public:
  // Returned by value on each Options() call, so a change made between searches takes effect at
  // the next search, as with KeepCookies in SafeHostsKeepTheirCookiesWithOrWithoutWww.
  TCleanerOptions options;
  // StoredSafeList reads this list and StoreSafeList replaces it. storeCalls counts the writes, so
  // a test can tell that a repeated make-safe command stored nothing.
  std::vector<std::wstring> stored;
  int storeCalls = 0;
  // The reply to every AskYesOrNo. Per the tests' expectations, 7 makes the make-safe command
  // change nothing and 6 lets it store and uncheck.
  int answer = 6;
  std::vector<std::wstring> questions;
  // BrowsersToWarn returns this set whatever its arguments are. It is empty by default, so a
  // search shows no running-browser warning.
  TBrowserSet running;
  // Result of WarnRunningBrowsers. When it is true, ReportWarningAndTutorial expects the same set
  // to be passed to TerminateBrowsers.
  bool repeat = false;
  // The Bits of each set passed to WarnRunningBrowsers and TerminateBrowsers, kept in call order.
  std::vector<uint8_t> warned, terminated;
  std::vector<std::wstring> opened;
  // Each LockModuleSwitch argument in call order. One search is expected to add exactly true, then
  // false.
  std::vector<bool> locks;
  // tutorialOn answers TutorialSwitchOn. tutorialKeepOff is ShowTutorial's reply; when it is true
  // the view is expected to call SwitchTutorialOff, which tutorialOff counts.
  bool tutorialOn = true, tutorialKeepOff = true;
  int tutorialShown = 0, tutorialOff = 0;

  // The Gast account's rows then never appear in any view, which the deletion test relies on when
  // it checks Gast's files are untouched. Clearing SafeCookies means no cookie row is held back
  // unless a test sets hosts itself.
  RecordingUi() {
    for (auto& b : options.Browser) b.MultiUser = false;  // the fixture's first account only
    options.SafeCookies.clear();
  }
  TCleanerOptions Options() override { return options; }
  std::vector<std::wstring> StoredSafeList() override { return stored; }
  void StoreSafeList(const std::vector<std::wstring>& list) override {
    stored = list;
    ++storeCalls;
  }
  // The second argument is ignored; the answer comes only from the answer field.
  int AskYesOrNo(const std::wstring& text, int) override {
    questions.push_back(text);
    return answer;
  }
  TBrowserSet BrowsersToWarn(TInternetCleaner2&, const TCleanerOptions&, bool) override { return running; }
  bool WarnRunningBrowsers(const TBrowserSet& b) override {
    warned.push_back(b.Bits);
    return repeat;
  }
  void TerminateBrowsers(const TBrowserSet& b) override { terminated.push_back(b.Bits); }
  bool TutorialSwitchOn() override { return tutorialOn; }
  bool ShowTutorial(const std::wstring&, const std::wstring&) override {
    ++tutorialShown;
    return tutorialKeepOff;
  }
  void SwitchTutorialOff() override { ++tutorialOff; }
  void OpenFile(const std::wstring& f) override { opened.push_back(f); }
  void OpenOptions() override {}
  void ShowMainmenu() override {}
  void LockModuleSwitch(bool locked) override { locks.push_back(locked); }
  bool ShowAnimations() override { return false; }
};

// Points AppContext().ProgramFolder at a fresh scratch folder for the scope's lifetime, so the
// report file and the data folder land there. The destructor puts the earlier value back.
struct ProgramFolderScope {
  testing_support::ScratchDir dir;
  std::wstring saved;
  ProgramFolderScope() : saved(AppContext().ProgramFolder) { AppContext().ProgramFolder = dir.path(); }
  ~ProgramFolderScope() { AppContext().ProgramFolder = saved; }
};

// A view over the fixture's account, shown as a window of its own (not started by itself).
struct ViewFixture {
  // Declared first, so the program folder is redirected before the World builds its accounts and
  // is restored only after the view is gone.
  ProgramFolderScope pf;
  World w;
  RecordingUi ui;
  // The view keeps the address of this member, not of a temporary. Members are destroyed in
  // reverse order, so view goes before folders and ui.
  TCleanerShellFolders folders;
  std::unique_ptr<TForm_IC> view;
  // w is declared before folders, so its accounts exist when folders is copied from them.
  ViewFixture() : folders(w.folders()) {}
  TForm_IC& Make() {
    // Calling Make again replaces and destroys any earlier view of the fixture.
    view = std::make_unique<TForm_IC>(nullptr, &folders, &ui);
    view->AutoStartSearch = false;
    return *view;
  }
  // The tests read results right after this call, so the click returns only once the worker is
  // done. While waiting, the view calls OnWorkerWait.
  void Search() { view->TavoButton_Search->Click(); }
};

// Walks the tree depth first and collects files only, each as an upper-cased full path, so it can
// be compared with the upper-cased row paths. A folder that cannot be opened adds nothing.
void ListFiles(const std::wstring& dir, std::set<std::wstring>& out) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring n = fd.cFileName;
    if (n == L"." || n == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ListFiles(dir + L"\\" + n, out);
    else out.insert(str::Upper(dir + L"\\" + n));
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// Collects the Location of each non-group row whose DBTable equals table, for example "cookies"
// for the Chrome-style cookie tables.
std::set<std::wstring> Hosts(TVirtualDrawTree& tree, const std::wstring& table) {
  std::set<std::wstring> hosts;
  for (auto& r : Rows(tree))
    if (r.d->DBTable == table) hosts.insert(r.d->Location);
  return hosts;
}

// Collects the first column of every result row. A database that cannot be opened yields one
// marker entry, so an "is empty" expectation fails instead of passing.
std::set<std::wstring> CookieHostsIn(const std::wstring& db, const std::wstring& sql) {
  std::set<std::wstring> hosts;
  TSQLiteDatabase d;
  if (!d.Open(db, TSQLiteDatabase::Mode::ReadOnly)) return {L"<unreadable>"};
  TSQLiteStatement st(d, sql);
  while (st.Step()) hosts.insert(st.ColumnText(0));
  return hosts;
}

// Every count the view shows agrees with its tree; no header is left without rows.
void ExpectConsistent(TForm_IC& v) {
  TVirtualDrawTree& t = v.Tree();
  // Counts recomputed from the tree itself. The DISPLAY fields below must match them exactly,
  // bytes included.
  const TCleanerTreeCounts c = CountCleanerTree(t);
  EXPECT_EQ(v.DISPLAY_TOTALCOUNT, c.Total);
  EXPECT_EQ(v.DISPLAY_CHECKEDCOUNT, c.Checked);
  EXPECT_EQ(v.DISPLAY_CHECKEDMB, c.CheckedBytes);
  EXPECT_EQ(v.DISPLAY_TOTALCOUNT, CountCleanerRows(t));
  t.ForEach([&](TVirtualNode* n) {
    TCleanerNode* d = t.GetNodeData<TCleanerNode>(n);
    ASSERT_NE(d, nullptr);
    const int level = t.GetNodeLevel(n);
    // A header must have children and sit at level 0 (browser) or level 1 (kind).
    if (d->IsGroup) {
      EXPECT_GT(n->ChildCount, 0u) << "an empty header stayed: " << str::WideToUtf8(d->GroupCaption);
      EXPECT_LT(level, 2);
    } else {
      // Every row hangs at level 2: browser header, then kind header, then the row. The two parent
      // lookups below depend on that.
      ASSERT_EQ(level, 2) << "a row outside the kind headers";
      TCleanerNode* kind = t.GetNodeData<TCleanerNode>(n->Parent);
      TCleanerNode* browser = t.GetNodeData<TCleanerNode>(n->Parent->Parent);
      EXPECT_EQ(d->Browser, browser->Browser);
      EXPECT_EQ(d->Browser, kind->Browser);
      // HTML5 storage rows are the one kind allowed under a header of another kind, namely the
      // cookie header.
      EXPECT_TRUE(d->ObjectType == kind->ObjectType ||
                  (d->ObjectType == bo_CookieHTML5 && kind->ObjectType == bo_Cookie))
          << str::WideToUtf8(d->FullPath);
    }
  });
  // Once idle, only Search is enabled and Stop is not. Delete depends on whether anything is
  // checked.
  EXPECT_FALSE(v.Busy());
  EXPECT_FALSE(v.TavoButton_Stop->Enabled());
  EXPECT_TRUE(v.TavoButton_Search->Enabled());
  EXPECT_EQ(v.TavoButton_Delete->Enabled(), v.DISPLAY_CHECKEDCOUNT > 0);
  // The status line carries the checked count as its window text.
  if (c.Total > 0) {
    // The checked count is looked for as a decimal substring, for example "27" anywhere in the
    // text.
    EXPECT_NE(v.HTMLabel_Marked->CurrentWindowText().find(str::IntToStr((int64_t)c.Checked)), std::wstring::npos)
        << str::WideToUtf8(v.HTMLabel_Marked->CurrentWindowText());
  }
}

}  // namespace

TEST(CleanerView, SearchFillsTheGroupsAsTheEngineFindsThem) {
  ViewFixture f;
  TForm_IC& v = f.Make();
  EXPECT_FALSE(v.TavoButton_Delete->Enabled());
  int ticks = 0;
  bool busyWhileWaiting = true;
  // Runs on every wait tick of the worker. The &= makes a single tick with the wrong state fail
  // the whole check.
  v.OnWorkerWait = [&] {
    ++ticks;
    busyWhileWaiting &= v.Busy() && v.TavoButton_Stop->Enabled() && !v.TavoButton_Search->Enabled() &&
                        !v.TavoButton_Delete->Enabled() && !v.VirtualDrawTree_IC->Visible();
  };
  f.Search();
  EXPECT_GE(ticks, 1);
  EXPECT_TRUE(busyWhileWaiting) << "buttons and list locked while the worker runs";
  // The switch must be locked once and freed once per search, with no extra calls.
  EXPECT_EQ(f.ui.locks, (std::vector<bool>{true, false})) << "module switch locked for the search";
  ASSERT_TRUE(v.SEARCH_COMPLETE);
  ExpectConsistent(v);

  // The same rows as a plain engine search of the account.
  TVirtualDrawTree ref;
  // A separate engine over its own tree with the same folders gives the reference rows. Both sides
  // are compared as sets of "path|location|name" strings, so row order does not matter.
  TInternetCleaner2 ic(&ref, f.w.folders());
  SearchAll(ic, ref);
  std::set<std::wstring> expected, shown;
  for (auto& r : Rows(ref)) expected.insert(r.d->FullPath + L"|" + r.d->Location + L"|" + r.d->Name);
  for (auto& r : Rows(v.Tree())) shown.insert(r.d->FullPath + L"|" + r.d->Location + L"|" + r.d->Name);
  EXPECT_EQ(shown, expected);
  // More than twenty rows, so the header and checkbox checks below run on a real list.
  ASSERT_GT(v.DISPLAY_TOTALCOUNT, 20);
  EXPECT_EQ(v.DISPLAY_CHECKEDCOUNT, v.DISPLAY_TOTALCOUNT) << "everything found is checked";

  // Three browsers at the top, in the header order, each with its kinds.
  std::vector<TBrowserType> browsers;
  // Walks only the top-level siblings, which are the browser headers.
  for (TVirtualNode* n = v.Tree().GetFirst(); n; n = n->NextSibling)
    browsers.push_back(v.Tree().GetNodeData<TCleanerNode>(n)->Browser);
  EXPECT_EQ(browsers, (std::vector<TBrowserType>{bt_FireFox, bt_Chrome, bt_EdgeChrome}));

  // Unchecking a kind header unchecks its rows and the status follows.
  TVirtualNode* firefox = v.Tree().GetFirst();
  // The first child of a browser header is a kind header. Unchecking it is expected to uncheck
  // exactly its ChildCount rows.
  TVirtualNode* kind = firefox->FirstChild;
  const int rowsBelow = (int)kind->ChildCount;
  v.Tree().SetCheckState(kind, TCheckState::csUncheckedNormal);
  EXPECT_EQ(v.DISPLAY_CHECKEDCOUNT, v.DISPLAY_TOTALCOUNT - rowsBelow);
  // With some rows now unchecked and others still checked, the browser header must show the mixed
  // state.
  EXPECT_EQ(firefox->CheckState, TCheckState::csMixedNormal);
  ExpectConsistent(v);
}

TEST(CleanerView, FilterShowsMatchingRowsUnderOpenHeadersAndClearsBack) {
  ViewFixture f;
  TForm_IC& v = f.Make();
  f.Search();
  TVirtualDrawTree& t = v.Tree();
  // The typed text is matched regardless of case against both Location and FullPath, as the
  // upper-casing below mirrors.
  v.CurvyEdit_Filter->SetText(L"TRACKER.test");  // one cookie host, any letter case
  int shown = 0;
  // A row must be visible exactly when it matches. A matching row's kind and browser headers must
  // be visible and expanded.
  for (auto& r : Rows(t)) {
    const bool match = str::Upper(r.d->Location).find(L"TRACKER.TEST") != std::wstring::npos ||
                       str::Upper(r.d->FullPath).find(L"TRACKER.TEST") != std::wstring::npos;
    EXPECT_EQ(r.node->Visible, match) << str::WideToUtf8(r.d->Location);
    if (!match) continue;
    ++shown;
    EXPECT_TRUE(r.node->Parent->Visible && r.node->Parent->Expanded);
    EXPECT_TRUE(r.node->Parent->Parent->Visible && r.node->Parent->Parent->Expanded);
  }
  // The fixture puts the tracker's cookie in each browser, so at least one match per browser.
  EXPECT_GE(shown, 3) << "the tracker's cookie in every browser";
  t.ForEach([&](TVirtualNode* n) {
    TCleanerNode* d = t.GetNodeData<TCleanerNode>(n);
    // Only cookie rows match, so every level-1 header of another kind has to be hidden.
    if (d->IsGroup && t.GetNodeLevel(n) == 1 && d->ObjectType != bo_Cookie) { EXPECT_FALSE(n->Visible); }
  });
  // With a filter set, the status line is expected to name how many rows are shown.
  EXPECT_NE(v.HTMLabel_Marked->CurrentWindowText().find(str::IntToStr((int64_t)shown)), std::wstring::npos)
      << "the second status line names the shown rows";
  EXPECT_TRUE(t.Header.Visible) << "an open kind header shows the columns";

  // Clearing the filter must show every node again and collapse all of them, hiding the column
  // header.
  v.CurvyEdit_Filter->SetText(L"");
  t.ForEach([&](TVirtualNode* n) {
    EXPECT_TRUE(n->Visible);
    EXPECT_FALSE(n->Expanded);
  });
  EXPECT_FALSE(t.Header.Visible);
  ExpectConsistent(v);
}

TEST(CleanerView, StopDuringSearchAndDeletionLeavesAConsistentList) {
  ViewFixture f;
  TForm_IC& v = f.Make();
  std::set<std::wstring> before;
  ListFiles(f.w.users, before);
  // Presses Stop on the first tick at which it is enabled, so the search is cut short almost at
  // once.
  v.OnWorkerWait = [&] {
    if (v.TavoButton_Stop->Enabled()) v.TavoButton_Stop->Click();
  };
  f.Search();
  // Even a stopped search ends with SEARCH_COMPLETE set and a list that passes every consistency
  // check.
  EXPECT_TRUE(v.SEARCH_COMPLETE);
  ExpectConsistent(v);
  EXPECT_EQ(f.ui.locks.back(), false) << "the module switch is free again";

  // A full search, then a deletion stopped at once.
  v.OnWorkerWait = nullptr;
  f.Search();
  const int found = v.DISPLAY_TOTALCOUNT;
  std::set<std::wstring> listedBefore;
  for (auto& r : Rows(v.Tree()))
    if (!r.d->FullPath.empty()) listedBefore.insert(str::Upper(r.d->FullPath));
  v.OnWorkerWait = [&] {
    if (v.TavoButton_Stop->Enabled()) v.TavoButton_Stop->Click();
  };
  // Deletion starts and Stop is pressed at its first wait tick.
  v.TavoButton_Delete->Click();
  ExpectConsistent(v);
  EXPECT_LE(v.DISPLAY_TOTALCOUNT, found);
  // What is still listed is still there; what left the list is gone from the disk.
  std::set<std::wstring> listedAfter;
  // Every path still listed must exist on disk, and every path that dropped out of the list must
  // be gone from disk.
  for (auto& r : Rows(v.Tree())) {
    if (r.d->FullPath.empty()) continue;
    listedAfter.insert(str::Upper(r.d->FullPath));
    EXPECT_TRUE(FileExistsW(r.d->FullPath)) << str::WideToUtf8(r.d->FullPath);
  }
  for (const auto& p : listedBefore)
    if (!listedAfter.count(p)) { EXPECT_FALSE(FileExistsW(p)) << str::WideToUtf8(p); }
}

TEST(CleanerView, DeletionRemovesExactlyTheCheckedRowsAndNothingElse) {
  ViewFixture f;
  TForm_IC& v = f.Make();
  f.Search();
  TVirtualDrawTree& t = v.Tree();
  // Keep Edge entirely and one Firefox cache file; everything else goes.
  std::wstring keptFile;
  // Unchecks every Edge row and, of Firefox's cache rows, only the first one met, whose path goes
  // into keptFile.
  for (auto& r : Rows(t)) {
    if (r.d->Browser == bt_EdgeChrome ||
        (keptFile.empty() && r.d->Browser == bt_FireFox && r.d->ObjectType == bo_Cache)) {
      if (r.d->Browser == bt_FireFox) keptFile = r.d->FullPath;
      t.SetCheckState(r.node, TCheckState::csUncheckedNormal);
    }
  }
  ASSERT_FALSE(keptFile.empty());
  std::set<std::wstring> before, checkedFiles, uncheckedFiles;
  ListFiles(f.w.users, before);
  for (auto& r : Rows(t)) {
    if (r.d->FullPath.empty()) continue;
    (t.IsChecked(r.node) ? checkedFiles : uncheckedFiles).insert(str::Upper(r.d->FullPath));
  }
  // The rows expected to remain listed after the deletion.
  const int unchecked = v.DISPLAY_TOTALCOUNT - v.DISPLAY_CHECKEDCOUNT;
  v.TavoButton_Delete->Click();
  ExpectConsistent(v);
  EXPECT_EQ(v.DISPLAY_TOTALCOUNT, unchecked) << "only the unchecked rows stay listed";
  EXPECT_EQ(v.DISPLAY_CHECKEDCOUNT, 0);
  for (auto& r : Rows(t)) EXPECT_FALSE(t.IsChecked(r.node));

  std::set<std::wstring> after, gone;
  ListFiles(f.w.users, after);
  // Both std::set values are sorted, which set_difference needs. gone ends up holding the paths
  // that were on disk before and are missing after.
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(gone, gone.end()));
  for (const auto& p : checkedFiles) EXPECT_TRUE(gone.count(p)) << "checked and still there: " << str::WideToUtf8(p);
  for (const auto& p : gone) {
    // Besides the checked files only SQLite's own companions of a changed database may go.
    const bool companion = p.size() > 4 && (p.compare(p.size() - 4, 4, L"-WAL") == 0 || p.compare(p.size() - 4, 4, L"-SHM") == 0);
    EXPECT_TRUE(checkedFiles.count(p) || companion) << "deleted without being checked: " << str::WideToUtf8(p);
  }
  for (const auto& p : uncheckedFiles) EXPECT_TRUE(after.count(p)) << str::WideToUtf8(p);
  EXPECT_TRUE(FileExistsW(keptFile));
  // Cookie rows: Chrome's and Firefox's tables are empty, Edge's unchanged.
  EXPECT_TRUE(CookieHostsIn(f.w.anna.ChromeUserData + L"Default\\Network\\Cookies", L"SELECT host_key FROM cookies")
                  .empty());
  EXPECT_TRUE(CookieHostsIn(f.w.anna.FireFoxProfile + L"\\cookies.sqlite", L"SELECT host FROM moz_cookies").empty());
  // Every Edge row was unchecked, so its cookie table must keep all its rows.
  EXPECT_EQ(CookieHostsIn(f.w.anna.EdgeUserData + L"Default\\Network\\Cookies", L"SELECT host_key FROM cookies").size(),
            5u);
  // Nothing of the other account was touched.
  for (const auto& p : before)
    if (str::IsPathBelow(p, str::Upper(f.w.gast.Root))) { EXPECT_TRUE(after.count(p)) << str::WideToUtf8(p); }
}

TEST(CleanerView, SafeHostsKeepTheirCookiesWithOrWithoutWww) {
  ViewFixture f;
  // The stored entry as a user types it: with "www.".
  f.ui.options.SafeCookies = {L"www.example.com", L"*.tracker.test"};
  TForm_IC& v = f.Make();
  f.Search();
  // No database cookie row of a protected host may be listed. news.example.org shows that an
  // unrelated host is still found.
  for (auto& r : Rows(v.Tree())) {
    if (r.d->ObjectType != bo_Cookie || r.d->DBTable.empty()) continue;
    EXPECT_EQ(r.d->Location.find(L"example.com"), std::wstring::npos) << str::WideToUtf8(r.d->Location);
    EXPECT_EQ(r.d->Location.find(L"tracker.test"), std::wstring::npos) << str::WideToUtf8(r.d->Location);
  }
  EXPECT_TRUE(Hosts(v.Tree(), L"cookies").count(L"news.example.org"));
  // After deletion, both Chrome and Firefox keep exactly the protected hosts' cookies, both with
  // and without the leading dot.
  v.TavoButton_Delete->Click();
  const auto chrome =
      CookieHostsIn(f.w.anna.ChromeUserData + L"Default\\Network\\Cookies", L"SELECT host_key FROM cookies");
  EXPECT_EQ(chrome, (std::set<std::wstring>{L".example.com", L"www.example.com", L"ads.tracker.test"}));
  const auto firefox = CookieHostsIn(f.w.anna.FireFoxProfile + L"\\cookies.sqlite", L"SELECT host FROM moz_cookies");
  EXPECT_EQ(firefox, (std::set<std::wstring>{L".example.com", L"www.example.com", L"ads.tracker.test"}));

  // With keeping switched off, the same list protects nothing.
  f.ui.options.KeepCookies = false;
  f.Search();
  EXPECT_TRUE(Hosts(v.Tree(), L"cookies").count(L"www.example.com"));
}

TEST(CleanerView, MakeSafeCommandStoresTheHostAndUnchecksItsRows) {
  ViewFixture f;
  f.ui.stored = {L"other.test"};
  TForm_IC& v = f.Make();
  f.Search();
  TVirtualDrawTree& t = v.Tree();
  // Calling the popup handler is what decides whether the menu items are enabled. With nothing
  // selected, make-safe stays disabled.
  v.AdvPopupMenu_ICPopup();
  EXPECT_FALSE(v.MenuItem(L"MenuItem_IC_MakeSafeCookies_KV20")->Enabled) << "nothing selected";
  // Select Chrome's cookie of www.example.com and a cache file.
  TVirtualNode* cookie = nullptr;
  for (auto& r : Rows(t)) {
    if (r.d->Browser == bt_Chrome && r.d->ObjectType == bo_Cookie && r.d->Location == L"www.example.com") cookie = r.node;
    // Selects only the first Chrome cache row, while nothing is selected yet. Together with the
    // cookie, the selection then mixes a cookie and a file.
    if (r.d->Browser == bt_Chrome && r.d->ObjectType == bo_Cache && !t.GetFirstSelected()) t.SetSelected(r.node, true);
  }
  ASSERT_NE(cookie, nullptr);
  t.SetSelected(cookie, true);
  v.AdvPopupMenu_ICPopup();
  EXPECT_TRUE(v.MenuItem(L"MenuItem_IC_MakeSafeCookies_KV20")->Enabled);

  f.ui.answer = 7;
  // Going through the item's OnClick with a declined question must leave checks and the stored
  // list alone, after asking exactly once.
  v.MenuItem(L"MenuItem_IC_MakeSafeCookies_KV20")->OnClick(*v.MenuItem(L"MenuItem_IC_MakeSafeCookies_KV20"));
  EXPECT_EQ(f.ui.questions.size(), 1u);
  EXPECT_TRUE(t.IsChecked(cookie)) << "no: nothing changes";
  EXPECT_EQ(f.ui.storeCalls, 0);

  f.ui.answer = 6;
  const int checkedBefore = v.DISPLAY_CHECKEDCOUNT;
  v.MenuItem_IC_MakeSafeCookies_KV20Click();
  // Stored as the row spells its host; entries with "www." protect the host without it too.
  EXPECT_EQ(f.ui.stored, (std::vector<std::wstring>{L"other.test", L"www.example.com"}));
  EXPECT_EQ(f.ui.storeCalls, 1);
  int uncheckedCookies = 0;
  for (auto& r : Rows(t)) {
    const bool ofHost = r.d->ObjectType == bo_Cookie && (r.d->Location == L"www.example.com" || r.d->Location == L"example.com");
    if (ofHost) {
      EXPECT_FALSE(t.IsChecked(r.node)) << "every browser's cookie of the host: " << str::WideToUtf8(r.d->Location);
      ++uncheckedCookies;
    } else {
      EXPECT_TRUE(t.IsChecked(r.node)) << str::WideToUtf8(r.d->FullPath + r.d->Location);
    }
  }
  EXPECT_EQ(uncheckedCookies, 6) << "two rows of the host in each of three browsers";
  EXPECT_EQ(v.DISPLAY_CHECKEDCOUNT, checkedBefore - 6);
  // A second time the host is known: nothing is stored again.
  v.MenuItem_IC_MakeSafeCookies_KV20Click();
  EXPECT_EQ(f.ui.storeCalls, 1);
  ExpectConsistent(v);
}

TEST(CleanerView, ReportWarningAndTutorial) {
  ViewFixture f;
  // Firefox is reported as running and the warning answers retry, so the search expects one
  // warning and one termination of the same set.
  f.ui.running.Include(browser_FireFox);
  f.ui.repeat = true;
  TForm_IC& v = f.Make();
  f.Search();
  EXPECT_EQ(f.ui.warned, (std::vector<uint8_t>{(uint8_t)(1u << browser_FireFox)}));
  EXPECT_EQ(f.ui.terminated, f.ui.warned) << "close and retry ends the named browser before the search";
  f.ui.repeat = false;
  v.TavoButton_Delete->SetEnabled(true);
  // Emptied so that later searches in this test show no warning.
  f.ui.running.Clear();

  // The report: header lines, then every row numbered by its position among all rows.
  v.AdvGlowButton_ReportClick();
  ASSERT_EQ(f.ui.opened.size(), 1u);
  EXPECT_TRUE(str::SameText(f.ui.opened[0], f.pf.dir / L"IC_export.txt"));
  std::vector<std::wstring> lines;
  ASSERT_TRUE(safecookies::ReadLines(f.ui.opened[0], lines));
  // The file has three lines before the rows, then one line per row. The first row is numbered
  // #0003 because its browser and kind headers come before it in node order.
  ASSERT_EQ((int)lines.size(), 3 + v.DISPLAY_TOTALCOUNT);
  EXPECT_EQ(lines[1], L"Items found: " + str::IntToStr((int64_t)v.DISPLAY_TOTALCOUNT));
  EXPECT_EQ(lines[3].substr(0, 6), L"#0003 ") << "two headers come before the first row";

  // Nothing found: the success picture instead of the list, with the whole of its text (the
  // German one takes three lines).
  const std::wstring savedNothing = MESSAGEHTML_OCO_SEARCHDONE_IC_NOTHING;
  MESSAGEHTML_OCO_SEARCHDONE_IC_NOTHING = L"<B>Alles sauber!</B><BR>Es wurden keine Internet-Spuren gefunden.";
  // A second fixture with its own scratch folders. Its program-folder scope nests inside the first
  // one.
  ViewFixture empty;
  // With every browser's Search turned off, nothing can be found.
  for (auto& b : empty.ui.options.Browser) b.Search = false;
  TForm_IC& e = empty.Make();
  empty.Search();
  MESSAGEHTML_OCO_SEARCHDONE_IC_NOTHING = savedNothing;
  EXPECT_EQ(e.DISPLAY_TOTALCOUNT, 0);
  EXPECT_FALSE(e.VirtualDrawTree_IC->Visible());
  EXPECT_TRUE(e.Image_Animation->Visible());
  ASSERT_TRUE(e.Label_Animation->Visible());
  EXPECT_NE(e.Label_Animation->PlainText().find(L"Internet-Spuren gefunden"), std::wstring::npos);
  // The label must be at least as tall as its text needs at its current width.
  EXPECT_GE(e.Label_Animation->Height(), e.Label_Animation->LayoutHeight(e.Label_Animation->Width()))
      << "the text is cut at the label's bottom";
  EXPECT_FALSE(e.TavoButton_Delete->Enabled());
  // With no rows, the report button must open nothing.
  e.AdvGlowButton_ReportClick();
  EXPECT_TRUE(empty.ui.opened.empty()) << "no report of an empty list";

  // The tutorial: once per run, switched off when its box stays checked.
  TForm_IC::ResetTutorialForTests();
  // The first showing arms the timer. The timer handler below shows the tutorial, and because
  // tutorialKeepOff is true it also switches the tutorial off.
  v.FormShow();
  ASSERT_NE(v.TavoThreadTimer_ShowInfo, nullptr);
  EXPECT_TRUE(v.TavoThreadTimer_ShowInfo->Enabled());
  v.TavoThreadTimer_ShowInfoTimer();
  EXPECT_EQ(f.ui.tutorialShown, 1);
  EXPECT_EQ(f.ui.tutorialOff, 1);
  // A later showing in the same run must leave the timer off.
  v.FormShow();
  EXPECT_FALSE(v.TavoThreadTimer_ShowInfo->Enabled()) << "only the first showing in a run";
}

TEST(CleanerView, SafeSitesDialogAddRemoveImportExportRoundTrip) {
  testing_support::ScratchDir dir;
  TForm_IC_SafeSites d(nullptr);
  // Stands in for the cookie search, so the found-hosts list holds three hosts.
  d.SearchHosts = [] { return std::vector<std::wstring>{L"a.test", L"b.test", L"c.test"}; };
  d.SetSafeList({L"keep.test", L"B.TEST"});
  d.FillFoundHosts();
  // The caption counts the found hosts.
  EXPECT_EQ(d.Label_Desc1->Caption(), L"Vorhandene Cookies: (3)");
  EXPECT_FALSE(d.TavoButton_AddFromList->Enabled());
  // Selects a.test and b.test. b.test is expected to be skipped because B.TEST is already listed,
  // compared regardless of case.
  d.ListBox_Sites->SelectIndex(0, true);
  d.ListBox_Sites->SelectIndex(1, true);
  EXPECT_TRUE(d.TavoButton_AddFromList->Enabled());
  d.TavoButton_AddFromList->Click();
  EXPECT_EQ(d.SafeList(), (std::vector<std::wstring>{L"keep.test", L"B.TEST", L"a.test"})) << "b.test is there already";
  EXPECT_FALSE(d.TavoButton_AddFromEdit->Enabled());
  // Surrounding spaces are trimmed before the host is added.
  d.Edit1->SetText(L"  www.typed.test ");
  EXPECT_TRUE(d.TavoButton_AddFromEdit->Enabled());
  d.TavoButton_AddFromEdit->Click();
  EXPECT_EQ(d.SafeList().back(), L"www.typed.test");
  EXPECT_EQ(d.Edit1->Text(), L"");
  EXPECT_EQ(d.ListBox_SafeCookies->ItemCount(), 4);
  // Index 1 is B.TEST, so removing it leaves the other three in order.
  d.ListBox_SafeCookies->SelectIndex(1, true);
  d.TavoButton_Remove->Click();
  EXPECT_EQ(d.SafeList(), (std::vector<std::wstring>{L"keep.test", L"a.test", L"www.typed.test"}));

  // Export, then import into another dialog's list.
  const std::wstring file = dir / L"safe.txt";
  // A read-only file already exists at the target. The export is still expected to replace its
  // content with the list.
  testing_support::WriteFileBytes(file, "old content");
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
  // The returned name carries spaces on both sides, which the export trims.
  d.AskFileName = [&](bool save) {
    EXPECT_TRUE(save);
    return L" " + file + L" ";
  };
  d.TavoButton_ExportClick();
  std::vector<std::wstring> back;
  ASSERT_TRUE(safecookies::ReadLines(file, back));
  EXPECT_EQ(back, d.SafeList());

  TForm_IC_SafeSites d2(nullptr);
  d2.SetSafeList({L"A.TEST"});
  std::vector<std::wstring> infos;
  int asked = 0;
  d2.AskFileName = [&](bool save) { return save ? std::wstring() : file; };
  // The import is expected to ask once, with 6 as the default, and to import nothing when the
  // answer is 7.
  d2.Ask = [&](const std::wstring&, int def) {
    ++asked;
    EXPECT_EQ(def, 6);
    return 7;
  };
  d2.Info = [&](const std::wstring& t) { infos.push_back(t); };
  d2.TavoButton_ImportClick();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(d2.SafeList(), (std::vector<std::wstring>{L"A.TEST"})) << "no: nothing imported";
  d2.Ask = [&](const std::wstring&, int) { return 6; };
  d2.TavoButton_ImportClick();
  EXPECT_EQ(d2.SafeList(), (std::vector<std::wstring>{L"A.TEST", L"keep.test", L"www.typed.test"}));
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_NE(infos[0].find(L"2"), std::wstring::npos) << str::WideToUtf8(infos[0]);
  d2.TavoButton_OkClick();
  EXPECT_TRUE(d2.OK);
}

namespace {
// Answers the safe-cookie dialog once it runs modally: adds a host through the edit and confirms.
void CALLBACK AnswerSafeSites(HWND, UINT, UINT_PTR id, DWORD) {
  // Runs as a thread timer callback while the Options form's button click waits in the dialog's
  // modal loop.
  HWND h = FindWindowW(L"TForm_IC_SafeSites", nullptr);
  auto* d = h ? dynamic_cast<TForm_IC_SafeSites*>(TControl::FromHandle(h)) : nullptr;
  // Returns until the dialog exists and is modal. It then kills its own timer so that it answers
  // only once.
  if (!d || !d->IsModal()) return;
  KillTimer(nullptr, id);
  d->Edit1->SetText(L"www.new.test");
  d->TavoButton_AddFromEdit->Click();
  d->TavoButton_Ok->Click();
}
}  // namespace

TEST(CleanerView, OptionsManageButtonEditsTheStoredListThroughTheDialog) {
  ProgramFolderScope pf;
  RegisterUiFonts();
  InitSynchronize();
  // Removes stored options before and after, so no earlier run's options leak into this test or
  // later ones.
  Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
  InstallModuleForms();  // the "Verwalten" button finds the dialog through the form table
  CreateDirectoryW((pf.dir / L"data").c_str(), nullptr);
  // The file lists b.test before A.test, yet the form is expected to show A.test first.
  testing_support::WriteFileBytes(pf.dir / L"data\\SafeCookies.txt", "b.test\r\nA.test\r\n");
  {
    TForm_Options d(nullptr);
    ASSERT_EQ(d.CookieItems, (std::vector<std::wstring>{L"A.test", L"b.test"}));
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, AnswerSafeSites);
    d.Button_SafeCookies_KV20->Click();
    // Also stops the timer in case the callback never found a modal dialog.
    KillTimer(nullptr, timer);
    EXPECT_EQ(d.CookieItems, (std::vector<std::wstring>{L"A.test", L"b.test", L"www.new.test"}));
  }
  std::vector<std::wstring> stored;
  ASSERT_TRUE(safecookies::ReadLines(pf.dir / L"data\\SafeCookies.txt", stored));
  EXPECT_EQ(stored, (std::vector<std::wstring>{L"A.test", L"b.test", L"www.new.test"})) << "saved with the options";
  Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
}

TEST(CleanerView, StartPageReadsDeletesAndSumsUpThroughTheView) {
  ViewFixture f;
  TForm_IC& v = f.Make();
  // Turned on so that FirstRead starts the search itself, and is expected to turn it off again.
  v.AutoStartSearch = true;
  std::unique_ptr<TStartViews> views = MakeProgramStartViews();
  views->FirstRead(TStartModule::Cleaner, &v);
  EXPECT_TRUE(v.SEARCH_COMPLETE);
  EXPECT_FALSE(v.AutoStartSearch) << "showing the view later does not search again";
  EXPECT_EQ(views->Tree(TStartModule::Cleaner, &v), &v.Tree());
  TStartCleanerState s = views->Cleaner(&v);
  EXPECT_EQ(s.totalCount, v.DISPLAY_TOTALCOUNT);
  EXPECT_EQ(s.checkedCount, v.DISPLAY_CHECKEDCOUNT);
  EXPECT_EQ(s.foundBytes, v.TotalFoundBytes);
  EXPECT_FALSE(s.progressVisible);
  ASSERT_EQ(s.browsers.size(), 3u);
  EXPECT_EQ(s.browsers[0].groupImage, 112);
  // All rows are checked, so each browser's checked count equals its count. The sums of counts and
  // of checked bytes must equal the totals.
  int64_t rows = 0, bytes = 0;
  for (const auto& b : s.browsers) {
    rows += b.count;
    bytes += b.checkedBytes;
    EXPECT_EQ(b.checked, b.count);
  }
  EXPECT_EQ(rows, s.totalCount);
  EXPECT_EQ(bytes, s.checkedBytes);

  // These are static run-wide counters, so only the change made by this deletion is compared.
  const int64_t before = TForm_IC::DeletedObjectsThisRun, beforeBytes = TForm_IC::DeletedBytesThisRun;
  views->ClickDelete(TStartModule::Cleaner, &v);
  s = views->Cleaner(&v);
  EXPECT_EQ(s.totalCount, 0);
  EXPECT_EQ(s.deletedObjects - before, rows) << "every row was a file or a cookie, and all went";
  EXPECT_EQ(s.deletedBytes - beforeBytes, bytes);
}

TEST(CleanerView, ListsAndLeavesExactlyWhatTheConsolePreviewShows) {
  ViewFixture f;
  const std::wstring safe = f.w.dir / L"safe.txt";
  // The console tool and the view get the same protected host, so both leave out the same cookies.
  ASSERT_TRUE(safecookies::WriteLines(safe, {L"www.safe-bank.test"}));
  f.ui.options.SafeCookies = {L"www.safe-bank.test"};
  const std::wstring preview = testing_support::Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") +
                               L" cleaner --preview --profile " + testing_support::Quote(f.w.anna.Root) +
                               L" --browsers firefox,chrome,edge --safe-cookies " + testing_support::Quote(safe);
  auto previewKeys = [&] {
    // Waits up to 120000 ms for the tool to finish.
    auto p = testing_support::RunProcess(preview, 120000);
    EXPECT_EQ(p.exitCode, 0u) << p.err;
    std::multiset<std::string> keys;
    size_t start = 0;
    // Splits stdout on newlines and skips the summary line. Each key runs from "name": up to the
    // ,"size": field, so it holds the name and location as the view's keys do.
    while (start < p.out.size()) {
      size_t e = p.out.find('\n', start);
      if (e == std::string::npos) e = p.out.size();
      const std::string l = p.out.substr(start, e - start);
      start = e + 1;
      if (l.find("\"summary\"") != std::string::npos) continue;
      const size_t a = l.find("\"name\":"), b = l.find(",\"size\":");
      if (a != std::string::npos && b != std::string::npos) keys.insert(l.substr(a, b - a));
    }
    return keys;
  };
  // Each row of the view is one line of the preview: the same name at the same place.
  auto viewKeys = [](TForm_IC& v, bool onlyPresent) {
    std::multiset<std::string> keys;
    for (auto& r : Rows(v.Tree()))
      if (!onlyPresent || r.d->FullPath.empty() || FileExistsW(r.d->FullPath))
        keys.insert("\"name\":" + str::JsonString(r.d->Name) + ",\"location\":" + str::JsonString(r.d->Location));
    return keys;
  };
  TForm_IC& v = f.Make();
  f.Search();
  const auto before = previewKeys();
  ASSERT_GT(before.size(), 20u);
  EXPECT_EQ(viewKeys(v, false), before);
  // Keep Chrome's cache, delete the rest: the next preview lists what the view still lists. (A
  // browser's empty rollback journal that SQLite removed with the cookie rows stays a row of the
  // view until the next search.)
  for (auto& r : Rows(v.Tree()))
    if (r.d->Browser == bt_Chrome && r.d->ObjectType == bo_Cache) v.Tree().SetCheckState(r.node, TCheckState::csUncheckedNormal);
  v.TavoButton_Delete->Click();
  ASSERT_GT(v.DISPLAY_TOTALCOUNT, 0);
  EXPECT_EQ(viewKeys(v, true), previewKeys());
}

TEST(CleanerView, ViewFreedWhileTheWorkerRunsEndsTheHandlerQuietly) {
  // The program closes during a search: the main window frees its kept views from a message the
  // search pumps. The worker finishes on its own engine and store; nothing touches the view after.
  for (bool deletion : {false, true}) {
    ViewFixture f;
    TForm_IC& v = f.Make();
    if (deletion) f.Search();
    // Captures the fixture rather than v, since the reset destroys the view from within its own
    // wait and v would dangle.
    v.OnWorkerWait = [&f] {
      AppContext().TerminateNow = 1;
      AppContext().StopRequested = 1;
      f.view.reset();
    };
    if (deletion) {
      v.TavoButton_Delete->Click();
    } else {
      f.Search();
    }
    EXPECT_EQ(f.view, nullptr);
    // Clears the global stop flags so that later tests are not stopped.
    AppContext().TerminateNow = 0;
    AppContext().StopRequested = 0;
  }
}

TEST(CleanerView, TheProgramsWarningIsTheBrowsersOpenDialogWithTheSearchText) {
  RegisterUiFonts();
  InitSynchronize();
  // The plain base class, so the real browsers-open dialog is shown.
  TCleanerUi ui;
  TBrowserSet set;
  set.Include(browser_FireFox);
  std::wstring top, row1;
  bool row2 = true;
  // Called once the dialog is shown: it reads the texts and presses close-and-retry, which must
  // make WarnRunningBrowsers return true.
  g_BrowsersOpenShownHook = [&](TForm_BrowsersOpen& f) {
    top = f.HTMLabel_Top->CurrentWindowText();
    row1 = f.HTMLabel_Browser1->CurrentWindowText();
    row2 = f.HTMLabel_Browser2->Visible();
    f.Button_CloseAndRepeat->Click();
  };
  EXPECT_TRUE(ui.WarnRunningBrowsers(set));
  EXPECT_NE(top.find(L"beendet"), std::wstring::npos) << str::WideToUtf8(top);
  EXPECT_NE(row1.find(L"Firefox"), std::wstring::npos) << str::WideToUtf8(row1);
  // With only one browser in the set, the second browser line stays hidden.
  EXPECT_FALSE(row2);
  // Pressing OK instead must make the warning return false.
  g_BrowsersOpenShownHook = [](TForm_BrowsersOpen& f) { f.Button_Ok->Click(); };
  EXPECT_FALSE(ui.WarnRunningBrowsers(set));
  // Cleared so that later code shows the dialog normally.
  g_BrowsersOpenShownHook = nullptr;
}
