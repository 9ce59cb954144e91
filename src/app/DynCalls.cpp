#include "app/DynCalls.h"

#include <atomic>

namespace dyn {

FARPROC ProcAddress(HMODULE module, const char* name) { return module ? GetProcAddress(module, name) : nullptr; }

namespace {
template <typename Fn>
void Load(Fn& slot, HMODULE module, const char* name) {
  slot = Proc<Fn>(module, name);
}

// A system DLL the process may not have loaded yet; kept loaded for good.
HMODULE LoadSystemDll(const wchar_t* name) {
  HMODULE m = GetModuleHandleW(name);
  return m ? m : LoadLibraryExW(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
}  // namespace

const TKernel32& Kernel32() {
  static const TKernel32 k = [] {
    TKernel32 t;
    HMODULE m = GetModuleHandleW(L"kernel32.dll");
    Load(t.IsWow64Process, m, "IsWow64Process");
    Load(t.Wow64DisableWow64FsRedirection, m, "Wow64DisableWow64FsRedirection");
    Load(t.Wow64EnableWow64FsRedirection, m, "Wow64EnableWow64FsRedirection");
    Load(t.Wow64RevertWow64FsRedirection, m, "Wow64RevertWow64FsRedirection");
    Load(t.SystemTimeToTzSpecificLocalTimeEx, m, "SystemTimeToTzSpecificLocalTimeEx");
    return t;
  }();
  return k;
}

const TNtdll& Ntdll() {
  static const TNtdll n = [] {
    TNtdll t;
    Load(t.RtlGetVersion, GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
    return t;
  }();
  return n;
}

const TAdvapi32& Advapi32() {
  static const TAdvapi32 a = [] {
    TAdvapi32 t;
    HMODULE m = LoadSystemDll(L"advapi32.dll");
    Load(t.RegDeleteKeyExW, m, "RegDeleteKeyExW");
    Load(t.ConvertSidToStringSidW, m, "ConvertSidToStringSidW");
    Load(t.OpenEncryptedFileRawA, m, "OpenEncryptedFileRawA");
    Load(t.WriteEncryptedFileRaw, m, "WriteEncryptedFileRaw");
    Load(t.CloseEncryptedFileRaw, m, "CloseEncryptedFileRaw");
    return t;
  }();
  return a;
}

const TWtsapi32& Wtsapi32() {
  static const TWtsapi32 w = [] {
    TWtsapi32 t;
    HMODULE m = LoadSystemDll(L"wtsapi32.dll");
    Load(t.WTSEnumerateProcessesW, m, "WTSEnumerateProcessesW");
    Load(t.WTSFreeMemory, m, "WTSFreeMemory");
    return t;
  }();
  return w;
}

const TXmlLite& XmlLite() {
  static const TXmlLite x = [] {
    TXmlLite t;
    Load(t.CreateXmlReader, LoadSystemDll(L"xmllite.dll"), "CreateXmlReader");
    return t;
  }();
  return x;
}

TTrueVersion TrueVersion() {
  static const TTrueVersion v = [] {
    TTrueVersion t;
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    if (Ntdll().RtlGetVersion && Ntdll().RtlGetVersion(&ex) == 0) {
      t.Major = ex.dwMajorVersion;
      t.Minor = ex.dwMinorVersion;
      t.Build = ex.dwBuildNumber;
    }
    return t;
  }();
  return v;
}

HANDLE FindFirstFileBasic(const std::wstring& pattern, WIN32_FIND_DATAW& fd, bool largeFetch) {
  // Values of the Windows 7 SDK, spelled out so that the choice stays ours at run time.
  constexpr FINDEX_INFO_LEVELS kInfoBasic = static_cast<FINDEX_INFO_LEVELS>(1);  // FindExInfoBasic
  constexpr DWORD kLargeFetch = 2;                                                // FIND_FIRST_EX_LARGE_FETCH
  // Decided once: from the version, and for good when a system refuses the flags anyway.
  static std::atomic<bool> basic{TrueVersion().AtLeast(6, 1)};
  if (basic) {
    HANDLE h = FindFirstFileExW(pattern.c_str(), kInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                largeFetch ? kLargeFetch : 0);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_PARAMETER) return h;
    basic = false;
  }
  return FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &fd, FindExSearchNameMatch, nullptr, 0);
}

}  // namespace dyn
