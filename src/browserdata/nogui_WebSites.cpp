#include "browserdata/nogui_WebSites.h"

#include <unordered_map>
#include <unordered_set>

#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Str.h"
#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_WebCommon.h"
#include "browserdata/nogui_WebPrune.h"
#include "i18n/Messages.h"

std::wstring WebSites_HostOfUrl(const std::wstring& url) {
  if (webdata::UpperContains(url, L"FILE://")) return url;
  size_t skip = webdata::UpperStartsWith(url, L"HTTP://") ? 7 : webdata::UpperStartsWith(url, L"HTTPS://") ? 8 : 0;
  if (skip) {
    size_t p = url.find(L'/', skip);
    if (p != std::wstring::npos) return url.substr(skip, p - skip);
  }
  return url;
}

// Look-up of the first record (in tree order) of a browser, account and host: built once per
// read from the tree as it stands and kept current while rows are added, so a merge costs the
// same whatever the history size.
class TWebSites::Index {
 public:
  explicit Index(TVirtualDrawTree& tree) {
    map_.reserve(4096 + tree.TotalCount());
    tree.ForEach([&](TVirtualNode* n) {
      if (auto* r = tree.GetNodeData<TWebSiteRecord>(n)) Remember(n, *r);
    });
  }
  TVirtualNode* Find(uint8_t b, const std::wstring& user, const std::wstring& host) const {
    auto it = map_.find(host);
    if (it == map_.end()) return nullptr;
    for (const Entry& e : it->second)
      if (e.browser == b && *e.user == user) return e.node;
    return nullptr;
  }
  void Remember(TVirtualNode* n, const TWebSiteRecord& r) {
    auto& list = map_[r.Host];
    for (const Entry& e : list)
      if (e.browser == r.Browser && *e.user == r.UserName) return;  // an earlier node stays first
    list.push_back({r.Browser, &r.UserName, n});
  }

 private:
  // Keyed by host; the few records of one host from other browsers or accounts sit in a list.
  struct Entry {
    uint8_t browser;
    const std::wstring* user;  // points into the record, which lives as long as the node
    TVirtualNode* node;
  };
  std::unordered_map<std::wstring, std::vector<Entry>> map_;
};

// The rows of a sites query as stored: numbers plus offsets into one buffer of UTF-8 bytes, so
// that collecting a table costs no allocation per row. Texts are converted only where a row
// needs them (a new record, a shorter title).
struct TWebSites::RawRow {
  int64_t id, visits, last;
  uint32_t url, urlLen, title, titleLen;
};

struct TWebSites::RawRows {
  using Row = RawRow;
  std::vector<Row> rows;
  std::string bytes;
  // Reads ID, URL, TITLE, VISIT_COUNT, LAST_VISIT_* to the end; false when the query failed.
  bool Read(TSQLiteStatement& st) {
    rows.reserve(4096);
    bytes.reserve(65536);
    while (st.Step()) {
      Row r;
      r.id = st.ColumnInt64(0);
      r.visits = st.ColumnInt64(3);
      r.last = st.ColumnInt64(4);
      std::string_view u = st.ColumnUtf8(1);
      r.url = (uint32_t)bytes.size();
      r.urlLen = (uint32_t)u.size();
      bytes.append(u);
      std::string_view t = st.ColumnUtf8(2);
      r.title = (uint32_t)bytes.size();
      r.titleLen = (uint32_t)t.size();
      bytes.append(t);
      rows.push_back(r);
    }
    return !st.Failed() && st.Ok();
  }
  std::string_view Url(const Row& r) const { return std::string_view(bytes).substr(r.url, r.urlLen); }
  std::string_view Title(const Row& r) const { return std::string_view(bytes).substr(r.title, r.titleLen); }
};

void TWebSites::Search_Chromium(bool compactView, const std::wstring& userName, TBrowser b) {
  std::wstring file = webdata::ChromiumHistoryFile(userName, b);
  if (!file.empty()) Search_ChromiumFile(compactView, file, b, userName);
}

