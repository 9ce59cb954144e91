#include "browserdata/nogui_WebVisit.h"

#include <algorithm>
#include <memory>

#include "app/Log.h"
#include "app/Str.h"
#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_WebCommon.h"
#include "browserdata/nogui_WebReader.h"
#include "i18n/Messages.h"

namespace {

const std::wstring& ChromiumCore(int64_t t) {
  static const std::wstring empty;
  switch (t & 0xFF) {
    case 0: return MESSAGE_WEBVISITS_TRANSITION_LINK;
    case 1: return MESSAGE_WEBVISITS_TRANSITION_TYPED;
    case 2: return MESSAGE_WEBVISITS_TRANSITION_BOOKMARK;
    case 3:
    case 4: return MESSAGE_WEBVISITS_TRANSITION_SUBFRAME;
    case 5: return MESSAGE_WEBVISITS_TRANSITION_GENERATED;
    case 6: return MESSAGE_WEBVISITS_TRANSITION_STARTPAGE;
    case 7: return MESSAGE_WEBVISITS_TRANSITION_FORMSUBMIT;
    case 8: return MESSAGE_WEBVISITS_TRANSITION_RELOAD;
    case 9:
    case 10: return MESSAGE_WEBVISITS_TRANSITION_KEYWORD;
  }
  return empty;
}

const std::wstring& FireFoxType(int64_t t) {
  static const std::wstring empty;
  switch (t) {
    case 1: return MESSAGE_WEBVISITS_TRANSITION_LINK;
    case 2: return MESSAGE_WEBVISITS_TRANSITION_TYPED;
    case 3: return MESSAGE_WEBVISITS_TRANSITION_BOOKMARK;
    case 4: return MESSAGE_WEBVISITS_TRANSITION_EMBED;
    case 5:
    case 6: return MESSAGE_WEBVISITS_TRANSITION_REDIRECT;
    case 7: return MESSAGE_WEBVISITS_TRANSITION_DOWNLOAD;
    case 8: return MESSAGE_WEBVISITS_TRANSITION_FRAMEDLINK;
    case 9: return MESSAGE_WEBVISITS_TRANSITION_RELOAD;
  }
  return empty;
}

bool IsChromium(uint8_t b) { return b == browser_Chrome || b == browser_EdgeChrome; }

}  // namespace

std::wstring WebVisit_TransitionTextList(uint8_t browser, int64_t t) {
  if (!IsChromium(browser)) return FireFoxType(t);
  std::wstring s = ChromiumCore(t);
  if (t & 0x40000000) s += L"/" + MESSAGE_WEBVISITS_TRANSITION_REDIRECT;
  if (t & 0x80000000LL) s += L"/" + MESSAGE_WEBVISITS_TRANSITION_REDIRECT;
  if (t & 0x01000000) s = MESSAGE_WEBVISITS_TRANSITION_FORWARD_BACK;
  if (t & 0x02000000) s = MESSAGE_WEBVISITS_TRANSITION_TYPED;
  if (t & 0x04000000) s = MESSAGE_WEBVISITS_TRANSITION_HOMEPAGE;
  return s;
}

std::wstring WebVisit_TransitionTextTree(uint8_t browser, int64_t t) {
  if (!IsChromium(browser)) return FireFoxType(t);
  std::wstring s = ChromiumCore(t);
  if ((t & 0x02000000) && s != MESSAGE_WEBVISITS_TRANSITION_TYPED) s += L"/" + MESSAGE_WEBVISITS_TRANSITION_TYPED;
  if (t & 0x40000000) s += L"/" + MESSAGE_WEBVISITS_TRANSITION_REDIRECT;
  if (t & 0x80000000LL) s += L"/" + MESSAGE_WEBVISITS_TRANSITION_REDIRECT;
  if (t & 0x01000000) s += L"/" + MESSAGE_WEBVISITS_TRANSITION_FORWARD_BACK;
  if (t & 0x04000000) s += L"/" + MESSAGE_WEBVISITS_TRANSITION_HOMEPAGE;
  if (t & 0x00800000) s += L" [PAGE_TRANSITION_BLOCKED] ";
  if (t & 0x08000000) s += L" [PAGE_TRANSITION_FROM_API] ";
  return s;
}

