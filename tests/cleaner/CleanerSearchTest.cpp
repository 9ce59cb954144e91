#include <gtest/gtest.h>

#include <set>

#include "CleanerTestUtil.h"
#include "app/AppContext.h"
#include "browserdata/nogui_CommonWebStuff.h"

using namespace cleaner_test;
using cleaner_fixture::MakeFile;
using cleaner_fixture::MakeFileText;

namespace {

struct Expect {
  TBrowserType browser;
  TObjectType kind;
  std::wstring path;  // relative to the account folder, or absolute
  bool listed;
};

TEST(CleanerCatalogue, ListsEveryTargetAndNothingElse) {
  testing_support::ScratchDir moved;
  cleaner_fixture::TFixtureOptions o;
  o.MovedCacheParent = moved.path() + L"\\FF Cache";
  World w(o);
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  auto rows = Rows(tree);
  const std::wstring ffR = L"AppData\\Roaming\\Mozilla\\Firefox\\";
  const std::wstring D = ffR + L"Profiles\\k3x9f2ab.default-release\\";
  const std::wstring DL = L"AppData\\Local\\Mozilla\\Firefox\\Profiles\\k3x9f2ab.default-release\\";
  const std::wstring C = L"AppData\\Local\\Google\\Chrome\\User Data\\";
  const std::wstring E = L"AppData\\Local\\Microsoft\\Edge\\User Data\\";
  const Expect table[] = {
      {bt_FireFox, bo_Cache, DL + L"cache2\\index", true},
      {bt_FireFox, bo_Cache, DL + L"startupCache\\startupCache.8.little", true},
      {bt_FireFox, bo_Cache, DL + L"jumpListCache\\a1B2c3D4e5.ico", true},
      {bt_FireFox, bo_Cache, DL + L"jumpListCache\\readme.txt", false},
      {bt_FireFox, bo_Cache, DL + L"OfflineCache\\1\\2\\A1B2C3D4E5-0", true},
      {bt_FireFox, bo_Cache, DL + L"OfflineCache\\index.sqlite", false},
      {bt_FireFox, bo_Cache, o.MovedCacheParent + L"\\Cache\\index", true},
      {bt_FireFox, bo_CookieHTML5, D + L"storage\\default\\https+++www.example.com\\ls\\data.sqlite", true},
      {bt_FireFox, bo_CookieHTML5, D + L"storage\\default\\https+++www.example.com\\.metadata-v2", true},
      {bt_FireFox, bo_CookieHTML5, D + L"storage\\temporary\\http+++shop.test\\cache\\morgue\\1\\{a1b2c3}.final", true},
      {bt_FireFox, bo_CookieHTML5, D + L"storage\\default\\https+++addons.mozilla.org\\ls\\data.sqlite", false},
      {bt_FireFox, bo_CookieHTML5,
       D + L"storage\\default\\moz-extension+++0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d\\idb\\x.sqlite", false},
      {bt_FireFox, bo_CookieHTML5, D + L"storage\\permanent\\chrome\\idb\\2918063365piupsah.sqlite", false},
      {bt_FireFox, bo_Session, D + L"sessionstore.js", true},
      {bt_FireFox, bo_Session, D + L"sessionstore.bak-20240101", true},
      {bt_FireFox, bo_Session, D + L"sessionCheckpoints.json", true},
      {bt_FireFox, bo_Session, D + L"sessionstore-backups\\previous.jsonlz4", true},
      {bt_FireFox, bo_Other, D + L"SiteSecurityServiceState.txt", true},
      {bt_FireFox, bo_Other, ffR + L"Crash Reports\\pending\\3f1e0c4a-6b2d-4f7e-9a1c-5d8e7f6a4b3c.dmp", true},
      {bt_FireFox, bo_Other, ffR + L"Crash Reports\\InstallTime20240101000000", false},
      {bt_FireFox, bo_Other, D + L"places.sqlite", false},
      {bt_FireFox, bo_Other, D + L"cookies.sqlite", false},
      {bt_Chrome, bo_Cache, C + L"Default\\Cache\\Cache_Data\\data_3", true},
      {bt_Chrome, bo_Cache, C + L"Default\\GPUCache\\data_1", true},
      {bt_Chrome, bo_Cache, C + L"Default\\Code Cache\\js\\index", false},
      {bt_Chrome, bo_Cache, C + L"Default\\Local Storage\\https_www.example.com_0.localstorage", true},
      {bt_Chrome, bo_Cache, C + L"Default\\Local Storage\\https_www.example.com_0.localstorage-journal", true},
      {bt_Chrome, bo_Cache, C + L"Default\\Local Storage\\leveldb\\000003.log", false},
      {bt_Chrome, bo_Cache, C + L"Default\\History-journal", true},
      {bt_Chrome, bo_Cache, C + L"Default\\History", false},
      {bt_Chrome, bo_Cache, C + L"Default\\Network\\Cookies-journal", true},
      {bt_Chrome, bo_Cache, C + L"Nurturing\\campaign_history-journal", true},
      {bt_Chrome, bo_Cache, C + L"ShaderCache\\GPUCache\\data_0", true},
      {bt_Chrome, bo_Cache, C + L"GrShaderCache\\GPUCache\\index", true},
      {bt_Chrome, bo_Cache, C + L"Default\\Service Worker\\ScriptCache\\index", true},
      {bt_Chrome, bo_Cache, C + L"Default\\Service Worker\\Database\\000003.log", true},
      {bt_Chrome, bo_Cache, C + L"Default\\File System\\Origins\\000003.log", true},
      {bt_Chrome, bo_Cache, C + L"Default\\Jump List Icons\\JLI1A2B.tmp", true},
      {bt_Chrome, bo_Cache, C + L"Default\\Storage\\ext\\nmmhkkegccagdldgiimedpiccmgmieda\\def\\GPUCache\\data_0", true},
      {bt_Chrome, bo_Cache, C + L"Crashpad\\reports", false},
      {bt_Chrome, bo_CookieHTML5, C + L"Default\\IndexedDB\\https_www.example.com_0.indexeddb.leveldb\\MANIFEST-000001", true},
      {bt_Chrome, bo_CookieHTML5, C + L"Default\\IndexedDB\\https_www.example.com_0.indexeddb.blob\\1\\00\\3", true},
      {bt_Chrome, bo_CookieHTML5,
       C + L"Default\\IndexedDB\\chrome-extension_nmmhkkegccagdldgiimedpiccmgmieda_0.indexeddb.leveldb\\LOG", false},
      {bt_Chrome, bo_CookieHTML5,
       C + L"Default\\IndexedDB\\Chrome-Extension_ghbmnnjooekpmoecnnnilnnbdlolhkhi_0.indexeddb.leveldb\\LOG", false},
      {bt_Chrome, bo_Session, C + L"Default\\Current Session", true},
      {bt_Chrome, bo_Session, C + L"Default\\Sessions\\Tabs_13350000000000000", true},
      {bt_Chrome, bo_Session, C + L"Default\\Session Storage\\LOG", true},
      {bt_Chrome, bo_Session, C + L"Default\\Extension State\\000003.log", true},
      {bt_Chrome, bo_Other, C + L"BrowserMetrics-spare.pma", true},
      {bt_Chrome, bo_Other, C + L"BrowserMetrics\\BrowserMetrics-6560A1B2-1F3C.pma", true},
      {bt_Chrome, bo_Other, C + L"Local State", false},
      {bt_EdgeChrome, bo_Cache, E + L"Default\\Cache\\Cache_Data\\index", true},
      {bt_EdgeChrome, bo_Session, E + L"Default\\Last Session", true},
      {bt_EdgeChrome, bo_Other, E + L"BrowserMetrics-spare.pma", true},
  };
  for (const auto& e : table) {
    std::wstring full = e.path.size() > 1 && e.path[1] == L':' ? e.path : w.anna.Root + L"\\" + e.path;
    const Row* r = FindFile(rows, full);
    EXPECT_EQ(r != nullptr, e.listed) << str::WideToUtf8(full);
    if (r && e.listed) {
      EXPECT_EQ(r->d->Browser, e.browser) << str::WideToUtf8(full);
      EXPECT_EQ(r->d->ObjectType, e.kind) << str::WideToUtf8(full);
      EXPECT_TRUE(tree.IsChecked(r->node));
      EXPECT_EQ(r->d->Name, str::ExtractFileName(full));
      // The catalogue's spelling of a folder may differ in letter case from the disk's.
      EXPECT_TRUE(str::SameText(r->d->Location, str::ExtractFileDir(full))) << str::WideToUtf8(r->d->Location);
    }
  }
  // Whole cache folders, every file once (the journal masks overlap and must not list a file twice).
  EXPECT_EQ(CountUnder(rows, w.anna.FireFoxLocalProfile + L"\\cache2\\entries", bt_FireFox, bo_Cache), 24);
  EXPECT_EQ(CountUnder(rows, w.anna.ChromeUserData + L"Default\\Cache", bt_Chrome, bo_Cache), 24 + 5);
  EXPECT_EQ(CountUnder(rows, o.MovedCacheParent + L"\\Cache", bt_FireFox, bo_Cache), 7);
  std::set<std::wstring> seen;
  for (auto& r : rows)
    if (!r.d->FullPath.empty()) {
      EXPECT_TRUE(seen.insert(str::Upper(r.d->FullPath)).second) << str::WideToUtf8(r.d->FullPath);
    }
  // Nothing of the other account and nothing outside the account (besides the moved cache).
  for (auto& r : rows) {
    if (r.d->FullPath.empty()) continue;
    EXPECT_TRUE(str::IsPathBelow(r.d->FullPath, w.anna.Root) || str::IsPathBelow(r.d->FullPath, o.MovedCacheParent))
        << str::WideToUtf8(r.d->FullPath);
  }
  // Every row hangs under the header of its browser and kind (site data under cookies).
  for (auto& r : rows) {
    TCleanerNode* kind = tree.GetNodeData<TCleanerNode>(r.node->Parent);
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->IsGroup);
    EXPECT_EQ(kind->Browser, r.d->Browser);
    EXPECT_EQ(kind->ObjectType, r.d->ObjectType == bo_CookieHTML5 ? bo_Cookie : r.d->ObjectType);
  }
  // Sizes come from the listing; single files look theirs up.
  const Row* sess = FindFile(rows, w.anna.FireFoxProfile + L"\\sessionstore.js");
  ASSERT_NE(sess, nullptr);
  EXPECT_EQ(sess->d->Size, 5200);
  EXPECT_GT(ic.Stat_ScannedFiles.load(), 0);
  EXPECT_GT(ic.Stat_ScannedFolders.load(), 0);
  int64_t sum = 0;
  for (auto& r : rows) sum += r.d->Size;
  EXPECT_EQ(FoundBytesTotal.load(), sum - [&] {
    int64_t db = 0;
    for (auto& r : rows) db += r.d->DBFile.empty() ? 0 : r.d->Size;
    return db;
  }());
}

