/*
 * Provides test helpers that use real Windows resources. Scratch folders and registry keys are
 * removed in their destructors. A log sink collects lines under a mutex. Child processes can be
 * started in three ways: under a debugger to collect their debug output, with piped standard
 * streams, or as a handle the test waits on and kills. ProgramInstanceLock makes test programs
 * take turns on one named mutex, and the remaining functions read and write whole files, build
 * UTF-16LE bytes, list another process's windows and post clicks to them.
 */
#include "TestSupport.h"

#include <objbase.h>
#include <shellapi.h>

#include <thread>

#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"

namespace testing_support {

// An unset or empty variable gives an empty string, and so does a value of 4096 characters or
// more, because GetEnvironmentVariableW then returns the size it needs instead of copying. For
// example, "/tmp/b" comes back as "Z:\tmp\b".
static std::wstring EnvPath(const wchar_t* name) {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  if (n == 0 || n >= 4096) return {};
  std::wstring v(buf, n);
  // ctest passes Unix paths; Wine maps them through the Z: drive.
  if (!v.empty() && v[0] == L'/') v = L"Z:" + str::ReplaceAll(v, L"/", L"\\");
  return v;
}

std::wstring TestExeDir() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
  // Only the n characters that GetModuleFileNameW reports are passed on, so the unused rest of the
  // buffer is ignored.
  return str::ExtractFileDir(std::wstring(buf, n));
}

std::wstring DistDir() {
  std::wstring d = EnvPath(L"LUMENTRA_DIST");
  // The ".." is left in the path as is, so C:\b\tests gives C:\b\tests\..\dist.
  return d.empty() ? TestExeDir() + L"\\..\\dist" : d;
}

std::wstring SourceDir() { return EnvPath(L"LUMENTRA_SOURCE"); }

static std::wstring NewGuidText() {
  GUID g;
  CoCreateGuid(&g);
  wchar_t buf[64];
  StringFromGUID2(g, buf, 64);
  // StringFromGUID2 writes 38 characters with braces, and substr(1, 36) drops the braces so the
  // text fits into a folder or key name.
  return std::wstring(buf).substr(1, 36);
}

// Deletes depth first, and every failure is ignored. Each entry is set to normal attributes so
// that read-only files can be deleted. Real subfolders are recursed into, while a directory
// reparse point is removed as a link without walking into its target. The folder itself is removed
// last, once it is empty.
static void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = path + L"\\" + name;
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(full);
      else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(full.c_str());
      else
        DeleteFileW(full.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(path.c_str());
}

ScratchDir::ScratchDir() {
  wchar_t tmp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH, tmp);
  // GetTempPathW ends its path with a backslash, which is dropped before appending. The GUID gives
  // each instance a folder of its own, so tests running side by side never share one.
  path_ = str::ExcludeTrailingBackslash(tmp) + L"\\lmtest-" + NewGuidText();
  CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

// Only the key name is built here; no key is created. The destructor deletes the key whether or
// not the test ever wrote it.
ScratchRegKey::ScratchRegKey(HKEY root) : root_(root), key_(L"SOFTWARE\\LumentraTests\\" + NewGuidText()) {}
ScratchRegKey::~ScratchRegKey() { Reg_DeleteKey(root_, key_); }

LogCapture::LogCapture() {
  // The sink locks the same mutex as lines() and Clear(), so an append never overlaps a read or a
  // clear. The destructor sets the sink back to null.
  SetLogSinkForTests([this](std::wstring_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(line);
  });
}
LogCapture::~LogCapture() { SetLogSinkForTests(nullptr); }
// Returns a copy taken under the lock, so Contains and ContainsPart loop over it without holding
// the mutex.
std::vector<std::wstring> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}
bool LogCapture::Contains(const std::wstring& exactLine) const {
  for (auto& l : lines())
    if (l == exactLine) return true;
  return false;
}
bool LogCapture::ContainsPart(const std::wstring& part) const {
  for (auto& l : lines())
    if (l.find(part) != std::wstring::npos) return true;
  return false;
}
void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