std::wstring WebVisit_TreeLine1(const TWebVisitRecord& r) {
  std::wstring s;
  if (r.VisitTime != 0) s = L"[" + webdata::DateTimeText(r.VisitTime) + L"] ";
  return s + r.Url.str();
}

std::wstring WebVisit_TreeLine2(const TWebVisitRecord& r, const std::wstring& titleHeader) {
  std::wstring s = WebVisit_TransitionTextTree(r.Browser, r.Transition);
  if (r.Duration > 0)
    s += L" ; " + str::IntToStr(webdata::RoundHalfEven((double)r.Duration / 1000.0)) + L" ms " + MESSAGE_DURATION;
  if (!r.Title.empty()) s += L" ; " + titleHeader + L"=" + r.Title.str();
  return s;
}

// Places visits in the list or the tree. In the tree a visit hangs under the first node (in
// tree order, all levels) with the parent's visit id; the ids of the tree are indexed once per
// file and kept current, so placing costs the same however long the history is.
class TWebVisit::Placer {
 public:
  Placer(TVirtualDrawTree& target, bool treeMode) : tree_(target), treeMode_(treeMode) {
    if (!treeMode) return;
    byId_.reserve(65536 + tree_.TotalCount());
    tree_.ForEach([&](TVirtualNode* n) {
      if (auto* r = tree_.GetNodeData<TWebVisitRecord>(n)) byId_.emplace(r->Id, n);
    });
    added_.reserve(65536);
  }
  // Parent keys F and K (0: none). Returns the record to fill, or nullptr when the row is dropped.
  TWebVisitRecord* Place(int64_t visitId, int64_t from, int64_t second) {
    TVirtualNode* parent = nullptr;
    if (treeMode_) {
      int64_t key = from != 0 ? from : second;
      if (key != 0) {
        TVirtualNode** p = byId_.find(key);
        if (!p) return nullptr;
        parent = *p;
      }
    }
    TWebVisitRecord rec;
    rec.Id = visitId;
    TVirtualNode* n = tree_.AddChild(parent, std::move(rec));
    if (treeMode_) Remember(visitId, n);
    added_.push_back(n);
    return tree_.GetNodeData<TWebVisitRecord>(n);
  }
  // Takes back every node of this file (a damaged file that fails half-way adds nothing). A
  // child is always made after its parent, so going backwards frees children first.
  void Undo() {
    for (auto it = added_.rbegin(); it != added_.rend(); ++it) tree_.DeleteNode(*it);
    added_.clear();
  }

 private:
  // The first node in tree order wins; a later node with the same id (another profile's
  // database) can still come first in tree order when it hangs deeper in an earlier branch.
  void Remember(int64_t id, TVirtualNode* n) {
    auto [p, inserted] = byId_.emplace(id, n);
    if (!inserted && PreOrderBefore(n, *p)) *p = n;
  }
  static void PathOf(TVirtualNode* n, std::vector<uint32_t>& path) {
    path.clear();
    for (; n && n->Parent; n = n->Parent) path.push_back(n->Index);
    std::reverse(path.begin(), path.end());
  }
  bool PreOrderBefore(TVirtualNode* a, TVirtualNode* b) {
    PathOf(a, pa_);
    PathOf(b, pb_);
    return std::lexicographical_compare(pa_.begin(), pa_.end(), pb_.begin(), pb_.end());
  }
  TVirtualDrawTree& tree_;
  bool treeMode_;
  webdata::TIdMap<TVirtualNode*> byId_;
  std::vector<TVirtualNode*> added_;
  std::vector<uint32_t> pa_, pb_;
};

