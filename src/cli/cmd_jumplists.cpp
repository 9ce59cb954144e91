// jumplists: the used objects of the jump lists and recent-items shortcuts, and their deletion.
// appid: the application identifier Windows gives a program.
#include <windows.h>

#include "app/Handles.h"
#include "app/Str.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "cli/Cli.h"
#include "jumplists/nogui_JumpLists.h"

namespace {

// Maps the source to the text of the source field; a value outside the three cases gives an empty
// string.
const wchar_t* SourceName(TJumpListSource s) {
  switch (s) {
    case TJumpListSource::Automatic: return L"automatic";
    case TJumpListSource::Custom: return L"custom";
    case TJumpListSource::RecentLink: return L"recent_link";
  }
  return L"";
}

// LastUsed is turned into a UTC FILETIME and then into ISO text for last_used.
void PrintRow(const TJumpListNode& d) {
  cli::JsonLine()
      .Add("opened_with", d.OpenedWith)
      .Add("opened_object", d.OpenedObject)
      .Add("calls", d.Calls)
      .Add("last_used", cli::IsoUtcFromFileTime(DateTimeToUtcFileTime(d.LastUsed)))
      .Add("user", d.UserName)
      .Add("appid", d.AppID)
      .Add("source_file", d.SourceFile)
      .Add("source", SourceName(d.Source))
      .Add("category", d.Category)
      .Print();
}

// Runs in one of three modes: --delete clears the accounts' lists, --file reads one file, and
// otherwise every chosen account is searched and its objects printed.
int RunJumpLists(const std::vector<std::wstring>& argv) {
  cli::Args args;
  std::wstring error;
  if (!args.Parse(argv,
                  {L"--all-users", L"--no-files", L"--no-folders", L"--show-other", L"--unknown-only",
                   L"--no-filter-quickaccess", L"--no-filter-recent", L"--delete", L"--yes"},
                  {L"--user", L"--file"}, error))
    return cli::UsageError(L"jumplists", error);
  if (!args.Positional().empty()) return cli::UsageError(L"jumplists", L"unexpected argument " + args.Positional()[0]);
  bool hasFile = args.HasValue(L"--file"), hasUser = args.HasValue(L"--user"), allUsers = args.Has(L"--all-users");
  // The three booleans are summed as integers, so any two of them together are refused; none at
  // all means the running account.
  if ((int)hasFile + (int)hasUser + (int)allUsers > 1)
    return cli::UsageError(L"jumplists", L"--file, --user and --all-users exclude each other");
  // Deletion works per account, so a single file can't be its target.
  if (hasFile && args.Has(L"--delete")) return cli::UsageError(L"jumplists", L"--delete works on accounts, not on --file");
  if (args.Has(L"--delete") && !cli::RequireYes(args, L"jumplists")) return cli::kUsage;

  std::vector<std::wstring> users;
  if (allUsers) {
    users = UserAccounts();
  } else if (hasUser) {
    std::wstring name = args.Value(L"--user");
    // An account is a folder name below the users folder, nothing more.
    if (name.empty() || name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos || name == L"." || name == L"..")
      return cli::UsageError(L"jumplists", L"not an account name: " + name);
    users.push_back(name);
  } else {
    // The empty name stands for the account running the program in Search_all and Delete_all.
    users.push_back(L"");
  }

  // Declared before tree and jl, so it is destroyed after them.
  ComScope com;
  TVirtualDrawTree tree;
  TJumpList jl(tree);
  // The same flags the view sets from its filter menu; "unknown only" clears the three type flags.
  jl.FLAG_SHOW_FILES = !args.Has(L"--no-files");
  jl.FLAG_SHOW_FOLDERS = !args.Has(L"--no-folders");
  jl.FLAG_SHOW_OTHER = args.Has(L"--show-other");
  jl.FLAG_SHOW_UNKNOWN_ONLY = args.Has(L"--unknown-only");
  // --unknown-only wins over --no-files, --no-folders and --show-other: with it, all three type
  // flags end up false whatever else was given.
  if (jl.FLAG_SHOW_UNKNOWN_ONLY) jl.FLAG_SHOW_FILES = jl.FLAG_SHOW_FOLDERS = jl.FLAG_SHOW_OTHER = false;
  jl.FLAG_FILTER_QUICKACCESS = !args.Has(L"--no-filter-quickaccess");
  jl.FLAG_FILTER_RECENTFOLDER = !args.Has(L"--no-filter-recent");

  // Each account is searched before its deletion, with the filter flags above; errors are summed
  // over all accounts and any error makes the exit code a failure, while one line is printed per
  // account regardless.
  if (args.Has(L"--delete")) {
    int total = 0;
    for (const auto& user : users) {
      jl.Search_all(user);  // the file count drives the progress only
      int errors = 0;
      jl.Delete_all(errors, nullptr, user);
      total += errors;
      cli::JsonLine().Add("user", user).Add("deleted", true).Add("errors", errors).Print();
    }
    return total == 0 ? cli::kSuccess : cli::kFailure;
  }

  if (hasFile) {
    std::wstring file = args.Value(L"--file");
    if (!FileExistsW(file)) {
      cli::Err(L"lumentra-cli jumplists: file not found: " + file);
      return cli::kFailure;
    }
    // The extension picks the parser; any file not ending in .lnk or the custom-list extension is
    // read as an automatic list.
    if (str::EndsWithNoCase(file, L".lnk")) {
      jl.Search_LinkFile(file, L"");
    } else if (str::EndsWithNoCase(file, kCustomListExtension)) {
      // The hash table must be filled before Get_AppName can resolve an appid to a program name.
      jl.App_Hashes_Init();
      jl.Search_CustomFile(file, jl.Get_AppName(str::Lower(AppIdFromCustomListFileName(file))), L"");
    } else {
      jl.App_Hashes_Init();
      // Lowercased so the comparison with kQuickAccessAppId and the name lookup see one spelling.
      std::wstring appId = str::Lower(AppIdFromJumpListFileName(file));
      jl.Search_File(file, jl.Get_AppName(appId), appId == kQuickAccessAppId, L"");
    }
  } else {
    for (const auto& user : users) jl.Search_all(user);
  }
  // Column 3 in descending order gives the newest-first order the usage text states.
  tree.SortTree(3, TSortDirection::sdDescending);
  tree.ForEach([&](TVirtualNode* n) {
    // Nodes without jump-list data are not printed.
    if (const TJumpListNode* d = tree.GetNodeData<TJumpListNode>(n)) PrintRow(*d);
  });
  return cli::kSuccess;
}

// Derives the jump-list appid for a program path: the path is expanded, uppercased, normalized and
// hashed, and the hash is shown as text and as a file name.
int RunAppId(const std::vector<std::wstring>& argv) {
  cli::Args args;
  std::wstring error;
  if (!args.Parse(argv, {}, {L"--path"}, error)) return cli::UsageError(L"appid", error);
  if (!args.Positional().empty()) return cli::UsageError(L"appid", L"unexpected argument " + args.Positional()[0]);
  if (!args.HasValue(L"--path") || args.Value(L"--path").empty()) return cli::UsageError(L"appid", L"--path is required");
  // Environment references are expanded before uppercasing, so a path written with a variable
  // hashes like its expanded form.
  std::wstring path = str::Upper(ExpandEnvironmentText(args.Value(L"--path")));
  TVirtualDrawTree tree;
  // The jump-list object is only needed for its path normalization; the tree exists because
  // TJumpList is built on one.
  TJumpList jl(tree);
  std::wstring normalized = jl.App_Hashes_NormalizePath(path);
  uint64_t hash = AppIdHashOfPath(normalized);
  std::wstring appId = str::Lower(AppIdToText(hash));
  // Windows names the file without leading zeros.
  size_t firstDigit = appId.find_first_not_of(L'0');
  // With appid 00ab12 the file name is ab12 plus kJumpListExtension; an appid of only zeros keeps
  // a single 0.
  std::wstring fileName = (firstDigit == std::wstring::npos ? L"0" : appId.substr(firstDigit)) + kJumpListExtension;
  std::wstring fixedName;
  cli::JsonLine line;
  line.Add("path", path)
      .Add("normalized_path", normalized)
      .Add("appid", appId)
      .Add("jumplist_file", fileName)
      .Add("fits_table", path.size() < kHashListFieldSize && normalized.size() < kHashListFieldSize);
  // A name is printed only when FixedAppIdName knows this appid; otherwise known_name is null.
  if (FixedAppIdName(appId, fixedName)) line.Add("known_name", fixedName);
  else line.AddNull("known_name");
  line.Print();
  return cli::kSuccess;
}

cli::Register regJumpLists(
    {L"jumplists", L"list (or delete) the jump lists and recent-items shortcuts",
     L"Usage: lumentra-cli jumplists [--user NAME | --all-users | --file PATH] [filters] [--delete --yes]\n"
     L"  Without an account option the account running the program is read.\n"
     L"  --file PATH             one *.automaticDestinations-ms, *.customDestinations-ms or *.lnk file\n"
     L"  --no-files              leave out objects that look like files\n"
     L"  --no-folders            leave out objects that look like folders\n"
     L"  --show-other            list objects that are no file-system paths\n"
     L"  --unknown-only          only jump-list objects of unknown applications (clears the three above)\n"
     L"  --no-filter-quickaccess keep Quick Access entries another application listed\n"
     L"  --no-filter-recent      keep shortcuts to objects a jump list listed\n"
     L"  --delete --yes          move every jump list (automatic and custom) and recent-items shortcut of\n"
     L"                          the accounts to the Recycle Bin; one line per account: {\"user\",\"deleted\",\"errors\"}\n"
     L"  One line per object: {\"opened_with\",\"opened_object\",\"calls\",\"last_used\",\"user\",\"appid\",\"source_file\",\n"
     L"  \"source\",\"category\"}, newest first; source is automatic, custom (a list the application keeps\n"
     L"  itself; category: its category) or recent_link (a shortcut of the recent-items folder).",
     RunJumpLists});

cli::Register regAppId({L"appid", L"the jump-list application identifier of a program",
                        L"Usage: lumentra-cli appid --path EXE\n"
                        L"  {\"path\",\"normalized_path\",\"appid\",\"jumplist_file\",\"fits_table\",\"known_name\"}",
                        RunAppId});

}  // namespace