void TWebSites::Search_ChromiumFile(bool compactView, const std::wstring& dbFile, TBrowser b,
                                    const std::wstring& userName) {
  fReadCompact = compactView;
  fReadWww = FLAG_COMPACT_AUTO_WWW;
  webdata::TChromiumReadDb rdb;
  if (!rdb.Open(dbFile, L"WebSites")) return;
  if (!rdb.RequireTable(L"urls")) {
    Log(L"***Add_Chromium -> TableExists=false");
    return;
  }
  const TDbSchema& s = rdb.Schema();
  TSQLiteStatement st(rdb.Db(), L"SELECT id, url, " + s.ColumnOr(L"urls", L"title", L"''") + L", " +
                                    s.ColumnOr(L"urls", L"visit_count", L"0") + L", " +
                                    s.ColumnOr(L"urls", L"last_visit_time", L"0") + L" FROM urls");
  // The whole result first: a damaged file that fails half-way adds nothing.
  RawRows raw;
  if (!st.Ok() || !raw.Read(st)) {
    rdb.QueryFailed(L"urls", L"*** ERROR: WebSites: Chromium: error accessing table urls");
    return;
  }
  Index index(*fTree);
  webdata::TLocalTimeConverter times;
  std::wstring scratch;
  for (auto& row : raw.rows)
    AddRawRow(index, scratch, compactView, raw, row, row.last > 0 ? times.Chromium(row.last) : 0, b, userName);
}

void TWebSites::AddRow(Index& index, bool compactView, int64_t id, const std::wstring& url, const std::wstring& title,
                       int64_t visits, double lastVisit, TBrowser b, const std::wstring& userName) {
  std::wstring host = WebSites_HostOfUrl(url);
  if (visits == 0) return;
  TVirtualNode* found = nullptr;
  if (compactView) {
    if (FLAG_COMPACT_AUTO_WWW && host.compare(0, 4, L"www.") != 0) host.insert(0, L"www.");
    found = index.Find((uint8_t)b, userName, host);
  }
  if (FLAG_HIDE_LOCAL_URLS && webdata::UpperContains(url, L"FILE://")) return;
  if (found) {
    auto* r = fTree->GetNodeData<TWebSiteRecord>(found);
    r->Visits = (int32_t)((uint32_t)r->Visits + (uint32_t)visits);
    if (lastVisit > r->LastVisit) r->LastVisit = lastVisit;
    if (r->Title.empty() || r->Title.size() > title.size()) r->Title = title;
    return;
  }
  TWebSiteRecord r;
  r.Browser = (uint8_t)b;
  r.Id = id;
  r.Url = compactView ? host : url;
  r.Host = host;
  r.UserName = userName;
  r.Title = title;
  r.Visits = (int32_t)(uint32_t)visits;
  r.LastVisit = lastVisit;
  TVirtualNode* n = fTree->AddChild(nullptr, r);
  index.Remember(n, *fTree->GetNodeData<TWebSiteRecord>(n));
}

// AddRow for a stored row. A plain-ASCII URL (nearly all of them) is taken apart on its bytes,
// with the same rules as WebSites_HostOfUrl and UpperContains; its merge key is built in
// `scratch`, so a row that merges into an existing record allocates nothing. Any other URL goes
// through AddRow as converted text.
void TWebSites::AddRawRow(Index& index, std::wstring& scratch, bool compactView, const RawRows& raw,
                          const RawRow& row, double lastVisit, TBrowser b, const std::wstring& userName) {
  std::string_view url = raw.Url(row), title = raw.Title(row);
  if (!webdata::IsAscii(url)) {
    AddRow(index, compactView, row.id, webdata::Utf8ToWideFast(url), webdata::Utf8ToWideFast(title), row.visits,
           lastVisit, b, userName);
    return;
  }
  bool local = webdata::AsciiUpperContains(url, "FILE://");
  std::string_view host = url;
  if (!local) {
    size_t skip = webdata::AsciiUpperStartsWith(url, "HTTP://") ? 7 : webdata::AsciiUpperStartsWith(url, "HTTPS://") ? 8 : 0;
    if (skip) {
      size_t p = url.find('/', skip);
      if (p != std::string_view::npos) host = url.substr(skip, p - skip);
    }
  }
  if (row.visits == 0) return;
  TVirtualNode* found = nullptr;
  scratch.clear();
  if (compactView) {
    if (FLAG_COMPACT_AUTO_WWW && host.substr(0, 4) != "www.") scratch = L"www.";
    webdata::AppendAscii(scratch, host);
    found = index.Find((uint8_t)b, userName, scratch);
  }
  if (FLAG_HIDE_LOCAL_URLS && local) return;
  if (found) {
    auto* r = fTree->GetNodeData<TWebSiteRecord>(found);
    r->Visits = (int32_t)((uint32_t)r->Visits + (uint32_t)row.visits);
    if (lastVisit > r->LastVisit) r->LastVisit = lastVisit;
    if (webdata::IsAscii(title)) {
      if (r->Title.empty() || r->Title.size() > title.size()) webdata::AssignUtf8(r->Title, title);
    } else {
      std::wstring t = webdata::Utf8ToWideFast(title);
      if (r->Title.empty() || r->Title.size() > t.size()) r->Title = std::move(t);
    }
    return;
  }
  TWebSiteRecord r;
  r.Browser = (uint8_t)b;
  r.Id = row.id;
  if (compactView) {
    r.Host = scratch;
    r.Url = scratch;
  } else {
    webdata::AppendAscii(r.Host, host);
    webdata::AppendAscii(r.Url, url);
  }
  r.UserName = userName;
  r.Title = webdata::Utf8ToWideFast(title);
  r.Visits = (int32_t)(uint32_t)row.visits;
  r.LastVisit = lastVisit;
  TVirtualNode* n = fTree->AddChild(nullptr, std::move(r));
  index.Remember(n, *fTree->GetNodeData<TWebSiteRecord>(n));
}