// DEBUG_ONLY_THIS_PROCESS makes only this child, not its own children, report events here.
// WaitForDebugEvent returns only events for processes the calling thread started, so the whole
// loop must stay on this thread. Each event received must be answered by ContinueDebugEvent, or
// the child stays frozen.
DebuggedRun RunUnderDebugger(const std::wstring& commandLine, DWORD timeoutMs) {
  DebuggedRun r;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &si, &pi))
    return r;
  r.started = true;
  const DWORD start = GetTickCount();
  bool killed = false;
  for (bool done = false; !done;) {
    // The clock is checked on every event, so a child that never stops talking still times out.
    const DWORD waited = GetTickCount() - start;
    // On timeout the child is terminated but the loop keeps pumping, so the exit event and its
    // code still arrive. If no exit event comes within 30 s of the timeout, the debugger detaches
    // and gives up.
    if (!killed && waited > timeoutMs) {
      r.timedOut = killed = true;
      TerminateProcess(pi.hProcess, 1);
    } else if (killed && waited > timeoutMs + 30000) {
      DebugActiveProcessStop(pi.dwProcessId);  // the exit never came; let the child go
      break;
    }
    DEBUG_EVENT ev{};
    // If no event arrives within 100 ms, the loop goes round to check the clock again; no
    // ContinueDebugEvent is owed in that case.
    if (!WaitForDebugEvent(&ev, 100)) continue;
    DWORD status = DBG_CONTINUE;
    switch (ev.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        // These events hand the debugger an open handle to the image file, and it is closed here
        // so the file is not held open.
        if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT: {
        const auto& d = ev.u.DebugString;
        // Sized at two bytes per unit for wide strings. After the read, trailing zeros are cut by
        // strnlen and line ends are stripped, so "done\r\n" is stored as "done".
        std::string text(d.nDebugStringLength * (d.fUnicode ? 2 : 1), '\0');
        SIZE_T got = 0;
        if (!text.empty() && ReadProcessMemory(pi.hProcess, d.lpDebugStringData, text.data(), text.size(), &got)) {
          text.resize(got);
          // got / 2 counts only whole wchar_t units before the text is converted to UTF-8.
          if (d.fUnicode) text = str::WideToUtf8(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), got / 2));
          text.resize(strnlen(text.c_str(), text.size()));
          while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
          r.lines.push_back(text);
        }
        break;
      }
      case EXCEPTION_DEBUG_EVENT:
        // The loader's breakpoint is ours to pass; every other exception is the child's own.
        if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        r.exitCode = ev.u.ExitProcess.dwExitCode;
        // The loop ends after the ContinueDebugEvent for this last event.
        done = true;
        break;
      default:
        break;
    }
    ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

// Reads until ReadFile fails or returns zero bytes. On a pipe that happens only once every write
// end is closed; on a file, as in ReadFileBytes, it happens at end of file.
static void DrainPipe(HANDLE h, std::string* out) {
  char buf[4096];
  DWORD n;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out->append(buf, n);
}

