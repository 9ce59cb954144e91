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
// DELETE FROM the table and VACUUM; false when the file is missing or a browser holds it (locked
// for sharing, or busy in SQLite). A database error (damaged file, not a database) gives false as
// well, and is reported besides (ReportReadFailure, to the collectors of the thread), so that a
// caller tells it apart from a running browser. No transaction is ever left open.
bool DeleteTableContents(const std::wstring& dbFile, const std::wstring& tableName);

// ---- read failures ----
// A read that could not take place (a locked database that could not be copied) must not look
// like an empty result. Besides its log line it is handed to the collectors of the reading
// thread: a caller keeps a TReadFailures alive on its stack around the reads and looks at it
// afterwards. Collectors nest (each one alive on the thread gets the report) and must end in
// the reverse order of their start, as stack objects do. Without a collector a failure is only
// logged.
class TReadFailures {
 public:
  TReadFailures();
  ~TReadFailures();
  TReadFailures(const TReadFailures&) = delete;
  TReadFailures& operator=(const TReadFailures&) = delete;
  bool Empty() const { return messages_.empty(); }
  const std::vector<std::wstring>& Messages() const { return messages_; }

 private:
  friend void ReportReadFailure(const std::wstring& message);
  TReadFailures* outer_;
  std::vector<std::wstring> messages_;
};
// Logs "*** ERROR: " + message and hands the message to this thread's collectors.
void ReportReadFailure(const std::wstring& message);

// ---- temporary copies of databases ----
// A private copy of a database in a temporary folder, for reading a file that a running browser
// keeps open. Every copy gets a name of its own ("LM_Tempfile-<pid>-<n>-<hex>.db"), so that
// reads in other threads and processes neither overwrite nor delete it; the rollback journal and
// the write-ahead log go with it, so that opening the copy shows what the browser committed. The
// copy and its companion files are deleted when the object goes away, on every path.
class TTemporaryDbCopy {
 public:
  TTemporaryDbCopy() = default;
  ~TTemporaryDbCopy() { Remove(); }
  TTemporaryDbCopy(const TTemporaryDbCopy&) = delete;
  TTemporaryDbCopy& operator=(const TTemporaryDbCopy&) = delete;
  TTemporaryDbCopy(TTemporaryDbCopy&& o) noexcept;
  TTemporaryDbCopy& operator=(TTemporaryDbCopy&& o) noexcept;

  // Copies dbFile and, when present, its "-journal" and "-wal" files into tempFolder. False when
  // any of it fails; nothing is then left behind and Error() says why.
  bool Make(const std::wstring& dbFile, const std::wstring& tempFolder);
  const std::wstring& Path() const { return path_; }  // empty while there is no copy
  const std::wstring& Error() const { return error_; }
  // Deletes the copy and its companion files now; true when there was a copy.
  bool Remove();

 private:
  std::wstring path_, error_;
};

// True for the names our temporary copies and their companion files have.
bool IsTemporaryDbCopyName(const std::wstring& fileName);
// Deletes the temporary copies in folder (with their companion files) whose creation and last
// write are both older than maxAgeSeconds: copies left behind by a read that was cut off. A copy
// that a running read keeps open cannot be deleted and stays. Returns how many files went.
int RemoveStaleTemporaryDbCopies(const std::wstring& folder, uint32_t maxAgeSeconds);
// The same for the user's temporary folder and copies older than a day (start of the program).
void RemoveStaleTemporaryDbCopies();

// Resolves which file a Chromium reader opens: the file itself, or a private copy in the user's
// temp folder when the browser holds it locked. Logs the shared lines. Returns false (nothing to
// read) when the file is missing or the copy failed; a failed copy is reported as a read failure.
struct TChromiumDbSource {
  std::wstring ReadPath;   // what to open
  bool IsCopy = false;     // ReadPath is the temporary copy
  TTemporaryDbCopy Copy;
};
bool PrepareChromiumDbRead(const std::wstring& dbFile, TChromiumDbSource& src);
// Deletes the temporary copy (logs "temporary DBFile deleted" when it existed).
void RemoveChromiumDbCopy(TChromiumDbSource& src);

// ---- time ----
// Date-times are days since 1899-12-30 (local time), 0 meaning "no time" (app/DateTime.h).
double ChromiumTimeToDateTime(int64_t v);
double FireFoxTimeToDateTime(int64_t v);
std::wstring ChromiumTimeToStr(int64_t v);
uint64_t ChromiumTimeToUtcFileTime(int64_t v);
uint64_t FireFoxTimeToUtcFileTime(int64_t v);
