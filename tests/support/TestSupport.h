#pragma once
// Shared test helpers: scratch folders and registry keys, log capture, child processes.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// Program folder of the built program (build/dist) and the source tree, as Windows paths.
std::wstring DistDir();
std::wstring SourceDir();
std::wstring TestExeDir();  // folder of the running test executable

// A fresh empty folder below the temp folder, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// A unique registry key below root\SOFTWARE\LumentraTests (64-bit view), deleted at the end.
class ScratchRegKey {
 public:
  explicit ScratchRegKey(HKEY root = HKEY_LOCAL_MACHINE);
  ~ScratchRegKey();
  ScratchRegKey(const ScratchRegKey&) = delete;
  ScratchRegKey& operator=(const ScratchRegKey&) = delete;
  HKEY root() const { return root_; }
  const std::wstring& key() const { return key_; }
  std::wstring sub(const std::wstring& name) const { return key_ + L"\\" + name; }

 private:
  HKEY root_;
  std::wstring key_;
};

// Captures the log lines of this process (exact UTF-16 text) while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::wstring> lines() const;
  bool Contains(const std::wstring& exactLine) const;
  bool ContainsPart(const std::wstring& part) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::wstring> lines_;
};

// Runs a command line as a debugged child and collects the lines it sends to the debug output.
// Nothing outside the child is touched: a system-wide debug-output monitor would make every
// other process of the session wait on it, and after it ends Wine lets their log calls wait
// 10 s each for as long as one of them still has the monitor's objects open.
struct DebuggedRun {
  bool started = false;
  bool timedOut = false;  // killed after the timeout
  DWORD exitCode = 0;
  std::vector<std::string> lines;  // as sent (ANSI; UTF-8 if sent as UTF-16), line ends removed
};
DebuggedRun RunUnderDebugger(const std::wstring& commandLine, DWORD timeoutMs = 60000);

struct ProcessResult {
  bool started = false;
  bool timedOut = false;   // killed after the timeout
  DWORD exitCode = 0;
  std::string out, err;    // raw bytes of stdout and stderr
};

// Runs a command line and waits up to timeoutMs; the child is killed on timeout.
ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 60000, const std::wstring& workDir = L"",
                         const std::string& stdinData = "");

// A started child process that a test controls (kill, wait).
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  bool Start(const std::wstring& commandLine);
  bool WaitExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
  // Waits until `ready` holds (polled every 10 ms) while the child runs. Fails at once when the
  // child ends first, and after timeoutMs; `why` then says which. Starting a process under a
  // busy Wine can take many seconds, so callers give generous timeouts.
  bool WaitReady(const std::function<bool()>& ready, DWORD timeoutMs, std::string* why = nullptr);
  void Kill();
  DWORD pid() const { return pid_; }
  HANDLE handle() const { return process_; }

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// The program runs once per Wine session (a second start ends at once, exit code 0, and brings the
// first one forward), and the test programs of different folders run side by side in one session:
// a test that starts the program holds this lock from before the start until the program has
// ended (declare it before the ChildProcess). It waits for the other test programs' runs.
class ProgramInstanceLock {
 public:
  ProgramInstanceLock();
  ~ProgramInstanceLock();
  ProgramInstanceLock(const ProgramInstanceLock&) = delete;
  ProgramInstanceLock& operator=(const ProgramInstanceLock&) = delete;
  bool held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

// Whole-file helpers.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::string ReadFileBytes(const std::wstring& path);
// The bytes of a UTF-16LE text file, with its byte order mark unless bom is false.
std::string Utf16LE(const std::wstring& s, bool bom = true);
bool FileExists(const std::wstring& path);
// Quotes a path or argument for a command line.
std::wstring Quote(const std::wstring& s);

// Another process's windows as a screen reader sees them.
struct ChildWindow {
  HWND h = nullptr;
  std::wstring cls, text;  // window class and the text the window carries
  LONG style = 0;
};
std::vector<ChildWindow> ChildrenOf(HWND w);  // every descendant, in enumeration order
// The visible main window of the program running as process `pid`, or null.
HWND MainWindowOf(DWORD pid);
// A mouse click in the middle of a window (posted, so it works across processes).
void ClickMiddle(HWND h);
// Polls `cond` every 10 ms for up to timeoutMs.
template <typename F>
bool WaitFor(F cond, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (cond()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
}

}  // namespace testing_support
