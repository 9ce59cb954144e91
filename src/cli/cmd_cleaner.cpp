// cleaner: the internet cleaner's search, deletion and report without the GUI.
#include <algorithm>
#include <memory>

#include "app/AppContext.h"
#include "app/Str.h"
#include "cleaner/CleanerJob.h"
#include "cleaner/CleanerOptions.h"
#include "cleaner/SafeCookies.h"
#include "cli/Cli.h"

namespace {

// Help text handed to cli::Register below; the object line in it names the fields the preview
// prints, in the order RunCleaner adds them.
const wchar_t kUsage[] =
    L"Usage: lumentra-cli cleaner (--preview | --clean --yes) [--report FILE] [OPTIONS]\n"
    L"  --preview            list what a cleaning would delete, one line per object:\n"
    L"                       {\"browser\",\"kind\",\"name\",\"location\",\"size\",\"checked\",\"host\",\"safe_listed\"}\n"
    L"  --clean --yes        delete what the preview checks; prints the counters\n"
    L"  --report FILE        also write the plain-text report of the objects found to FILE\n"
    L"Options (the other option values are the stored ones of the Options dialog):\n"
    L"  --browsers LIST      comma-separated: firefox, chrome, edge (default: the stored selection)\n"
    L"  --all-users          also search the other accounts' profile folders\n"
    L"  --safe-cookies FILE  safe hosts, one per line as in data\\SafeCookies.txt (default: the program's own)\n"
    L"  --no-keep-cookies    do not keep the cookies of the safe hosts\n"
    L"  --keep-site-data     also keep the site data of the safe hosts\n"
    L"  --profile DIR        treat DIR (a profile folder holding AppData) as the running account's\n"
    L"Ends with one summary line. Exit code 1 when objects could not be deleted.";

// Clears every browser's Search flag first, so the list replaces the stored selection instead of
// adding to it: "firefox, Edge" searches Firefox and Edge but not Chrome. Items are trimmed and
// lowercased, a repeated name sets the same flag again, and the first unknown name returns false
// with the message in error.
bool ParseBrowsers(const std::wstring& list, TCleanerOptions& o, std::wstring& error) {
  for (auto& b : o.Browser) b.Search = false;
  for (auto part : str::Split(list, L',')) {
    std::wstring p = str::Lower(str::Trim(part));
    if (p == L"firefox") {
      o[bt_FireFox].Search = true;
    } else if (p == L"chrome") {
      o[bt_Chrome].Search = true;
    } else if (p == L"edge") {
      o[bt_EdgeChrome].Search = true;
    } else {
      error = L"unknown browser '" + p + L"' (firefox, chrome, edge)";
      return false;
    }
  }
  return true;
}

std::string JsonList(const std::vector<std::wstring>& items) { return cli::JsonArray(items); }

// Works in a fixed order: check the arguments, load the stored options and lay the command-line
// choices over them, search, print the rows and the search summary, and only for --clean delete
// and print a second summary.
int RunCleaner(const std::vector<std::wstring>& argv) {
  cli::Args args;
  std::wstring error;
  if (!args.Parse(argv,
                  {L"--preview", L"--clean", L"--yes", L"--all-users", L"--no-keep-cookies", L"--keep-site-data"},
                  {L"--report", L"--browsers", L"--safe-cookies", L"--profile"}, error))
    return cli::UsageError(L"cleaner", error);
  if (!args.Positional().empty()) return cli::UsageError(L"cleaner", L"unexpected argument " + args.Positional()[0]);
  bool preview = args.Has(L"--preview"), clean = args.Has(L"--clean");
  // Equal flags mean both or neither were given, and either case is refused.
  if (preview == clean) return cli::UsageError(L"cleaner", L"give either --preview or --clean");
  if (clean && !cli::RequireYes(args, L"cleaner")) return cli::kUsage;
  // A report name made only of spaces is refused before any search starts.
  if (args.HasValue(L"--report") && str::Trim(args.Value(L"--report")).empty())
    return cli::UsageError(L"cleaner", L"--report needs a file name");

  TCleanerOptions options;
  // Loading comes before the overrides below so the command-line values win over the stored ones.
  LoadCleanerOptions(options, false);
  if (args.HasValue(L"--browsers") && !ParseBrowsers(args.Value(L"--browsers"), options, error))
    return cli::UsageError(L"cleaner", error);
  // MultiUser is set on every browser either way, so without --all-users a stored multi-user
  // choice is switched off.
  for (auto& b : options.Browser) b.MultiUser = args.Has(L"--all-users");
  if (args.Has(L"--no-keep-cookies")) options.KeepCookies = false;
  if (args.Has(L"--keep-site-data")) options.KeepCookiesWebsiteData = true;
  if (args.HasValue(L"--safe-cookies")) {
    std::wstring file = args.Value(L"--safe-cookies");
    // An unreadable list is a runtime failure, not a usage error.
    if (!safecookies::ReadLines(file, options.SafeCookies)) {
      cli::Err(L"lumentra-cli cleaner: cannot read the safe-cookie list " + file);
      return cli::kFailure;
    }
  } else {
    safecookies::LoadStoredList(options.SafeCookies);
  }

  // The cleaner keeps a pointer to this tree; declaring the tree before ic makes it outlive the
  // cleaner, since locals are destroyed in reverse order.
  TVirtualDrawTree tree;
  std::unique_ptr<TInternetCleaner2> ic;
  if (args.HasValue(L"--profile")) {
    std::wstring dir = str::ExcludeTrailingBackslash(args.Value(L"--profile"));
    if (GetFileAttributesW(str::LongPath(dir).c_str()) == INVALID_FILE_ATTRIBUTES) {
      cli::Err(L"lumentra-cli cleaner: no such folder " + dir);
      return cli::kFailure;
    }
    ic = std::make_unique<TInternetCleaner2>(&tree, TCleanerShellFolders{dir + L"\\AppData\\Roaming\\", dir + L"\\AppData\\Local\\"});
  } else {
    ic = std::make_unique<TInternetCleaner2>(&tree);
  }

  std::vector<std::wstring> running;
  // Only browsers chosen for the search are checked, and their keys go into running_browsers of
  // the summary.
  for (TBrowserType b : {bt_FireFox, bt_Chrome, bt_EdgeChrome})
    if (options[b].Search && ic->is_Browser_running(b)) running.push_back(CleanerBrowserKey(b));

  RunCleanerSearch(*ic, tree, options, nullptr, {});
  // Counted before any deletion; the report and the search summary both use this number.
  int rows = CountCleanerRows(tree);
  int64_t bytes = 0;
  // Group nodes and nodes without data are skipped, so bytes sums object sizes only; with --clean
  // the loop only totals bytes and prints no rows.
  tree.ForEach([&](TVirtualNode* n) {
    TCleanerNode* d = tree.GetNodeData<TCleanerNode>(n);
    if (!d || d->IsGroup) return;
    bytes += d->Size;
    if (!preview) return;
    cli::JsonLine line;
    line.Add("browser", CleanerBrowserKey(d->Browser))
        .Add("kind", CleanerKindKey(d->ObjectType))
        .Add("name", d->Name)
        .Add("location", d->Location)
        .Add("size", (int64_t)d->Size)
        .Add("checked", tree.IsChecked(n));
    if (d->Extra.empty())
      line.AddNull("host");
    else
      line.Add("host", d->Extra);
    // Without a host the object can't be safe-listed, so the trusted-cookie lookup is skipped.
    line.Add("safe_listed", !d->Extra.empty() && ic->is_TrustedCookie(d->Extra));
    line.Print();
  });
  if (args.HasValue(L"--report")) {
    std::wstring file = str::Trim(args.Value(L"--report"));
    // A false return is only an error when the tree has nodes; with nothing found the missing
    // report is not treated as a failure.
    if (!WriteCleanerReport(tree, file, rows) && tree.TotalCount() > 0) {
      cli::Err(L"lumentra-cli cleaner: cannot write the report " + file);
      return cli::kFailure;
    }
  }
  cli::JsonLine()
      .Add("summary", L"search")
      .Add("objects", rows)
      .Add("bytes", bytes)
      .Add("files_scanned", (int)ic->Stat_ScannedFiles.load())
      .Add("folders_scanned", (int)ic->Stat_ScannedFolders.load())
      .Add("db_entries_scanned", ic->Stat_ScannedDBEntries)
      .AddRaw("running_browsers", JsonList(running))
      .Print();
  // Preview ends after the search summary and deletes nothing.
  if (preview) return cli::kSuccess;

  // Deletion runs over the same tree; its return value is printed as files_removed beside the
  // cleaner's own counters.
  int removed = RunCleanerDeletion(*ic, tree, nullptr, {});
  cli::JsonLine()
      .Add("summary", L"clean")
      .Add("objects_removed", ic->Stat_DeletedTreeObjects_forWartungsScan)
      .Add("files_removed", removed)
      .Add("files_deleted", ic->Stat_DeletedFiles)
      .Add("db_entries_deleted", ic->Stat_DeletedDBEntries)
      .Add("bytes_deleted", ic->Stat_DeletedBytes)
      .Add("not_deleted", ic->Stat_Errors_not_Deleted)
      .Add("objects_left", CountCleanerRows(tree))
      .Print();
  // Only objects that could not be deleted make the exit code a failure.
  return ic->Stat_Errors_not_Deleted > 0 ? cli::kFailure : cli::kSuccess;
}

cli::Register reg({L"cleaner", L"list or delete browser caches, cookies, site data and session files", kUsage,
                   RunCleaner});

}  // namespace
