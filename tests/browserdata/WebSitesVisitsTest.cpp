/*
 * Tests the site and visit readers against history databases that each test builds in per-account
 * folders. Fixtures create Chromium or Firefox schemas and Sql fills them. TWebSites or TWebVisit
 * then search them into TVirtualDrawTree objects, whose node records Records or GetNodeData read
 * back. Successive Search_* calls add to the same trees. Delete_all acts only on the browser and
 * account pairs that an earlier search put into a tree, and it first writes a backup whose file
 * name carries -LM.
 */
#include <algorithm>

#include "BrowserTestEnv.h"
#include "browserdata/nogui_WebSites.h"
#include "browserdata/nogui_WebVisit.h"

using fixtures::ChromeTime;
using fixtures::FirefoxTime;
using fixtures::Schema;

namespace {

// WebSites_HostOfUrl cuts the host only from http and https URLs that go on past the host, and it
// matches the scheme without regard to case. Port and user parts stay in the host. A bare
// scheme-and-host URL, and file, ftp or chrome URLs, come back whole.
TEST(WebSitesHost, HostRules) {
  struct Case {
    const wchar_t* url;
    const wchar_t* host;
  } cases[] = {
      {L"HtTpS://example.org/path?q=1", L"example.org"},
      {L"http://example.org:8080/x", L"example.org:8080"},
      {L"http://user@example.org/x", L"user@example.org"},
      {L"https://example.org", L"https://example.org"},
      {L"http://example.org", L"http://example.org"},
      {L"file:///C:/docs/a.html", L"file:///C:/docs/a.html"},
      {L"ftp://example.org/a", L"ftp://example.org/a"},
      {L"chrome://settings/", L"chrome://settings/"},
  };
  // The URL is streamed on failure so the failing case can be told apart in the output.
  for (auto& c : cases) EXPECT_EQ(WebSites_HostOfUrl(c.url), c.host) << c.url;
}

// No members of its own; it only gives these tests the per-account folder layout of
// BrowserTestEnv.
class WebSitesTest : public BrowserTestEnv {};

// One account's Chrome history with rows that merge by host in the compact view.
void FillChromeSites(const std::wstring& db, int64_t t0) {
  ASSERT_TRUE(fixtures::CreateDatabase(db, Schema::ChromiumHistory));
  // Row 2 gets a later stamp, 3600000000 past t0, so the merged record must take the greatest
  // last-visit time rather than that of its first row.
  std::string t = std::to_string(t0), later = std::to_string(t0 + 3600000000LL);
  Sql(db, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES"
          "(1,'https://example.org/a','Fourteen chars',3," + t + "),"
          "(2,'https://www.example.org/b','',2," + later + "),"
          "(3,'http://example.org/c','Seven c',1," + t + "),"
          "(4,'https://never.example/x','zero',0," + t + "),"
          "(5,'file:///C:/local/page.html','local',4," + t + ");");
}

// Each Search_all call adds one merged row per browser and account whose history it finds. Calling
// it for anna and then for bob fills one tree in that order.
TEST_F(WebSitesTest, CompactViewMergesPerBrowserAccountAndHost) {
  int64_t t0 = ChromeTime(2024, 5, 1, 10);
  FillChromeSites(Account(L"anna").ChromeFile(L"history"), t0);
  FillChromeSites(Account(L"anna").EdgeFile(L"history"), t0);
  FillChromeSites(Account(L"bob").ChromeFile(L"history"), t0);
  TVirtualDrawTree tree;
  TWebSites sites(&tree);
  sites.Search_all(true, L"anna");
  sites.Search_all(true, L"bob");
  auto rows = Records<TWebSiteRecord>(tree);
  ASSERT_EQ(rows.size(), 3u) << "Chrome/anna, Edge/anna, Chrome/bob: one row each";
  for (auto& r : rows) {
    EXPECT_EQ(r.Host, L"www.example.org");
    EXPECT_EQ(r.Url, L"www.example.org");
    EXPECT_EQ(r.Visits, 6);
    // The shortest non-empty title wins, and the merged record keeps the id of the first row read,
    // here 1.
    EXPECT_EQ(r.Title, L"Seven c") << "titles of 14, 0 and 7 characters keep the 7-character one";
    EXPECT_EQ(r.Id, 1);
    EXPECT_DOUBLE_EQ(r.LastVisit, ChromiumTimeToDateTime(t0 + 3600000000LL));
  }
  // The order is the search order: Chrome before the Chromium-based Edge for anna, then bob.
  EXPECT_EQ(rows[0].Browser, browser_Chrome);
  EXPECT_EQ(rows[1].Browser, browser_EdgeChrome);
  EXPECT_EQ(rows[2].UserName, L"bob");

  // Without the www. rule the two host spellings stay apart; showing local files adds the file row.
  TVirtualDrawTree tree2;
  TWebSites sites2(&tree2);
  sites2.FLAG_COMPACT_AUTO_WWW = false;
  sites2.FLAG_HIDE_LOCAL_URLS = false;
  sites2.Search_Chrome(true, L"anna");
  std::vector<std::wstring> hosts;
  for (auto& r : Records<TWebSiteRecord>(tree2)) hosts.push_back(r.Host + L"=" + std::to_wstring(r.Visits));
  // Even with local files shown, the zero-visit row 4 stays out. The file row's host is its whole
  // URL, as the HostRules cases require.
  EXPECT_EQ(hosts, (std::vector<std::wstring>{L"example.org=4", L"www.example.org=2", L"file:///C:/local/page.html=4"}));

  // The full view lists each visited URL.
  TVirtualDrawTree tree3;
  TWebSites sites3(&tree3);
  // Passing false asks for the full view: one record per URL, again without the zero-visit and
  // local rows, in id order.
  sites3.Search_Chrome(false, L"anna");
  auto full = Records<TWebSiteRecord>(tree3);
  ASSERT_EQ(full.size(), 3u);
  EXPECT_EQ(full[0].Url, L"https://example.org/a");
  EXPECT_EQ(full[0].Host, L"example.org");
  // Column 2 of CellText is the visit count written as text.
  EXPECT_EQ(TWebSites::CellText(full[0], 2), L"3");
}

// Plain-ASCII URLs are taken apart on their stored bytes, others after conversion: both must
// give the same hosts, merge into the same records and compare titles by their UTF-16 length.
TEST_F(WebSitesTest, AsciiAndOtherUrlsOfOneHostMergeAlike) {
  std::wstring db = Account(L"anna").ChromeFile(L"history");
  ASSERT_TRUE(fixtures::CreateDatabase(db, Schema::ChromiumHistory));
  std::string t = std::to_string(ChromeTime(2024, 5, 1, 10));
  // The \xC3 sequences are UTF-8 bytes for non-ASCII letters. Rows 1, 3, 4 and 6 must be converted
  // before they are taken apart, while rows 2, 5 and 7 are plain ASCII.
  Sql(db, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES"
          "(1,'https://example.org/\xC3\xA4','Zw\xC3\xB6lf Zeichen',1," + t + "),"
          "(2,'https://www.example.org/b','Eleven ch',2," + t + "),"
          "(3,'https://www.b\xC3\xBC" "cher.example/','B\xC3\xBC" "cher',1," + t + "),"
          "(4,'https://b\xC3\xBC" "cher.example/x','B',1," + t + "),"
          "(5,'https://example.org/c','\xC3\xA4',1," + t + "),"
          "(6,'FILE:///C:/\xC3\xA4.html','local',1," + t + "),"
          "(7,'file:///C:/a.html','local',1," + t + ");");
  TVirtualDrawTree tree;
  TWebSites sites(&tree);
  sites.Search_Chrome(true, L"anna");
  auto rows = Records<TWebSiteRecord>(tree);
  // Both file rows are hidden by default, so the upper-case FILE scheme is caught as well. Two
  // host groups remain.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Url, L"www.example.org");
  // Rows 1, 2 and 5 give 1 + 2 + 1 = 4. Their titles have 13, 9 and 1 UTF-16 units, so the
  // one-letter title wins.
  EXPECT_EQ(rows[0].Visits, 4);
  EXPECT_EQ(rows[0].Title, L"\x00E4") << "one UTF-16 unit is shorter than nine";
  EXPECT_EQ(rows[1].Url, L"www.b\x00FC" L"cher.example");
  EXPECT_EQ(rows[1].Visits, 2);
  EXPECT_EQ(rows[1].Title, L"B");

  TVirtualDrawTree full;
  TWebSites fullSites(&full);
  // With local files shown, the full view lists all seven rows in id order, and each file URL is
  // its own host.
  fullSites.FLAG_HIDE_LOCAL_URLS = false;
  fullSites.Search_Chrome(false, L"anna");
  std::vector<std::wstring> got;
  for (auto& r : Records<TWebSiteRecord>(full)) got.push_back(r.Url + L"|" + r.Host + L"|" + r.Title);
  EXPECT_EQ(got, (std::vector<std::wstring>{
                     L"https://example.org/\x00E4|example.org|Zw\x00F6lf Zeichen",
                     L"https://www.example.org/b|www.example.org|Eleven ch",
                     L"https://www.b\x00FC" L"cher.example/|www.b\x00FC" L"cher.example|B\x00FC" L"cher",
                     L"https://b\x00FC" L"cher.example/x|b\x00FC" L"cher.example|B",
                     L"https://example.org/c|example.org|\x00E4",
                     L"FILE:///C:/\x00E4.html|FILE:///C:/\x00E4.html|local",
                     L"file:///C:/a.html|file:///C:/a.html|local",
                 }));

  // Header clicks order each column by what it shows: addresses and titles as texts without
  // regard to case (beyond ASCII too), visits as numbers; equal keys keep the read order.
  struct Click {
    int column;
    std::vector<int> ids;  // record ids in the new order
  } clicks[] = {
      {1, {4, 3, 2, 6, 7, 1, 5}},  // B, Bücher, Eleven ch, local, local, Zwölf Zeichen, ä
      {1, {5, 1, 6, 7, 2, 3, 4}},  // second click: descending, equal titles keep their order
      {0, {7, 6, 4, 5, 1, 3, 2}},  // file:///C:/a before file:///C:/ä; example.org/c before /ä
      {2, {7, 6, 4, 5, 1, 3, 2}},  // one visit each but record 2 with two
  };
  // The clicks act on the tree left by the previous click, so each expected order depends on the
  // one before it.
  for (const Click& c : clicks) {
    // The last click sorts by visits ascending. All rows hold 1 except record 2, so the order of
    // the column 0 click survives and record 2 is already last.
    TVTree_DefaultEvents::OnHeaderClick(full, c.column);
    std::vector<int> ids;
    for (auto& r : Records<TWebSiteRecord>(full)) ids.push_back(static_cast<int>(r.Id));
    EXPECT_EQ(ids, c.ids) << "column " << c.column;
  }
}

// A URL kept only by a Firefox bookmark must be listed and must outlive Delete_all, which removes
// the other moz_places rows.
TEST_F(WebSitesTest, FirefoxBookmarksAreListedAndSurviveTheDelete) {
  auto anna = Account(L"anna");
  std::wstring places = anna.FirefoxProfile(L"abcd.default-release") + L"places.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlaces));
  std::string t = std::to_string(FirefoxTime(2024, 1, 2, 3));
  // Places 10 and 12 share a host, place 11 has no visits but is the target of bookmark 20, and
  // one moz_historyvisits row points at place 10.
  Sql(places, "INSERT INTO moz_places(id,url,title,visit_count,last_visit_date,guid) VALUES"
              "(10,'https://news.example/a','News',5," + t + ",'g10'),"
              "(11,'https://bank.example/','Bank',0,NULL,'g11'),"
              "(12,'https://news.example/b','N',2," + t + ",'g12'),"
              "(13,'https://shop.example/x','Shop',1," + t + ",'g13');"
              "INSERT INTO moz_bookmarks(id,type,fk,parent,position,title,guid) VALUES(20,1,11,3,0,'Bank','b20');"
              "INSERT INTO moz_historyvisits(id,from_visit,place_id,visit_date,visit_type) VALUES(1,0,10," + t + ",1);");
  TVirtualDrawTree tree;
  TWebSites sites(&tree);
  sites.Search_all(true, L"anna");
  auto rows = Records<TWebSiteRecord>(tree);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Host, L"www.news.example");
  EXPECT_EQ(rows[0].Visits, 7);
  EXPECT_TRUE(rows[1].IsFireFoxBookmark) << "a bookmark with no visits is still listed";
  // The bookmark row is flagged and shown with a [Bookmark] prefix. Its host is that whole text,
  // so it never merges with a visited host.
  EXPECT_EQ(rows[1].Url, L"[Bookmark] https://bank.example/");
  EXPECT_EQ(rows[1].Host, rows[1].Url);
  // True here because rows other than the bookmark are in the tree.
  EXPECT_TRUE(sites.is_OneElement_in_Tree_NOT_FFBookmark());

