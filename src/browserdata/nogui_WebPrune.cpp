#include "browserdata/nogui_WebPrune.h"

#include <algorithm>

#include "app/Files.h"
#include "app/Log.h"
#include "app/Str.h"

namespace webdata {

bool ExecBound(TSQLiteDatabase& db, const std::wstring& sql, std::initializer_list<int64_t> values) {
  TSQLiteStatement st(db, sql);
  // Values the statement has no place for are left out (a text used with and without a moment).
  int i = 0;
  for (int64_t v : values)
    if (i < st.ParameterCount()) st.Bind(++i, v);
  if (st.Execute()) return true;
  Log(L"*** ERROR: selective delete: " + db.LastError() + L" in: " + sql);
  return false;
}

static bool ExecText(TSQLiteDatabase& db, const std::wstring& sql, std::initializer_list<std::wstring> values) {
  TSQLiteStatement st(db, sql);
  int i = 0;
  for (const auto& v : values) st.Bind(++i, v);
  if (st.Execute()) return true;
  Log(L"*** ERROR: selective delete: " + db.LastError() + L" in: " + sql);
  return false;
}

int64_t ChromiumTimeOfUtc(uint64_t utcTicks) { return (int64_t)(utcTicks / 10); }

int64_t FireFoxTimeOfUtc(uint64_t utcTicks) {
  return utcTicks <= 116444736000000000ULL ? 0 : (int64_t)((utcTicks - 116444736000000000ULL) / 10);
}

bool ChangeDatabase(const std::wstring& file, bool checkLock, const wchar_t* reader,
                    const std::function<bool(TSQLiteDatabase&, const TDbSchema&)>& change) {
  if (!FileExistsW(file)) return false;
  if (checkLock && IsFileLocked(file)) {
    Log(std::wstring(L"** ") + reader + L": " + file + L" is held by the browser");
    return false;
  }
  // A browser that holds the file makes SQLite report a lock; every other failure is a fault of
  // the file or of the change, reported as such besides the log line, so that the caller does
  // not take it for a running browser.
  auto failed = [&](TSQLiteDatabase& db, const std::wstring& line) {
    Log(std::wstring(L"*** ERROR: ") + reader + L": " + line);
    if (!db.LastErrorIsLock()) ReportReadFailure(std::wstring(reader) + L": " + line);
    return false;
  };
  TSQLiteDatabase db;
  if (!db.Open(file, TSQLiteDatabase::Mode::ReadWrite)) return failed(db, L"cannot open " + file + L": " + db.LastError());
  TDbSchema schema;
  std::wstring error;
  if (!schema.Load(db, error)) return failed(db, L"not a readable database: " + file + L": " + error);
  // Deleted rows are overwritten in the file: what the user removed does not stay readable in
  // free pages, and no VACUUM renumbers the rows that stay.
  db.Exec(L"PRAGMA secure_delete = ON");
  if (!db.BeginTransaction()) return failed(db, L"cannot begin a transaction on " + file + L": " + db.LastError());
  bool ok = change(db, schema);
  if (ok) ok = db.Commit();
  if (!ok) {
    failed(db, L"delete in " + file + L" failed, rolled back: " + db.LastError());
    db.Rollback();
    return false;
  }
  return true;
}

namespace {

// Statements of one pruning pass: each runs only when the file has the tables and columns it
// names, so one list serves every version of a browser's file.
class TPass {
 public:
  TPass(TSQLiteDatabase& db, const TDbSchema& s) : db_(db), s_(s) {}
  bool Has(const wchar_t* table, const wchar_t* column = nullptr) const {
    return column ? s_.HasColumn(table, column) : s_.HasTable(table);
  }
  // Runs sql when `table` (and `column`) exist; true when skipped.
  bool On(const wchar_t* table, const wchar_t* column, const std::wstring& sql, std::initializer_list<int64_t> v = {}) {
    if (!Has(table, column)) return true;
    return Run(sql, v);
  }
  bool Run(const std::wstring& sql, std::initializer_list<int64_t> v = {}) {
    if (!ok_) return false;
    ok_ = ExecBound(db_, sql, v);
    return ok_;
  }
  int64_t Changes() const { return db_.Changes(); }
  bool Ok() const { return ok_; }
  TSQLiteDatabase& Db() { return db_; }

