#include "cleaner/CleanerJob.h"

#include <windows.h>

#include <atomic>
#include <thread>

#include "app/AppContext.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Stats.h"
#include "app/Str.h"
#include "cleaner/SafeCookies.h"
#include "i18n/Messages.h"

// ---- group headers ----------------------------------------------------------------------------
namespace {

struct HeaderSpec {
  TObjectType kind;
  const std::wstring* caption;
  int image;
};

TVirtualNode* AddHeader(TVirtualDrawTree& tree, TVirtualNode* parent, TBrowserType b, TObjectType k,
                        const std::wstring& caption, const std::wstring& description, int image) {
  TCleanerNode d;
  d.IsGroup = true;
  d.Browser = b;
  d.ObjectType = k;
  d.GroupCaption = caption;
  d.GroupDescription = description;
  d.GroupImage = image;
  TVirtualNode* n = tree.AddChild(parent, std::move(d));
  n->CheckType = TCheckType::ctTriStateCheckBox;
  n->CheckState = TCheckState::csCheckedNormal;
  return n;
}

}  // namespace

void BindCleanerTree(TVirtualDrawTree& tree, TInternetCleaner2& ic) {
  tree.OnHeaderClick = TVTree_DefaultEvents::OnHeaderClick;
  tree.OnHeaderDblClick = TVTree_DefaultEvents::OnHeaderClick;
  tree.OnGetSortKey = [&ic](TVirtualDrawTree& t, TVirtualNode* n, int c, TVTSortKey& k) {
    return ic.DefaultEvent_GetSortKey(t, n, c, k);
  };
  tree.OnCompareNodes = [&ic](TVirtualDrawTree& t, TVirtualNode* a, TVirtualNode* b, int c) {
    return ic.DefaultEvent_CompareNodes(t, a, b, c);
  };
  tree.OnDrawNode = [&ic](TVirtualDrawTree& t, const TVTPaintInfo& i) { ic.DefaultEvent_DrawNode(t, i); };
}

void Build_Group_Headers(TVirtualDrawTree& tree) {
  DWORD start = GetTickCount();
  const HeaderSpec kinds[] = {
      {bo_Cache, &MESSAGE_IC_FILTER_TYP1_KV8, 123},    {bo_Cookie, &MESSAGE_IC_FILTER_TYP2_KV20, 124},
      {bo_History, &MESSAGE_IC_FILTER_TYP3_KV8, 125},  {bo_Session, &MESSAGE_IC_FILTER_TYP5, 57},
      {bo_FormData, &MESSAGE_IC_FILTER_TYP6_KV20, 122}, {bo_Other, &MESSAGE_IC_FILTER_TYP4, 66},
  };
  struct BrowserSpec {
    TBrowserType b;
    const std::wstring* caption;
    int image;
  };
  const BrowserSpec browsers[] = {
      {bt_ie, &MESSAGE_IC_FILTER_BROWSER1, 111},      {bt_FireFox, &MESSAGE_IC_FILTER_BROWSER2, 112},
      {bt_Chrome, &MESSAGE_IC_FILTER_BROWSER4, 115},  {bt_EdgeChrome, &MESSAGE_IC_FILTER_BROWSER7, 250},
      {bt_opera, &MESSAGE_IC_FILTER_BROWSER3, 113},
  };
  tree.BeginUpdate();
  for (const auto& bs : browsers) {
    TVirtualNode* top = AddHeader(tree, nullptr, bs.b, bo_Any, *bs.caption, MESSAGE_IC_HEADERS_KV20, bs.image);
    for (const auto& ks : kinds) {
      if (bs.b == bt_ie && ks.kind == bo_Session) continue;
      AddHeader(tree, top, bs.b, ks.kind, *ks.caption, L"", ks.image);
    }
  }
  tree.EndUpdate();
  Log(L"Grouping Time = " + str::IntToStr((int64_t)(GetTickCount() - start)));
}

void Remove_Empty_Headers(TVirtualDrawTree& tree, int level) {
  std::vector<TVirtualNode*> empty;
  for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
    TCleanerNode* d = tree.GetNodeData<TCleanerNode>(n);
    if (d && d->IsGroup && n->ChildCount == 0 && tree.GetNodeLevel(n) == level) empty.push_back(n);
  }
  tree.DeleteNodes(empty);
}

