// sites, visits, downloads, searches, formdata, logins: the six browser-data readers on the
// console, with the filter options of their views and the delete pass with its backups.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <set>

#include "app/Str.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "browserdata/nogui_WebCommon.h"
#include "browserdata/nogui_WebDownloads.h"
#include "browserdata/nogui_WebFormData.h"
#include "browserdata/nogui_WebLogIns.h"
#include "browserdata/nogui_WebSearch.h"
#include "browserdata/nogui_WebSites.h"
#include "browserdata/nogui_WebVisit.h"
#include "cli/Cli.h"
#include "i18n/Messages.h"

namespace {

// Without a translation the views' words fall back to English, so the texts are never empty.
void EnsureMessageTexts() {
  // When a catalogue is loaded, its texts are kept and no defaults are applied.
  if (MessageCatalogueFilled()) return;
  struct Default {
    std::wstring* text;
    const wchar_t* value;
  } defaults[] = {
      {&MESSAGE_BYTES, L"Bytes"}, {&MESSAGE_MINUTES, L"minutes"}, {&MESSAGE_SECONDS, L"seconds"},
      {&MESSAGE_DURATION, L"duration"}, {&MESSAGE_WEBSITES_FF_BOOKMARK, L"[Bookmark]"},
      {&MESSAGE_WEBSEARCH_ADRESSBAR, L"Address bar"},
      {&MESSAGE_WEBFORMDATA_TYP_FF_FORMHISTORY_DATA, L"%1 entries: %2 = %3"},
      {&MESSAGE_WEBFORMDATA_TYP_FF_FORMHISTORY_DATA1, L"%2 = %3"},
      {&MESSAGE_WEBFORMDATA_TYP_AUTOFILL_DATA, L"%1 = %2"}, {&MESSAGE_WEBFORMDATA_TYP_LOGIN, L"Log-in"},
      {&MESSAGE_WEBFORMDATA_TYP_LOGIN_DATA, L"User name: %1"}, {&MESSAGE_WEBFORMDATA_TYP_PROFILE, L"Profile"},
      {&MESSAGE_WEBVISITS_TRANSITION_LINK, L"Link"}, {&MESSAGE_WEBVISITS_TRANSITION_TYPED, L"Typed"},
      {&MESSAGE_WEBVISITS_TRANSITION_BOOKMARK, L"Bookmark"}, {&MESSAGE_WEBVISITS_TRANSITION_EMBED, L"Embedded"},
      {&MESSAGE_WEBVISITS_TRANSITION_REDIRECT, L"Redirect"}, {&MESSAGE_WEBVISITS_TRANSITION_DOWNLOAD, L"Download"},
      {&MESSAGE_WEBVISITS_TRANSITION_FRAMEDLINK, L"Framed link"}, {&MESSAGE_WEBVISITS_TRANSITION_RELOAD, L"Reload"},
      {&MESSAGE_WEBVISITS_TRANSITION_STARTPAGE, L"Start page"},
      {&MESSAGE_WEBVISITS_TRANSITION_GENERATED, L"Generated"},
      {&MESSAGE_WEBVISITS_TRANSITION_HOMEPAGE, L"Home page"},
      {&MESSAGE_WEBVISITS_TRANSITION_FORWARD_BACK, L"Forward/back"},
      {&MESSAGE_WEBVISITS_TRANSITION_FORMSUBMIT, L"Form submit"},
      {&MESSAGE_WEBVISITS_TRANSITION_SUBFRAME, L"Subframe"}, {&MESSAGE_WEBVISITS_TRANSITION_KEYWORD, L"Keyword"},
  };
  // Only empty texts are replaced, so words that a partial translation does provide stay as they
  // are.
  for (auto& d : defaults)
    if (d.text->empty()) *d.text = d.value;
}

std::wstring Iso(double localDateTime) { return cli::IsoUtcFromFileTime(DateTimeToUtcFileTime(localDateTime)); }

// What every command shares: which accounts or which file, which browsers, the delete pass.
struct Target {
  std::vector<std::wstring> accounts;  // "" is the running user
  std::wstring file;
  // Used only with --file, which ParseCommon accepts only together with --browser, so the default
  // never decides anything on its own.
  TBrowser fileBrowser = browser_Chrome;
  // All three browsers are read unless --browser narrows the set to one.
  std::set<TBrowser> browsers{browser_Chrome, browser_FireFox, browser_EdgeChrome};
  bool remove = false, closeBrowsers = false;
  // A selective deletion: only rows matching the pattern and/or older than the moment go.
  std::wstring match;
  uint64_t beforeUtc = 0;  // UTC, 100 ns since 1601; 0: any age
  // A delete with neither --match nor --older-than removes whole lists through Delete_all instead
  // of choosing rows.
  bool Selective() const { return !match.empty() || beforeUtc != 0; }
};

// Options every command accepts; each command passes its own extra flags into ParseCommon.
const std::set<std::wstring> kCommonFlags = {L"--all-users", L"--delete", L"--yes", L"--close-browsers"};
const std::set<std::wstring> kCommonValued = {L"--user", L"--file", L"--browser", L"--match", L"--older-than"};
// Commands whose lists can be deleted row by row.
const std::set<std::wstring> kSelective = {L"sites", L"downloads", L"searches", L"formdata"};

// The name is compared in lower case, so "Chrome" and "FIREFOX" are accepted as well; any other
// name returns false and leaves b untouched.
bool ParseBrowser(const std::wstring& s, TBrowser& b) {
  std::wstring l = str::Lower(s);
  if (l == L"chrome") b = browser_Chrome;
  else if (l == L"edge") b = browser_EdgeChrome;
  else if (l == L"firefox") b = browser_FireFox;
  else return false;
  return true;
}

// Returns -1 when the arguments are fine, otherwise the exit code to return.
int ParseCommon(const wchar_t* cmd, const std::vector<std::wstring>& argv, const std::set<std::wstring>& extraFlags,
                cli::Args& args, Target& t) {
  std::set<std::wstring> flags = kCommonFlags;
  flags.insert(extraFlags.begin(), extraFlags.end());
  std::wstring error;
  // Checks run in this order and the first failure returns, so a command only ever sees fully
  // checked options.
  if (!args.Parse(argv, flags, kCommonValued, error)) return cli::UsageError(cmd, error);
  if (!args.Positional().empty()) return cli::UsageError(cmd, L"unexpected argument " + args.Positional()[0]);
  // Counts the account sources given; for example "--user x --file y" gives 2 and is refused.
  int modes = (args.HasValue(L"--user") ? 1 : 0) + (args.Has(L"--all-users") ? 1 : 0) + (args.HasValue(L"--file") ? 1 : 0);
  if (modes > 1) return cli::UsageError(cmd, L"use only one of --user, --all-users, --file");
  if (args.HasValue(L"--browser")) {
    TBrowser b;
    // A valid --browser narrows both the browsers read for accounts and the reader used for a
    // single file.
    if (!ParseBrowser(args.Value(L"--browser"), b)) return cli::UsageError(cmd, L"--browser is chrome, edge or firefox");
    t.browsers = {b};
    t.fileBrowser = b;
  }
  t.remove = args.Has(L"--delete");
  t.closeBrowsers = args.Has(L"--close-browsers");
  if (args.HasValue(L"--file")) {
    if (!args.HasValue(L"--browser")) return cli::UsageError(cmd, L"--file needs --browser chrome|edge|firefox");
    // Deleting is refused for a single file; only account data can be deleted.
    if (t.remove) return cli::UsageError(cmd, L"--delete works on accounts (--user, --all-users or the current user)");
    t.file = args.Value(L"--file");
    if (!FileExistsW(t.file)) {
      cli::Err(std::wstring(L"lumentra-cli ") + cmd + L": file not found: " + t.file);
      // A missing file is a runtime failure (exit 1), not a usage error (exit 2).
      return cli::kFailure;
    }
  } else if (args.Has(L"--all-users")) {
    t.accounts = UserAccounts();
  } else if (args.HasValue(L"--user")) {
    std::wstring u = args.Value(L"--user");
    // An account is a folder name below the users folder, nothing else.
    if (u.empty() || u.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos || u == L"." || u == L"..")
      return cli::UsageError(cmd, L"--user takes an account name");
    t.accounts = {u};
  } else {
    t.accounts = {L""};
  }
  if (args.HasValue(L"--match") || args.HasValue(L"--older-than")) {
    // visits and logins are not in kSelective, so they never receive --match or --older-than.
    if (!kSelective.count(cmd)) return cli::UsageError(cmd, L"--match and --older-than are for sites, downloads, searches, formdata");
    if (!t.remove) return cli::UsageError(cmd, L"--match and --older-than go with --delete");
    t.match = args.Value(L"--match");
    // Value returns "" for an option that is absent, so HasValue is what tells "--match=" apart
    // from no --match.
    if (args.HasValue(L"--match") && t.match.empty()) return cli::UsageError(cmd, L"--match takes a pattern");
    if (args.HasValue(L"--older-than")) {
      int64_t days = 0;
      if (!str::TryToInt64(args.Value(L"--older-than"), days) || days < 0 || days > 100000)
        return cli::UsageError(cmd, L"--older-than takes a number of days");
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      uint64_t ticks = ((uint64_t)now.dwHighDateTime << 32) | now.dwLowDateTime;
      // Subtracts the days as 100 ns ticks: 30 days take away 30 × 86400 × 10^7 =
      // 25,920,000,000,000 ticks. With 0 days beforeUtc is the current time, which is non-zero, so
      // the delete is still selective.
      t.beforeUtc = ticks - (uint64_t)days * 86400ULL * 10000000ULL;
    }
  }
  // --yes is checked only after every other option is valid, so the refusal is printed only for a
  // command that could otherwise run.
  if (t.remove && !cli::RequireYes(args, cmd)) return cli::kUsage;
  if (t.closeBrowsers && !t.remove) return cli::UsageError(cmd, L"--close-browsers goes with --delete");
  return -1;
}

// Every backup name a delete pass of these accounts may create.
std::vector<std::wstring> BackupCandidates(const std::vector<std::wstring>& accounts) {
  // These paths are only listed here; RunDelete checks which of them exist before and after the
  // pass.
  std::vector<std::wstring> out;
  for (auto& a : accounts) {
    for (TBrowser b : {browser_Chrome, browser_EdgeChrome})
      for (const wchar_t* f : {L"history", L"Web Data", L"login data"}) {
        std::wstring p = webdata::ChromiumFile(a, b, f);
        // An empty path from ChromiumFile adds no backup name.
        if (!p.empty()) out.push_back(webdata::BackupNameAppended(p));
      }
    for (auto& profile : webdata::FireFoxProfileFolders(a)) {
      out.push_back(profile + L"places-LM.sqlite");
      out.push_back(profile + L"formhistory-LM.sqlite");
      out.push_back(profile + L"logins.json-LM");
      out.push_back(profile + L"downloads-LM.sqlite");
      out.push_back(profile + L"signons-LM.sqlite");
    }
  }
  return out;
}

std::vector<std::wstring> BrowserNames(const TBrowserSet& s) {
  std::vector<std::wstring> out;
  // The names come out in a fixed order, Firefox, Chrome, Edge, whatever order the browsers were
  // added to the set.
  for (TBrowser b : {browser_FireFox, browser_Chrome, browser_EdgeChrome})
    if (s.Contains(b)) out.push_back(BrowserKey(b));
  return out;
}

// The view's delete loop: one pass per account; with --close-browsers the refusing browsers are
// ended and the pass runs once more.
int RunDelete(const Target& t, const std::function<void(TBrowserSet&, const std::wstring&)>& deleteAll,
              const std::function<void()>& reread) {
  std::vector<std::wstring> candidates = BackupCandidates(t.accounts);
  std::vector<bool> before;
  // Records which backups already exist, so only files this run creates are reported as new.
  for (auto& c : candidates) before.push_back(FileExistsW(c));
  TBrowserSet refused;
  // Each account's pass adds the browsers that kept their data to the shared refused set.
  for (auto& a : t.accounts) deleteAll(refused, a);
  // The second pass happens only when some browser refused and --close-browsers was given;
  // otherwise the first result stands.
  if (!refused.Empty() && t.closeBrowsers) {
    for (TBrowser b : {browser_FireFox, browser_Chrome, browser_EdgeChrome})
      if (refused.Contains(b)) TerminateProcessesByName(BrowserProcessName(b));
    Sleep(500);
    // The rows are read again after the processes are ended and before the retry.
    reread();
    // Emptied so that the report and the exit code reflect only the second pass.
    refused.Clear();
    for (auto& a : t.accounts) deleteAll(refused, a);
  }
  std::vector<std::wstring> made;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (!before[i] && FileExistsW(candidates[i])) made.push_back(candidates[i]);
  // deleted is true only when no browser refused, and backups lists only files that were absent
  // before this run.
  cli::JsonLine()
      .Add("deleted", refused.Empty())
      .AddRaw("refused", cli::JsonArray(BrowserNames(refused)))
      .AddRaw("backups", cli::JsonArray(made))
      .Print();
  if (!refused.Empty()) cli::Err(L"some browsers kept their data (still running?): rerun with --close-browsers");
  return refused.Empty() ? cli::kSuccess : cli::kFailure;
}

// A row is chosen by --match when the pattern matches one of its texts, and by --older-than when
// its time is known and before the moment.
bool MatchesAny(const Target& t, std::initializer_list<const std::wstring*> texts) {
  // No pattern chooses every row, so --older-than alone decides.
  if (t.match.empty()) return true;
  for (const std::wstring* x : texts)
    if (!x->empty() && webdata::WildcardMatchNoCase(t.match, *x)) return true;
  return false;
}
bool OlderThan(const Target& t, double localTime) {
  // With no cut-off every row qualifies; otherwise a row whose time is 0 or less is never chosen.
  return t.beforeUtc == 0 || (localTime > 0 && DateTimeToUtcFileTime(localTime) < t.beforeUtc);
}

// Runs the per-browser searches of a reader in its order (Chrome, Firefox, Edge).
void SearchAccounts(const Target& t, const std::function<void(TBrowser, const std::wstring&)>& one) {
  // Loops over accounts first, then over browsers, so one account's browsers all run before the
  // next account's.
  for (auto& a : t.accounts)
    for (TBrowser b : {browser_Chrome, browser_FireFox, browser_EdgeChrome})
      if (t.browsers.count(b)) one(b, a);
}

// A reader's per-account searches of the chosen browsers; `pre` goes before the account name
// (the view mode of readers that have one).
template <typename Reader, typename... Pre>
void SearchAccountsWith(const Target& t, Reader& r, Pre... pre) {
  // pre... is inserted before the account argument: sites pass compact and visits pass asTree this
  // way.
  SearchAccounts(t, [&](TBrowser b, const std::wstring& a) {
    // SearchAccounts only calls with Chrome, Firefox or Edge, so the final else branch handles
    // Edge.
    if (b == browser_Chrome) r.Search_Chrome(pre..., a);
    else if (b == browser_FireFox) r.Search_FireFox(pre..., a);
    else r.Search_EdgeChrome(pre..., a);
  });
}

// Fills the tree with one reader: either the single file of --file, or every chosen account and
// browser, Chrome, Firefox, Edge in turn.
template <typename Reader>
void ReadWithReader(TVirtualDrawTree& tree, Reader& r, const Target& t) {
  // The tree is cleared first so that the reread before a retried delete does not add rows a
  // second time.
  tree.Clear();
  if (!t.file.empty()) {
    if (t.fileBrowser == browser_FireFox) r.Search_FireFoxFile(t.file, L"");
    else r.Search_ChromiumFile(t.file, t.fileBrowser, L"");
    return;
  }
  SearchAccountsWith(t, r);
}

cli::JsonLine Head(uint8_t browser) {
  cli::JsonLine j;
  // Each output line starts with the browser as a number and as its key name.
  j.Add("Browser", (int)browser).Add("BrowserName", BrowserKey((TBrowser)browser));
  return j;
}

// ---------------------------------------------------------------------------------------------
int RunSites(const std::vector<std::wstring>& argv) {
  cli::Args args;
  Target t;
  int rc = ParseCommon(L"sites", argv, {L"--no-compact", L"--no-www", L"--show-local", L"--hide-local"}, args, t);
  // ParseCommon returns -1 on success, so any value 0 or above is an exit code to pass on.
  if (rc >= 0) return rc;
  if (args.Has(L"--show-local") && args.Has(L"--hide-local")) return cli::UsageError(L"sites", L"--show-local or --hide-local");
  EnsureMessageTexts();
  TVirtualDrawTree tree;
  TWebSites r(&tree);
  r.FLAG_COMPACT_AUTO_WWW = !args.Has(L"--no-www");
  // Local URLs are hidden unless --show-local is given, so --hide-local is accepted but changes
  // nothing here.
  r.FLAG_HIDE_LOCAL_URLS = !args.Has(L"--show-local");
  bool compact = !args.Has(L"--no-compact");
  auto read = [&] {
    tree.Clear();
    if (!t.file.empty()) {
      if (t.fileBrowser == browser_FireFox) r.Search_FireFoxFile(compact, t.file, L"");
      else r.Search_ChromiumFile(compact, t.file, t.fileBrowser, L"");
      return;
    }
    SearchAccountsWith(t, r, compact);
  };
  // The rows are read before any delete, because the chosen lambdas work on the rows in the tree.
  read();
  if (t.remove && t.Selective()) {
    // A site row is chosen by its URL or host (in the compact view also without the "www." the
    // view puts in front); its age is that of each visit.
    auto chosen = [&](TVirtualNode* n) {
      auto* x = tree.GetNodeData<TWebSiteRecord>(n);
      std::wstring url = x->Url, host = x->Host;
      // For a Firefox bookmark row, the bookmark label and one following character are cut from
      // the front, and what remains serves as both URL and host; std::min keeps substr within the
      // string when the URL is shorter.
      if (x->IsFireFoxBookmark) url = host = url.substr(std::min(url.size(), MESSAGE_WEBSITES_FF_BOOKMARK.size() + 1));
      std::wstring bare = host.compare(0, 4, L"www.") == 0 ? host.substr(4) : std::wstring();
      return MatchesAny(t, {&url, &host, &bare});
    };
    // The age is not tested through OlderThan here: beforeUtc goes to Delete_Chosen, which applies
    // it visit by visit.
    return RunDelete(t, [&](TBrowserSet& s, const std::wstring& a) { r.Delete_Chosen(s, a, chosen, t.beforeUtc); },
                     read);
  }
  if (t.remove) return RunDelete(t, [&](TBrowserSet& s, const std::wstring& a) { r.Delete_all(s, a); }, read);
  tree.ForEach([&](TVirtualNode* n) {
    auto* x = tree.GetNodeData<TWebSiteRecord>(n);
    Head(x->Browser).Add("Id", x->Id).Add("Url", x->Url).Add("Host", x->Host).Add("UserName", x->UserName)
        .Add("Title", x->Title).Add("Visits", x->Visits).Add("IsFireFoxBookmark", x->IsFireFoxBookmark)
        .Add("LastVisit", Iso(x->LastVisit)).Print();
  });
  return cli::kSuccess;
}

int RunVisits(const std::vector<std::wstring>& argv) {
  cli::Args args;
  Target t;
  int rc = ParseCommon(L"visits", argv, {L"--tree"}, args, t);
  if (rc >= 0) return rc;
  EnsureMessageTexts();
  // The reader fills both trees; --tree chooses which one is printed.
  TVirtualDrawTree list, treeView;
  TWebVisit r(&treeView, &list);
  bool asTree = args.Has(L"--tree");
  auto read = [&] {
    list.Clear();
    treeView.Clear();
    if (!t.file.empty()) {
      if (t.fileBrowser == browser_FireFox) r.Search_FireFoxFile(asTree, t.file);
      else r.Search_ChromiumFile(asTree, t.file, t.fileBrowser);
      return;
    }
    SearchAccountsWith(t, r, asTree);
  };
  read();
  // visits has no selective delete, because ParseCommon already refuses --match and --older-than
  // for it.
  if (t.remove) return RunDelete(t, [&](TBrowserSet& s, const std::wstring& a) { r.Delete_all(s, a); }, read);
  TVirtualDrawTree& target = asTree ? treeView : list;
  target.ForEach([&](TVirtualNode* n) {
    auto* x = target.GetNodeData<TWebVisitRecord>(n);
    cli::JsonLine j = Head(x->Browser);
    j.Add("Id", x->Id).Add("UrlId", x->UrlId).Add("Url", x->Url.str()).Add("Title", x->Title.str())
        .Add("VisitTime", Iso(x->VisitTime)).Add("FromVisit", x->FromVisit).Add("Transition", x->Transition)
        .Add("Duration", x->Duration);
    if (asTree) {
      // A top-level visit has no parent node and is printed with ParentId 0.
      auto* parent = target.NodeParent(n) ? target.GetNodeData<TWebVisitRecord>(target.NodeParent(n)) : nullptr;
      j.Add("Level", target.GetNodeLevel(n)).Add("ParentId", parent ? parent->Id : 0)
          .Add("TransitionText", WebVisit_TransitionTextTree(x->Browser, x->Transition))
          .Add("Line1", WebVisit_TreeLine1(*x)).Add("Line2", WebVisit_TreeLine2(*x, r.TitleHeaderText()));
    } else {
      j.Add("TransitionText", WebVisit_TransitionTextList(x->Browser, x->Transition));
    }
    j.Print();
  });
  return cli::kSuccess;
}

int RunDownloads(const std::vector<std::wstring>& argv) {
  cli::Args args;
  Target t;
  int rc = ParseCommon(L"downloads", argv, {L"--show-local", L"--hide-local"}, args, t);
  if (rc >= 0) return rc;
  if (args.Has(L"--show-local") && args.Has(L"--hide-local"))
    return cli::UsageError(L"downloads", L"--show-local or --hide-local");
  EnsureMessageTexts();
  TVirtualDrawTree tree;
  TWebDownloads r(&tree);
  // Unlike sites, local entries are shown by default and hidden only with --hide-local.
  r.FLAG_HIDE_LOCAL_URLS = args.Has(L"--hide-local");
  auto read = [&] { ReadWithReader(tree, r, t); };
  read();
  if (t.remove && t.Selective()) {
    auto chosen = [&](TVirtualNode* n) {
      auto* x = tree.GetNodeData<TWebDownloadRecord>(n);
      // With only --match given, OlderThan is true for every row because beforeUtc is 0, so the
      // pattern alone decides.
      return MatchesAny(t, {&x->Url, &x->TargetPath, &x->FileName}) && OlderThan(t, x->StartTime);
    };
    return RunDelete(t, [&](TBrowserSet& s, const std::wstring& a) { r.Delete_Chosen(s, a, chosen); }, read);
  }
  if (t.remove) return RunDelete(t, [&](TBrowserSet& s, const std::wstring& a) { r.Delete_all(s, a); }, read);
  tree.ForEach([&](TVirtualNode* n) {
    auto* x = tree.GetNodeData<TWebDownloadRecord>(n);
    Head(x->Browser).Add("Id", x->Id).Add("PlaceId", x->PlaceId).Add("TargetPath", x->TargetPath)
        .Add("FileName", x->FileName).Add("Url", x->Url).Add("StartTime", Iso(x->StartTime))
        .Add("EndTime", Iso(x->EndTime)).Add("UserName", x->UserName).Add("ReceivedBytes", x->ReceivedBytes)
        .Add("TotalBytes", x->TotalBytes)
        .Add("LastAccessTime", cli::IsoUtcFromFileTime(ChromiumTimeToUtcFileTime(x->LastAccessTime)))
        .Add("SizeText", TWebDownloads::CellText(*x, 2)).Add("DurationText", TWebDownloads::CellText(*x, 4))
        .Print();
  });
  return cli::kSuccess;
}

int RunSearches(const std::vector<std::wstring>& argv) {
  cli::Args args;
  Target t;
  int rc = ParseCommon(L"searches", argv, {L"--show-full"}, args, t);
  if (rc >= 0) return rc;
  EnsureMessageTexts();
  TVirtualDrawTree tree;
  TWebSearch r(&tree);
  r.FLAG_SHOW_ALL_PARAMS = args.Has(L"--show-full");
  auto read = [&] {
    tree.Clear();
    if (!t.file.empty()) {
      // A Firefox file is routed by name: a path ending in formhistory.sqlite, in any case, goes
      // to the form-history reader, and any other file goes to the input-history reader.
      if (t.fileBrowser != browser_FireFox) r.Search_ChromiumFile(t.file, t.fileBrowser, L"");
      else if (str::EndsWithNoCase(t.file, L"formhistory.sqlite")) r.Search_FireFoxFormHistoryFile(t.file, L"");
      else r.Search_FireFoxInputHistoryFile(t.file, L"");
      return;
    }
    SearchAccountsWith(t, r);
  };
  read();
  if (t.remove && t.Selective()) {
    auto chosen = [&](TVirtualNode* n) {
      auto* x = tree.GetNodeData<TWebSearchRecord>(n);
      // A row must match the pattern and also be older than the cut-off when both options are
      // given.
      return MatchesAny(t, {&x->Term, &x->Url, &x->Host}) && OlderThan(t, x->LastUsed);
    };
    return RunDelete(t, [&](TBrowserSet& s, const std::wstring& a) { r.Delete_Chosen(s, a, chosen); }, read);
  }
  if (t.remove) return RunDelete(t, [&](TBrowserSet& s, const std::wstring& a) { r.Delete_all(s, a); }, read);
  tree.ForEach([&](TVirtualNode* n) {
    auto* x = tree.GetNodeData<TWebSearchRecord>(n);
    Head(x->Browser).Add("Id", x->Id).Add("SourceTable", x->SourceTable).Add("UrlId", x->UrlId).Add("Term", x->Term)
        .Add("Url", x->Url).Add("Host", x->Host).Add("UserName", x->UserName).Add("LastUsed", Iso(x->LastUsed))
        .Add("Count", x->Count).Add("UrlText", r.CellText(*x, 1)).Print();
  });
  return cli::kSuccess;
}

int RunFormData(const std::vector<std::wstring>& argv) {
  cli::Args args;
  Target t;
  int rc = ParseCommon(L"formdata", argv, {}, args, t);
  if (rc >= 0) return rc;
  EnsureMessageTexts();
  TVirtualDrawTree tree;
  TWebFormData r(&tree);
  auto read = [&] { ReadWithReader(tree, r, t); };
  read();
  if (t.remove && t.Selective()) {
    auto chosen = [&](TVirtualNode* n) {
      auto* x = tree.GetNodeData<TWebFormDataRecord>(n);
      // Field name, value and domain are the texts --match is tried against.
      return MatchesAny(t, {&x->FieldName, &x->Value, &x->Domain}) && OlderThan(t, x->LastUsed);
    };
    return RunDelete(t, [&](TBrowserSet& s, const std::wstring& a) { r.Delete_Chosen(s, a, chosen); }, read);
  }
  if (t.remove) return RunDelete(t, [&](TBrowserSet& s, const std::wstring& a) { r.Delete_all(s, a); }, read);
  tree.ForEach([&](TVirtualNode* n) {
    auto* x = tree.GetNodeData<TWebFormDataRecord>(n);
    Head(x->Browser).Add("Kind", (int)x->Kind).Add("Id", x->Id).Add("Domain", x->Domain).Add("FieldName", x->FieldName)
        .Add("Value", x->Value).Add("Entries", x->Entries).Add("UserName", x->UserName)
        .Add("LastUsed", Iso(x->LastUsed)).Add("TimesUsed", x->TimesUsed).Add("Text", WebFormData_Text(*x)).Print();
  });
  return cli::kSuccess;
}

int RunLogIns(const std::vector<std::wstring>& argv) {
  cli::Args args;
  Target t;
  int rc = ParseCommon(L"logins", argv, {}, args, t);
  if (rc >= 0) return rc;
  EnsureMessageTexts();
  TVirtualDrawTree tree;
  TWebLogIns r(&tree);
  auto read = [&] {
    tree.Clear();
    if (!t.file.empty()) {
      if (t.fileBrowser == browser_FireFox) {
        r.Search_FireFoxFile(t.file, L"");
      } else {
        // "Login Data" holds the log-ins, "Web Data" the profiles; the other table set is absent.
        r.Search_ChromiumLoginFile(t.file, t.fileBrowser, L"");
        // Both readers run on the same file, so one file gives whichever of log-ins or profiles it
        // holds.
        r.Search_ChromiumProfileFile(t.file, t.fileBrowser, L"");
      }
      return;
    }
    SearchAccountsWith(t, r);
  };
  read();
  if (t.remove) {
    // The console has no check boxes: every listed row counts as checked.
    auto deleteAll = [&](TBrowserSet& s, const std::wstring& a) {
      // Runs inside the delete callback, so the rows read again before a retry are marked too.
      CheckNodes(tree, false);
      r.Delete_all(s, a);
    };
    return RunDelete(t, deleteAll, read);
  }
  tree.ForEach([&](TVirtualNode* n) {
    auto* x = tree.GetNodeData<TWebLogInRecord>(n);
    Head(x->Browser).Add("Kind", (int)x->Kind).Add("Id", x->Id).Add("UserName", x->UserName).Add("Url", x->Url)
        .Add("LoginName", x->LoginName).Add("LastUsed", Iso(x->LastUsed)).Add("TimesUsed", x->TimesUsed)
        .Add("DataSize", x->DataSize).Add("FileName", x->FileName).Add("Guid", x->Guid).Add("FullName", x->FullName)
        .Add("Street", x->Street).Add("Email", x->Email).Add("Phone", x->Phone).Add("City", x->City)
        .Add("Zip", x->Zip).Add("TypeText", TWebLogIns::CellText(*x, 0)).Add("DetailsText", WebLogIns_DetailsText(*x))
        .Print();
  });
  return cli::kSuccess;
}

// Runs a command with the read failures of its readers collected: a read that could not take
// place (a locked database that could not be copied) makes the command fail with the reason on
// stderr, also when other browsers gave rows. Copies left behind by an earlier run that was cut
// off are removed first.
template <int (*Run)(const std::vector<std::wstring>&)>
int WithReadFailures(const std::vector<std::wstring>& argv) {
  RemoveStaleTemporaryDbCopies();
  TReadFailures failures;
  int rc = Run(argv);
  // A usage error passes through unchanged; otherwise any collected read failure turns the result
  // into kFailure, even when the command returned kSuccess.
  if (rc == cli::kUsage || failures.Empty()) return rc;
  for (const auto& m : failures.Messages()) cli::Err(L"lumentra-cli: " + m);
  return cli::kFailure;
}

// Adjacent wide literals join into one usage string; this block is added only for the four
// commands in kSelective.
#define LM_SELECTIVE_USAGE                                                                               \
  L"  --match PATTERN                 with --delete: only rows whose texts match (* and ?, any case)\n" \
  L"  --older-than DAYS               with --delete: only rows older than that (sites: older visits)\n"

#define LM_COMMON_USAGE                                                                                  \
  L"  --user NAME | --all-users       accounts to read (default: the current user)\n"                   \
  L"  --file PATH --browser B         read one file (B: chrome, edge, firefox)\n"                        \
  L"  --browser B                     with accounts: only that browser\n"                                \
  L"  --delete --yes                  run the delete pass (backups \"-LM\" are made first); prints\n"    \
  L"                                  {\"deleted\",\"refused\",\"backups\"}\n"                           \
  L"  --close-browsers                with --delete: end refusing browsers and retry once\n"

// These objects are constructed during static initialisation, in order r1 to r6, and each adds its
// command, wrapped in WithReadFailures, to the registry.
cli::Register r1({L"sites", L"visited web sites (browser history)",
                  L"Usage: lumentra-cli sites [OPTIONS]\n" LM_COMMON_USAGE LM_SELECTIVE_USAGE
                  L"  --no-compact                    one row per URL instead of per host\n"
                  L"  --no-www                        compact view without the \"www.\" prefix rule\n"
                  L"  --show-local | --hide-local     local file URLs (default: hidden)\n",
                  WithReadFailures<RunSites>});
cli::Register r2({L"visits", L"single visits (web sessions)",
                  L"Usage: lumentra-cli visits [OPTIONS]\n" LM_COMMON_USAGE
                  L"  --tree                          each visit under the visit it came from\n",
                  WithReadFailures<RunVisits>});
cli::Register r3({L"downloads", L"browser downloads",
                  L"Usage: lumentra-cli downloads [OPTIONS]\n" LM_COMMON_USAGE LM_SELECTIVE_USAGE
                  L"  --show-local | --hide-local     downloads started from local pages (default: shown)\n",
                  WithReadFailures<RunDownloads>});
cli::Register r4({L"searches", L"search terms",
                  L"Usage: lumentra-cli searches [OPTIONS]\n" LM_COMMON_USAGE LM_SELECTIVE_USAGE
                  L"  --show-full                     merge Chromium terms only by term and full URL\n",
                  WithReadFailures<RunSearches>});
cli::Register r5({L"formdata", L"remembered form entries",
                  L"Usage: lumentra-cli formdata [OPTIONS]\n" LM_COMMON_USAGE LM_SELECTIVE_USAGE,
                  WithReadFailures<RunFormData>});
// logins gets no selective usage lines, in line with its absence from kSelective.
cli::Register r6({L"logins", L"saved log-ins and autofill profiles (no secrets are shown)",
                  L"Usage: lumentra-cli logins [OPTIONS]\n" LM_COMMON_USAGE
                  L"  (with --delete every listed row is deleted)\n",
                  WithReadFailures<RunLogIns>});

}  // namespace