TWebVisit::TWebVisit(TVirtualDrawTree* tree, TVirtualDrawTree* list) : fTree_Tree(tree), fTree_List(list) {
  if (tree) {
    tree->OnHeaderClick = TVTree_DefaultEvents::OnHeaderClick;
    tree->OnHeaderDblClick = TVTree_DefaultEvents::OnHeaderClick;
    tree->OnCompareNodes = [this](TVirtualDrawTree& t, TVirtualNode* a, TVirtualNode* b, int c) {
      return DefaultEvent_CompareNodes_Tree(t, a, b, c);
    };
    tree->OnDrawNode = [this](TVirtualDrawTree& t, const TVTPaintInfo& i) { DefaultEvent_DrawNode_Tree(t, i); };
  }
  if (list) {
    list->OnHeaderClick = TVTree_DefaultEvents::OnHeaderClick;
    list->OnHeaderDblClick = TVTree_DefaultEvents::OnHeaderClick;
    list->OnCompareNodes = [this](TVirtualDrawTree& t, TVirtualNode* a, TVirtualNode* b, int c) {
      return DefaultEvent_CompareNodes_List(t, a, b, c);
    };
    list->OnGetSortKey = [this](TVirtualDrawTree& t, TVirtualNode* n, int c, TVTSortKey& k) {
      return DefaultEvent_GetSortKey_List(t, n, c, k);
    };
    list->OnDrawNode = [this](TVirtualDrawTree& t, const TVTPaintInfo& i) { DefaultEvent_DrawNode_List(t, i); };
    list->RowIconSize = kCellIconSize;  // the list's rows show the browser icon
  }
}

void TWebVisit::Search_all(bool compactView, const std::wstring& userName) {
  Search_Chrome(compactView, userName);
  Search_FireFox(compactView, userName);
  Search_EdgeChrome(compactView, userName);
}

void TWebVisit::Search_Chrome(bool compactView, const std::wstring& userName) {
  Search_Chromium(compactView, userName, browser_Chrome);
}
void TWebVisit::Search_EdgeChrome(bool compactView, const std::wstring& userName) {
  Search_Chromium(compactView, userName, browser_EdgeChrome);
}

uint32_t TWebVisit::RecordCount() const {
  return (fTree_List ? fTree_List->TotalCount() : 0) + (fTree_Tree ? fTree_Tree->TotalCount() : 0);
}

void TWebVisit::NoteAccount(TBrowser b, const std::wstring& userName, uint32_t countBefore) {
  if (RecordCount() > countBefore) fShownAccounts.insert({(uint8_t)b, userName});
}

void TWebVisit::Search_Chromium(bool compactView, const std::wstring& userName, TBrowser b) {
  if (RecordCount() == 0) fShownAccounts.clear();  // the view starts every read from empty trees
  std::wstring file = webdata::ChromiumFile(userName, b, L"history");
  if (file.empty()) return;
  if (GUI_Label) GUI_Label(b == browser_Chrome ? MESSAGE_IC_FILTER_BROWSER4 : MESSAGE_IC_FILTER_BROWSER7);
  Log((b == browser_Chrome ? L"Chrome-history=" : L"EdgeChrome-history=") + file);
  uint32_t before = RecordCount();
  Search_ChromiumFile(compactView, file, b);
  NoteAccount(b, userName, before);
}

// Places by id: the value is the index in the places array plus one (0 marks a free slot).
using TPlaceIndex = webdata::TIdMap<uint32_t>;

static void LoadPlaces(TSQLiteStatement& st, std::vector<TDB_Places>& places, TPlaceIndex& byId) {
  places.reserve(4096);
  while (st.Step()) {
    TDB_Places p;
    p.ID = st.ColumnInt64(0);
    p.FullURL = st.ColumnTextW(1);
    p.Title = st.ColumnTextW(2);
    byId.emplace(p.ID, (uint32_t)places.size() + 1);  // the first row of an id wins
    places.push_back(std::move(p));
  }
}

static const TDB_Places* FindPlace(const std::vector<TDB_Places>& places, TPlaceIndex& byId, int64_t id) {
  uint32_t* i = byId.find(id);
  return i ? &places[*i - 1] : nullptr;
}

// The URL table of one file, shared by the records of its visits (it stays as long as one of
// them does).
using TPlaceTable = std::shared_ptr<std::vector<TDB_Places>>;

static void SetTexts(TWebVisitRecord& r, const std::shared_ptr<const void>& table, const TDB_Places& p) {
  r.Url = TSharedText(table, p.FullURL);
  r.Title = TSharedText(table, p.Title);
}