 private:
  TSQLiteDatabase& db_;
  const TDbSchema& s_;
  bool ok_ = true;
};

// Fills temp.<name>(id) with the chosen row ids of `table` (id, url).
bool CollectChosen(TSQLiteDatabase& db, const wchar_t* table, const wchar_t* tempName, const TUrlChoice& choice) {
  if (!ExecBound(db, std::wstring(L"CREATE TEMP TABLE ") + tempName + L"(id INTEGER PRIMARY KEY)")) return false;
  std::vector<int64_t> ids;
  {
    TSQLiteStatement st(db, std::wstring(L"SELECT id, url FROM ") + table);
    while (st.Step())
      if (choice.Chosen && choice.Chosen(st.ColumnInt64(0), st.ColumnTextW(1))) ids.push_back(st.ColumnInt64(0));
    if (!st.Ok()) {
      Log(std::wstring(L"*** ERROR: selective delete: reading ") + table + L": " + db.LastError());
      return false;
    }
  }
  TSQLiteStatement ins(db, std::wstring(L"INSERT OR IGNORE INTO temp.") + tempName + L"(id) VALUES(?1)");
  for (int64_t id : ids) {
    ins.Reset();
    if (!ins.Bind(1, id).Execute()) {
      Log(L"*** ERROR: selective delete: " + db.LastError());
      return false;
    }
  }
  return true;
}

void DropTemp(TSQLiteDatabase& db, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* n : names) db.Exec(std::wstring(L"DROP TABLE IF EXISTS temp.") + n);
}

}  // namespace

