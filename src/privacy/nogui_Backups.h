#pragma once
// The registry backups of the privacy settings as the user sees them: the list of the backup
// files in the Backups folder (read from their index files), and putting one back with the
// registry tool. A restore is itself a change of the registry, so the state it replaces is
// backed up first, into a backup of its own (action "RESTORE") that the list shows too.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One backup as listed: the .reg file and what its index says about it.
struct TBackupListEntry {
  std::wstring BackupFile;  // the .reg file (it may be missing: the index is listed all the same)
  std::wstring IndexFile;   // the .ini beside it; empty for a backup file without index
  std::wstring Module, Action, DateTime, User;
  int SavedKeys = -1, SavedValues = -1;  // -1: not in the index
  std::wstring Stamp;                    // "yyyy_mm_dd_hh_nn_ss_zzz" from the file name, or empty
  bool FilePresent = false;
  int64_t FileSize = -1;
  // Key and value entries of the backup; -1 when the index does not tell.
  int Entries() const { return SavedKeys < 0 || SavedValues < 0 ? -1 : SavedKeys + SavedValues; }
};

// Every backup of the folder, newest first (by the time stamp in the name, then by the file's
// own time). Temporary files and other files are left out.
std::vector<TBackupListEntry> Backup_List(const std::wstring& folder);

// The time stamp of a backup file name "<TAG>_yyyy_mm_dd_hh_nn_ss_zzz.reg", or empty.
std::wstring Backup_StampOf(const std::wstring& backupFile);
// "yyyy-mm-dd hh:nn:ss" from a stamp (empty for an empty stamp).
std::wstring Backup_StampText(const std::wstring& stamp);

// One entry of a registry-editor file, as far as a restore has to know it.
struct TRegFileEntry {
  enum Kind { OpenKey, DeleteKey, Value };
  Kind What = OpenKey;
  HKEY Root = nullptr;
  std::wstring Key;   // without the root
  std::wstring Name;  // Value: the value name (empty: the default value)
};

// Parses the text of a "Windows Registry Editor Version 5.00" file (byte-order mark removed,
// header included). False, with the 1-based number of the first line it cannot read, when the
// text is not in that format.
bool Reg_ParseFile(const std::wstring& text, std::vector<TRegFileEntry>& entries, size_t* badLine = nullptr);

enum class TRestoreOutcome {
  Done,
  Missing,           // the file does not exist
  Empty,             // the file is empty or holds no entry
  NotRegistryFile,   // not UTF-16 with the registry editor's header, or a line it cannot read
  PathRefused,       // a path that cannot be passed to the registry tool safely
  ForeignKey,        // the file changes a key that is none of the privacy settings
  BackupNameFailed,  // no backup file could be formed for the present state: nothing changed
  BackupFailed,      // the present state could not be backed up: nothing changed
  ImportFailed,      // the registry tool failed (the present state is backed up)
};

struct TRestoreResult {
  TRestoreOutcome Outcome = TRestoreOutcome::Done;
  std::wstring UndoFile;  // backup of the state the restore replaced (empty when none was kept)
  int Saved = 0;          // its key and value entries
  int ExitCode = 0;       // of the registry tool
  std::wstring Detail;    // for NotRegistryFile: which line; for ImportFailed: the exit code
};

// Checks a file before a restore; fills `entries` when it can be restored.
TRestoreOutcome Backup_CheckRestoreFile(const std::wstring& file, std::vector<TRegFileEntry>& entries,
                                        std::wstring* detail = nullptr);

// Which keys a restore may change (root and key path without the root).
using TRegKeyFilter = std::function<bool(HKEY root, const std::wstring& key)>;

// Puts a backup file back: checks it (every key it names must pass `allowed`, so that a file
// planted in the folder cannot change other parts of the registry), backs up every value and
// key it will touch into a new backup in backupFolder (index action "RESTORE"), then imports it
// with the registry tool.
TRestoreResult Backup_Restore(const std::wstring& file, const std::wstring& backupFolder, const TRegKeyFilter& allowed);

// A short English name of an outcome (console output and the log).
const wchar_t* Backup_RestoreOutcomeName(TRestoreOutcome o);