TEST(CleanerCatalogue, CookieRowsOfBothLayouts) {
  World w;
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  auto rows = Rows(tree);
  int ff = 0, chrome = 0;
  for (auto& r : rows) {
    if (r.d->ObjectType != bo_Cookie) continue;
    EXPECT_TRUE(r.d->FullPath.empty());
    EXPECT_NE(r.d->Location.substr(0, 1), L".") << "one leading dot is removed";
    EXPECT_EQ(r.d->Extra, r.d->Location);
    if (r.d->Browser == bt_FireFox) {
      ++ff;
      EXPECT_EQ(r.d->DBTable, L"moz_cookies");
      EXPECT_EQ(r.d->DBKeyColumn, L"ID");
      EXPECT_TRUE(str::EndsWithNoCase(r.d->DBFile, L"\\Cookies.sqlite"));
      if (r.d->DBKeyValue == L"1") {
        EXPECT_EQ(r.d->Location, L"example.com");
        EXPECT_EQ(r.d->Name, L"1");
        EXPECT_EQ(r.d->Size, (int64_t)(11 + 3 + 27 + 21));
      }
    } else if (r.d->Browser == bt_Chrome) {
      ++chrome;
      EXPECT_EQ(r.d->DBTable, L"cookies");
      EXPECT_EQ(r.d->DBKeyColumn, L"CREATION_UTC");
      EXPECT_EQ(r.d->Name, r.d->DBKeyValue);
      EXPECT_TRUE(str::EndsWithNoCase(r.d->DBFile, L"\\Default\\Network\\Cookies"));
      if (r.d->DBKeyValue == L"13350000000000002") {
        EXPECT_EQ(r.d->Size, (int64_t)(15 + 7 + 0 + 21));
      }
    }
  }
  EXPECT_EQ(ff, 5);
  EXPECT_EQ(chrome, 5);
  EXPECT_EQ(ic.Stat_ScannedDBEntries, 15);  // Firefox, Chrome and Edge
}

