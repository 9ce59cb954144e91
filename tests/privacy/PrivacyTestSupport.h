#pragma once
// Shared set-up of the privacy tests: a scratch program folder, the Windows-version flags as a
// seam, the interactive user's SID, and the registry tool for imports.
#include <windows.h>
#include <sddl.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/SystemFunctions.h"
#include "privacy/PrivacyCatalogue.h"
#include "privacy/Tasks.h"

namespace privacy_test {

inline std::wstring ProcessUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::vector<uint8_t> buf(512);
  DWORD len = 0;
  std::wstring out;
  if (GetTokenInformation(token, TokenUser, buf.data(), (DWORD)buf.size(), &len)) {
    wchar_t* s = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &s)) {
      out = s;
      LocalFree(s);
    }
  }
  CloseHandle(token);
  return out;
}

// Puts AppContext into a known state for one test and restores it afterwards.
class ContextScope {
 public:
  ContextScope(const std::wstring& programFolder, bool win10 = true, bool win11 = false) {
    TAppContext& c = AppContext();
    saved_[0] = c.ProgramFolder;
    saved_[1] = c.SystemFolder;
    saved_[2] = c.CurrentUserSid;
    flags_[0] = c.IsWindows10;
    flags_[1] = c.IsWindows11;
    flags_[2] = c.IsWow64;
    major_ = c.ReportedMajor;
    c.ProgramFolder = programFolder;
    wchar_t sys[MAX_PATH];
    GetSystemDirectoryW(sys, MAX_PATH);
    c.SystemFolder = sys;
    c.CurrentUserSid = ProcessUserSid();
    c.IsWindows10 = win10;
    c.IsWindows11 = win11;
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    c.IsWow64 = wow != FALSE;
    c.ReportedMajor = 10;
  }
  ~ContextScope() {
    TAppContext& c = AppContext();
    c.ProgramFolder = saved_[0];
    c.SystemFolder = saved_[1];
    c.CurrentUserSid = saved_[2];
    c.IsWindows10 = flags_[0];
    c.IsWindows11 = flags_[1];
    c.IsWow64 = flags_[2];
    c.ReportedMajor = major_;
  }

 private:
  std::wstring saved_[3];
  bool flags_[3];
  unsigned major_;
};

// A task service with one task of the telemetry task's name (or none) that records its calls.
class FakeTasks : public ITaskAccess {
 public:
  bool Exists = false;
  bool Enabled = true;
  std::vector<bool> Calls;
  bool GetTaskStatus(const std::wstring& name, bool& Enable) override {
    if (!Exists || name != kTelemetryTaskName) return false;
    Enable = Enabled;
    return true;
  }
  bool EnableDisableTask(const std::wstring& name, bool Enable) override {
    Calls.push_back(Enable);
    if (!Exists || name != kTelemetryTaskName) return false;
    Enabled = Enable;
    return true;
  }
};

// Runs the system's registry tool (64-bit) with the given arguments; returns its exit code.
inline int RegTool(const std::wstring& args) {
  std::wstring cmd = QuoteArgument(AppContext().SystemFolder + L"\\reg.exe") + L" " + args;
  if (AppContext().IsWow64) {
    FsRedirectionOff off;
    return RunAndWait(cmd + L" /reg:64", L"", SW_HIDE);
  }
  return RunAndWait(cmd, L"", SW_HIDE);
}

// Imports a .reg file with the system's registry tool into the 64-bit view.
inline int RegImport(const std::wstring& file) {
  std::wstring cmd = QuoteArgument(AppContext().SystemFolder + L"\\reg.exe") + L" import " + QuoteArgument(file);
  if (AppContext().IsWow64) {
    FsRedirectionOff off;
    return RunAndWait(cmd + L" /reg:64", L"", SW_HIDE);
  }
  return RunAndWait(cmd, L"", SW_HIDE);
}

// Exact state of one value: existence, type, bytes.
struct RawValue {
  bool Exists = false;
  DWORD Type = 0;
  std::vector<uint8_t> Data;
  bool operator==(const RawValue& o) const {
    return Exists == o.Exists && (!Exists || (Type == o.Type && Data == o.Data));
  }
};

inline RawValue ReadRawValue(HKEY root, const std::wstring& key, const std::wstring& name) {
  RawValue v;
  v.Exists = Reg_ReadRaw(root, key, name, v.Type, v.Data);
  return v;
}

inline void PutRaw(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
                   DWORD size) {
  Reg_WriteValue(root, key, name, data, size, type);
}

inline void PutText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                    DWORD type = REG_SZ) {
  Reg_WriteValue(root, key, name, text.c_str(), (DWORD)(text.size() + 1) * 2, type);
}

inline void PutDword(HKEY root, const std::wstring& key, const std::wstring& name, uint32_t v) {
  Reg_WriteValue(root, key, name, &v, 4, REG_DWORD);
}

// UTF-16LE file content as text (without the byte-order mark).
inline std::wstring ReadUtf16File(const std::wstring& path) {
  std::string b = testing_support::ReadFileBytes(path);
  std::wstring w;
  for (size_t i = 2; i + 1 < b.size(); i += 2) w += (wchar_t)((uint8_t)b[i] | ((uint8_t)b[i + 1] << 8));
  return w;
}

inline std::vector<std::wstring> FilesIn(const std::wstring& folder, const std::wstring& pattern = L"*") {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\" + pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

}  // namespace privacy_test
