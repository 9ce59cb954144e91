#pragma once
// Process-wide values, set once during start-up and read everywhere afterwards.
#include <atomic>
#include <cstdint>
#include <string>

struct TAppContext {
  std::wstring ProductDisplayName = L"Orvanta Lumentra";
  std::wstring ProductVersion = L"01.00.10";
  std::wstring ProgramFolder;   // no trailing '\'
  std::wstring WindowsFolder;
  std::wstring SystemFolder;
  std::wstring UserTempFolder;  // empty when the shell folder cannot be resolved
  bool IsWow64 = false;
  bool IsWindows8OrLater = false;
  bool IsWindows10 = false;
  bool IsWindows11 = false;
  std::wstring CurrentUserSid;  // interactive console user, or empty
  std::wstring LanguageFile;    // e.g. "de-de"
  int LanguageLcid = 0;
  std::wstring SkinFolder;      // no trailing '\'
  bool ShowAnimations = true;   // read once at start
  // Single-byte flags written by the GUI thread and polled by long loops.
  std::atomic<uint8_t> TerminateNow{0};
  std::atomic<uint8_t> StopRequested{0};
  // Reported Windows version (what GetVersionEx tells this process), kept for later checks.
  unsigned ReportedMajor = 0, ReportedMinor = 0;
};

TAppContext& AppContext();

// Registry root of all the program's settings (under HKEY_LOCAL_MACHINE).
inline constexpr wchar_t kProductRegKey[] = L"SOFTWARE\\Orvanta\\Orvanta Lumentra";
inline constexpr wchar_t kOptionsRegKey[] = L"SOFTWARE\\Orvanta\\Orvanta Lumentra\\Options";
inline constexpr wchar_t kStatsRegKey[] = L"SOFTWARE\\Orvanta\\Orvanta Lumentra\\Stats";