void TWebVisit::Search_ChromiumFile(bool compactView, const std::wstring& dbFile, TBrowser b) {
  TVirtualDrawTree* target = compactView ? fTree_Tree : fTree_List;
  if (!target) return;
  webdata::TChromiumReadDb rdb;
  if (!rdb.Open(dbFile, L"WebVisits") || !rdb.RequireTable(L"urls") || !rdb.RequireTable(L"visits")) return;
  const TDbSchema& s = rdb.Schema();
  TPlaceTable table = std::make_shared<std::vector<TDB_Places>>();
  std::vector<TDB_Places>& places = *table;
  TPlaceIndex byId;
  TSQLiteStatement urls(rdb.Db(), L"SELECT id, url, " + s.ColumnOr(L"urls", L"title", L"''") + L" FROM urls");
  if (urls.Ok()) LoadPlaces(urls, places, byId);
  if (!urls.Ok()) {
    rdb.QueryFailed(L"urls", L"*** ERROR: WebVisits: Chromium: error accessing a table");
    return;
  }
  // Histories before the duration column (2012) and before the opener column (2022) read those
  // as 0: no duration, no opener.
  auto visits = std::make_unique<TSQLiteStatement>(
      rdb.Db(), L"SELECT id, url, visit_time, " + s.ColumnOr(L"visits", L"from_visit", L"0") + L", " +
                    s.ColumnOr(L"visits", L"transition", L"0") + L", " +
                    s.ColumnOr(L"visits", L"visit_duration", L"0") + L", " +
                    s.ColumnOr(L"visits", L"opener_visit", L"0") + L" FROM visits ORDER BY visit_time");
  if (!visits->Ok()) {
    rdb.QueryFailed(L"visits", L"*** ERROR: WebVisits: Chromium: error accessing a table");
    return;
  }
  GUI_CurrentProgressPosition = 0;
  int32_t progress = 0;  // this thread is the only writer: no locked increment per row
  // The row count of the visit table is only needed for the progress bar.
  if (GUI_ProgressBar) {
    TSQLiteStatement count(rdb.Db(), L"SELECT count(*) FROM visits");
    GUI_ProgressBar(count.Ok() && count.Step() ? (int32_t)count.ColumnInt64(0) : 0);
  }
  Log(L"Chromium:Table_URLS count=" + str::IntToStr((int64_t)places.size()));
  Log(L"Chromium:Table_URLS copied to array");
  Log(L"Chromium:Table_URLS Length=" + str::IntToStr((int64_t)places.size()));
  Placer placer(*target, compactView);
  webdata::TLocalTimeConverter times;
  const std::shared_ptr<const void> owner = table;
  while (visits->Step()) {
    TSQLiteStatement& v = *visits;
    int64_t urlId = v.ColumnInt64(1);
    TWebVisitRecord* r = placer.Place(v.ColumnInt64(0), v.ColumnInt64(3), v.ColumnInt64(6));
    if (r) {
      r->Browser = (uint8_t)b;
      r->UrlId = urlId;
      if (const TDB_Places* p = FindPlace(places, byId, urlId)) SetTexts(*r, owner, *p);
      int64_t t = v.ColumnInt64(2);
      r->VisitTime = t > 0 ? times.Chromium(t) : 0;
      r->FromVisit = v.ColumnInt64(3);
      r->Transition = v.ColumnInt64(4);
      r->Duration = v.ColumnInt64(5);
    }
    GUI_CurrentProgressPosition.store(++progress, std::memory_order_relaxed);
  }
  if (visits->Failed()) {
    rdb.QueryFailed(L"visits", L"*** ERROR: WebVisits: Chromium: error accessing a table");
    placer.Undo();
  }
}

void TWebVisit::Search_FireFox(bool compactView, const std::wstring& userName) {
  if (RecordCount() == 0) fShownAccounts.clear();
  uint32_t before = RecordCount();
  struct Note {
    TWebVisit* self;
    const std::wstring& user;
    uint32_t before;
    ~Note() { self->NoteAccount(browser_FireFox, user, before); }
  } note{this, userName, before};
  if (GUI_Label) GUI_Label(MESSAGE_IC_FILTER_BROWSER2);
  webdata::ForEachFireFoxProfile(userName, [&](const std::wstring& folder) {
    std::wstring f = folder + L"places.sqlite";
    Log(L"Firefox-history=" + f);
    Search_FireFoxFile(compactView, f);
    Log(L"Firefox-history done");
  });
}