  TBrowserSet refused;
  sites.Delete_all(refused, L"anna");
  EXPECT_TRUE(refused.Empty());
  // Only the bookmarked place is left. The zero-visit bookmark survives, while everything listed
  // as visited is gone.
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_places"), 1);
  EXPECT_EQ(fixtures::QueryText(places, "SELECT url FROM moz_places"), "https://bank.example/");
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_historyvisits"), 1) << "visits are left alone";
  std::wstring backup = anna.FirefoxProfile(L"abcd.default-release") + L"places-LM.sqlite";
  // The backup holds all four original places, so it was copied before the delete.
  EXPECT_EQ(fixtures::QueryInt(backup, "SELECT count(*) FROM moz_places"), 4) << "backup made before the change";

  // Read again: only the bookmark is left, and the tree then refuses to delete.
  tree.Clear();
  sites.Search_all(true, L"anna");
  // Clear empties the tree before the second read, so the count reflects only what is left in the
  // file.
  ASSERT_EQ(tree.RootNodeCount(), 1u);
  EXPECT_FALSE(sites.is_OneElement_in_Tree_NOT_FFBookmark());
  // A second pass keeps the first backup as it was.
  Sql(places, "INSERT INTO moz_places(id,url,title,visit_count,guid) VALUES(30,'https://x.example/','X',1,'g30');");
  tree.Clear();
  sites.Search_all(true, L"anna");
  sites.Delete_all(refused, L"anna");
  EXPECT_EQ(fixtures::QueryInt(backup, "SELECT count(*) FROM moz_places"), 4);
}

