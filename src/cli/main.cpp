// lumentra-cli: every module's logic without the GUI, results as JSON Lines on stdout.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "app/AppContext.h"
#include "app/Environment.h"
#include "app/Registry.h"
#include "app/Startup.h"
#include "app/Str.h"
#include "cli/Cli.h"

namespace {

void PrintHelp() {
  std::wstring text = L"lumentra-cli " + AppContext().ProductVersion +
                      L": the console companion of " + AppContext().ProductDisplayName + L".\n\n"
                      L"Usage: lumentra-cli COMMAND [OPTIONS]\n"
                      L"       lumentra-cli --help | --version | COMMAND --help\n\n"
                      L"Results are JSON Lines (one UTF-8 object per line) on stdout; errors go to stderr.\n"
                      L"Exit codes: 0 success, 1 failure, 2 usage error.\n\nCommands:\n";
  std::vector<cli::Command> cmds = cli::Commands();
  // Sorted by name for the help text. Names are padded to 12 columns so the summaries line up, and
  // a longer name just pushes its summary to the right.
  std::sort(cmds.begin(), cmds.end(), [](auto& a, auto& b) { return std::wstring(a.name) < b.name; });
  for (const auto& c : cmds) {
    std::wstring name = c.name;
    name.resize(std::max<size_t>(name.size(), 12), L' ');
    text += L"  " + name + L"  " + c.summary + L"\n";
  }
  cli::Out(str::WideToUtf8(text));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Binary mode lets the UTF-8 bytes pass unchanged, with no LF to CR LF translation on either
  // stream.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DetectEnvironment();
  Reg_InitView(AppContext().IsWow64);
  if (AppContext().ReportedMajor >= 6) AppContext().CurrentUserSid = FindInteractiveUserSid();

  std::vector<std::wstring> args(argv + 1, argv + argc);
  // With no arguments the help is printed, but the exit code is 2, as for a usage error.
  if (args.empty()) {
    PrintHelp();
    return cli::kUsage;
  }
  if (args[0] == L"--help" || args[0] == L"-h" || args[0] == L"help") {
    PrintHelp();
    return cli::kSuccess;
  }
  if (args[0] == L"--version") {
    cli::Out(str::WideToUtf8(AppContext().ProductDisplayName + L" " + AppContext().ProductVersion) + "\n");
    return cli::kSuccess;
  }
  for (const auto& c : cli::Commands()) {
    if (args[0] != c.name) continue;
    std::vector<std::wstring> rest(args.begin() + 1, args.end());
    // --help anywhere after the command wins over everything else, even when it stands where an
    // option value would go.
    if (std::find(rest.begin(), rest.end(), L"--help") != rest.end()) {
      cli::Out(str::WideToUtf8(std::wstring(c.usage) + L"\n"));
      return cli::kSuccess;
    }
    // COM is set up around the command only. It is uninitialised only when the set-up succeeded,
    // which includes the case where it was already initialised.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int rc = c.run(rest);
    if (SUCCEEDED(hr)) CoUninitialize();
    return rc;
  }
  // Reached only when no registered command has that exact name.
  cli::Err(L"lumentra-cli: unknown command '" + args[0] + L"' (see lumentra-cli --help)");
  return cli::kUsage;
}