void TWebSites::Search_FireFox(bool compactView, const std::wstring& userName) {
  webdata::ForEachFireFoxProfile(userName, [&](const std::wstring& folder) {
    Search_FireFoxFile(compactView, folder + L"places.sqlite", userName);
  });
}

// Ids of bookmarked places (FK > 0), or false after the query failed (with its log line).
static bool ReadBookmarkIds(TSQLiteDatabase& db, std::unordered_set<int64_t>& ids) {
  TSQLiteStatement st(db, L"SELECT ID, FK FROM moz_bookmarks");
  std::vector<int64_t> list;
  while (st.Ok() && st.Step()) {
    int64_t fk = st.ColumnInt64(1);
    list.push_back(fk > 0 ? fk : 0);
  }
  if (!st.Ok()) return false;
  if (!list.empty()) {
    Log(L"Firefox:bookmark count=" + str::IntToStr((int64_t)list.size()));
    Log(L"Firefox:Bookmark_DB copied to array");
    Log(L"Firefox:Bookmark Length=" + str::IntToStr((int64_t)list.size()));
  }
  ids.insert(list.begin(), list.end());
  return true;
}

void TWebSites::Search_FireFoxFile(bool compactView, const std::wstring& dbFile, const std::wstring& userName) {
  fReadCompact = compactView;
  fReadWww = FLAG_COMPACT_AUTO_WWW;
  webdata::TFireFoxReadDb fdb;
  if (!fdb.Open(dbFile, L"WebSites")) return;
  TSQLiteDatabase& db = fdb.Db();
  if (!fdb.RequireTable(L"moz_places")) return;
  std::unordered_set<int64_t> bookmarks;
  if (fdb.Schema().HasColumn(L"moz_bookmarks", L"fk") && !ReadBookmarkIds(db, bookmarks)) {
    fdb.QueryFailed(L"moz_bookmarks", L"*** ERROR: WebSites: FF: error accessing table moz_bookmarks");
    return;
  }
  const TDbSchema& s = fdb.Schema();
  // Rows are collected first: a query that fails half-way adds nothing for this profile.
  RawRows raw;
  TSQLiteStatement st(db, L"SELECT id, url, " + s.ColumnOr(L"moz_places", L"title", L"''") + L", " +
                              s.ColumnOr(L"moz_places", L"visit_count", L"0") + L", " +
                              s.ColumnOr(L"moz_places", L"last_visit_date", L"0") + L" FROM moz_places");
  if (!st.Ok() || !raw.Read(st)) {
    fdb.QueryFailed(L"moz_places", L"*** ERROR: WebSites: FF: error accessing table moz_places");
    return;
  }
  Index index(*fTree);
  webdata::TLocalTimeConverter times;
  std::wstring scratch;
  for (auto& row : raw.rows) {
    double last = row.last > 0 ? times.FireFox(row.last) : 0;
    if (row.id > 0 && !bookmarks.empty() && bookmarks.count(row.id)) {
      TWebSiteRecord r;
      r.Browser = browser_FireFox;
      r.Id = row.id;
      r.Url = MESSAGE_WEBSITES_FF_BOOKMARK + L" " + webdata::Utf8ToWideFast(raw.Url(row));
      r.Host = r.Url;
      r.UserName = userName;
      r.Title = webdata::Utf8ToWideFast(raw.Title(row));
      r.Visits = (int32_t)(uint32_t)row.visits;
      r.IsFireFoxBookmark = true;
      r.LastVisit = last;
      r.DbFile = dbFile;
      TVirtualNode* n = fTree->AddChild(nullptr, std::move(r));
      index.Remember(n, *fTree->GetNodeData<TWebSiteRecord>(n));
      continue;
    }
    AddRawRow(index, scratch, compactView, raw, row, last, browser_FireFox, userName);
  }
}