TEST(CleanerCatalogue, DamagedOrForeignCookieDatabasesYieldNothing) {
  World w;
  cleaner_fixture::MakeFile(w.anna.FireFoxProfile + L"\\cookies.sqlite", 8192);  // random bytes
  {
    // A database without the cookies table.
    std::wstring db = w.anna.ChromeUserData + L"Default\\Network\\Cookies";
    DeleteFileW(db.c_str());
    cleaner_fixture::MakeFireFoxCookies(db, cleaner_fixture::DefaultFireFoxCookies());
  }
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  for (auto& r : Rows(tree))
    EXPECT_FALSE(r.d->ObjectType == bo_Cookie && (r.d->Browser == bt_FireFox || r.d->Browser == bt_Chrome));
  EXPECT_FALSE(FindFile(Rows(tree), w.anna.ChromeUserData + L"Default\\Cache\\Cache_Data\\index") == nullptr)
      << "the rest of the search goes on";
}

TEST(CleanerCatalogue, SafeHostsAreNeverListedAndSiteDataFollowsTheTrustFlag) {
  World w;
  for (bool trust : {true, false}) {
    TVirtualDrawTree tree;
    TInternetCleaner2 ic(&tree, w.folders());
    ic.Add_to_TrustedCookies({L"safe-bank.test", L"*.example.org"});
    ic.FLAG_TRUST_WEBSITEDATA = trust;
    SearchAll(ic, tree);
    auto rows = Rows(tree);
    int safeSiteData = 0;
    for (auto& r : rows) {
      if (r.d->ObjectType == bo_Cookie) {
        EXPECT_NE(r.d->Extra, L"safe-bank.test");
        EXPECT_NE(r.d->Extra, L"news.example.org");
      }
      if (r.d->ObjectType == bo_CookieHTML5 && r.d->Extra == L"safe-bank.test") ++safeSiteData;
    }
    // Firefox 1 file, Chrome and Edge 5 files each.
    EXPECT_EQ(safeSiteData, trust ? 0 : 11) << "trust=" << trust;
    EXPECT_EQ(ic.Stat_ScannedDBEntries, 15) << "safe rows are examined, just not listed";
  }
}

