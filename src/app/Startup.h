#pragma once
// Process start: command line, single instance, start-up checks. The start sequence that uses
// them is the program's main (app/main/Program.h).
#include <windows.h>

#include <string>
#include <vector>

enum class TStartMode {
  Normal,                   // no argument, -NOVERSION, -SHOWALLPROBLEMS: start page opens
  Save,                     // -SAVE: translation dump
  Task,                     // -TASK: no start page, navigation locked
  ContextUndeleteRecycle,   // -CONTEXTUNDELETERECYCLE: no start page, recycle-bin search on first show
  Other                     // any other text: no start page
};

struct TCommandLine {
  std::wstring FirstArgument;   // upper case; empty when absent
  TStartMode Mode = TStartMode::Normal;
  bool OpensStartPage() const { return Mode == TStartMode::Normal; }
};

// Only the first argument counts, compared exactly after upper-casing.
TCommandLine ParseCommandLine(const std::vector<std::wstring>& argsWithoutProgram);
TCommandLine ParseProcessCommandLine();
const TCommandLine& StartCommandLine();   // as parsed at start

// Single-instance guard: true when another instance runs (its window was restored and brought
// to the front) and this process must end silently.
bool AnotherInstanceRunning();

// Administrator checks. The group test looks for BUILTIN\Administrators in the thread's (or the
// process's) token; the write test proves the rights by writing and deleting CheckRights.
bool TokenHasAdministratorsGroup();
bool ProveAdminRightsByWriting();

// String SID of the user of explorer.exe in the active console session, or empty.
std::wstring FindInteractiveUserSid();

// Closes the single-instance mutex this process holds (at the very end of the process).
void ReleaseSingleInstance();
// Remembers the command line parsed at start (StartCommandLine).
void SetStartCommandLine(const TCommandLine& commandLine);

// The messages of the start-up checks.
inline constexpr wchar_t kMsgNeedsXP[] = L"This software requires Windows XP or higher!";
inline constexpr wchar_t kMsgNeedsAdmin[] =
    L"This software requires full administrator-rights! Please start this software as Administrator.";
inline constexpr wchar_t kMsgNeedsUac[] =
    L"This software requires full administrator-rights! Please enable \"User Account Control\" (UAC) and start this "
    L"software as Administrator.";