bool TWebSites::is_OneElement_in_Tree_NOT_FFBookmark() const {
  if (!fTree->GetFirst()) return true;
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    auto* r = fTree->GetNodeData<TWebSiteRecord>(n);
    if (r && !(r->Browser == browser_FireFox && r->IsFireFoxBookmark)) return true;
  }
  return false;
}

bool TWebSites::Delete_FireFox(const std::wstring& dbFile) {
  if (!FileExistsW(dbFile)) return true;
  if (CountProcessesByName(L"firefox.exe") > 0) return false;
  TSQLiteDatabase db;
  if (!db.Open(dbFile, TSQLiteDatabase::Mode::ReadWrite)) {
    Log(L"*** ERROR: WebSites: FF: cannot open " + dbFile + L": " + db.LastError());
    return false;
  }
  bool error = false;
  if (!db.TableExists(L"moz_places", error)) {
    if (error) Log(L"*** ERROR: WebSites: FF: not a readable database: " + dbFile + L": " + db.LastError());
    return !error;
  }
  std::unordered_set<int64_t> bookmarks;
  if (db.TableExists(L"moz_bookmarks", error) && !ReadBookmarkIds(db, bookmarks)) {
    Log(L"*** ERROR: WebSites: FF: error accessing table moz_bookmarks");
    return false;
  }
  if (error) return false;
  std::vector<int64_t> ids;
  {
    TSQLiteStatement st(db, L"SELECT ID FROM moz_places");
    while (st.Ok() && st.Step()) ids.push_back(st.ColumnInt64(0));
    if (!st.Ok()) {
      Log(L"*** ERROR: WebSites: FF: error accessing table moz_places");
      return false;
    }
  }
  // All rows go in one transaction; any error rolls everything back, so the file is either
  // fully cleaned or untouched.
  if (!db.BeginTransaction()) {
    Log(L"*** ERROR: WebSites: FF: cannot begin a transaction: " + db.LastError());
    return false;
  }
  TSQLiteStatement del(db, L"DELETE FROM moz_places WHERE ID = ?1");
  bool ok = del.Ok();
  for (int64_t id : ids) {
    if (!ok) break;
    if (id <= 0 || bookmarks.count(id)) continue;
    del.Reset();
    ok = del.Bind(1, id).Execute();
    Application_ProcessMessages();
  }
  if (ok) ok = db.Commit();
  if (!ok) {
    Log(L"*** ERROR: WebSites: FF: delete failed, rolled back: " + db.LastError());
    db.Rollback();
    return false;
  }
  return true;
}

void TWebSites::Delete_all(TBrowserSet& ErrorsOnBrowser, const std::wstring& userName) {
  if (IsPresent(browser_FireFox, userName))
    webdata::ChangeFireFoxFiles(userName, L"places.sqlite", ErrorsOnBrowser,
                                [&](const std::wstring& f) { return Delete_FireFox(f); });
  for (TBrowser b : {browser_Chrome, browser_EdgeChrome})
    if (IsPresent(b, userName))
      webdata::ChangeChromiumFile(userName, b, L"history", ErrorsOnBrowser,
                                  [](const std::wstring& f) { return DeleteTableContents(f, L"urls"); });
}