TEST(CleanerCatalogue, IgnoringSiteDataSkipsIt) {
  World w;
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  ic.FLAG_IGNORE_WEBSITEDATA_COOKIES = true;
  SearchAll(ic, tree);
  auto rows = Rows(tree);
  int cookies = 0;
  for (auto& r : rows) {
    EXPECT_NE(r.d->ObjectType, bo_CookieHTML5);
    cookies += r.d->ObjectType == bo_Cookie;
  }
  EXPECT_GT(cookies, 0) << "the cookie rows themselves are still listed";
}

TEST(CleanerCatalogue, UncheckSafeCookiesInTree) {
  World w;
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  ic.Add_to_TrustedCookies({L"example.com"});
  ic.Uncheck_Safe_Cookies_inTree();
  int safeRows = 0, otherRows = 0;
  for (auto& r : Rows(tree)) {
    bool safe = r.d->ObjectType == bo_Cookie && (r.d->Location == L"example.com" || r.d->Location == L"www.example.com");
    EXPECT_EQ(tree.IsChecked(r.node), !safe) << str::WideToUtf8(r.d->Location + L" " + r.d->FullPath);
    if (safe) {
      EXPECT_EQ(r.node->Parent->CheckState, TCheckState::csMixedNormal);
    }
    ++(safe ? safeRows : otherRows);
  }
  EXPECT_GT(safeRows, 0);
  EXPECT_GT(otherRows, 0);
}

