#pragma once
// Registry backups: before the privacy module changes a registry value or key it records the
// present state in a .reg file (registry editor format 5.00, UTF-16LE), newest entry first, with
// an index file (.ini) beside it. Importing the .reg file puts the recorded state back.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Entries written into the backup file most recently named (reset by Backup_NewFileName and after
// the index is written or dropped).
extern int32_t SavedKeys;
extern int32_t SavedValues;

// A backup holds the exports of a few keys; the cap only stops a wrong file from filling memory.
inline constexpr uint64_t kMaxBackupFileBytes = 256ull << 20;
inline constexpr wchar_t kBackupHeader[] = L"Windows Registry Editor Version 5.00\r\n\r\n";

// Creates Folder (with parents) and returns Folder\Tag_yyyy_mm_dd_hh_nn_ss_zzz.reg; empty when the
// folder cannot be created. Does not create the file. Resets both counters.
std::wstring Backup_NewFileName(const std::wstring& folder, const std::wstring& tag);
// Puts Text right after the header of the backup file, before the earlier entries. True when the
// file is complete on disk afterwards.
bool Backup_AddText(const std::wstring& text, const std::wstring& backupFile);
// Records the value (present or missing) of root\key; increments SavedValues on success.
bool Backup_SaveValue(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& backupFile);
// Records the whole key (missing marker or the registry tool's export); increments SavedKeys.
bool Backup_SaveKey(HKEY root, const std::wstring& key, const std::wstring& backupFile);

// What a backed-up writer did. A write happens only after its backup entry is on disk.
enum class TBackupWrite { Unchanged, Written, BackupFailed, WriteFailed };

TBackupWrite RegWriteDWORD_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key, uint32_t n,
                                  const std::wstring& name);
TBackupWrite RegWriteString_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key,
                                   const std::wstring& text, const std::wstring& name);
// The wanted bytes are the first `length` bytes of the shared registry buffer (Reg_SharedBuffer).
TBackupWrite RegWriteBinary_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key, DWORD length,
                                   const std::wstring& name);
TBackupWrite RegDeleteValue_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key,
                                   const std::wstring& name);
TBackupWrite RegDeleteKey_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key);

// Index file beside the backup ("Backup" section); adds the counters to the usage statistics and
// resets them.
void Backup_WriteIndex(const std::wstring& backupFile, const std::wstring& module, const std::wstring& action,
                       bool withDate, const std::wstring& display);
// After a pass that wrote no entry: folds the counters into the index and removes the index when
// no backup file exists.
void Backup_DropEmptyIndex(const std::wstring& backupFile);
std::wstring Backup_IndexFileName(const std::wstring& backupFile);

// "Default" for names of 2 characters or fewer and names not starting with A-Z (any case).
std::wstring Backup_UserNameFrom(const std::wstring& accountName);
std::wstring Backup_UserName();

// Text of one value entry (key line, value line, empty line) for the given state of the value.
std::wstring Backup_ValueEntry(HKEY root, const std::wstring& key, const std::wstring& name, bool exists, DWORD type,
                               const std::vector<uint8_t>& data);
// "reg.exe export" command line for root\key into exportFile; empty when the key path cannot be
// passed safely (double quotes or control characters).
std::wstring Backup_ExportCommandLine(HKEY root, const std::wstring& key, const std::wstring& exportFile, bool wow64,
                                      const std::wstring& systemFolder);

// "reg.exe import" command line for a registry-editor file, the same tool and view as the
// export; empty when the path cannot be passed safely.
std::wstring Backup_ImportCommandLine(const std::wstring& regFile, bool wow64, const std::wstring& systemFolder);

// Runs a registry-tool command (export or import) in workFolder; returns the exit code, -1 when
// it cannot start.
using TRegExportRunner = std::function<int(const std::wstring& commandLine, const std::wstring& workFolder)>;
int Backup_RunRegistryTool(const std::wstring& commandLine, const std::wstring& workFolder);
// Tests replace the runner to see the command line or to simulate a failing tool. Returns the
// previous runner; an empty runner restores the real one.
TRegExportRunner Backup_SetExportRunnerForTests(TRegExportRunner runner);