bool PruneChromiumHistory(TSQLiteDatabase& db, const TDbSchema& s, const TUrlChoice& choice, TPruneCount& count) {
  struct Cleanup {
    TSQLiteDatabase& db;
    ~Cleanup() { DropTemp(db, {L"lm_urls", L"lm_visits", L"lm_gone", L"lm_clusters", L"lm_segments"}); }
  } cleanup{db};
  if (!s.HasTable(L"urls")) return true;
  if (!CollectChosen(db, L"urls", L"lm_urls", choice)) return false;
  TPass p(db, s);
  const bool byAge = choice.BeforeUtc != 0;
  const int64_t before = ChromiumTimeOfUtc(choice.BeforeUtc);
  const bool visits = p.Has(L"visits", L"url");
  // Removed visits with what their URL's counts owe them: a reload never counted as a visit, a
  // typed visit counted once more (files before the typed-score column count the typed core type).
  p.Run(L"CREATE TEMP TABLE lm_visits(id INTEGER PRIMARY KEY, url INTEGER, counted INTEGER, typed INTEGER, "
        L"link INTEGER)");
  if (visits) {
    std::wstring typed = p.Has(L"visits", L"incremented_omnibox_typed_score") ? L"incremented_omnibox_typed_score != 0"
                                                                             : L"(transition & 255) = 1";
    std::wstring link = p.Has(L"visits", L"visited_link_id") ? L"visited_link_id" : L"0";
    p.Run(L"INSERT INTO temp.lm_visits SELECT id, url, (transition & 255) != 8, " + typed + L", " + link +
              L" FROM visits WHERE url IN (SELECT id FROM temp.lm_urls)" + (byAge ? L" AND visit_time < ?1" : L""),
          {before});
  }
  p.Run(L"CREATE TEMP TABLE lm_gone(id INTEGER PRIMARY KEY)");
  if (!byAge) {
    p.Run(L"INSERT INTO temp.lm_gone SELECT id FROM temp.lm_urls");
  } else {
    std::wstring rest = visits ? L" AND NOT EXISTS (SELECT 1 FROM visits v WHERE v.url = urls.id AND v.id NOT IN "
                                 L"(SELECT id FROM temp.lm_visits))"
                               : L"";
    p.Run(L"INSERT INTO temp.lm_gone SELECT id FROM urls WHERE id IN (SELECT id FROM temp.lm_urls) AND "
          L"last_visit_time < ?1" + rest,
          {before});
  }
  const std::wstring removedVisits = L"(SELECT id FROM temp.lm_visits)";
  const std::wstring goneUrls = L"(SELECT id FROM temp.lm_gone)";
  // What hangs on the removed visits.
  p.On(L"visit_source", L"id", L"DELETE FROM visit_source WHERE id IN " + removedVisits);
  p.On(L"content_annotations", L"visit_id", L"DELETE FROM content_annotations WHERE visit_id IN " + removedVisits);
  p.On(L"context_annotations", L"visit_id", L"DELETE FROM context_annotations WHERE visit_id IN " + removedVisits);
  p.On(L"cluster_visit_duplicates", L"duplicate_visit_id",
       L"DELETE FROM cluster_visit_duplicates WHERE visit_id IN " + removedVisits + L" OR duplicate_visit_id IN " +
           removedVisits);
  if (p.Has(L"clusters_and_visits", L"cluster_id") && p.Has(L"clusters_and_visits", L"visit_id")) {
    // A cluster made only of removed visits is gone with them.
    p.Run(L"CREATE TEMP TABLE lm_clusters AS SELECT DISTINCT cluster_id AS id FROM clusters_and_visits WHERE "
          L"visit_id IN " + removedVisits);
    p.Run(L"DELETE FROM clusters_and_visits WHERE visit_id IN " + removedVisits);
    const std::wstring empty = L"(SELECT id FROM temp.lm_clusters WHERE id NOT IN (SELECT cluster_id FROM "
                               L"clusters_and_visits))";
    p.On(L"cluster_keywords", L"cluster_id", L"DELETE FROM cluster_keywords WHERE cluster_id IN " + empty);
    p.On(L"clusters", L"cluster_id", L"DELETE FROM clusters WHERE cluster_id IN " + empty);
  }
  if (p.Has(L"visited_links", L"link_url_id")) {
    if (p.Has(L"visited_links", L"visit_count"))
      p.Run(L"UPDATE visited_links SET visit_count = max(0, visit_count - (SELECT count(*) FROM temp.lm_visits l "
            L"WHERE l.link = visited_links.id)) WHERE id IN (SELECT link FROM temp.lm_visits)");
    p.Run(L"DELETE FROM visited_links WHERE link_url_id IN " + goneUrls);
    if (p.Has(L"visits", L"visited_link_id")) {
      std::wstring unused = L"id IN (SELECT link FROM temp.lm_visits) AND id NOT IN (SELECT visited_link_id FROM "
                            L"visits WHERE id NOT IN " + removedVisits + L")";
      if (p.Has(L"visited_links", L"visit_count"))
        p.Run(L"DELETE FROM visited_links WHERE visit_count <= 0 AND " + unused);
    }
  }
  // Other visits that came from a removed one, or were opened from it, no longer point at it.
  p.On(L"visits", L"from_visit",
       L"UPDATE visits SET from_visit = 0 WHERE from_visit IN " + removedVisits + L" AND id NOT IN " + removedVisits);
  p.On(L"visits", L"opener_visit",
       L"UPDATE visits SET opener_visit = 0 WHERE opener_visit IN " + removedVisits + L" AND id NOT IN " +
           removedVisits);
  if (p.Has(L"segments", L"url_id")) {
    p.Run(L"CREATE TEMP TABLE lm_segments AS SELECT id FROM segments WHERE url_id IN " + goneUrls);
    const std::wstring segs = L"(SELECT id FROM temp.lm_segments)";
    p.On(L"segment_usage", L"segment_id", L"DELETE FROM segment_usage WHERE segment_id IN " + segs);
    if (byAge)
      p.On(L"segment_usage", L"time_slot",
           L"DELETE FROM segment_usage WHERE time_slot < ?1 AND segment_id IN (SELECT id FROM segments WHERE url_id "
           L"IN (SELECT id FROM temp.lm_urls))",
           {before});
    p.On(L"visits", L"segment_id",
         L"UPDATE visits SET segment_id = 0 WHERE segment_id IN " + segs + L" AND id NOT IN " + removedVisits);
    p.Run(L"DELETE FROM segments WHERE id IN " + segs);
  }
  if (visits) {
    p.Run(L"DELETE FROM visits WHERE id IN " + removedVisits);
    count.Visits += p.Changes();
  }
  // What hangs on the removed URLs.
  p.On(L"keyword_search_terms", L"url_id", L"DELETE FROM keyword_search_terms WHERE url_id IN " + goneUrls);
  p.On(L"presentation", L"url_id", L"DELETE FROM presentation WHERE url_id IN " + goneUrls);
  p.On(L"typed_url_sync_metadata", L"storage_key",
       L"DELETE FROM typed_url_sync_metadata WHERE storage_key IN " + goneUrls);
  // A URL that stays owes its counts only to the visits it kept.
  if (p.Has(L"urls", L"visit_count"))
    p.Run(L"UPDATE urls SET visit_count = max(0, visit_count - (SELECT count(*) FROM temp.lm_visits l WHERE l.url = "
          L"urls.id AND l.counted)) WHERE id IN (SELECT url FROM temp.lm_visits) AND id NOT IN " + goneUrls);
  if (p.Has(L"urls", L"typed_count"))
    p.Run(L"UPDATE urls SET typed_count = max(0, typed_count - (SELECT count(*) FROM temp.lm_visits l WHERE l.url = "
          L"urls.id AND l.typed)) WHERE id IN (SELECT url FROM temp.lm_visits) AND id NOT IN " + goneUrls);
  p.Run(L"DELETE FROM urls WHERE id IN " + goneUrls);
  count.Urls += p.Changes();
  return p.Ok();
}

