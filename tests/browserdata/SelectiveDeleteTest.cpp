// Deleting only the chosen entries: the chosen sites leave a history with every row that refers to
// them, in every schema version; counts and origins that stay are brought up to date; nothing else
// changes (a dump of all other rows is the same before and after); a failure rolls everything back.
#include "BrowserFixtureRows.h"
#include "browserdata/nogui_WebDownloads.h"
#include "browserdata/nogui_WebFormData.h"
#include "browserdata/nogui_WebSearch.h"
#include "browserdata/nogui_WebSites.h"

using fixtures::ChromeTime;
using fixtures::FirefoxTime;
using fixtures::Schema;
using rows::Insert;
using rows::N;
using rows::Q;

namespace {

// A column that refers to an id of another table (0 and NULL refer to nothing).
struct Ref {
  const char* table;
  const char* column;
  const char* target;
  const char* targetColumn;
};

const Ref kChromiumRefs[] = {
    {"visits", "url", "urls", "id"},
    {"visits", "from_visit", "visits", "id"},
    {"visits", "opener_visit", "visits", "id"},
    {"visits", "segment_id", "segments", "id"},
    {"visits", "visited_link_id", "visited_links", "id"},
    {"visit_source", "id", "visits", "id"},
    {"keyword_search_terms", "url_id", "urls", "id"},
    {"segments", "url_id", "urls", "id"},
    {"segment_usage", "segment_id", "segments", "id"},
    {"presentation", "url_id", "urls", "id"},
    {"content_annotations", "visit_id", "visits", "id"},
    {"context_annotations", "visit_id", "visits", "id"},
    {"clusters_and_visits", "visit_id", "visits", "id"},
    {"clusters_and_visits", "cluster_id", "clusters", "cluster_id"},
    {"cluster_keywords", "cluster_id", "clusters", "cluster_id"},
    {"cluster_visit_duplicates", "visit_id", "visits", "id"},
    {"cluster_visit_duplicates", "duplicate_visit_id", "visits", "id"},
    {"visited_links", "link_url_id", "urls", "id"},
    {"typed_url_sync_metadata", "storage_key", "urls", "id"},
};

const Ref kFireFoxRefs[] = {
    {"moz_historyvisits", "place_id", "moz_places", "id"},
    {"moz_historyvisits", "from_visit", "moz_historyvisits", "id"},
    {"moz_historyvisits", "triggeringPlaceId", "moz_places", "id"},
    {"moz_historyvisits_extra", "visit_id", "moz_historyvisits", "id"},
    {"moz_inputhistory", "place_id", "moz_places", "id"},
    {"moz_annos", "place_id", "moz_places", "id"},
    {"moz_bookmarks", "fk", "moz_places", "id"},
    {"moz_keywords", "place_id", "moz_places", "id"},
    {"moz_places", "origin_id", "moz_origins", "id"},
    {"moz_places_metadata", "place_id", "moz_places", "id"},
    {"moz_places_metadata", "referrer_place_id", "moz_places", "id"},
    {"moz_places_metadata", "search_query_id", "moz_places_metadata_search_queries", "id"},
    {"moz_places_extra", "place_id", "moz_places", "id"},
};

// "table.column -> target: n" for every reference to a row that is not there.
template <size_t N>
std::vector<std::string> Dangling(const std::wstring& db, const Ref (&refs)[N]) {
  std::vector<std::string> out;
  for (const Ref& r : refs) {
    if (!rows::HasColumn(db, r.table, r.column) || !rows::HasColumn(db, r.target, r.targetColumn)) continue;
    int64_t n = fixtures::QueryInt(db, std::string("SELECT count(*) FROM ") + r.table + " WHERE " + r.column +
                                           " IS NOT NULL AND " + r.column + " != 0 AND " + r.column + " NOT IN (SELECT " +
                                           r.targetColumn + " FROM " + r.target + ")");
    if (n) out.push_back(std::string(r.table) + "." + r.column + " -> " + r.target + ": " + std::to_string(n));
  }
  return out;
}

std::string Integrity(const std::wstring& db) { return fixtures::QueryText(db, "PRAGMA integrity_check"); }

bool Has(const std::wstring& db, const std::string& table) {
  return fixtures::QueryInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'") > 0;
}
int64_t Count(const std::wstring& db, const std::string& tableAndWhere) {
  return fixtures::QueryInt(db, "SELECT count(*) FROM " + tableAndWhere);
}

// Moments of the histories: old visits, new visits, and the line between them (UTC ticks).
const int64_t kChromeOld = ChromeTime(2019, 3, 1, 10), kChromeNew = ChromeTime(2024, 6, 1, 10);
const uint64_t kChromeLine = (uint64_t)ChromeTime(2022, 1, 1) * 10;
const int64_t kFoxOld = FirefoxTime(2019, 3, 1, 10), kFoxNew = FirefoxTime(2024, 6, 1, 10);
const uint64_t kFoxLine = (uint64_t)FirefoxTime(2022, 1, 1) * 10 + 116444736000000000ULL;

// A Chromium history with something in every table of the version that refers to a URL or a
// visit. URLs: 1 a.example/x (visits 1 old typed, 2 new), 2 a.example/y (3 old),
// 3 b.example (4 and 5 new, 4 came from 2), 4 c.example (6 old).
void FillChromium(const std::wstring& db) {
  auto url = [&](int id, const char* u, int visits, int typed, int64_t last) {
    Insert(db, "urls", {{"id", N(id)}, {"url", Q(u)}, {"title", Q(std::string("T ") + u)}, {"visit_count", N(visits)},
                        {"typed_count", N(typed)}, {"last_visit_time", N(last)}});
  };
  url(1, "https://a.example/x", 2, 1, kChromeNew);
  url(2, "https://a.example/y", 1, 0, kChromeOld);
  url(3, "https://b.example/", 2, 0, kChromeNew + 1);
  url(4, "https://c.example/", 1, 0, kChromeOld);
  auto visit = [&](int id, int u, int64_t time, int from, int transition, int segment, int link) {
    Insert(db, "visits", {{"id", N(id)}, {"url", N(u)}, {"visit_time", N(time)}, {"from_visit", N(from)},
                          {"transition", N(transition)}, {"segment_id", N(segment)},
                          {"incremented_omnibox_typed_score", transition == 1 ? "1" : "0"},
                          {"visited_link_id", N(link)}});
  };
  visit(1, 1, kChromeOld, 0, 1, 1, 1);
  visit(2, 1, kChromeNew, 1, 0, 0, 1);
  visit(3, 2, kChromeOld, 0, 0, 0, 0);
  visit(4, 3, kChromeNew, 2, 0, 2, 2);
  visit(5, 3, kChromeNew + 1, 4, 0, 0, 2);
  visit(6, 4, kChromeOld, 0, 0, 0, 0);
  for (auto [u, term] : {std::pair{1, "cats"}, {3, "dogs"}, {4, "old"}})
    Insert(db, "keyword_search_terms", {{"keyword_id", "7"}, {"url_id", N(u)}, {"term", Q(term)},
                                        {"lower_term", Q(term)}, {"normalized_term", Q(term)}});
  Insert(db, "segments", {{"id", "1"}, {"name", Q("a.example/")}, {"url_id", "1"}});
  Insert(db, "segments", {{"id", "2"}, {"name", Q("b.example/")}, {"url_id", "3"}});
  if (Has(db, "segment_usage"))
    Sql(db, "INSERT INTO segment_usage VALUES(1,1," + N(kChromeOld) + ",1),(2,1," + N(kChromeNew) + ",1),(3,2," +
                N(kChromeNew) + ",2);");
  const std::string dl = Q("C:\\dl\\f.zip");
  Insert(db, "downloads", {{"id", "1"}, {"full_path", dl}, {"current_path", dl}, {"target_path", dl},
                           {"url", Q("https://a.example/f.zip")}, {"start_time", N(kChromeOld)},
                           {"tab_url", Q("https://a.example/x")}, {"total_bytes", "10"}});
  if (Has(db, "presentation")) Sql(db, "INSERT INTO presentation VALUES(1,0),(3,1);");
  if (Has(db, "visit_source")) Sql(db, "INSERT INTO visit_source VALUES(1,1),(4,1),(6,2);");
  if (Has(db, "typed_url_sync_metadata")) Sql(db, "INSERT INTO typed_url_sync_metadata VALUES(1,X'01'),(3,X'03');");
  if (Has(db, "clusters")) {
    for (int v : {1, 4, 6}) {
      Insert(db, "content_annotations", {{"visit_id", N(v)}, {"annotation_flags", "1"}});
      Insert(db, "context_annotations", {{"visit_id", N(v)}, {"context_annotation_flags", "1"}});
    }
    for (int c : {1, 2}) {
      Insert(db, "clusters", {{"cluster_id", N(c)}, {"label", Q("c" + N(c))}});
      Insert(db, "cluster_keywords", {{"cluster_id", N(c)}, {"keyword", Q("k" + N(c))}});
    }
    // Cluster 1 holds a visit of every site, cluster 2 only a.example's.
    for (auto [c, v] : {std::pair{1, 1}, {1, 4}, {1, 6}, {2, 2}, {2, 3}})
      Insert(db, "clusters_and_visits", {{"cluster_id", N(c)}, {"visit_id", N(v)}});
    Sql(db, "INSERT INTO cluster_visit_duplicates VALUES(2,1),(5,4);");
    Insert(db, "visited_links", {{"id", "1"}, {"link_url_id", "1"}, {"top_level_url", Q("https://a.example/")},
                                 {"visit_count", "2"}});
    Insert(db, "visited_links", {{"id", "2"}, {"link_url_id", "3"}, {"top_level_url", Q("https://b.example/")},
                                 {"visit_count", "2"}});
  }
}

struct SiteRow {
  std::wstring host, url, title;
  int visits;
  double last;
  bool operator==(const SiteRow&) const = default;
};
std::vector<SiteRow> Sites(TVirtualDrawTree& tree) {
  std::vector<SiteRow> out;
  tree.ForEach([&](TVirtualNode* n) {
    auto* r = tree.GetNodeData<TWebSiteRecord>(n);
    out.push_back({r->Host, r->Url, r->Title, r->Visits, r->LastVisit});
  });
  return out;
}

// The rows of other hosts.
std::vector<SiteRow> Without(std::vector<SiteRow> all, const std::wstring& host) {
  std::erase_if(all, [&](const SiteRow& s) { return s.host == host; });
  return all;
}

class SelectiveDeleteTest : public BrowserTestEnv {
 protected:
  // Reads the sites of the account (one row per host) and deletes the rows `chosen` picks.
  TBrowserSet DeleteSites(const std::wstring& user, bool firefox, const std::function<bool(const TWebSiteRecord&)>& chosen,
                          uint64_t beforeUtc = 0) {
    TVirtualDrawTree tree;
    TWebSites sites(&tree);
    if (firefox) sites.Search_FireFox(true, user);
    else sites.Search_Chrome(true, user);
    TBrowserSet refused;
    sites.Delete_Chosen(refused, user, [&](TVirtualNode* n) { return chosen(*tree.GetNodeData<TWebSiteRecord>(n)); },
                        beforeUtc);
    return refused;
  }
  std::vector<SiteRow> ReadSites(const std::wstring& user, bool firefox) {
    TVirtualDrawTree tree;
    TWebSites sites(&tree);
    if (firefox) sites.Search_FireFox(true, user);
    else sites.Search_Chrome(true, user);
    return Sites(tree);
  }
};

const std::pair<const char*, Schema> kChromiumVersions[] = {
    {"16", Schema::ChromiumHistory16}, {"20", Schema::ChromiumHistory20}, {"28", Schema::ChromiumHistory28},
    {"36", Schema::ChromiumHistory36}, {"40", Schema::ChromiumHistory40}, {"48", Schema::ChromiumHistoryNoOpener},
    {"current", Schema::ChromiumHistory}};

// A host row of the compact list ("www." in front; bookmark rows are their own).
bool IsHost(const TWebSiteRecord& r, std::initializer_list<const wchar_t*> hosts) {
  for (const wchar_t* h : hosts)
    if (!r.IsFireFoxBookmark && r.Host == h) return true;
  return false;
}

TEST_F(SelectiveDeleteTest, ChromiumSiteLeavesWithEverythingReferringToIt) {
  int n = 0;
  for (const auto& [name, schema] : kChromiumVersions) {
    SCOPED_TRACE(name);
    std::wstring user = L"ch" + std::to_wstring(++n);
    std::wstring db = Account(user).ChromeFile(L"history");
    ASSERT_TRUE(fixtures::CreateDatabase(db, schema));
    FillChromium(db);
    // Rows of a.example and those that change because they pointed at them.
    rows::Dump dump{{{"urls", "id IN (1,2)"}, {"visits", "id <= 4"}, {"keyword_search_terms", "url_id = 1"},
                     {"segments", "id = 1"}, {"segment_usage", "segment_id = 1"}, {"presentation", "url_id = 1"},
                     {"visit_source", "id = 1"}, {"typed_url_sync_metadata", "storage_key = 1"},
                     {"content_annotations", "visit_id = 1"}, {"context_annotations", "visit_id = 1"},
                     {"clusters", "cluster_id = 2"}, {"cluster_keywords", "cluster_id = 2"},
                     {"clusters_and_visits", "visit_id IN (1,2,3)"}, {"cluster_visit_duplicates", "visit_id = 2"},
                     {"visited_links", "id = 1"}},
                    {}};
    const auto before = dump.Of(db);
    const std::string original = Bytes(db);
    auto sitesBefore = ReadSites(user, false);
    ASSERT_EQ(sitesBefore.size(), 3u) << "one row per host";

    EXPECT_TRUE(DeleteSites(user, false, [](const TWebSiteRecord& r) { return IsHost(r, {L"www.a.example"}); }).Empty());
    EXPECT_EQ(Integrity(db), "ok");
    EXPECT_EQ(Dangling(db, kChromiumRefs), std::vector<std::string>{});
    EXPECT_EQ(dump.Of(db), before) << "every other row as it was";
    EXPECT_EQ(Count(db, "urls WHERE id IN (1,2)"), 0);
    EXPECT_EQ(Count(db, "visits WHERE id <= 3"), 0);
    EXPECT_EQ(fixtures::QueryInt(db, "SELECT from_visit FROM visits WHERE id = 4"), 0) << "came from a removed visit";
    EXPECT_EQ(Count(db, "keyword_search_terms"), 2);
    EXPECT_EQ(Count(db, "segments"), 1);
    if (Has(db, "clusters")) {
      EXPECT_EQ(Count(db, "clusters"), 1) << "a cluster of removed visits only goes";
      EXPECT_EQ(Count(db, "clusters_and_visits WHERE cluster_id = 1"), 2);
      EXPECT_EQ(Count(db, "cluster_visit_duplicates"), 1);
    }
    EXPECT_EQ(fixtures::QueryText(db, "SELECT value FROM meta WHERE key = 'version'"), name == std::string("current") ? "70" : name);
    EXPECT_EQ(Bytes(webdata::BackupNameAppended(db)), original) << "the backup is the file before the change";
    EXPECT_EQ(ReadSites(user, false), Without(sitesBefore, L"www.a.example"))
        << "the other sites read back as before";
  }
}

TEST_F(SelectiveDeleteTest, ChromiumVisitsBeforeAMomentLeaveAndCountsFollow) {
  int n = 0;
  for (const auto& [name, schema] : kChromiumVersions) {
    SCOPED_TRACE(name);
    std::wstring user = L"ca" + std::to_wstring(++n);
    std::wstring db = Account(user).ChromeFile(L"history");
    ASSERT_TRUE(fixtures::CreateDatabase(db, schema));
    FillChromium(db);
    rows::Dump dump{{{"urls", "id IN (1,2,4)"}, {"visits", "id IN (1,2,3,6)"}, {"keyword_search_terms", "url_id = 4"},
                     {"segment_usage", "id = 1"}, {"visit_source", "id IN (1,6)"},
                     {"content_annotations", "visit_id IN (1,6)"}, {"context_annotations", "visit_id IN (1,6)"},
                     {"clusters_and_visits", "visit_id IN (1,3,6)"}, {"cluster_visit_duplicates", "visit_id = 2"},
                     {"visited_links", "id = 1"}},
                    {}};
    const auto before = dump.Of(db);

    // Every row chosen, as the console's --older-than without a pattern does.
    EXPECT_TRUE(DeleteSites(user, false, [](const TWebSiteRecord&) { return true; }, kChromeLine).Empty());
    EXPECT_EQ(Integrity(db), "ok");
    EXPECT_EQ(Dangling(db, kChromiumRefs), std::vector<std::string>{});
    EXPECT_EQ(dump.Of(db), before);
    EXPECT_EQ(Count(db, "visits WHERE visit_time < " + N(kChromeNew)), 0);
    EXPECT_EQ(Count(db, "urls WHERE id IN (2,4)"), 0) << "URLs without newer visits go";
    EXPECT_EQ(fixtures::QueryText(db, "SELECT visit_count || ' ' || typed_count || ' ' || last_visit_time FROM urls "
                                      "WHERE id = 1"),
              "1 0 " + N(kChromeNew))
        << "the URL lost one counted, typed visit";
    EXPECT_EQ(fixtures::QueryInt(db, "SELECT from_visit FROM visits WHERE id = 2"), 0);
    EXPECT_EQ(Count(db, "keyword_search_terms"), 2) << "terms of URLs that stay, stay";
    if (Has(db, "segment_usage")) {
      EXPECT_EQ(Count(db, "segment_usage"), 2) << "old usage of a kept segment goes";
    }
    if (Has(db, "visited_links")) {
      EXPECT_EQ(fixtures::QueryInt(db, "SELECT visit_count FROM visited_links WHERE id = 1"), 1);
      EXPECT_EQ(Count(db, "clusters"), 2) << "each cluster keeps a visit";
    }
  }
}

const std::pair<const char*, Schema> kFireFoxVersions[] = {{"4", Schema::FirefoxPlaces4},
                                                           {"20", Schema::FirefoxPlaces20},
                                                           {"40", Schema::FirefoxPlaces40},
                                                           {"60", Schema::FirefoxPlacesNoSource},
                                                           {"current", Schema::FirefoxPlaces}};

// Places: 1 a.example/x (visits 1 old typed, 2 new), 2 a.example/bm bookmarked (3 old),
// 3 b.example (4 new from 2, 5 new from 4 started by place 1, 7 new), 4 c.example (6 old).
void FillFireFox(const std::wstring& db) {
  const bool origins = rows::HasColumn(db, "moz_places", "origin_id");
  if (origins)
    Sql(db, "INSERT INTO moz_origins(id,prefix,host,frecency) VALUES(1,'https://','a.example',150),"
            "(2,'https://','b.example',80),(3,'https://','c.example',20);");
  if (Has(db, "moz_hosts"))
    Sql(db, "INSERT INTO moz_hosts(id,host,frecency) VALUES(1,'a.example',100),(2,'b.example',80),(3,'c.example',20);");
  auto place = [&](int id, const char* url, const char* rev, int visits, int64_t last, int frecency, int origin,
                   int foreign) {
    std::map<std::string, std::string> v = {{"id", N(id)},         {"url", Q(url)},         {"title", Q(url)},
                                            {"rev_host", Q(rev)},  {"visit_count", N(visits)},
                                            {"frecency", N(frecency)}, {"guid", Q("g" + N(id))},
                                            {"foreign_count", N(foreign)}};
    if (last) v["last_visit_date"] = N(last);
    if (origins) v["origin_id"] = N(origin);
    Insert(db, "moz_places", v);
  };
  place(1, "https://a.example/x", "elpmaxe.a.", 2, kFoxNew, 100, 1, 0);
  place(2, "https://a.example/bm", "elpmaxe.a.", 1, kFoxOld, 50, 1, 1);
  place(3, "https://b.example/", "elpmaxe.b.", 3, kFoxNew + 2, 80, 2, 0);
  place(4, "https://c.example/", "elpmaxe.c.", 1, kFoxOld, 20, 3, 0);
  auto visit = [&](int id, int p, int64_t date, int from, int type, const char* trigger) {
    Insert(db, "moz_historyvisits", {{"id", N(id)}, {"place_id", N(p)}, {"visit_date", N(date)},
                                     {"from_visit", N(from)}, {"visit_type", N(type)}, {"triggeringPlaceId", trigger}});
  };
  visit(1, 1, kFoxOld, 0, 2, "NULL");
  visit(2, 1, kFoxNew, 1, 1, "NULL");
  visit(3, 2, kFoxOld, 0, 1, "NULL");
  visit(4, 3, kFoxNew, 2, 1, "NULL");
  visit(5, 3, kFoxNew + 1, 4, 1, "1");
  visit(6, 4, kFoxOld, 0, 1, "NULL");
  visit(7, 3, kFoxNew + 2, 0, 1, "NULL");
  Insert(db, "moz_bookmarks", {{"id", "10"}, {"type", "1"}, {"fk", "2"}, {"parent", "2"}, {"position", "0"},
                               {"title", Q("BM")}, {"guid", Q("bm10")}});
  Sql(db, "INSERT INTO moz_inputhistory VALUES(1,'a.ex',1.0),(3,'b.ex',1.0),(4,'c.ex',1.0);"
          "INSERT INTO moz_anno_attributes(id,name) VALUES(3,'test/note');"
          "INSERT INTO moz_annos(id,place_id,anno_attribute_id,content) VALUES(10,1,3,'a'),(11,3,3,'b');");
  if (Has(db, "moz_historyvisits_extra"))
    Sql(db, "INSERT INTO moz_historyvisits_extra VALUES(1,'{}'),(4,'{}');"
            "INSERT INTO moz_places_extra VALUES(1,'{}'),(3,'{}');"
            "INSERT INTO moz_places_metadata_search_queries VALUES(1,'only a'),(2,'a and b');"
            "INSERT INTO moz_places_metadata(id,place_id,referrer_place_id,search_query_id) VALUES(1,1,NULL,1),"
            "(2,3,1,2),(3,1,NULL,2);");
}

TEST_F(SelectiveDeleteTest, FireFoxSitesLeaveButBookmarksStay) {
  int n = 0;
  for (const auto& [name, schema] : kFireFoxVersions) {
    SCOPED_TRACE(name);
    std::wstring user = L"fh" + std::to_wstring(++n);
    std::wstring profile = Account(user).FirefoxProfile(L"p.default");
    std::wstring db = profile + L"places.sqlite";
    ASSERT_TRUE(fixtures::CreateDatabase(db, schema));
    FillFireFox(db);
    const int version = fixtures::QueryInt(db, "PRAGMA user_version");
    rows::Dump dump{{{"moz_places", "id IN (1,2,4)"}, {"moz_historyvisits", "id <= 6"},
                     {"moz_inputhistory", "place_id IN (1,4)"}, {"moz_annos", "place_id = 1"},
                     {"moz_origins", "id IN (1,3)"}, {"moz_hosts", "host IN ('a.example','c.example')"},
                     {"moz_historyvisits_extra", "visit_id = 1"}, {"moz_places_extra", "place_id = 1"},
                     {"moz_places_metadata", "id IN (1,2,3)"}, {"moz_places_metadata_search_queries", "id = 1"}},
                    {}};
    const auto before = dump.Of(db);
    const std::string original = Bytes(db);
    auto sitesBefore = ReadSites(user, true);

    EXPECT_TRUE(DeleteSites(user, true, [](const TWebSiteRecord& r) { return IsHost(r, {L"www.a.example", L"www.c.example"}); })
                    .Empty());
    EXPECT_EQ(Integrity(db), "ok");
    EXPECT_EQ(Dangling(db, kFireFoxRefs), std::vector<std::string>{});
    EXPECT_EQ(dump.Of(db), before) << "every other row as it was";
    EXPECT_EQ(fixtures::QueryInt(db, "PRAGMA user_version"), version);
    EXPECT_EQ(Bytes(profile + L"places-LM.sqlite"), original);
    EXPECT_EQ(Count(db, "moz_places WHERE id IN (1,4)"), 0);
    EXPECT_EQ(Count(db, "moz_historyvisits WHERE place_id != 3"), 0);
    EXPECT_EQ(Count(db, "moz_inputhistory"), 1);
    EXPECT_EQ(fixtures::QueryInt(db, "SELECT from_visit FROM moz_historyvisits WHERE id = 4"), 0);
    // The bookmarked place stays, without visits.
    EXPECT_EQ(fixtures::QueryText(db, "SELECT visit_count || ' ' || coalesce(last_visit_date, 'none') FROM moz_places "
                                      "WHERE id = 2"),
              "0 none");
    EXPECT_EQ(Count(db, "moz_bookmarks WHERE fk = 2"), 1);
    if (rows::HasColumn(db, "moz_places", "recalc_frecency")) {
      EXPECT_EQ(fixtures::QueryInt(db, "SELECT recalc_frecency FROM moz_places WHERE id = 2"), 1);
    } else {
      EXPECT_EQ(fixtures::QueryInt(db, "SELECT frecency FROM moz_places WHERE id = 2"), -1) << "Firefox works it out again";
    }
    if (rows::HasColumn(db, "moz_places", "origin_id")) {
      EXPECT_EQ(fixtures::QueryText(db, "SELECT group_concat(host) FROM (SELECT host FROM moz_origins ORDER BY id)"),
                "a.example,b.example")
          << "an origin without places goes";
      if (rows::HasColumn(db, "moz_origins", "recalc_frecency")) {
        EXPECT_EQ(fixtures::QueryInt(db, "SELECT recalc_frecency FROM moz_origins WHERE id = 1"), 1);
      }
    }
    if (Has(db, "moz_hosts")) {
      EXPECT_EQ(fixtures::QueryText(db, "SELECT group_concat(host) FROM (SELECT host FROM moz_hosts ORDER BY id)"),
                "a.example,b.example");
    }
    if (Has(db, "moz_places_metadata")) {
      EXPECT_EQ(fixtures::QueryText(db, "SELECT coalesce(referrer_place_id, 'none') FROM moz_places_metadata"), "none");
      EXPECT_EQ(fixtures::QueryText(db, "SELECT group_concat(terms) FROM moz_places_metadata_search_queries"), "a and b")
          << "a search that led only to removed pages goes";
      EXPECT_EQ(fixtures::QueryText(db, "SELECT coalesce(triggeringPlaceId, 'none') FROM moz_historyvisits WHERE id = 5"),
                "none");
    }
    // The bookmarked place lost its visits; b.example reads back as before.
    auto bm = [](const SiteRow& s) { return s.url.find(L"/bm") != std::wstring::npos; };
    auto sitesAfter = ReadSites(user, true);
    std::erase_if(sitesAfter, bm);
    auto expected = Without(Without(sitesBefore, L"www.a.example"), L"www.c.example");
    std::erase_if(expected, bm);
    EXPECT_EQ(sitesAfter, expected);
    ASSERT_EQ(expected.size(), 1u);
  }
}

TEST_F(SelectiveDeleteTest, FireFoxVisitsBeforeAMomentLeaveAndCountsFollow) {
  int n = 0;
  for (const auto& [name, schema] : kFireFoxVersions) {
    SCOPED_TRACE(name);
    std::wstring user = L"fa" + std::to_wstring(++n);
    std::wstring db = Account(user).FirefoxProfile(L"p.default") + L"places.sqlite";
    ASSERT_TRUE(fixtures::CreateDatabase(db, schema));
    FillFireFox(db);
    rows::Dump dump{{{"moz_places", "id IN (1,2,4)"}, {"moz_historyvisits", "id IN (1,2,3,6)"},
                     {"moz_inputhistory", "place_id = 4"}, {"moz_origins", "id IN (1,3)"},
                     {"moz_hosts", "host IN ('a.example','c.example')"}, {"moz_historyvisits_extra", "visit_id = 1"}},
                    {}};
    const auto before = dump.Of(db);

    EXPECT_TRUE(DeleteSites(user, true, [](const TWebSiteRecord&) { return true; }, kFoxLine).Empty());
    EXPECT_EQ(Integrity(db), "ok");
    EXPECT_EQ(Dangling(db, kFireFoxRefs), std::vector<std::string>{});
    EXPECT_EQ(dump.Of(db), before);
    EXPECT_EQ(Count(db, "moz_historyvisits WHERE visit_date < " + N(kFoxNew)), 0);
    EXPECT_EQ(Count(db, "moz_places WHERE id = 4"), 0);
    EXPECT_EQ(fixtures::QueryText(db, "SELECT visit_count || ' ' || last_visit_date FROM moz_places WHERE id = 1"),
              "1 " + N(kFoxNew));
    EXPECT_EQ(fixtures::QueryText(db, "SELECT visit_count || ' ' || coalesce(last_visit_date, 'none') FROM moz_places "
                                      "WHERE id = 2"),
              "0 none");
    EXPECT_EQ(fixtures::QueryInt(db, "SELECT from_visit FROM moz_historyvisits WHERE id = 2"), 0);
    EXPECT_EQ(Count(db, "moz_inputhistory"), 2) << "typed input of places that stay, stays";
    if (Has(db, "moz_hosts")) {
      EXPECT_EQ(Count(db, "moz_hosts WHERE host = 'c.example'"), 0);
    }
  }
}

// A statement that fails part-way (here a trigger of the test refuses) leaves the file exactly as
// it was and the browser counts as refusing; nothing is half-deleted.
TEST_F(SelectiveDeleteTest, AFailureRollsTheWholeFileBack) {
  std::wstring db = Account(L"rb").ChromeFile(L"history");
  ASSERT_TRUE(fixtures::CreateDatabase(db, Schema::ChromiumHistory));
  FillChromium(db);
  Sql(db, "CREATE TRIGGER refuse BEFORE DELETE ON keyword_search_terms BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const auto before = rows::Dump{}.Of(db);
  TBrowserSet refused = DeleteSites(L"rb", false, [](const TWebSiteRecord& r) { return IsHost(r, {L"www.a.example"}); });
  EXPECT_TRUE(refused.Contains(browser_Chrome));
  EXPECT_EQ(rows::Dump{}.Of(db), before);
  EXPECT_EQ(Integrity(db), "ok");
}

// Downloads, search terms and form entries leave row by row with what belongs to them only.
TEST_F(SelectiveDeleteTest, ChosenRowsOfTheOtherListsLeaveAlone) {
  auto acc = Account(L"rows");
  std::wstring history = acc.ChromeFile(L"history"), web = acc.ChromeFile(L"Web Data");
  std::wstring profile = acc.FirefoxProfile(L"p.default");
  std::wstring places = profile + L"places.sqlite", form = profile + L"formhistory.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(history, Schema::ChromiumHistory));
  ASSERT_TRUE(fixtures::CreateDatabase(web, Schema::ChromiumWebData));
  ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlaces));
  ASSERT_TRUE(fixtures::CreateDatabase(form, Schema::FirefoxFormHistory));
  FillChromium(history);
  const std::string dl2 = Q("C:\\dl\\keep.zip");
  Insert(history, "downloads", {{"id", "2"}, {"current_path", dl2}, {"target_path", dl2},
                                {"tab_url", Q("https://keep.example/")}, {"start_time", N(kChromeNew)}});
  Sql(history, "INSERT INTO downloads_url_chains VALUES(1,0,'https://a.example/f.zip'),(2,0,'https://keep.example/k.zip');"
               "INSERT INTO downloads_slices VALUES(1,0,5,0),(2,0,5,1);");
  Sql(web, "INSERT INTO autofill(name,value,value_lower,count,date_last_used) VALUES('email','a@b.example','a@b.example',"
           "2,1700000000),('city','Springfield','springfield',1,1700000000);");
  FillFireFox(places);
  Sql(form, "INSERT INTO moz_formhistory(id,fieldname,value,timesUsed,lastUsed) VALUES(1,'searchbar-history','weather',"
            "1," + N(kFoxNew) + "),(2,'email','x@y.example',1," + N(kFoxNew) + "),(3,'email','keep@y.example',1," +
                N(kFoxNew) + ");"
            "INSERT INTO moz_sources VALUES(1,'s1'),(2,'s2');INSERT INTO moz_history_to_sources VALUES(1,1),(2,1),(2,2),(3,1);");
  rows::Dump dump;
  auto historyBefore = dump.Of(history), webBefore = dump.Of(web), placesBefore = dump.Of(places),
       formBefore = dump.Of(form);
  TBrowserSet refused;
  {
    TVirtualDrawTree tree;
    TWebDownloads r(&tree);
    r.Search_Chrome(L"rows");
    r.Delete_Chosen(refused, L"rows", [&](TVirtualNode* n) {
      return tree.GetNodeData<TWebDownloadRecord>(n)->TargetPath == L"C:\\dl\\f.zip";
    });
  }
  {
    TVirtualDrawTree tree;
    TWebSearch r(&tree);
    r.Search_all(L"rows");
    r.Delete_Chosen(refused, L"rows", [&](TVirtualNode* n) {
      auto* x = tree.GetNodeData<TWebSearchRecord>(n);
      return x->Term == L"cats" || x->Term == L"weather" || x->Term == L"c.ex";
    });
  }
  {
    TVirtualDrawTree tree;
    TWebFormData r(&tree);
    r.Search_all(L"rows");
    r.Delete_Chosen(refused, L"rows", [&](TVirtualNode* n) {
      auto* x = tree.GetNodeData<TWebFormDataRecord>(n);
      return x->Value == L"a@b.example" || x->Value == L"x@y.example";
    });
  }
  EXPECT_TRUE(refused.Empty());
  auto without = [](std::vector<std::string> all, std::initializer_list<const char*> prefixes) {
    std::erase_if(all, [&](const std::string& line) {
      for (const char* p : prefixes)
        if (line.rfind(p, 0) == 0) return true;
      return false;
    });
    return all;
  };
  EXPECT_EQ(without(dump.Of(history), {}),
            without(historyBefore, {"downloads: 1|", "downloads_url_chains: 1|", "downloads_slices: 1|",
                                    "keyword_search_terms: 7|1|"}));
  EXPECT_EQ(dump.Of(web), without(webBefore, {"autofill: 'email'|'a@b.example'"}));
  EXPECT_EQ(dump.Of(places), without(placesBefore, {"moz_inputhistory: 4|'c.ex'"}));
  EXPECT_EQ(dump.Of(form), without(formBefore, {"moz_formhistory: 1|", "moz_formhistory: 2|",
                                                "moz_history_to_sources: 1|", "moz_history_to_sources: 2|",
                                                "moz_sources: 2|"}))
      << "a source the remaining entries do not use goes with the entries";
  for (const auto& f : {history, web, places, form}) EXPECT_EQ(Integrity(f), "ok");
}