// Only account pairs present in the tree are touched. For Chromium the whole urls table is
// emptied, not just the rows that were shown.
TEST_F(WebSitesTest, ChromiumDeleteEmptiesUrlsOfThatAccountOnly) {
  int64_t t0 = ChromeTime(2024, 5, 1, 10);
  std::wstring annaDb = Account(L"anna").ChromeFile(L"history"), bobDb = Account(L"bob").ChromeFile(L"history");
  FillChromeSites(annaDb, t0);
  FillChromeSites(bobDb, t0);
  TVirtualDrawTree tree;
  TWebSites sites(&tree);
  sites.Search_all(true, L"anna");
  TBrowserSet refused;
  sites.Delete_all(refused, L"bob");  // no row of bob in the tree: nothing happens
  EXPECT_EQ(fixtures::QueryInt(bobDb, "SELECT count(*) FROM urls"), 5);
  EXPECT_FALSE(testing_support::FileExists(bobDb + L"-LM"));
  // Anna's urls table loses all five rows, including the zero-visit and local rows that the
  // compact view hid. The -LM copy keeps all five.
  sites.Delete_all(refused, L"anna");
  EXPECT_TRUE(refused.Empty());
  EXPECT_EQ(fixtures::QueryInt(annaDb, "SELECT count(*) FROM urls"), 0);
  EXPECT_EQ(fixtures::QueryInt(annaDb + L"-LM", "SELECT count(*) FROM urls"), 5);
}