// ---- search driver ----------------------------------------------------------------------------
void ApplyCleanerOptions(TInternetCleaner2& ic, const TCleanerOptions& o) {
  ic.LIST_COOKIES_TRUST.clear();
  if (o.KeepCookies) ic.Add_to_TrustedCookies(o.SafeCookies);
  ic.FLAG_TRUST_WEBSITEDATA = o.KeepCookiesWebsiteData;
  ic.FLAG_SEARCHOTHERUSERFOLDERS_FIREFOX = o[bt_FireFox].MultiUser;
  ic.FLAG_SEARCHOTHERUSERFOLDERS_CHROME = o[bt_Chrome].MultiUser;
  ic.FLAG_SEARCHOTHERUSERFOLDERS_OPERA = o[bt_opera].MultiUser;
  ic.FLAG_SEARCHOTHERUSERFOLDERS_EDGE = o[bt_Edge].MultiUser;
  ic.FLAG_SEARCHOTHERUSERFOLDERS_EDGECHROME = o[bt_EdgeChrome].MultiUser;
}

void Search_All_Browsers(TInternetCleaner2& ic, const TCleanerOptions& o, TCleanerProgress* progress) {
  const TBrowserType order[] = {bt_ie, bt_Edge, bt_FireFox, bt_Chrome, bt_EdgeChrome, bt_opera};
  for (TBrowserType b : order) {
    if (!o[b].Search || AppContext().StopRequested) continue;
    bool others = false;
    switch (b) {
      case bt_FireFox: others = ic.FLAG_SEARCHOTHERUSERFOLDERS_FIREFOX; break;
      case bt_Chrome: others = ic.FLAG_SEARCHOTHERUSERFOLDERS_CHROME; break;
      case bt_opera: others = ic.FLAG_SEARCHOTHERUSERFOLDERS_OPERA; break;
      case bt_Edge: others = ic.FLAG_SEARCHOTHERUSERFOLDERS_EDGE; break;
      case bt_EdgeChrome: others = ic.FLAG_SEARCHOTHERUSERFOLDERS_EDGECHROME; break;
      default: break;
    }
    std::vector<std::wstring> users{L""};
    if (others && b != bt_ie) users.insert(users.end(), ic.FUserFolders.begin(), ic.FUserFolders.end());
    const TCleanerBrowserOptions& bo = o[b];
    std::vector<TObjectType> kinds;
    if (bo.Cache) kinds.push_back(bo_Cache);
    if (bo.Cookies) kinds.push_back(bo_Cookie);
    if (bo.History) kinds.push_back(bo_History);
    if (b != bt_ie && bo.DownloadHistory) kinds.push_back(bo_DownloadHistory);
    if (bo.FormData) kinds.push_back(bo_FormData);
    if (bo.Passwords) kinds.push_back(bo_Passwords);
    if (b != bt_ie && bo.Session) kinds.push_back(bo_Session);
    if (bo.Other) kinds.push_back(bo_Other);
    for (const auto& user : users) {
      if (AppContext().StopRequested) break;
      ic.Get_LocalPaths_forUser(user);
      for (TObjectType k : kinds) ic.Search(nullptr, b, k);
    }
    ic.Get_LocalPaths_forUser(L"");
    if (progress) progress->StepIt();
  }
}

// ---- worker and hand-over ---------------------------------------------------------------------
static void CopyChildren(TVirtualDrawTree& from, TVirtualNode* src, TVirtualDrawTree& to, TVirtualNode* dst, bool move) {
  for (TVirtualNode* c = src->FirstChild; c; c = c->NextSibling) {
    TCleanerNode* d = from.GetNodeData<TCleanerNode>(c);
    TVirtualNode* n = d ? (move ? to.AddChild(dst, std::move(*d)) : to.AddChild(dst, *d)) : to.AddChild(dst);
    n->CheckType = c->CheckType;
    n->CheckState = c->CheckState;
    n->Visible = c->Visible;
    n->Expanded = c->Expanded;
    n->Selected = c->Selected;
    CopyChildren(from, c, to, n, move);
  }
}

void CopyCleanerRows(TVirtualDrawTree& from, TVirtualDrawTree& to, bool move) {
  to.BeginUpdate();
  CopyChildren(from, from.RootNode(), to, nullptr, move);
  to.EndUpdate();
  if (move) from.Clear();
}