// Three inheritable pipes become the child's standard streams. The parent's own ends are made
// non-inheritable, so the child never holds them and its stdin can reach end of file. Stdin is
// written on one thread and stdout and stderr are drained on two more, so a child blocked on a
// full pipe cannot stall the test.
ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& workDir,
                         const std::string& stdinData) {
  ProcessResult r;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE outR, outW, errR, errW, inR, inW;
  CreatePipe(&outR, &outW, &sa, 0);
  CreatePipe(&errR, &errW, &sa, 0);
  CreatePipe(&inR, &inW, &sa, 0);
  SetHandleInformation(outR, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errR, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(inW, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = outW;
  si.hStdError = errW;
  si.hStdInput = inR;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  r.started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             workDir.empty() ? nullptr : workDir.c_str(), &si, &pi);
  // The parent's copies of the child's ends are closed right away. The readers then see end of
  // file once the child has closed its own ends, whether it exits or is terminated.
  CloseHandle(outW);
  CloseHandle(errW);
  CloseHandle(inR);
  if (!r.started) {
    CloseHandle(outR);
    CloseHandle(errR);
    CloseHandle(inW);
    return r;
  }
  std::thread tin([&] {
    DWORD n;
    if (!stdinData.empty()) WriteFile(inW, stdinData.data(), (DWORD)stdinData.size(), &n, nullptr);
    CloseHandle(inW);
  });
  std::thread tout(DrainPipe, outR, &r.out), terr(DrainPipe, errR, &r.err);
  if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    r.timedOut = true;
    TerminateProcess(pi.hProcess, 259);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  GetExitCodeProcess(pi.hProcess, &r.exitCode);
  // Joining waits for the readers to reach end of file, so r.out and r.err are complete before
  // returning.
  tin.join();
  tout.join();
  terr.join();
  CloseHandle(outR);
  CloseHandle(errR);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

// Creates or opens the mutex without taking it, then waits up to ten minutes for it. held_ stays
// false after a timeout or a failed wait, and the destructor releases the mutex only when held_ is
// true.
ProgramInstanceLock::ProgramInstanceLock() : mutex_(CreateMutexW(nullptr, FALSE, L"LumentraTests_ProgramInstance")) {
  if (!mutex_) return;
  // Another test program's run of the program ends within minutes; one that died holding the
  // lock leaves it abandoned, which hands it over as well.
  DWORD r = WaitForSingleObject(mutex_, 10 * 60 * 1000);
  held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

ProgramInstanceLock::~ProgramInstanceLock() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}

ChildProcess::~ChildProcess() {
  Kill();
  // Kill runs before the handle is closed, because Kill needs the handle to terminate the child
  // and wait for it.
  if (process_) CloseHandle(process_);
}

bool ChildProcess::Start(const std::wstring& commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  // Only the process handle and id are kept. The thread handle is closed at once, and no handles
  // are inherited.
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  pid_ = pi.dwProcessId;
  return true;
}

bool ChildProcess::WaitExit(DWORD timeoutMs, DWORD* exitCode) {
  // Returns false both on timeout and when nothing was started. exitCode is written only after the
  // process has ended.
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(process_, exitCode);
  return true;
}

bool ChildProcess::WaitReady(const std::function<bool()>& ready, DWORD timeoutMs, std::string* why) {
  DWORD start = GetTickCount();
  for (;;) {
    // ready is checked first on every round, so a condition that already holds succeeds even with
    // a timeout of zero.
    if (ready()) return true;
    DWORD code = 0;
    // When the child is gone or was never started, ready is checked once more, since it may have
    // become true just before the exit. why is filled in even if that last check succeeds; a child
    // that exits with 0 first gives "...exit code 0".
    if (!process_ || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
      if (process_) GetExitCodeProcess(process_, &code);
      if (why) *why = "the child ended before it was ready, exit code " + std::to_string(code);
      return ready();
    }
    // Unsigned subtraction of tick counts stays correct when GetTickCount wraps around.
    if (GetTickCount() - start > timeoutMs) {
      if (why) *why = "the child was not ready after " + std::to_string(timeoutMs) + " ms";
      return false;
    }
    Sleep(10);
  }
}

void ChildProcess::Kill() {
  // A zero wait that times out means the child is still running, and only then is it terminated
  // with exit code 1. The 5 s wait lets the process be gone before the caller goes on.
  if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file, and a share mode of 0 keeps others out while
  // writing. The function returns true only if every byte was written.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr) && n == bytes.size();
  CloseHandle(h);
  return ok;
}

std::string Utf16LE(const std::wstring& s, bool bom) {
  std::string out = bom ? "\xFF\xFE" : "";
  for (wchar_t c : s) {
    // Each unit is written low byte first, so L"A" with the mark gives the bytes FF FE 41 00.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string out;
  // Full sharing lets the test read a file that the program under test still holds open. A missing
  // file gives no bytes, just like an empty file.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  DrainPipe(h, &out);
  CloseHandle(h);
  return out;
}

bool FileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  // Returns false for folders as well as for missing paths.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Wrapping in quotes keeps a path with spaces as one argument: C:\a b\x.exe becomes "C:\a
// b\x.exe".
std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

namespace {
// Callback for EnumChildWindows. Returning TRUE keeps the enumeration going. buf is cleared
// between the two calls, so a window whose text cannot be read gets empty text instead of its
// class name. Both class and text are cut at 511 characters.
BOOL CALLBACK CollectChild(HWND h, LPARAM p) {
  ChildWindow c;
  c.h = h;
  wchar_t buf[512] = {};
  GetClassNameW(h, buf, 512);
  c.cls = buf;
  buf[0] = 0;
  GetWindowTextW(h, buf, 512);
  c.text = buf;
  c.style = GetWindowLongW(h, GWL_STYLE);
  reinterpret_cast<std::vector<ChildWindow>*>(p)->push_back(std::move(c));
  return TRUE;
}
}  // namespace

std::vector<ChildWindow> ChildrenOf(HWND w) {
  std::vector<ChildWindow> out;
  EnumChildWindows(w, CollectChild, reinterpret_cast<LPARAM>(&out));
  return out;
}

HWND MainWindowOf(DWORD pid) {
  // Walks every top-level window of that class in turn. It returns the first one that is both
  // visible and owned by pid, so hidden windows of the same class are skipped.
  for (HWND w = FindWindowW(L"TForm_KV7", nullptr); w; w = FindWindowExW(nullptr, w, L"TForm_KV7", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

void ClickMiddle(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  // The point is the centre of the client area, so a 100×40 client is clicked at (50, 20).
  LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(h, WM_MOUSEMOVE, 0, at);
  PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(h, WM_LBUTTONUP, 0, at);
}

}  // namespace testing_support