// The console: --match and --older-than choose what a delete pass removes; they need --delete and
// a list that deletes by row.
TEST_F(SelectiveDeleteTest, ConsoleMatchAndOlderThan) {
  std::wstring account = L"lmsel" + std::to_wstring(GetTickCount() % 100000);
  auto acc = fixtures::LayoutFor(L"C:\\Users", account);
  std::wstring history = acc.ChromeFile(L"history"), web = acc.ChromeFile(L"Web Data");
  std::wstring places = acc.FirefoxProfile(L"p") + L"places.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(history, Schema::ChromiumHistory));
  ASSERT_TRUE(fixtures::CreateDatabase(web, Schema::ChromiumWebData));
  ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlaces));
  FillChromium(history);
  FillFireFox(places);
  // Form entries used a year ago and yesterday (seconds since 1970).
  const int64_t now = (int64_t)time(nullptr);
  Sql(web, "INSERT INTO autofill(name,value,value_lower,count,date_last_used) VALUES('email','old@x.example','',1," +
               N(now - 365 * 86400) + "),('email','new@x.example','',1," + N(now - 86400) + ");");
  auto cli = [&](const std::wstring& args) {
    return testing_support::RunProcess(testing_support::Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") + L" " +
                                           args + L" --user " + account,
                                       60000);
  };
  for (const wchar_t* bad : {L"sites --match a.example", L"visits --delete --yes --match a.example",
                             L"formdata --delete --yes --older-than soon", L"sites --delete --yes --match \"\""})
    EXPECT_EQ(cli(bad).exitCode, 2u) << str::WideToUtf8(bad);

  auto r = cli(L"sites --delete --yes --match A.EXAMPLE");
  EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
  EXPECT_NE(r.out.find("\"deleted\":true"), std::string::npos) << r.out;
  EXPECT_EQ(Count(history, "urls"), 2) << "both URLs of the host, any case";
  EXPECT_EQ(Count(places, "moz_places WHERE url LIKE '%a.example%'"), 1) << "the bookmarked place stays";
  EXPECT_EQ(Count(places, "moz_places"), 3);
  EXPECT_EQ(Dangling(history, kChromiumRefs), std::vector<std::string>{});
  EXPECT_EQ(Dangling(places, kFireFoxRefs), std::vector<std::string>{});

  r = cli(L"formdata --delete --yes --older-than 30");
  EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
  EXPECT_EQ(fixtures::QueryText(web, "SELECT group_concat(value) FROM autofill"), "new@x.example");

  r = cli(L"sites --delete --yes --match *.example --older-than 1000");
  EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
  EXPECT_EQ(Count(history, "visits"), 2) << "only the visits of 2019 went";
  EXPECT_EQ(Count(history, "urls"), 1);
  EXPECT_EQ(Count(places, "moz_historyvisits WHERE visit_date < " + N(kFoxNew)), 0);
  EXPECT_EQ(Count(places, "moz_historyvisits"), 3);
  testing_support::RunProcess(L"cmd /c rd /s /q " + testing_support::Quote(L"C:\\Users\\" + account), 20000);
}

}  // namespace
