#include "TestSupport.h"

#include <objbase.h>
#include <shellapi.h>

#include <thread>

#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"

namespace testing_support {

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
  return str::ExtractFileDir(std::wstring(buf, n));
}

std::wstring DistDir() {
  std::wstring d = EnvPath(L"LUMENTRA_DIST");
  return d.empty() ? TestExeDir() + L"\\..\\dist" : d;
}

std::wstring SourceDir() { return EnvPath(L"LUMENTRA_SOURCE"); }

static std::wstring NewGuidText() {
  GUID g;
  CoCreateGuid(&g);
  wchar_t buf[64];
  StringFromGUID2(g, buf, 64);
  return std::wstring(buf).substr(1, 36);
}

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
  path_ = str::ExcludeTrailingBackslash(tmp) + L"\\lmtest-" + NewGuidText();
  CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

ScratchRegKey::ScratchRegKey(HKEY root) : root_(root), key_(L"SOFTWARE\\LumentraTests\\" + NewGuidText()) {}
ScratchRegKey::~ScratchRegKey() { Reg_DeleteKey(root_, key_); }

LogCapture::LogCapture() {
  SetLogSinkForTests([this](std::wstring_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(line);
  });
}
LogCapture::~LogCapture() { SetLogSinkForTests(nullptr); }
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

DebugOutputListener::DebugOutputListener() {
  bufferReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
  dataReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
  if (!bufferReady_ || !dataReady_ || !mapping_) return;
  view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 4096);
  if (!view_) return;
  thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
  ok_ = thread_ != nullptr;
  SetEvent(bufferReady_);
}

DWORD WINAPI DebugOutputListener::ThreadMain(void* p) {
  auto* self = static_cast<DebugOutputListener*>(p);
  while (!self->stop_) {
    if (WaitForSingleObject(self->dataReady_, 50) != WAIT_OBJECT_0) continue;
    const char* base = static_cast<const char*>(self->view_);
    DWORD pid = *reinterpret_cast<const DWORD*>(base);
    std::string text(base + 4, strnlen(base + 4, 4096 - 4));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->lines_.push_back({pid, text});
    }
    SetEvent(self->bufferReady_);
  }
  return 0;
}

DebugOutputListener::~DebugOutputListener() {
  stop_ = true;
  if (thread_) {
    WaitForSingleObject(thread_, 2000);
    CloseHandle(thread_);
  }
  if (view_) UnmapViewOfFile(view_);
  for (HANDLE h : {mapping_, dataReady_, bufferReady_})
    if (h) CloseHandle(h);
}

std::vector<DebugOutputListener::Line> DebugOutputListener::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

static void DrainPipe(HANDLE h, std::string* out) {
  char buf[4096];
  DWORD n;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out->append(buf, n);
}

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
  tin.join();
  tout.join();
  terr.join();
  CloseHandle(outR);
  CloseHandle(errR);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

ChildProcess::~ChildProcess() {
  Kill();
  if (process_) CloseHandle(process_);
}

bool ChildProcess::Start(const std::wstring& commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  pid_ = pi.dwProcessId;
  return true;
}

bool ChildProcess::WaitExit(DWORD timeoutMs, DWORD* exitCode) {
  if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(process_, exitCode);
  return true;
}

bool ChildProcess::WaitReady(const std::function<bool()>& ready, DWORD timeoutMs, std::string* why) {
  DWORD start = GetTickCount();
  for (;;) {
    if (ready()) return true;
    DWORD code = 0;
    if (!process_ || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
      if (process_) GetExitCodeProcess(process_, &code);
      if (why) *why = "the child ended before it was ready, exit code " + std::to_string(code);
      return ready();
    }
    if (GetTickCount() - start > timeoutMs) {
      if (why) *why = "the child was not ready after " + std::to_string(timeoutMs) + " ms";
      return false;
    }
    Sleep(10);
  }
}

void ChildProcess::Kill() {
  if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  bool ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr) && n == bytes.size();
  CloseHandle(h);
  return ok;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string out;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  DrainPipe(h, &out);
  CloseHandle(h);
  return out;
}

bool FileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

}  // namespace testing_support