void TWebVisit::Search_FireFoxFile(bool compactView, const std::wstring& dbFile) {
  TVirtualDrawTree* target = compactView ? fTree_Tree : fTree_List;
  if (!target) return;
  webdata::TFireFoxReadDb fdb;
  if (!fdb.Open(dbFile, L"WebVisits")) return;
  TSQLiteDatabase& db = fdb.Db();
  if (!fdb.RequireTable(L"moz_places") || !fdb.RequireTable(L"moz_historyvisits")) return;
  const TDbSchema& s = fdb.Schema();
  TPlaceTable table = std::make_shared<std::vector<TDB_Places>>();
  std::vector<TDB_Places>& places = *table;
  TPlaceIndex byId;
  {
    TSQLiteStatement st(db, L"SELECT id, url, " + s.ColumnOr(L"moz_places", L"title", L"''") + L" FROM moz_places");
    if (st.Ok()) LoadPlaces(st, places, byId);
    if (!st.Ok()) {
      fdb.QueryFailed(L"moz_places", L"*** ERROR: WebVisits: FireFox: error accessing moz_places");
      return;
    }
  }
  Log(L"Firefox:Places_DB count=" + str::IntToStr((int64_t)places.size()));
  Log(L"Firefox:Places_DB copied to array");
  Log(L"Firefox:Places_DB Length=" + str::IntToStr((int64_t)places.size()));
  // Files before the source column (2023) read it as 0.
  if (!s.HasColumn(L"moz_historyvisits", L"source")) Log(L"WebVisits: FireFox: moz_historyvisits without SOURCE");
  auto visits = std::make_unique<TSQLiteStatement>(
      db, L"SELECT id, " + s.ColumnOr(L"moz_historyvisits", L"from_visit", L"0") + L", place_id, " +
              s.ColumnOr(L"moz_historyvisits", L"visit_date", L"0") + L", " +
              s.ColumnOr(L"moz_historyvisits", L"visit_type", L"0") + L", " +
              s.ColumnOr(L"moz_historyvisits", L"source", L"0") + L" FROM moz_historyvisits");
  if (!visits->Ok()) {
    fdb.QueryFailed(L"moz_historyvisits", L"*** ERROR: WebVisits: FireFox: error accessing moz_historyvisits");
    return;
  }
  GUI_CurrentProgressPosition = 0;
  int32_t progress = 0;  // this thread is the only writer: no locked increment per row
  if (GUI_ProgressBar) {
    TSQLiteStatement count(db, L"SELECT count(*) FROM moz_historyvisits");
    GUI_ProgressBar(count.Ok() && count.Step() ? (int32_t)count.ColumnInt64(0) : 0);
  }
  Placer placer(*target, compactView);
  webdata::TLocalTimeConverter times;
  const std::shared_ptr<const void> owner = table;
  while (visits->Step()) {
    TSQLiteStatement& v = *visits;
    // SOURCE tells where a visit came from (browsing, sync, an extension, an import), not which
    // visit led to it, so only FROM_VISIT places a Firefox visit under another.
    TWebVisitRecord* r = placer.Place(v.ColumnInt64(0), v.ColumnInt64(1), 0);
    if (r) {
      int64_t placeId = v.ColumnInt64(2);
      r->Browser = browser_FireFox;
      r->UrlId = placeId;
      if (const TDB_Places* p = FindPlace(places, byId, placeId)) SetTexts(*r, owner, *p);
      int64_t t = v.ColumnInt64(3);
      r->VisitTime = t > 0 ? times.FireFox(t) : 0;
      r->FromVisit = v.ColumnInt64(1);
      r->Transition = v.ColumnInt64(4);
      r->Duration = 0;
    }
    GUI_CurrentProgressPosition.store(++progress, std::memory_order_relaxed);
  }
  if (visits->Failed()) {
    fdb.QueryFailed(L"moz_historyvisits", L"*** ERROR: WebVisits: FireFox: error accessing moz_historyvisits");
    placer.Undo();
  }
}