static void RunOnWorker(const std::function<void()>& work, const TCleanerWaitFn& wait) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    if (wait) wait();
    Sleep(20);
  }
  worker.join();
}

// Back on the GUI thread after the worker: the staging rows, without their empty headers, move
// into the shown tree (unless the program is terminating), and the engine points at it again.
static bool HandOver(TInternetCleaner2& ic, TVirtualDrawTree& staging, TVirtualDrawTree& tree,
                     TVirtualDrawTree* shown, bool move) {
  if (!move) {
    ic.fTree = shown;
    tree.EndUpdate();
    return false;
  }
  Remove_Empty_Headers(staging, 1);
  Remove_Empty_Headers(staging, 0);
  CopyCleanerRows(staging, tree, true);
  ic.fTree = shown ? shown : &tree;
  tree.EndUpdate();
  return true;
}

bool RunCleanerSearch(TInternetCleaner2& ic, TVirtualDrawTree& tree, const TCleanerOptions& options,
                      TCleanerProgress* progress, const TCleanerWaitFn& wait) {
  TVirtualDrawTree staging;
  TVirtualDrawTree* shown = ic.fTree;
  ic.NewSearch();
  ic.Status_Search = true;
  ApplyCleanerOptions(ic, options);
  if (progress) {
    int browsers = 0;
    for (const auto& b : options.Browser) browsers += b.Search;
    progress->Position = 0;
    progress->Max = 1 + browsers;
  }
  tree.BeginUpdate();
  tree.Clear();
  Build_Group_Headers(staging);
  ic.fTree = &staging;
  ic.Get_LocalPaths_forUser(L"");
  RunOnWorker([&] { Search_All_Browsers(ic, options, progress); }, wait);
  ic.Status_Search = false;
  if (AppContext().TerminateNow) return HandOver(ic, staging, tree, shown, false);
  ic.Add_Images_To_ImagelistInternal_afterSearch();
  if (tree.Header.SortColumn >= 0 && (tree.OnGetSortKey || tree.OnCompareNodes)) {
    staging.OnGetSortKey = tree.OnGetSortKey;
    staging.OnCompareNodes = tree.OnCompareNodes;
    staging.SortTree(tree.Header.SortColumn, tree.Header.SortDirection);
  }
  return HandOver(ic, staging, tree, shown, true);
}

int RunCleanerDeletion(TInternetCleaner2& ic, TVirtualDrawTree& tree, TCleanerProgress* progress,
                       const TCleanerWaitFn& wait) {
  TVirtualDrawTree staging;
  TVirtualDrawTree* shown = ic.fTree;
  ic.FLAG_RECYCLEFILES = false;
  ic.Status_Delete = true;
  ic.Stat_DeletedFiles = 0;
  ic.Stat_DeletedBytes = 0;
  ic.Stat_DeletedRegValues = 0;
  ic.Stat_DeletedDBEntries = 0;
  ic.Stat_DeletedTreeObjects_forWartungsScan = 0;
  if (progress) {
    progress->Position = 0;
    progress->Max = (int)tree.CheckedCount();
  }
  tree.BeginUpdate();
  CopyCleanerRows(tree, staging, false);
  ic.fTree = &staging;
  int removed = 0;
  RunOnWorker(
      [&] {
        ComScope com;
        removed = ic.DeleteChecked(nullptr, bt_Any, progress, bo_Any);
      },
      wait);
  ic.Status_Delete = false;
  const bool handOver = !AppContext().TerminateNow;
  if (handOver) {
    ic.RemoveDeletedObjects();
    tree.Clear();
  }
  HandOver(ic, staging, tree, shown, handOver);
  return removed;
}

