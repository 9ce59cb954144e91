#include "app/Environment.h"

#include <windows.h>
#include <shlobj.h>

#include "app/DynCalls.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/SystemFunctions.h"

bool DetectIsWow64() {
  auto fn = dyn::Kernel32().IsWow64Process;
  BOOL wow = FALSE;
  return fn && fn(GetCurrentProcess(), &wow) && wow;
}

TVersionFacts ReadVersionFacts() {
  TVersionFacts v;
  OSVERSIONINFOW osv{};
  osv.dwOSVersionInfoSize = sizeof osv;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (GetVersionExW(&osv)) {
#pragma GCC diagnostic pop
    v.ReportedMajor = osv.dwMajorVersion;
    v.ReportedMinor = osv.dwMinorVersion;
  }
  Log(L"WindowsVersion=" + str::UIntToStr(v.ReportedMajor) + L"." + str::UIntToStr(v.ReportedMinor));

  auto rtl = dyn::Ntdll().RtlGetVersion;
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = 284;  // sizeof(OSVERSIONINFOEXW)
  if (rtl && rtl(&ex) == 0) {
    v.TrueMajor = ex.dwMajorVersion;
    v.TrueMinor = ex.dwMinorVersion;
    v.TrueBuild = ex.dwBuildNumber;
  }
  Log(L"RTL WindowsVersion=" + str::UIntToStr(v.TrueMajor) + L"." + str::UIntToStr(v.TrueMinor));
  Log(L"RTL WindowsVersion Build=" + str::UIntToStr(v.TrueBuild));
  v.ProductName = Reg_ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"ProductName");
  return v;
}

void ApplyWindowsVersionFlags(const TVersionFacts& v, TAppContext& ctx) {
  ctx.ReportedMajor = v.ReportedMajor;
  ctx.ReportedMinor = v.ReportedMinor;
  ctx.IsWindows8OrLater = v.ReportedMajor > 6 || (v.ReportedMajor > 5 && v.ReportedMinor > 1);
  ctx.IsWindows10 = false;
  ctx.IsWindows11 = false;
  if (v.ReportedMajor == 6 && v.ReportedMinor > 3) {
    std::wstring name = str::Upper(str::Trim(v.ProductName));
    if (name.find(L"WINDOWS 10") != std::wstring::npos) {
      ctx.IsWindows10 = true;
      ctx.IsWindows8OrLater = true;
    }
    if (name.find(L"WINDOWS 11") != std::wstring::npos) {
      ctx.IsWindows10 = true;
      ctx.IsWindows8OrLater = true;
      ctx.IsWindows11 = true;
    }
  }
  if (v.ReportedMajor > 9) {
    ctx.IsWindows10 = true;
    ctx.IsWindows8OrLater = true;
  }
  if (v.ReportedMajor > 10) ctx.IsWindows11 = true;
  if ((v.TrueMajor > 9 || v.ReportedMajor > 9) && v.TrueBuild >= 22000) {
    ctx.IsWindows11 = true;
    ctx.IsWindows10 = true;
    ctx.IsWindows8OrLater = true;
  }
  if (ctx.IsWindows11) Log(L"Windows 11 detected");
}

std::wstring UserTempFolderFrom(const std::wstring& localAppData, unsigned reportedMajor) {
  if (localAppData.empty()) return {};
  size_t k = localAppData.rfind(L'\\');
  std::wstring base = k == std::wstring::npos ? localAppData : localAppData.substr(0, k);
  return base + (reportedMajor < 6 ? L"\\TEMP" : L"\\Local\\Temp");
}

void DetectEnvironment() {
  TAppContext& ctx = AppContext();
  ctx.IsWow64 = DetectIsWow64();
  ApplyWindowsVersionFlags(ReadVersionFacts(), ctx);

  wchar_t buf[MAX_PATH + 1];
  std::wstring exe(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, exe.data(), (DWORD)exe.size());
  exe.resize(n);
  size_t k = exe.rfind(L'\\');
  ctx.ProgramFolder = k == std::wstring::npos ? exe : exe.substr(0, k);
  UINT len = GetWindowsDirectoryW(buf, 260);
  ctx.WindowsFolder = std::wstring(buf, len < 260 ? len : 0);
  len = GetSystemDirectoryW(buf, 260);
  ctx.SystemFolder = std::wstring(buf, len < 260 ? len : 0);
  ctx.UserTempFolder = UserTempFolderFrom(GetShellFolderPath(nullptr, CSIDL_LOCAL_APPDATA), ctx.ReportedMajor);
}
