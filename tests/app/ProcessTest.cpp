// Whole-program behaviour through separate processes: the single-instance guard, the console
// companion's contract, and the debug-output listener the other tests rely on.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Registry.h"
#include "app/Str.h"

using namespace testing_support;

namespace {

// Quotes the path so that a program folder with spaces stays one command-line argument.
std::wstring Exe(const wchar_t* name) { return Quote(DistDir() + L"\\" + name); }

// Walks every top-level window of the main form class and keeps the last one that pid owns;
// returns null when the process has none.
HWND FindMainWindowOf(DWORD pid) {
  HWND found = nullptr;
  for (HWND w = FindWindowW(L"TForm_KV7", nullptr); w; w = FindWindowExW(nullptr, w, L"TForm_KV7", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid) found = w;
  }
  return found;
}

TEST(SingleInstance, SecondStartEndsSilentlyAndRestoresTheFirstWindow) {
  ProgramInstanceLock oneProgram;  // other test programs start it too
  ASSERT_TRUE(oneProgram.held());
  ChildProcess first;
  ASSERT_TRUE(first.Start(Exe(L"lumentra.exe") + L" -TASK"));
  HWND w = nullptr;
  std::string why;
  // Waits up to two minutes for the first instance's window to be visible; the predicate stores
  // the window in w.
  ASSERT_TRUE(first.WaitReady([&] { return (w = FindMainWindowOf(first.pid())) != nullptr && IsWindowVisible(w); }, 120000,
                              &why))
      << "the first instance shows its main window: " << why;
  // Minimizing first lets the test see that the second start restores the window.
  ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor([&] { return IsIconic(w) != FALSE; }, 30000));

  // The second start must end on its own with code 0 and print nothing.
  ProcessResult second = RunProcess(Exe(L"lumentra.exe"), 30000);
  ASSERT_TRUE(second.started);
  EXPECT_FALSE(second.timedOut);
  EXPECT_EQ(second.exitCode, 0u);
  EXPECT_TRUE(second.out.empty() && second.err.empty()) << "no message of any kind";
  EXPECT_TRUE(WaitFor([&] { return !IsIconic(w); }, 30000)) << "the first window is restored";
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == w; }, 30000)) << "and brought to the front";
  // The test process itself owns no such window.
  EXPECT_EQ(FindMainWindowOf(GetCurrentProcessId()), nullptr);

  // Closing the main window ends the first instance, and WaitExit reports its exit code.
  PostMessageW(w, WM_CLOSE, 0, 0);
  DWORD code = 1;
  EXPECT_TRUE(first.WaitExit(30000, &code));
}

TEST(ConsoleCompanion, ExitCodesAndOutput) {
  struct Case {
    std::wstring args;
    DWORD code;
    const char* inOut;  // must appear on stdout
    const char* inErr;  // must appear on stderr
  } cases[] = {
      {L"--help", 0, "Usage: lumentra-cli", ""},
      {L"--version", 0, "01.00.10", ""},
      {L"", 2, "Usage: lumentra-cli", ""},
      {L"no-such-command", 2, "", "unknown command"},
      {L"stats --bogus", 2, "", "unknown option --bogus"},
      {L"stats extra", 2, "", "unexpected argument"},
      {L"stats --help", 0, "Usage: lumentra-cli stats", ""},
  };
  // An empty expected text is found in any output, so each case in effect checks only its
  // non-empty stream.
  for (const auto& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.args));
    ProcessResult r = RunProcess(Exe(L"lumentra-cli.exe") + L" " + c.args, 30000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, c.code);
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    // Exit code 2 marks usage errors, and these must print no JSON row.
    if (c.code == 2) {
      EXPECT_EQ(r.out.find('{'), std::string::npos) << "no result rows on a usage error";
    }
  }
}

TEST(ConsoleCompanion, StatsPrintsOneJsonObjectPerCounter) {
  // A value beyond 32 bits shows whether the full 64-bit counter reaches the output.
  Reg_WriteInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, L"KV_Starts", 12345678901LL);
  ProcessResult r = RunProcess(Exe(L"lumentra-cli.exe") + L" stats", 30000);
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits on LF only; a CR before it would stay in the line and fail the brace check below.
  for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(r.out.substr(start, nl - start));
  ASSERT_GE(lines.size(), 14u);
  // KV_Starts must be the first row, with its full value.
  EXPECT_EQ(lines[0], R"({"counter":"KV_Starts","value":12345678901,"present":true})");
  for (auto& l : lines) EXPECT_TRUE(l.front() == '{' && l.back() == '}') << l;
  EXPECT_NE(r.out.find(R"({"counter":"Files_undeleted",)"), std::string::npos);
}

TEST(DebugOutput, AChildsLogLinesReachItsDebugger) {
  // RunUnderDebugger collects the child's debug output as lines.
  DebuggedRun r = RunUnderDebugger(Exe(L"lumentra-cli.exe") + L" --version");
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0u);
  bool sawVersion = false;
  // rfind from position 0 works as a starts-with test.
  for (auto& l : r.lines) sawVersion = sawVersion || l.rfind("RTL WindowsVersion Build=", 0) == 0;
  EXPECT_TRUE(sawVersion) << "the environment detection of the child logs its version lines (" << r.lines.size()
                          << " lines)";
}

}  // namespace
