#pragma once
// Every function the program takes from a DLL by name, in one place. Each DLL's functions are
// looked up once, on first use, and kept for the life of the process; a function the running
// Windows lacks stays null and its caller falls back. The build targets Windows 7
// (_WIN32_WINNT 0x0601): anything newer, and whatever mingw-w64 has no import library for, comes
// from here. No other file calls GetProcAddress.
#include <windows.h>
#include <wtsapi32.h>

#include <string>

namespace dyn {

struct TKernel32 {
  BOOL(WINAPI* IsWow64Process)(HANDLE, PBOOL) = nullptr;
  BOOL(WINAPI* Wow64DisableWow64FsRedirection)(PVOID*) = nullptr;
  BOOLEAN(WINAPI* Wow64EnableWow64FsRedirection)(BOOLEAN) = nullptr;
  BOOL(WINAPI* Wow64RevertWow64FsRedirection)(PVOID) = nullptr;
  BOOL(WINAPI* SystemTimeToTzSpecificLocalTimeEx)(const DYNAMIC_TIME_ZONE_INFORMATION*, const SYSTEMTIME*,
                                                  LPSYSTEMTIME) = nullptr;
};
const TKernel32& Kernel32();

struct TNtdll {
  LONG(WINAPI* RtlGetVersion)(OSVERSIONINFOEXW*) = nullptr;
};
const TNtdll& Ntdll();

struct TAdvapi32 {
  LONG(WINAPI* RegDeleteKeyExW)(HKEY, LPCWSTR, REGSAM, DWORD) = nullptr;
  BOOL(WINAPI* ConvertSidToStringSidW)(PSID, LPWSTR*) = nullptr;
  // The raw import of encrypted files (Wine has stubs only).
  DWORD(WINAPI* OpenEncryptedFileRawA)(LPCSTR, ULONG, PVOID*) = nullptr;
  DWORD(WINAPI* WriteEncryptedFileRaw)(PVOID, PVOID, PVOID) = nullptr;
  void(WINAPI* CloseEncryptedFileRaw)(PVOID) = nullptr;
};
const TAdvapi32& Advapi32();

// Loaded on first use (not every system has the terminal services library).
struct TWtsapi32 {
  BOOL(WINAPI* WTSEnumerateProcessesW)(HANDLE, DWORD, DWORD, PWTS_PROCESS_INFOW*, DWORD*) = nullptr;
  void(WINAPI* WTSFreeMemory)(PVOID) = nullptr;
};
const TWtsapi32& Wtsapi32();

// mingw-w64 ships no import library for xmllite.dll; loaded on first use.
struct TXmlLite {
  HRESULT(WINAPI* CreateXmlReader)(REFIID, void**, IMalloc*) = nullptr;
};
const TXmlLite& XmlLite();

// A function of a DLL the program loads itself (the undelete engine): null when it lacks it.
template <typename Fn>
Fn Proc(HMODULE module, const char* name);

// The true Windows version (RtlGetVersion), unaffected by compatibility settings; 0.0 when
// unknown.
struct TTrueVersion {
  unsigned Major = 0, Minor = 0, Build = 0;
  bool AtLeast(unsigned major, unsigned minor) const { return Major > major || (Major == major && Minor >= minor); }
};
TTrueVersion TrueVersion();

// FindFirstFileExW with the cheaper basic information level (no short names) and, with
// largeFetch, the larger directory buffer: both came with Windows 7 and make older systems fail
// the call, so they are used only where the system has them. INVALID_HANDLE_VALUE on failure.
HANDLE FindFirstFileBasic(const std::wstring& pattern, WIN32_FIND_DATAW& fd, bool largeFetch);

// ---- implementation of the template ----
FARPROC ProcAddress(HMODULE module, const char* name);
template <typename Fn>
Fn Proc(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(ProcAddress(module, name)));
}

}  // namespace dyn