// The trigger aborts the delete of place 3. The whole Firefox delete must then be undone, logged
// and reported in refused.
TEST_F(WebSitesTest, FirefoxDeleteErrorRollsBackAndRefuses) {
  auto anna = Account(L"anna");
  std::wstring places = anna.FirefoxProfile(L"p1") + L"places.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlaces));
  Sql(places, "INSERT INTO moz_places(id,url,title,visit_count,guid) VALUES(1,'https://a.example/','A',1,'a'),"
              "(2,'https://b.example/','B',1,'b'),(3,'https://c.example/','C',1,'c');"
              "CREATE TRIGGER refuse BEFORE DELETE ON moz_places WHEN old.id = 3 BEGIN SELECT RAISE(ABORT,'no'); END;");
  TVirtualDrawTree tree;
  TWebSites sites(&tree);
  sites.Search_FireFox(true, L"anna");
  testing_support::LogCapture log;
  TBrowserSet refused;
  sites.Delete_all(refused, L"anna");
  EXPECT_TRUE(refused.Contains(browser_FireFox));
  // Places 1 and 2 would have been deleted before the trigger fired, so a count of 3 shows the
  // delete ran as one unit.
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_places"), 3) << "rolled back, nothing half-deleted";
  EXPECT_TRUE(log.ContainsPart(L"rolled back"));
  // No transaction is left open: another writer can change the file at once.
  EXPECT_TRUE(fixtures::Exec(places, "DELETE FROM moz_places WHERE id = 1"));
}

