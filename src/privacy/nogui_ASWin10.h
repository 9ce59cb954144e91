#pragma once
// The logic of the privacy settings page, without its window: the states of the page's controls
// (the page binds its check boxes to them), reading them from the system, and the three writing
// actions (apply, reset to defaults, secure preset), every registry change backed up first.
#include <windows.h>

#include <string>
#include <vector>

#include "privacy/HostsFile.h"
#include "privacy/PrivacyCatalogue.h"
#include "privacy/Tasks.h"

struct TPrivacyControl {
  std::wstring Name;
  bool Present = true;  // the control exists on this Windows version
  bool Enabled = true;  // disabled controls are neither read nor written
  bool Checked = false;
};

// Where the settings live. Production leaves everything empty. Tests move every registry
// location below scratch keys (current-user locations are still redirected to the interactive
// user's hive), the backups into a scratch folder, and stand in for the task service.
struct TPrivacyEnvironment {
  std::wstring HklmPrefix;
  std::wstring HkcuPrefix;
  std::wstring BackupFolder;       // empty: ProgramFolder\Backups
  ITaskAccess* Tasks = nullptr;    // empty: the Task Scheduler
  THostsEnvironment Hosts;
};

// One registry change (or task change) made by a pass, or one that was refused.
struct TPrivacyChange {
  std::wstring Control;
  std::wstring Location;  // ROOT\key [value], or the task name
  std::wstring Action;    // "dword:00000004", "delete", "text:NTP", "hex:01", "key-delete", "key-write", "task-disable", ...
  std::wstring Problem;   // for failures: "backup failed" or "write failed"
};

struct TPassReport {
  std::wstring BackupFile;
  bool NameFailed = false;  // no backup file name could be formed: nothing was written
  std::vector<TPrivacyChange> Changes;
  std::vector<TPrivacyChange> Failures;
};

enum class TPrivacyMessage {
  None,
  RebootHint,        // Show_Reboot_Hinweis
  NothingChanged,    // MESSAGEHTML_BACKUP_NIX
  PresetDone,        // MESSAGE_AS_ASSISTENT_DONE_KV14 with %1 = Moves
  PresetNothing,     // MESSAGE_AS_ASSISTENT_DONE_NIX_KV14
  BackupNameError,   // kBackupNameErrorText
  SomeFailed,        // some changes were not made: their backup could not be written, the registry
                     // refused the write, or the scheduled task did not change
};

struct TPrivacyActionResult {
  TPassReport Pass;
  int Saved = 0;  // key and value entries written into the backup file
  int Moves = 0;  // secure preset: controls moved
  TPrivacyMessage Message = TPrivacyMessage::None;
};

extern const wchar_t kBackupNameErrorText[];

class TPrivacySettings {
 public:
  explicit TPrivacySettings(TPrivacyEnvironment env = {});

  const std::vector<TPrivacyControl>& Controls() const { return controls_; }
  TPrivacyControl* Control(const std::wstring& name);
  const TCatalogueRow* Row(const std::wstring& name) const;

  // The state in which the telemetry-task box was last shown after a read.
  bool TelemetryTaskCheckBoxChecked = true;
  THostsButtons HostsButtons;

  void GET_INFOS(bool SetToDefaults);
  void GET_INFOS_WIN10(bool SetToDefaults);
  // Write the controls' states; return the backup file path (empty: nothing written).
  std::wstring SET_INFOS();
  std::wstring SET_INFOS_WIN10();
  const TPassReport& LastPass() const { return pass_; }

  // The actions behind the page's buttons, after the user agreed where the page asks.
  TPrivacyActionResult Apply();
  TPrivacyActionResult ResetToDefaults();
  TPrivacyActionResult SecurePreset();
  // Selects one radio button of the error-reporting group (the others are cleared).
  void SelectReport(int index);

  // Registry location of a row as read and written here (after redirection).
  void Locate(const TCatalogueRow& row, HKEY& root, std::wstring& key) const;
  // Whether a key is one this page writes (any row, any Windows version; the current-user rows
  // in any user's hive; the extension key with its subkeys). A backup that changes other keys is
  // not one of ours and is not restored.
  bool OwnsKey(HKEY root, const std::wstring& key) const;
  std::wstring RowKey(const TCatalogueRow& row) const;

 private:
  void SetPresence();
  void Read(const std::vector<const wchar_t*>& order, bool SetToDefaults);
  void Write(const std::vector<const wchar_t*>& order, const std::wstring& file);
  bool ReadRow(const TCatalogueRow& row) const;
  void ReadTask();
  void ReadReportGroup();
  bool ReadTelemetryServices() const;
  void WriteRow(const TCatalogueRow& row, bool checked, const std::wstring& file);
  void WriteTelemetryServices(bool checked, const std::wstring& file);
  void WriteReportGroup(const std::wstring& file);
  void WriteAlexa(bool checked, const std::wstring& file);
  void WriteTask(TPrivacyControl& c);
  void Exec(const TCatWrite& w, const wchar_t* control, HKEY root, const std::wstring& key, const std::wstring& value,
            const std::wstring& file);
  void Record(int result, const wchar_t* control, const std::wstring& location, const std::wstring& action);
  void Map(TCatRoot r, const std::wstring& key, HKEY& root, std::wstring& out) const;
  std::wstring NewBackupName();
  TPrivacyActionResult Finish(const std::wstring& action, bool rebootHint);
  ITaskAccess& Tasks();

  TPrivacyEnvironment env_;
  TTasks tasks_;
  std::vector<TPrivacyControl> controls_;
  TPassReport pass_;
};