// Firefox's own host text of a reversed host ("gro.elpmaxe.www." -> "example.org"), as its
// older files keep hosts: without the "www." prefix.
static std::wstring HostOfRevHost(const std::wstring& rev) {
  std::wstring h(rev.rbegin(), rev.rend());
  if (!h.empty() && h[0] == L'.') h.erase(0, 1);
  if (h.compare(0, 4, L"www.") == 0) h.erase(0, 4);
  return h;
}

static bool UpdateFireFoxHosts(TSQLiteDatabase& db, const std::vector<std::wstring>& revHosts) {
  std::vector<std::wstring> hosts;
  for (const auto& r : revHosts) {
    std::wstring h = HostOfRevHost(r);
    if (!h.empty() && std::find(hosts.begin(), hosts.end(), h) == hosts.end()) hosts.push_back(h);
  }
  for (const auto& h : hosts) {
    std::wstring rev(h.rbegin(), h.rend());
    std::wstring plain = rev + L".", www = rev + L".www.";
    bool left;
    {
      TSQLiteStatement st(db, L"SELECT 1 FROM moz_places WHERE rev_host IN (?1, ?2) LIMIT 1");
      st.Bind(1, plain).Bind(2, www);
      left = st.Step();
      if (st.Failed() || !st.Ok()) return false;
    }
    if (!left) {
      if (!ExecText(db, L"DELETE FROM moz_hosts WHERE host = ?1", {h})) return false;
    } else if (!ExecText(db, L"UPDATE moz_hosts SET frecency = (SELECT max(frecency) FROM moz_places WHERE rev_host "
                             L"IN (?2, ?3)) WHERE host = ?1",
                         {h, plain, www})) {
      return false;
    }
  }
  return true;
}

