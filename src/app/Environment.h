#pragma once
// Environment detection: folders and Windows version facts of the running system.
#include <string>

#include "app/AppContext.h"

struct TVersionFacts {
  unsigned ReportedMajor = 0, ReportedMinor = 0;        // GetVersionEx (what Windows tells this exe)
  unsigned TrueMajor = 0, TrueMinor = 0, TrueBuild = 0;  // RtlGetVersion
  std::wstring ProductName;                              // HKLM\...\Windows NT\CurrentVersion ProductName
};

// Reads the real version facts and logs the three version lines.
TVersionFacts ReadVersionFacts();
// Sets IsWindows8OrLater/IsWindows10/IsWindows11 from the facts; logs "Windows 11 detected".
void ApplyWindowsVersionFlags(const TVersionFacts& v, TAppContext& ctx);
// Temporary folder from the local application-data folder, by the reported major version.
std::wstring UserTempFolderFrom(const std::wstring& localAppData, unsigned reportedMajor);
// Fills the folder and version fields of AppContext() (IsWow64 included).
void DetectEnvironment();
bool DetectIsWow64();