bool TWebVisit::IsBrowserPresent(TBrowser b) const {
  for (TVirtualDrawTree* t : {fTree_List, fTree_Tree}) {
    if (!t) continue;
    for (TVirtualNode* n = t->GetFirst(); n; n = t->GetNext(n)) {
      auto* r = t->GetNodeData<TWebVisitRecord>(n);
      if (r && r->Browser == b) return true;
    }
  }
  return false;
}

void TWebVisit::Delete_all(TBrowserSet& ErrorsOnBrowser, const std::wstring& userName) {
  auto shown = [&](TBrowser b) { return IsBrowserPresent(b) && fShownAccounts.count({(uint8_t)b, userName}); };
  if (shown(browser_FireFox)) {
    if (CountProcessesByName(L"firefox.exe") > 0) {
      ErrorsOnBrowser.Include(browser_FireFox);
    } else {
      webdata::ChangeFireFoxFiles(userName, L"places.sqlite", ErrorsOnBrowser,
                                  [](const std::wstring& f) { return DeleteTableContents(f, L"moz_historyvisits"); });
    }
  }
  for (TBrowser b : {browser_Chrome, browser_EdgeChrome})
    if (shown(b))
      webdata::ChangeChromiumFile(userName, b, L"history", ErrorsOnBrowser, [](const std::wstring& f) {
        bool ok = DeleteTableContents(f, L"urls");
        return DeleteTableContents(f, L"visits") && ok;
      });
}

std::wstring TWebVisit::ListCellText(const TWebVisitRecord& r, int column) {
  switch (column) {
    case 0: return r.VisitTime != 0 ? webdata::DateTimeText(r.VisitTime) : L"";
    case 1: return WebVisit_TransitionTextList(r.Browser, r.Transition);
    case 2: return r.Url.str();
    case 3: return r.Title.str();
  }
  return {};
}

std::wstring TWebVisit::TitleHeaderText() const {
  if (fTree_List && fTree_List->Header.Columns.size() > 3) return fTree_List->Header.Columns[3].Text;
  return L"Titel";
}

bool TWebVisit::DefaultEvent_GetSortKey_List(TVirtualDrawTree& tree, TVirtualNode* n, int column, TVTSortKey& k) const {
  auto* x = tree.GetNodeData<TWebVisitRecord>(n);
  if (!x) return false;
  switch (column) {
    case 0: k = TVTSortKey::OfFloat(x->VisitTime); return true;
    case 1: k = TVTSortKey::OfInt(x->Transition); return true;
    case 2: k = TVTSortKey::OfText(x->Url); return true;
    case 3: k = TVTSortKey::OfText(x->Title); return true;
  }
  return false;
}

int TWebVisit::DefaultEvent_CompareNodes_List(TVirtualDrawTree& tree, TVirtualNode* a, TVirtualNode* b, int column) const {
  return CompareNodesByKey(
      [this](TVirtualDrawTree& t, TVirtualNode* n, int c, TVTSortKey& k) { return DefaultEvent_GetSortKey_List(t, n, c, k); },
      tree, a, b, column);
}

void TWebVisit::DefaultEvent_DrawNode_List(TVirtualDrawTree& tree, const TVTPaintInfo& info) const {
  auto* r = tree.GetNodeData<TWebVisitRecord>(info.Node);
  if (!r) return;
  webdata::PaintReaderCell(info, r->Browser, ListCellText(*r, info.Column));
}

void TWebVisit::DefaultEvent_DrawNode_Tree(TVirtualDrawTree& tree, const TVTPaintInfo& info) const {
  auto* r = tree.GetNodeData<TWebVisitRecord>(info.Node);
  if (!r) return;
  // Two lines, without an icon.
  PaintResultCell(info, WebVisit_TreeLine1(*r));
  std::wstring l2 = WebVisit_TreeLine2(*r, TitleHeaderText());
  if (!l2.empty()) PaintResultCell(info, l2, {}, TCellLook{.TextTop = 22});
}
