#include "app/SystemFunctions.h"

#include <shlobj.h>

#include <vector>

#include "app/Handles.h"

namespace {
template <typename Fn>
Fn Kernel32Proc(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}
}  // namespace

bool DisableFsRedirection(PVOID& oldState) {
  auto fn = Kernel32Proc<BOOL(WINAPI*)(PVOID*)>("Wow64DisableWow64FsRedirection");
  return fn && fn(&oldState);
}

bool EnableFsRedirection() {
  auto fn = Kernel32Proc<BOOLEAN(WINAPI*)(BOOLEAN)>("Wow64EnableWow64FsRedirection");
  return fn && fn(TRUE);
}

bool RevertFsRedirection(PVOID oldState) {
  auto fn = Kernel32Proc<BOOL(WINAPI*)(PVOID)>("Wow64RevertWow64FsRedirection");
  return fn && fn(oldState);
}

int RunAndWait(const std::wstring& commandLine, const std::wstring& currentFolder, WORD showState) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = showState;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE, nullptr,
                      currentFolder.empty() ? nullptr : currentFolder.c_str(), &si, &pi))
    return -1;
  UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = (DWORD)-1;
  if (!GetExitCodeProcess(process.get(), &code)) return -1;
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
