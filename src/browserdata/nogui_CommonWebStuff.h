#pragma once
// Foundations shared by the browser readers, the jump lists and the cleaner: browser codes,
// user accounts and their folders, locked databases, backups, timestamps, running browsers.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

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

// ---- accounts and folders ----
// Account names: sub-folders of the users folder minus DEFAULT, DEFAULT USER, PUBLIC, ALL USERS
// and names starting with "."; built once (first call) and never refreshed.
const std::vector<std::wstring>& UserAccounts();
// Builds the list from another folder (tests); replaces the process-wide list.
void BuildUserAccountsFrom(const std::wstring& usersFolder);
// Folder holding the accounts, ending in "\" ("C:\Users\").
std::wstring UsersFolder();
void SetUsersFolderForTests(const std::wstring& folder);

// Application-data folders of an account, ending in "\"; the running user is the empty name
// (served through the shell folders). Empty on failure.
std::wstring GetRoamingAppDataPath(const std::wstring& userName);
std::wstring GetLocalAppDataPath(const std::wstring& userName);

// Appends the names of all sub-folders not starting with "." (pumps GUI messages per entry).
void ListSubFolders(const std::wstring& folder, std::vector<std::wstring>& list);

// ---- files and databases ----
bool IsFileLocked(const std::wstring& fileName);
// Backup copy: only when both names are given, the target is absent and the source exists.
// Always true.
bool CopyFileIfAbsent(const std::wstring& source, const std::wstring& target);
// DELETE FROM the table and VACUUM; false when the file is missing or locked. A database error
// is reported as false too (with a log line) and never leaves a transaction open.
bool DeleteTableContents(const std::wstring& dbFile, const std::wstring& tableName);
bool FileExistsW(const std::wstring& path);
bool DirectoryExistsW(const std::wstring& path);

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
// Date-times are days since 1899-12-30 (local time), 0 meaning "no time".
// 100 ns ticks since 1601: UTC to local time with the zone's rules in force at that date.
bool UtcTicksToLocalTicks(uint64_t ticks, uint64_t& local);
double ChromiumTimeToDateTime(int64_t v);
double FireFoxTimeToDateTime(int64_t v);
std::wstring ChromiumTimeToStr(int64_t v);
std::wstring DateTimeToStr(double dt);  // short date + long time (no time at midnight); "" for 0
// UTC FILETIME-style 100 ns ticks of a local date-time (for ISO output); 0 for 0.
uint64_t DateTimeToUtcFileTime(double localDateTime);
uint64_t ChromiumTimeToUtcFileTime(int64_t v);
uint64_t FireFoxTimeToUtcFileTime(int64_t v);

// ---- running browsers ----
int CountProcessesByName(const std::wstring& exeName);
// Terminates every process with that executable name; returns how many were ended.
int TerminateProcessesByName(const std::wstring& exeName);
