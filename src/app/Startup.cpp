#include "app/Startup.h"

#include <sddl.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include "app/AppContext.h"
#include "app/Environment.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "app/Options.h"
#include "app/Registry.h"
#include "app/StartSteps.h"
#include "app/Stats.h"
#include "app/Str.h"
#include "browserdata/nogui_CommonWebStuff.h"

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
  HMODULE wts = LoadLibraryW(L"wtsapi32.dll");
  HMODULE adv = LoadLibraryW(L"advapi32.dll");
  using Enum_t = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, PWTS_PROCESS_INFOW*, DWORD*);
  using Free_t = void(WINAPI*)(PVOID);
  using Conv_t = BOOL(WINAPI*)(PSID, LPWSTR*);
  auto enumProcesses = wts ? reinterpret_cast<Enum_t>(reinterpret_cast<void*>(GetProcAddress(wts, "WTSEnumerateProcessesW"))) : nullptr;
  auto freeMemory = wts ? reinterpret_cast<Free_t>(reinterpret_cast<void*>(GetProcAddress(wts, "WTSFreeMemory"))) : nullptr;
  auto convert = adv ? reinterpret_cast<Conv_t>(reinterpret_cast<void*>(GetProcAddress(adv, "ConvertSidToStringSidW"))) : nullptr;
  if (enumProcesses && freeMemory && convert) {
    PWTS_PROCESS_INFOW list = nullptr;
    DWORD count = 0;
    if (enumProcesses(WTS_CURRENT_SERVER_HANDLE, 0, 1, &list, &count) && list) {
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
    }
  }
  if (adv) FreeLibrary(adv);
  if (wts) FreeLibrary(wts);
  return result;
}

namespace {
void ErrorBox(const wchar_t* text) {
  MessageBoxW(nullptr, text, AppContext().ProductDisplayName.c_str(), MB_OK | MB_ICONERROR);
}
}  // namespace

int RunProgram(HINSTANCE) {
  TAppContext& ctx = AppContext();
  // A: module initialisation.
  if (AnotherInstanceRunning()) return 0;
  DetectEnvironment();
  Reg_InitView(ctx.IsWow64);
  ctx.ShowAnimations = ReadShowAnimations();
  OleInitialize(nullptr);
  g_commandLine = ParseProcessCommandLine();

  // B1–B6.
  if (ctx.ReportedMajor < 5) {
    ErrorBox(kMsgNeedsXP);
    return 1;
  }
  if (!TokenHasAdministratorsGroup()) {
    ErrorBox(kMsgNeedsAdmin);
    return 1;
  }
  if (!ProveAdminRightsByWriting()) {
    ErrorBox(kMsgNeedsUac);
    return 1;
  }
  if (ctx.ReportedMajor >= 6) ctx.CurrentUserSid = FindInteractiveUserSid();

  if (g_commandLine.Mode == TStartMode::Save) {
    // C: the translation dump (B7 is skipped).
    SelectStartLanguage();
    LOAD_INTERNAL_ONLY();
    EnsureByteTexts();
    RunTranslationDump();
    OleUninitialize();
    return 0;
  }

  // B7–B18. Temporary database copies left by a read that was cut off go before any new read.
  RemoveStaleTemporaryDbCopies();
  if (!CreateMainForm()) return 1;
  ProcessPendingMessages();
  SelectStartLanguage();
  DWORD t0 = GetTickCount();
  LOAD_INTERNAL_ONLY();
  Log(L"LOAD_INTERNAL_ONLY took " + str::UIntToStr(GetTickCount() - t0) + L" ms");
  EnsureByteTexts();
  if (!ctx.TerminateNow) SelectSkinFolder();
  if (!ctx.TerminateNow) Perform_EveryThingAfterOnCreate();
  if (!ctx.TerminateNow) CreateOptionsDialog();
  AddTitleBarToolTips();
  if (!ctx.TerminateNow && g_commandLine.OpensStartPage()) {
    if (ctx.ReportedMajor == 6 && ctx.ReportedMinor == 0) ShowMainmenu();
    else ShowMainmenu_Real();
  }
  AddToStat(L"KV_Starts", 1);
  if (!ctx.TerminateNow) BringMainFormToFront();
  ProcessPendingMessages();
  if (!ctx.TerminateNow) BringMainFormToFront();
  int code = RunMessageLoop();
  OleUninitialize();
  if (g_instanceMutex) CloseHandle(g_instanceMutex);
  return code;
}
