#pragma once
// Foundations shared by the browser readers, the jump lists and the cleaner: browser codes,
// user accounts and their folders, locked databases, backups, timestamps, running browsers.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/DateTime.h"
#include "app/Files.h"
#include "app/SystemFunctions.h"
#include "app/UserAccounts.h"

enum TBrowser : uint8_t {
  browser_ie = 0,
  browser_Opera = 1,
  browser_FireFox = 2,
  browser_Chrome = 3,
  browser_Edge = 4,
  browser_EdgeChrome = 5,
};

// One byte, bit n for browser code n: the browsers whose data a deletion could not change.
struct TBrowserSet {
  uint8_t Bits = 0;
  void Include(TBrowser b) { Bits |= (uint8_t)(1u << b); }
  void Exclude(TBrowser b) { Bits &= (uint8_t)~(1u << b); }
  bool Contains(TBrowser b) const { return (Bits >> b) & 1u; }
  bool Empty() const { return Bits == 0; }
  void Clear() { Bits = 0; }
};

// Executable name of a browser's processes ("" for Internet Explorer).
std::wstring BrowserProcessName(TBrowser b);
// Short English key of a browser for the console companion ("chrome", "firefox", "edge", ...).
std::wstring BrowserKey(TBrowser b);

// ---- files and databases ----
// (Accounts and their folders, file helpers, date-time texts and process helpers are the
// program's own: app/UserAccounts.h, app/Files.h, app/DateTime.h, app/SystemFunctions.h.)
// Backup copy: only when both names are given, the target is absent and the source exists.
// Always true.
bool CopyFileIfAbsent(const std::wstring& source, const std::wstring& target);
// DELETE FROM the table and VACUUM; false when the file is missing or locked. A database error
// is reported as false too (with a log line) and never leaves a transaction open.
bool DeleteTableContents(const std::wstring& dbFile, const std::wstring& tableName);

// Resolves which file a Chromium reader opens: the file itself, or a fresh copy in the user's
// temp folder when the browser holds it locked. Logs the shared lines. Returns false (nothing to
// read) when the file is missing or the copy failed.
struct TChromiumDbSource {
  std::wstring ReadPath;   // what to open
  bool IsCopy = false;     // ReadPath is the temporary copy
};
bool PrepareChromiumDbRead(const std::wstring& dbFile, TChromiumDbSource& src);
// Deletes the temporary copy (logs "temporary DBFile deleted" when it existed).
void RemoveChromiumDbCopy(const TChromiumDbSource& src);
std::wstring TemporaryDbCopyPath();  // UserTempFolder + "\LM_Tempfile.db"

// ---- time ----
// Date-times are days since 1899-12-30 (local time), 0 meaning "no time" (app/DateTime.h).
double ChromiumTimeToDateTime(int64_t v);
double FireFoxTimeToDateTime(int64_t v);
std::wstring ChromiumTimeToStr(int64_t v);
uint64_t ChromiumTimeToUtcFileTime(int64_t v);
uint64_t FireFoxTimeToUtcFileTime(int64_t v);
