/*
 * Wraps Win32 calls for WOW64 file-system redirection, for running a child process and waiting for
 * it, for shell folder lookup, for command-line quoting, and for finding or ending processes by
 * executable name. The redirection functions get their entry points through dyn::Kernel32 and
 * return false where one is missing. Process handles are held in UniqueKernelHandle, so they close
 * on every return path. Counting and terminating share one snapshot walk that calls back once per
 * matching process id.
 */
#include "app/SystemFunctions.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <vector>

#include "app/DynCalls.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "app/Str.h"

// oldState must be handed unchanged to RevertFsRedirection to restore the earlier setting.
bool DisableFsRedirection(PVOID& oldState) {
  auto fn = dyn::Kernel32().Wow64DisableWow64FsRedirection;
  return fn && fn(&oldState);
}

bool EnableFsRedirection() {
  auto fn = dyn::Kernel32().Wow64EnableWow64FsRedirection;
  return fn && fn(TRUE);
}

bool RevertFsRedirection(PVOID oldState) {
  auto fn = dyn::Kernel32().Wow64RevertWow64FsRedirection;
  return fn && fn(oldState);
}

int RunAndWait(const std::wstring& commandLine, const std::wstring& currentFolder, WORD showState) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = showState;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command-line buffer, so it gets a writable, null-terminated
  // copy instead of the string's own data.
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE, nullptr,
                      currentFolder.empty() ? nullptr : currentFolder.c_str(), &si, &pi)) {
    Log(L"** could not start " + commandLine + L" (system error " + std::to_wstring(GetLastError()) + L")");
    return -1;
  }
  UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
    Log(L"** could not wait for " + commandLine + L" (system error " + std::to_wstring(GetLastError()) + L")");
    return -1;
  }
  DWORD code = (DWORD)-1;
  if (!GetExitCodeProcess(process.get(), &code)) {
    Log(L"** no exit code from " + commandLine + L" (system error " + std::to_wstring(GetLastError()) + L")");
    return -1;
  }
  // The DWORD exit code is reinterpreted as int, so codes from 0x80000000 up come back negative.
  return (int)code;
}

std::wstring GetShellFolderPath(HWND owner, int folderId) {
  wchar_t buf[MAX_PATH + 1] = {};
  if (FAILED(SHGetFolderPathW(owner, folderId, nullptr, SHGFP_TYPE_CURRENT, buf))) return {};
  return buf;
}

std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

template <typename F>
static void ForEachProcessNamed(const std::wstring& exeName, F f) {
  UniqueKernelHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return;
  PROCESSENTRY32W pe{};
  pe.dwSize = sizeof pe;
  // Process id 0 is skipped, and names are compared ignoring case against the bare executable
  // name.
  for (BOOL ok = Process32FirstW(snap.get(), &pe); ok; ok = Process32NextW(snap.get(), &pe))
    if (pe.th32ProcessID != 0 && str::SameText(pe.szExeFile, exeName)) f(pe.th32ProcessID);
}

int CountProcessesByName(const std::wstring& exeName) {
  if (exeName.empty()) return 0;
  int n = 0;
  ForEachProcessNamed(exeName, [&](DWORD) { ++n; });
  return n;
}

// This process is skipped. Each opened process is awaited for up to 2 seconds, and it counts as
// soon as TerminateProcess succeeds, whether or not that wait finished in time.
int TerminateProcessesByName(const std::wstring& exeName) {
  if (exeName.empty()) return 0;
  int n = 0;
  ForEachProcessNamed(exeName, [&](DWORD pid) {
    if (pid == GetCurrentProcessId()) return;
    UniqueKernelHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (p && TerminateProcess(p.get(), 1)) {
      WaitForSingleObject(p.get(), 2000);
      ++n;
    }
  });
  return n;
}