std::wstring TWebSites::RowKeyOfUrl(const std::wstring& url) const {
  if (!fReadCompact) return url;
  std::wstring host = WebSites_HostOfUrl(url);
  if (fReadWww && host.compare(0, 4, L"www.") != 0) host.insert(0, L"www.");
  return host;
}

void TWebSites::Delete_Chosen(TBrowserSet& ErrorsOnBrowser, const std::wstring& userName,
                              const std::function<bool(TVirtualNode*)>& chosen, uint64_t beforeUtc) {
  for (TBrowser b : {browser_FireFox, browser_Chrome, browser_EdgeChrome}) {
    // The rows of that browser and account: their keys, and Firefox bookmark rows by file and place.
    std::unordered_set<std::wstring> keys;
    std::unordered_map<std::wstring, std::unordered_set<int64_t>> bookmarks;
    for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
      auto* r = fTree->GetNodeData<TWebSiteRecord>(n);
      if (!r || r->Browser != b || r->UserName != userName || !chosen(n)) continue;
      if (r->IsFireFoxBookmark) bookmarks[str::Lower(r->DbFile)].insert(r->Id);
      else keys.insert(fReadCompact ? r->Host : r->Url);
    }
    if (keys.empty() && bookmarks.empty()) continue;
    auto change = [&](const std::wstring& file) {
      const std::unordered_set<int64_t>* marked = nullptr;
      auto it = bookmarks.find(str::Lower(file));
      if (it != bookmarks.end()) marked = &it->second;
      webdata::TUrlChoice choice;
      choice.BeforeUtc = beforeUtc;
      choice.Chosen = [&](int64_t id, const std::wstring& url) {
        return (marked && marked->count(id)) || (!keys.empty() && keys.count(RowKeyOfUrl(url)));
      };
      webdata::TPruneCount count;
      bool firefox = b == browser_FireFox;
      bool ok = webdata::ChangeDatabase(file, !firefox, L"WebSites", [&](TSQLiteDatabase& db, const TDbSchema& s) {
        return firefox ? webdata::PruneFireFoxPlaces(db, s, choice, count)
                       : webdata::PruneChromiumHistory(db, s, choice, count);
      });
      if (ok)
        Log(L"WebSites: removed " + str::IntToStr(count.Urls) + L" URLs and " + str::IntToStr(count.Visits) +
            L" visits from " + file);
      return ok;
    };
    if (b == browser_FireFox) {
      // A running Firefox keeps its places open and would write its own state back over ours.
      if (CountProcessesByName(L"firefox.exe") > 0) {
        ErrorsOnBrowser.Include(browser_FireFox);
        continue;
      }
      webdata::ChangeFireFoxFiles(userName, L"places.sqlite", ErrorsOnBrowser, change);
    } else {
      webdata::ChangeChromiumFile(userName, b, L"history", ErrorsOnBrowser, change);
    }
  }
}

std::wstring TWebSites::CellText(const TWebSiteRecord& r, int column) {
  switch (column) {
    case 0: return r.Url;
    case 1: return r.Title;
    case 2: return str::IntToStr(r.Visits);
    case 3: return r.LastVisit > 0 ? webdata::DateTimeText(r.LastVisit) : L"";
    case 4: return r.UserName;
  }
  return {};
}

bool TWebSites::DefaultEvent_GetSortKey(TVirtualDrawTree& tree, TVirtualNode* n, int column, TVTSortKey& k) const {
  auto* x = tree.GetNodeData<TWebSiteRecord>(n);
  if (!x) return false;
  switch (column) {
    case 0: k = TVTSortKey::OfText(x->Url); return true;
    case 1: k = TVTSortKey::OfText(x->Title); return true;
    case 2: k = TVTSortKey::OfInt(x->Visits); return true;
    case 3: k = TVTSortKey::OfFloat(x->LastVisit); return true;
    case 4: k = TVTSortKey::OfText(x->UserName); return true;
  }
  return false;
}

void TWebSites::DefaultEvent_DrawNode(TVirtualDrawTree& tree, const TVTPaintInfo& info) const {
  auto* r = tree.GetNodeData<TWebSiteRecord>(info.Node);
  if (!r) return;
  webdata::PaintReaderCell(info, r->Browser, CellText(*r, info.Column));
}