TEST(CleanerCatalogue, PrefsJsCacheFolder) {
  struct Case {
    const char* prefs;
    const wchar_t* folder;
  };
  const Case cases[] = {
      {"user_pref(\"browser.cache.disk.parent_directory\", \"C:\\\\FFCache\");\n", L"C:\\FFCache"},
      {"USER_PREF(\"Browser.Cache.Disk.Parent_Directory\", \"D:\\\\a\\\\b \");\r\n", L"D:\\a\\b"},
      {"user_pref(\"browser.cache.disk.parent_directory\", \"C:\\\\one\");\n"
       "user_pref(\"browser.cache.disk.parent_directory\", \"C:\\\\two\");\n",
       L"C:\\two"},
      {"user_pref(\"browser.cache.disk.capacity\", 1000);\n", L""},
      {"user_pref(\"browser.cache.disk.parent_directory\", 5);\n", L""},
      {"user_pref(\"browser.cache.disk.parent_directory\", \"C:\\\\unterminated", L"C:\\unterminated"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFireFoxCacheParentFromPrefs(c.prefs), c.folder) << c.prefs;

  // A prefs.js beyond 4 MiB is not read; at the limit it is.
  for (int64_t size : {4194304LL, 4194305LL}) {
    testing_support::ScratchDir moved;
    cleaner_fixture::TFixtureOptions o;
    o.MovedCacheParent = moved.path() + L"\\cache";
    o.Chrome = o.Edge = false;
    World w(o);
    std::wstring prefs = w.anna.FireFoxProfile + L"\\prefs.js";
    std::string content = testing_support::ReadFileBytes(prefs);
    std::string pad = "// " + std::string((size_t)size - content.size() - 5, 'x') + "\r\n";
    ASSERT_TRUE(MakeFileText(prefs, pad + content));
    TVirtualDrawTree tree;
    TInternetCleaner2 ic(&tree, w.folders());
    SearchAll(ic, tree);
    EXPECT_EQ(CountUnder(Rows(tree), o.MovedCacheParent, bt_FireFox, bo_Cache) > 0, size == 4194304) << size;
  }
}

TEST(CleanerCatalogue, RunningBrowserSkipsCacheAndCookiesButNotSessions) {
  World w;
  testing_support::ScratchDir bin;
  std::wstring fake = bin / L"firefox.exe";
  ASSERT_TRUE(CopyFileW((testing_support::TestExeDir() + L"\\cleaner_fake_browser.exe").c_str(), fake.c_str(), FALSE));
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, L"LumentraFakeBrowserReady");
  testing_support::ChildProcess browser;
  std::wstring locked = w.anna.FireFoxProfile + L"\\sessionstore.js";
  ASSERT_TRUE(browser.Start(testing_support::Quote(fake) + L" " + testing_support::Quote(locked)));
  std::string why;
  ASSERT_TRUE(browser.WaitReady([&] { return WaitForSingleObject(ready, 0) == WAIT_OBJECT_0; }, 120000, &why)) << why;
  CloseHandle(ready);

  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  Build_Group_Headers(tree);
  EXPECT_TRUE(ic.is_Browser_running(bt_FireFox));
  ic.Search(nullptr, bt_FireFox, bo_Any);
  auto rows = Rows(tree);
  int sessions = 0, other = 0;
  for (auto& r : rows) {
    EXPECT_NE(r.d->ObjectType, bo_Cache);
    EXPECT_NE(r.d->ObjectType, bo_Cookie);
    EXPECT_NE(r.d->ObjectType, bo_CookieHTML5);
    sessions += r.d->ObjectType == bo_Session;
    other += r.d->ObjectType == bo_Other;
  }
  EXPECT_EQ(FindFile(rows, locked), nullptr) << "a single session file in use is not listed";
  EXPECT_NE(FindFile(rows, w.anna.FireFoxProfile + L"\\sessionCheckpoints.json"), nullptr);
  EXPECT_EQ(sessions, 5);
  EXPECT_EQ(other, 3) << "crash reports and the security state file";

  TCleanerOptions opts;
  TBrowserSet warn = BrowsersToWarnAbout(ic, opts, true);
  EXPECT_TRUE(warn.Contains(browser_FireFox));
  opts[bt_FireFox].Cache = opts[bt_FireFox].Cookies = opts[bt_FireFox].History = false;
  opts[bt_FireFox].DownloadHistory = opts[bt_FireFox].FormData = opts[bt_FireFox].Passwords = false;
  EXPECT_FALSE(BrowsersToWarnAbout(ic, opts, true).Contains(browser_FireFox)) << "only sessions and other: no warning";

  // Told to ignore running browsers, the engine lists the cache again.
  TVirtualDrawTree tree2;
  TInternetCleaner2 ic2(&tree2, w.folders());
  Build_Group_Headers(tree2);
  ic2.FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = true;
  EXPECT_FALSE(ic2.is_Browser_running(bt_FireFox));
  ic2.Search(nullptr, bt_FireFox, bo_Cache);
  EXPECT_EQ(CountUnder(Rows(tree2), w.anna.FireFoxLocalProfile + L"\\cache2", bt_FireFox, bo_Cache), 25);
  browser.Kill();
}

