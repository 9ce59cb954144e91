// env: what the program detects about this machine (folders, Windows version, interactive user).
#include "app/AppContext.h"
#include "app/Environment.h"
#include "cli/Cli.h"

namespace {

// Parse is given no known options and any positional argument is refused, so only a bare env
// prints the single object built from AppContext.
int RunEnv(const std::vector<std::wstring>& argv) {
  cli::Args args;
  std::wstring error;
  if (!args.Parse(argv, {}, {}, error)) return cli::UsageError(L"env", error);
  if (!args.Positional().empty()) return cli::UsageError(L"env", L"unexpected argument " + args.Positional()[0]);
  const TAppContext& c = AppContext();
  cli::JsonLine()
      .Add("ProductDisplayName", c.ProductDisplayName)
      .Add("ProductVersion", c.ProductVersion)
      .Add("ProgramFolder", c.ProgramFolder)
      .Add("WindowsFolder", c.WindowsFolder)
      .Add("SystemFolder", c.SystemFolder)
      .Add("UserTempFolder", c.UserTempFolder)
      .Add("IsWow64", c.IsWow64)
      .Add("ReportedVersion", std::to_wstring(c.ReportedMajor) + L"." + std::to_wstring(c.ReportedMinor))
      .Add("IsWindows8OrLater", c.IsWindows8OrLater)
      .Add("IsWindows10", c.IsWindows10)
      .Add("IsWindows11", c.IsWindows11)
      .Add("CurrentUserSid", c.CurrentUserSid)
      .Print();
  return cli::kSuccess;
}

// Registered at namespace scope, so the command exists once static initialization has run.
cli::Register reg({L"env", L"print what the program detects about this machine",
                   L"Usage: lumentra-cli env\n  One object: folders, Windows version flags, interactive user SID.",
                   RunEnv});

}  // namespace
