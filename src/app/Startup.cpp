#include "app/Startup.h"

#include <sddl.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include "app/AppContext.h"
#include "app/Handles.h"
#include "app/DynCalls.h"
#include "app/Options.h"
#include "app/Registry.h"
#include "app/Str.h"

namespace {
TCommandLine g_commandLine;
HANDLE g_instanceMutex = nullptr;
}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::wstring>& args) {
  TCommandLine cl;
  if (args.empty()) return cl;
  cl.FirstArgument = str::Upper(args[0]);
  const std::wstring& a = cl.FirstArgument;
  if (a.empty() || a == L"-NOVERSION" || a == L"-SHOWALLPROBLEMS") cl.Mode = TStartMode::Normal;
  else if (a == L"-SAVE") cl.Mode = TStartMode::Save;
  else if (a == L"-TASK") cl.Mode = TStartMode::Task;
  else if (a == L"-CONTEXTUNDELETERECYCLE") cl.Mode = TStartMode::ContextUndeleteRecycle;
  else cl.Mode = TStartMode::Other;
  return cl;
}

TCommandLine ParseProcessCommandLine() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args;
  for (int i = 1; argv && i < argc; ++i) args.emplace_back(argv[i]);
  if (argv) LocalFree(argv);
  return ParseCommandLine(args);
}

const TCommandLine& StartCommandLine() { return g_commandLine; }

bool AnotherInstanceRunning() {
  HANDLE m = CreateMutexW(nullptr, TRUE, L"Orvanta_LM1");
  if (m && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(m);
    if (HWND w = FindWindowW(L"TForm_KV7", nullptr)) {
      ShowWindow(w, SW_RESTORE);
      SetForegroundWindow(w);
    }
    return true;
  }
  g_instanceMutex = m;  // kept until the process ends
  return false;
}

bool TokenHasAdministratorsGroup() {
  HANDLE raw = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &raw) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
    return false;
  UniqueKernelHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<uint8_t> buf(size);
  if (!GetTokenInformation(token.get(), TokenGroups, buf.data(), size, &size)) return false;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins))
    return false;
  auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buf.data());
  bool found = false;
  for (DWORD i = 0; i < groups->GroupCount && !found; ++i) found = EqualSid(groups->Groups[i].Sid, admins);
  FreeSid(admins);
  return found;
}

bool ProveAdminRightsByWriting() {
  if (!Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckRights", 1)) return false;
  Reg_DeleteValue(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckRights");
  return true;
}

std::wstring FindInteractiveUserSid() {
  std::wstring result;
  auto enumProcesses = dyn::Wtsapi32().WTSEnumerateProcessesW;
  auto freeMemory = dyn::Wtsapi32().WTSFreeMemory;
  auto convert = dyn::Advapi32().ConvertSidToStringSidW;
  if (!enumProcesses || !freeMemory || !convert) return result;
  PWTS_PROCESS_INFOW list = nullptr;
  DWORD count = 0;
  if (!enumProcesses(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count) || !list) return result;
  DWORD console = WTSGetActiveConsoleSessionId();
  for (DWORD i = 0; i < count; ++i) {
    const WTS_PROCESS_INFOW& p = list[i];
    if (p.ProcessId == 0 || p.SessionId != console || !p.pProcessName) continue;
    if (str::Lower(p.pProcessName) != L"explorer.exe") continue;
    LPWSTR text = nullptr;
    if (p.pUserSid && convert(p.pUserSid, &text) && text) {
      result = text;
      LocalFree(text);
    }
    break;
  }
  freeMemory(list);
  return result;
}

void ReleaseSingleInstance() {
  if (g_instanceMutex) CloseHandle(g_instanceMutex);
  g_instanceMutex = nullptr;
}

void SetStartCommandLine(const TCommandLine& commandLine) { g_commandLine = commandLine; }