// ---- running browsers -------------------------------------------------------------------------
TBrowserSet BrowsersToWarnAbout(TInternetCleaner2& ic, const TCleanerOptions& o, bool forSearch) {
  TBrowserSet set;
  auto hidden = [](TBrowserType b) {
    return Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, CleanerHideMessageValueName(b)) == 1;
  };
  const auto& ff = o[bt_FireFox];
  if ((ff.Cache || ff.Cookies || ff.History || ff.DownloadHistory || ff.FormData || ff.Passwords) &&
      !hidden(bt_FireFox) && ic.is_Browser_running(bt_FireFox))
    set.Include(browser_FireFox);
  const auto& ch = o[bt_Chrome];
  if ((ch.Cache || ch.Cookies || ch.History || ch.Other || ch.Passwords) && !hidden(bt_Chrome) &&
      ic.is_Browser_running(bt_Chrome))
    set.Include(browser_Chrome);
  const auto& ec = o[bt_EdgeChrome];
  if (!forSearch && (ec.Cache || ec.Cookies || ec.History || ec.Other || ec.Passwords) && !hidden(bt_EdgeChrome) &&
      ic.is_Browser_running(bt_EdgeChrome))
    set.Include(browser_EdgeChrome);
  return set;
}

void TerminateWarnedBrowsers(const TBrowserSet& set) {
  if (set.Contains(browser_FireFox)) TerminateProcessesByName(L"firefox.exe");
  if (set.Contains(browser_Chrome)) TerminateProcessesByName(L"chrome.exe");
  if (set.Contains(browser_Edge)) TerminateProcessesByName(L"MicrosoftEdge.exe");
  if (set.Contains(browser_EdgeChrome)) TerminateProcessesByName(L"msedge.exe");
  Sleep(500);
}

// ---- counters ---------------------------------------------------------------------------------
void AddCleanerSearchStats(const TInternetCleaner2& ic) {
  AddToStat(L"Files_scanned", (uint64_t)ic.Stat_ScannedFiles.load());
  AddToStat(L"Folders_scanned", (uint64_t)ic.Stat_ScannedFolders.load());
  AddToStat(L"Registry_ValuesScanned", (uint64_t)ic.Stat_ScannedRegValues);
  AddToStat(L"DBEntries_scanned", (uint64_t)ic.Stat_ScannedDBEntries);
}

void AddCleanerDeleteStats(const TInternetCleaner2& ic) {
  AddToStat(L"Files_deleted", (uint64_t)ic.Stat_DeletedFiles);
  AddToStat(L"Deleted_Bytes", (uint64_t)ic.Stat_DeletedBytes);
  AddToStat(L"Registry_ValuesDeleted", (uint64_t)ic.Stat_DeletedRegValues);
  AddToStat(L"DBEntries_deleted", (uint64_t)ic.Stat_DeletedDBEntries);
  AddToStat(L"IC_TotalObjectsDeleted",
            (uint64_t)ic.Stat_DeletedFiles + (uint64_t)ic.Stat_DeletedRegValues + (uint64_t)ic.Stat_DeletedDBEntries);
}

// ---- report -----------------------------------------------------------------------------------
int CountCleanerRows(TVirtualDrawTree& tree) {
  int n = 0;
  tree.ForEach([&](TVirtualNode* node) {
    TCleanerNode* d = tree.GetNodeData<TCleanerNode>(node);
    n += d && !d->IsGroup;
  });
  return n;
}

std::wstring CleanerReportFileName() { return AppContext().ProgramFolder + L"\\IC_export.txt"; }

std::vector<std::wstring> CleanerReportLines(TVirtualDrawTree& tree, int itemsFound, const std::wstring& created) {
  std::vector<std::wstring> lines;
  lines.push_back(L"Report created: " + created);
  lines.push_back(L"Items found: " + str::IntToStr(itemsFound));
  lines.push_back(L"");
  int counter = 0;
  tree.ForEach([&](TVirtualNode* n) {
    ++counter;  // every row counts, headers included, so numbers skip at each header
    TCleanerNode* d = tree.GetNodeData<TCleanerNode>(n);
    if (!d || d->IsGroup) return;
    wchar_t num[16];
    swprintf(num, 16, L"%04d", counter);
    lines.push_back(L"#" + std::wstring(num) + L" " + d->Name + L" " + d->Location);
  });
  return lines;
}

bool WriteCleanerReport(TVirtualDrawTree& tree, const std::wstring& file, int itemsFound) {
  std::wstring lp = str::LongPath(file);
  if (GetFileAttributesW(lp.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileW(lp.c_str());
  if (tree.TotalCount() == 0) return false;
  SYSTEMTIME st;
  GetLocalTime(&st);
  wchar_t date[128] = {}, time[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128);
  return safecookies::WriteLines(file, CleanerReportLines(tree, itemsFound, std::wstring(date) + L" " + time));
}