bool PruneFireFoxPlaces(TSQLiteDatabase& db, const TDbSchema& s, const TUrlChoice& choice, TPruneCount& count) {
  struct Cleanup {
    TSQLiteDatabase& db;
    ~Cleanup() { DropTemp(db, {L"lm_places", L"lm_visits", L"lm_needed", L"lm_gone", L"lm_origins", L"lm_queries"}); }
  } cleanup{db};
  if (!s.HasTable(L"moz_places")) return true;
  if (!CollectChosen(db, L"moz_places", L"lm_places", choice)) return false;
  TPass p(db, s);
  const bool byAge = choice.BeforeUtc != 0;
  const int64_t before = FireFoxTimeOfUtc(choice.BeforeUtc);
  const bool visits = p.Has(L"moz_historyvisits", L"place_id");
  // Embedded, download, framed and reload visits never counted in a place's visit count.
  p.Run(L"CREATE TEMP TABLE lm_visits(id INTEGER PRIMARY KEY, place INTEGER, counted INTEGER)");
  if (visits)
    p.Run(L"INSERT INTO temp.lm_visits SELECT id, place_id, coalesce(visit_type, 0) NOT IN (0, 4, 7, 8, 9) FROM "
          L"moz_historyvisits WHERE place_id IN (SELECT id FROM temp.lm_places)" +
              std::wstring(byAge ? L" AND visit_date < ?1" : L""),
          {before});
  // Places a bookmark or a keyword needs stay.
  p.Run(L"CREATE TEMP TABLE lm_needed(id INTEGER PRIMARY KEY)");
  p.On(L"moz_bookmarks", L"fk",
       L"INSERT OR IGNORE INTO temp.lm_needed SELECT fk FROM moz_bookmarks WHERE fk IN (SELECT id FROM temp.lm_places)");
  p.On(L"moz_places", L"foreign_count",
       L"INSERT OR IGNORE INTO temp.lm_needed SELECT id FROM moz_places WHERE foreign_count > 0 AND id IN (SELECT id "
       L"FROM temp.lm_places)");
  p.On(L"moz_keywords", L"place_id",
       L"INSERT OR IGNORE INTO temp.lm_needed SELECT place_id FROM moz_keywords WHERE place_id IN (SELECT id FROM "
       L"temp.lm_places)");
  std::wstring origin = p.Has(L"moz_places", L"origin_id") ? L"origin_id" : L"NULL";
  std::wstring revHost = p.Has(L"moz_places", L"rev_host") ? L"rev_host" : L"NULL";
  p.Run(L"CREATE TEMP TABLE lm_gone(id INTEGER PRIMARY KEY, origin INTEGER, rev_host TEXT)");
  std::wstring gone = L"INSERT INTO temp.lm_gone SELECT id, " + origin + L", " + revHost +
                      L" FROM moz_places WHERE id IN (SELECT id FROM temp.lm_places) AND id NOT IN (SELECT id FROM "
                      L"temp.lm_needed)";
  if (byAge) {
    if (p.Has(L"moz_places", L"last_visit_date")) gone += L" AND coalesce(last_visit_date, 0) < ?1";
    if (visits)
      gone += L" AND NOT EXISTS (SELECT 1 FROM moz_historyvisits v WHERE v.place_id = moz_places.id AND v.id NOT IN "
              L"(SELECT id FROM temp.lm_visits))";
  }
  p.Run(gone, {before});
  // Origins of removed places and of places whose frecency changes.
  if (p.Has(L"moz_origins", L"id") && origin != L"NULL")
    p.Run(L"CREATE TEMP TABLE lm_origins AS SELECT origin AS id FROM temp.lm_gone WHERE origin IS NOT NULL UNION "
          L"SELECT origin_id FROM moz_places WHERE id IN (SELECT place FROM temp.lm_visits) AND origin_id IS NOT NULL");
  std::vector<std::wstring> revHosts;
  if (p.Has(L"moz_hosts", L"host") && revHost != L"NULL") {
    TSQLiteStatement st(db, L"SELECT DISTINCT rev_host FROM temp.lm_gone WHERE rev_host IS NOT NULL");
    while (st.Step()) revHosts.push_back(st.ColumnText(0));
    if (!st.Ok()) return false;
  }
  const std::wstring removedVisits = L"(SELECT id FROM temp.lm_visits)";
  const std::wstring gonePlaces = L"(SELECT id FROM temp.lm_gone)";
  p.On(L"moz_historyvisits_extra", L"visit_id", L"DELETE FROM moz_historyvisits_extra WHERE visit_id IN " + removedVisits);
  if (visits) {
    p.On(L"moz_historyvisits", L"from_visit",
         L"UPDATE moz_historyvisits SET from_visit = 0 WHERE from_visit IN " + removedVisits + L" AND id NOT IN " +
             removedVisits);
    p.Run(L"DELETE FROM moz_historyvisits WHERE id IN " + removedVisits);
    count.Visits += p.Changes();
    p.On(L"moz_historyvisits", L"triggeringPlaceId",
         L"UPDATE moz_historyvisits SET triggeringPlaceId = NULL WHERE triggeringPlaceId IN " + gonePlaces);
  }
  // Typed input leads to a place, not to a visit: it goes with every chosen place, or, when only
  // old visits go, with the places that go.
  p.On(L"moz_inputhistory", L"place_id",
       L"DELETE FROM moz_inputhistory WHERE place_id IN " +
           std::wstring(byAge ? gonePlaces : L"(SELECT id FROM temp.lm_places)"));
  p.On(L"moz_annos", L"place_id", L"DELETE FROM moz_annos WHERE place_id IN " + gonePlaces);
  // Search terms that led only to removed pages go with the pages' metadata.
  const bool queries = p.Has(L"moz_places_metadata", L"search_query_id") &&
                       p.Has(L"moz_places_metadata_search_queries", L"id");
  if (queries)
    p.Run(L"CREATE TEMP TABLE lm_queries AS SELECT DISTINCT search_query_id AS id FROM moz_places_metadata WHERE "
          L"search_query_id IS NOT NULL AND place_id IN " + gonePlaces);
  p.On(L"moz_places_metadata", L"place_id", L"DELETE FROM moz_places_metadata WHERE place_id IN " + gonePlaces);
  if (queries)
    p.Run(L"DELETE FROM moz_places_metadata_search_queries WHERE id IN (SELECT id FROM temp.lm_queries) AND id NOT IN "
          L"(SELECT search_query_id FROM moz_places_metadata WHERE search_query_id IS NOT NULL)");
  p.On(L"moz_places_metadata", L"referrer_place_id",
       L"UPDATE moz_places_metadata SET referrer_place_id = NULL WHERE referrer_place_id IN " + gonePlaces);
  for (const wchar_t* t : {L"moz_places_metadata_snapshots", L"moz_places_metadata_snapshots_extra",
                           L"moz_places_metadata_groups_to_snapshots", L"moz_session_to_places", L"moz_places_extra"})
    p.On(t, L"place_id", std::wstring(L"DELETE FROM ") + t + L" WHERE place_id IN " + gonePlaces);
  p.Run(L"DELETE FROM moz_places WHERE id IN " + gonePlaces);
  count.Urls += p.Changes();
  // Places that stay but lost visits.
  const std::wstring touched = L"id IN (SELECT place FROM temp.lm_visits)";
  if (visits && p.Has(L"moz_places", L"visit_count"))
    p.Run(L"UPDATE moz_places SET visit_count = CASE WHEN EXISTS (SELECT 1 FROM moz_historyvisits v WHERE v.place_id "
          L"= moz_places.id) THEN max(0, coalesce(visit_count, 0) - (SELECT count(*) FROM temp.lm_visits l WHERE "
          L"l.place = moz_places.id AND l.counted)) ELSE 0 END WHERE " + touched);
  if (visits && p.Has(L"moz_places", L"last_visit_date"))
    p.Run(L"UPDATE moz_places SET last_visit_date = (SELECT max(visit_date) FROM moz_historyvisits v WHERE "
          L"v.place_id = moz_places.id) WHERE " + touched);
  // Frecency is Firefox's own formula: newer files have a flag that asks Firefox to work it out
  // again, older ones take a negative frecency as that request.
  if (p.Has(L"moz_places", L"recalc_frecency")) {
    p.Run(L"UPDATE moz_places SET recalc_frecency = 1 WHERE " + touched);
    p.On(L"moz_places", L"recalc_alt_frecency", L"UPDATE moz_places SET recalc_alt_frecency = 1 WHERE " + touched);
  } else {
    p.On(L"moz_places", L"frecency", L"UPDATE moz_places SET frecency = -1 WHERE " + touched);
  }
  if (p.Has(L"moz_origins", L"id") && origin != L"NULL") {
    const std::wstring origins = L"id IN (SELECT id FROM temp.lm_origins)";
    p.Run(L"DELETE FROM moz_origins WHERE " + origins + L" AND NOT EXISTS (SELECT 1 FROM moz_places WHERE "
          L"origin_id = moz_origins.id)");
    if (p.Has(L"moz_origins", L"recalc_frecency")) {
      p.Run(L"UPDATE moz_origins SET recalc_frecency = 1 WHERE " + origins);
      p.On(L"moz_origins", L"recalc_alt_frecency", L"UPDATE moz_origins SET recalc_alt_frecency = 1 WHERE " + origins);
    } else if (p.Has(L"moz_origins", L"frecency")) {
      // Older files keep an origin's frecency as the sum of its places' positive frecencies, and
      // statistics over all origins beside them.
      p.Run(L"UPDATE moz_origins SET frecency = (SELECT coalesce(sum(max(frecency, 0)), 0) FROM moz_places WHERE "
            L"origin_id = moz_origins.id) WHERE " + origins);
      if (p.Has(L"moz_meta", L"key")) {
        p.Run(L"UPDATE moz_meta SET value = (SELECT count(*) FROM moz_origins WHERE frecency > 0) WHERE key = "
              L"'origin_frecency_count'");
        p.Run(L"UPDATE moz_meta SET value = (SELECT coalesce(sum(frecency), 0) FROM moz_origins WHERE frecency > 0) "
              L"WHERE key = 'origin_frecency_sum'");
        p.Run(L"UPDATE moz_meta SET value = (SELECT coalesce(sum(frecency * frecency), 0) FROM moz_origins WHERE "
              L"frecency > 0) WHERE key = 'origin_frecency_sum_of_squares'");
      }
    }
  }
  if (!p.Ok()) return false;
  if (!revHosts.empty() && !UpdateFireFoxHosts(db, revHosts)) return false;
  return true;
}

}  // namespace webdata