TEST(CleanerCatalogue, AccountsAndOtherUsers) {
  World w;
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  EXPECT_EQ(ic.FCurrentUser, L"anna");
  EXPECT_EQ(ic.FUserFolders, std::vector<std::wstring>{L"Gast"}) << "Default User and the running account are left out";
  EXPECT_EQ(ic.FUserDataPath_LocalLow, w.anna.Root + L"\\AppData\\LocalLow\\");
  EXPECT_EQ(ic.FireFox_ProfileDirs, std::vector<std::wstring>{L"k3x9f2ab.default-release"});
  ic.Get_LocalPaths_forUser(L"Gast");
  EXPECT_EQ(ic.FUserDataPath_Local, w.gast.Local);
  EXPECT_EQ(ic.FUserDataPath_Roaming, w.gast.Roaming);
  ic.Get_LocalPaths_forUser(L"");
  EXPECT_EQ(ic.FUserDataPath_Local, w.anna.Local);

  for (bool multi : {false, true}) {
    TVirtualDrawTree t;
    TInternetCleaner2 e(&t, w.folders());
    e.FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = true;
    TCleanerOptions opts;
    for (auto& b : opts.Browser) b.MultiUser = multi;
    opts.KeepCookies = false;
    ApplyCleanerOptions(e, opts);
    Build_Group_Headers(t);
    TCleanerProgress progress;
    Search_All_Browsers(e, opts, &progress);
    EXPECT_EQ(progress.Position.load(), 3);
    int gastRows = 0;
    for (auto& r : Rows(t)) gastRows += str::IsPathBelow(r.d->FullPath, w.gast.Root) || str::IsPathBelow(r.d->DBFile, w.gast.Root);
    EXPECT_EQ(gastRows > 0, multi);
    EXPECT_EQ(e.FUserDataPath_Local, w.anna.Local) << "the driver returns to the running account";
  }
}

TEST(CleanerCatalogue, StopRequestSkipsTheRemainingProfiles) {
  World w;
  cleaner_fixture::MakeFile(w.anna.Roaming + L"Mozilla\\Firefox\\Profiles\\second.profile\\sessionstore.js", 100);
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  Build_Group_Headers(tree);
  AppContext().StopRequested = 1;
  ic.Search(nullptr, bt_FireFox, bo_Session);
  AppContext().StopRequested = 0;
  EXPECT_EQ(ic.ProfilesSearched, 0);
  EXPECT_TRUE(Rows(tree).empty());
  ic.Search(nullptr, bt_FireFox, bo_Session);
  EXPECT_EQ(ic.ProfilesSearched, 2);
}