// An empty account name means the current user, whose files are found through the local and
// roaming app-data folders rather than an account folder.
TEST_F(WebSitesTest, CurrentUserIsServedThroughTheShellFolders) {
  std::wstring local = GetLocalAppDataPath(L"");
  ASSERT_FALSE(local.empty());
  auto me = fixtures::LayoutForFolders(local, GetRoamingAppDataPath(L""));
  std::wstring db = me.EdgeFile(L"history");
  FillChromeSites(db, ChromeTime(2023, 3, 3));
  TVirtualDrawTree tree;
  TWebSites sites(&tree);
  sites.Search_EdgeChrome(true, L"");
  auto rows = Records<TWebSiteRecord>(tree);
  // The database is deleted before the assertions, so a failing ASSERT cannot leave a file in the
  // real profile folder.
  DeleteFileW(db.c_str());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].UserName, L"");
  EXPECT_EQ(rows[0].Browser, browser_EdgeChrome);
}

// ---------------------------------------------------------------------------------------------
TEST(WebVisitTexts, TransitionsInListAndTree) {
  // Texts are the identifiers without the prefix (see BrowserTestEnv); filled here for a plain test.
  ResetMessageCatalogueForTests();
  FillMessageCatalogue([](const std::wstring& id) {
    // The lambda strips the 29-character MESSAGE_WEBVISITS_TRANSITION_ prefix to get the expected
    // text. Every other identifier maps to "ms-word", which is the text that follows the duration
    // below.
    return id.rfind(L"MESSAGE_WEBVISITS_TRANSITION_", 0) == 0 ? id.substr(29) : std::wstring(L"ms-word");
  });
  // The list text names one transition, while the tree text adds the extra high bits. For 0 |
  // 0x02000000 that is TYPED in the list but LINK/TYPED in the tree. Values with no text, such as
  // 11 for browser 3 or 0 for browser 2, give empty strings in both.
  struct Case {
    uint8_t browser;
    int64_t transition;
    const wchar_t* list;
    const wchar_t* tree;
  } cases[] = {
      {3, 1, L"TYPED", L"TYPED"},
      {3, 1 | 0x02000000, L"TYPED", L"TYPED"},
      {3, 0 | 0x02000000, L"TYPED", L"LINK/TYPED"},
      {3, 0 | 0x41000000, L"FORWARD_BACK", L"LINK/REDIRECT/FORWARD_BACK"},
      {3, 8 | 0x80000000LL, L"RELOAD/REDIRECT", L"RELOAD/REDIRECT"},
      {5, 6 | 0x04000000, L"HOMEPAGE", L"STARTPAGE/HOMEPAGE"},
      {3, 3 | 0x00800000 | 0x08000000, L"SUBFRAME", L"SUBFRAME [PAGE_TRANSITION_BLOCKED]  [PAGE_TRANSITION_FROM_API] "},
      {3, 10, L"KEYWORD", L"KEYWORD"},
      {3, 11, L"", L""},
      {2, 5, L"REDIRECT", L"REDIRECT"},
      {2, 8, L"FRAMEDLINK", L"FRAMEDLINK"},
      {2, 0, L"", L""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(WebVisit_TransitionTextList(c.browser, c.transition), c.list) << c.transition;
    EXPECT_EQ(WebVisit_TransitionTextTree(c.browser, c.transition), c.tree) << c.transition;
  }
  TWebVisitRecord r;
  r.Browser = 3;
  r.Transition = 1;
  r.Duration = 1499;
  // 1499 turns into 1 ms. An empty Title adds nothing after the duration.
  EXPECT_EQ(WebVisit_TreeLine2(r, L"Titel"), L"TYPED ; 1 ms ms-word");
  r.Duration = 2500;
  r.Title = L"Start";
  // 2500 gives 2 and 3500 gives 4, so halves round to the even number. A non-empty Title is added
  // as " ; label=title".
  EXPECT_EQ(WebVisit_TreeLine2(r, L"Titel"), L"TYPED ; 2 ms ms-word ; Titel=Start") << "ties go to the even number";
  r.Duration = 3500;
  EXPECT_EQ(WebVisit_TreeLine2(r, L"T"), L"TYPED ; 4 ms ms-word ; T=Start");
  ResetMessageCatalogueForTests();
}

class WebVisitTest : public BrowserTestEnv {};

// Visits 11 to 15 test placement: 12 has from_visit 11, 13 has opener 11, 15 hangs under 12, and
// 14 names an opener that is never read.
TEST_F(WebVisitTest, ChromiumTreeHangsVisitsUnderTheirParentOrOpener) {
  std::wstring db = Account(L"anna").ChromeFile(L"history");
  ASSERT_TRUE(fixtures::CreateDatabase(db, Schema::ChromiumHistory));
  int64_t t = ChromeTime(2024, 2, 2, 8);
  // T(s) spaces the visit times by s whole steps of 1000000 after t, which fixes the time order 11
  // < 12 < 13 < 14 < 15.
  auto T = [&](int s) { return std::to_string(t + s * 1000000LL); };
  Sql(db, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES(1,'https://a.example/','A',1,0),"
          "(2,'https://b.example/','B',1,0);"
          "INSERT INTO visits(id,url,visit_time,from_visit,transition,visit_duration,opener_visit) VALUES"
          "(14,2," + T(4) + ",0,0,0,99),"   // opener never read: dropped from the tree
          "(11,1," + T(1) + ",0,1,1499,0),"
          "(13,2," + T(3) + ",0,0,0,11),"   // opened from visit 11
          "(12,2," + T(2) + ",11,0,2500,0),"
          "(15,77," + T(5) + ",12,0,0,0);");  // URL id without a row: empty Url and Title
  TVirtualDrawTree list, treeView;
  TWebVisit visits(&treeView, &list);
  // false fills the flat list with one root per visit, five here, and the progress counter ends at
  // the number of visits read.
  visits.Search_Chrome(false, L"anna");
  EXPECT_EQ(list.RootNodeCount(), 5u);
  EXPECT_EQ(visits.GUI_CurrentProgressPosition.load(), 5);
  // true fills the tree view. Only visit 11 has no parent or opener, so it is the single root.
  visits.Search_Chrome(true, L"anna");
  ASSERT_EQ(treeView.RootNodeCount(), 1u);
  TVirtualNode* root = treeView.GetFirst();
  auto* r11 = treeView.GetNodeData<TWebVisitRecord>(root);
  EXPECT_EQ(r11->Id, 11);
  EXPECT_EQ(r11->Url, L"https://a.example/");
  std::vector<int64_t> kids;
  for (TVirtualNode* c = root->FirstChild; c; c = c->NextSibling) kids.push_back(treeView.GetNodeData<TWebVisitRecord>(c)->Id);
  // Visit 13 was inserted before 12 but comes after it, so children follow visit time, not
  // insertion order.
  EXPECT_EQ(kids, (std::vector<int64_t>{12, 13})) << "read in visit-time order";
  TVirtualNode* n15 = root->FirstChild->FirstChild;
  ASSERT_NE(n15, nullptr);
  auto* r15 = treeView.GetNodeData<TWebVisitRecord>(n15);
  EXPECT_EQ(r15->Id, 15);
  EXPECT_EQ(r15->Url, L"");
  // Four nodes: 11, 12, 13 and 15. Visit 14 is left out because its opener 99 was never read.
  EXPECT_EQ(treeView.TotalCount(), 4u);
}

// The schemas lack the opener column (Chromium) and a source column (Firefox). Reading must fall
// back without logging an error.
TEST_F(WebVisitTest, OlderHistoriesAreReadWithTheFallbackQueries) {
  auto anna = Account(L"anna");
  std::wstring chrome = anna.ChromeFile(L"history");
  ASSERT_TRUE(fixtures::CreateDatabase(chrome, Schema::ChromiumHistoryNoOpener));
  Sql(chrome, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES(1,'https://a.example/','A',1,0);"
              "INSERT INTO visits(id,url,visit_time,from_visit,transition) VALUES(1,1,13300000000000000,0,1),"
              "(2,1,13300000001000000,1,0);");
  std::wstring places = anna.FirefoxProfile(L"old") + L"places.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlacesNoSource));
  Sql(places, "INSERT INTO moz_places(id,url,title,visit_count,guid) VALUES(5,'https://f.example/','F',2,'f');"
              "INSERT INTO moz_historyvisits(id,from_visit,place_id,visit_date,visit_type) VALUES"
              "(1,0,5,1700000000000000,2),(2,1,5,1700000001000000,1),(3,9,5,1700000002000000,1);");
  testing_support::LogCapture log;
  TReadFailures failures;
  TVirtualDrawTree list, treeView;
  TWebVisit visits(&treeView, &list);
  // The list holds 2 Chromium visits plus 3 Firefox visits.
  visits.Search_all(false, L"anna");
  EXPECT_EQ(list.RootNodeCount(), 5u);
  EXPECT_TRUE(failures.Empty()) << "the missing columns read as none, no statement fails";
  EXPECT_FALSE(log.ContainsPart(L"*** ERROR"));
  visits.Search_FireFox(true, L"anna");
  EXPECT_EQ(treeView.RootNodeCount(), 1u);
  // Visit 3 names from_visit 9, which does not exist, so only visits 1 and 2 reach the tree.
  EXPECT_EQ(treeView.TotalCount(), 2u) << "the visit from an unread parent is left out of the tree";
  auto* fx = treeView.GetNodeData<TWebVisitRecord>(treeView.GetFirst());
  EXPECT_EQ(fx->Url, L"https://f.example/");
  // Transition comes from visit_type. Duration is 0 where no duration is read.
  EXPECT_EQ(fx->Transition, 2);
  EXPECT_EQ(fx->Duration, 0);
}

// Delete_all empties the visit tables only for browsers and accounts the trees hold. For Chromium
// it also empties urls.
TEST_F(WebVisitTest, DeleteEmptiesTheVisitTablesOfPresentBrowsers) {
  auto anna = Account(L"anna");
  std::wstring chrome = anna.ChromeFile(L"history");
  ASSERT_TRUE(fixtures::CreateDatabase(chrome, Schema::ChromiumHistory));
  Sql(chrome, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES(1,'https://a.example/','A',1,0);"
              "INSERT INTO visits(id,url,visit_time,from_visit,transition) VALUES(1,1,13300000000000000,0,1);");
  std::wstring places = anna.FirefoxProfile(L"p") + L"places.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlaces));
  Sql(places, "INSERT INTO moz_places(id,url,title,visit_count,guid) VALUES(5,'https://f.example/','F',2,'f');"
              "INSERT INTO moz_historyvisits(id,from_visit,place_id,visit_date,visit_type) VALUES(1,0,5,1700000000000000,2);");
  std::wstring bobs = Account(L"bob").ChromeFile(L"history");
  // Bob gets a copy of anna's Chromium history, so it has the same rows but belongs to an account
  // that is never searched.
  ASSERT_TRUE(CopyFileW(chrome.c_str(), bobs.c_str(), FALSE));
  TVirtualDrawTree list, treeView;
  TWebVisit visits(&treeView, &list);
  visits.Search_Chrome(false, L"anna");  // only Chrome is in the trees
  TBrowserSet refused;
  visits.Delete_all(refused, L"bob");
  EXPECT_EQ(fixtures::QueryInt(bobs, "SELECT count(*) FROM visits"), 1) << "an account never shown keeps its history";
  visits.Delete_all(refused, L"anna");
  EXPECT_TRUE(refused.Empty());
  EXPECT_EQ(fixtures::QueryInt(chrome, "SELECT count(*) FROM visits"), 0);
  EXPECT_EQ(fixtures::QueryInt(chrome, "SELECT count(*) FROM urls"), 0);
  // Only Chromium was searched, so Firefox keeps its visits and no Firefox backup is written.
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_historyvisits"), 1) << "Firefox was not listed";
  EXPECT_FALSE(testing_support::FileExists(anna.FirefoxProfile(L"p") + L"places-LM.sqlite"));
  // Searching Firefox adds it to the list, so the next Delete_all reaches it and writes its backup
  // first.
  visits.Search_FireFox(false, L"anna");
  visits.Delete_all(refused, L"anna");
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_historyvisits"), 0);
  EXPECT_TRUE(testing_support::FileExists(anna.FirefoxProfile(L"p") + L"places-LM.sqlite"));
}

}  // namespace