TEST(CleanerCatalogue, CompareNodes) {
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, TCleanerShellFolders{});
  TCleanerNode a, b;
  a.Name = L"alpha";
  b.Name = L"ALPHA";
  a.Location = L"x";
  b.Location = L"Y";
  a.Size = b.Size = 4096;
  TVirtualNode* na = tree.AddChild(nullptr, a);
  TVirtualNode* nb = tree.AddChild(nullptr, b);
  EXPECT_EQ(ic.DefaultEvent_CompareNodes(tree, na, nb, 0), 0);
  EXPECT_EQ(ic.DefaultEvent_CompareNodes(tree, na, nb, 1), -1);
  EXPECT_EQ(ic.DefaultEvent_CompareNodes(tree, na, nb, 2), 0) << "equal sizes compare equal";
  tree.GetNodeData<TCleanerNode>(nb)->Size = -1;
  EXPECT_EQ(ic.DefaultEvent_CompareNodes(tree, na, nb, 2), 1);
  EXPECT_EQ(ic.DefaultEvent_CompareNodes(tree, nb, na, 2), -1);
}

// Header clicks sort the rows below each header by the column's text or size; rows that are
// equal there keep their order both ways, and the headers keep theirs.
TEST(CleanerCatalogue, HeaderClicksSortRowsByTheirColumnAndKeepEqualRowsInOrder) {
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, TCleanerShellFolders{});
  BindCleanerTree(tree, ic);
  Build_Group_Headers(tree);
  std::vector<std::wstring> headersBefore;
  for (TVirtualNode* n = tree.GetFirst(); n; n = n->NextSibling) headersBefore.push_back(tree.GetNodeData<TCleanerNode>(n)->GroupCaption);
  TVirtualNode* cache = ic.Find_RootNode_ForBrowser(bt_Chrome, bo_Cache);
  ASSERT_NE(cache, nullptr);
  struct R {
    const wchar_t* name;
    const wchar_t* location;
    int64_t size;
  };
  // Tags in the names tell the rows apart: b1 and B2 are equal by name, three rows share a size.
  const R rows[] = {{L"b1", L"C:\\z", 300}, {L"a", L"C:\\Y", 100}, {L"B2", L"c:\\y", 300},
                    {L"c", L"c:\\x", 300},  {L"d", L"C:\\w", 20}};
  for (const R& r : rows) {
    TCleanerNode d;
    d.Browser = bt_Chrome;
    d.ObjectType = bo_Cache;
    d.Name = r.name;
    d.Location = r.location;
    d.Size = r.size;
    tree.AddChild(cache, std::move(d));
  }
  auto names = [&] {
    std::wstring s;
    for (TVirtualNode* n = cache->FirstChild; n; n = n->NextSibling) s += tree.GetNodeData<TCleanerNode>(n)->Name + L" ";
    return s;
  };
  struct Click {
    int column;
    const wchar_t* order;
  };
  const Click clicks[] = {
      {2, L"d a b1 B2 c "},  // size ascending, the three of 300 in their order
      {2, L"b1 B2 c a d "},  // descending, the equal ones still in their order
      {0, L"a b1 B2 c d "},  // name without regard to case: B2 after b1 by its digit
      {1, L"d c a B2 b1 "},  // location without regard to case: w, x, y (a and B2 in their order), z
  };
  for (const Click& c : clicks) {
    tree.OnHeaderClick(tree, c.column);
    EXPECT_EQ(names(), c.order) << "column " << c.column;
  }
  std::vector<std::wstring> headersAfter;
  for (TVirtualNode* n = tree.GetFirst(); n; n = n->NextSibling) headersAfter.push_back(tree.GetNodeData<TCleanerNode>(n)->GroupCaption);
  EXPECT_EQ(headersAfter, headersBefore);
}

}  // namespace
