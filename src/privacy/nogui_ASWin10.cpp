/*
 * Keeps one TPrivacyControl per catalogue row, in catalogue order, and moves privacy settings
 * between the registry (plus one scheduled task and hosts detection) and those controls. GET_INFOS
 * fills the controls by reading the Windows 10 order and then the classic order, or sets them to
 * their reset values. SET_INFOS writes them back in the same two orders; each change goes through
 * a backup-recording helper into one PRIVACY backup file and is logged in pass_. Apply,
 * ResetToDefaults and SecurePreset all end in Finish, which runs SET_INFOS and writes the backup
 * index. Keys are mapped through optional HKLM and HKCU prefixes taken from the environment.
 */
#include "privacy/nogui_ASWin10.h"

#include <cstdio>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "privacy/Backup_Registry.h"

const wchar_t kBackupNameErrorText[] =
    L"Error creating backup-file! Operation aborted.\r\nPossible causes:\r\n- Disk full\r\n-Insufficient rights\r\n"
    L"- Operation blocked by another Software (Security-Software)";

namespace {

constexpr wchar_t kServicesKey[] = L"SYSTEM\\CurrentControlSet\\services\\";
constexpr wchar_t kReportGroup[] = L"RadioButton_Report";

std::wstring LocationText(HKEY root, const std::wstring& key, const std::wstring& value) {
  return Reg_RootName(root) + L"\\" + key + L" [" + value + L"]";
}

// Gives eight upper-case hex digits: 4 gives "dword:00000004" and 255 gives "dword:000000FF".
std::wstring DwordText(uint32_t n) {
  wchar_t buf[24];
  swprintf(buf, 24, L"dword:%08X", n);
  return buf;
}

// True for major version 6 and above. A major of 5 gives false, which selects the ERSVc key and
// disables the secure-credential box.
bool IsWindowsVistaOrLater() { return AppContext().ReportedMajor >= 6; }

}  // namespace

TPrivacySettings::TPrivacySettings(TPrivacyEnvironment env) : env_(std::move(env)) {
  // controls_ is filled in catalogue order, so index i of controls_ matches row i of
  // PrivacyCatalogue(). SetPresence relies on that pairing.
  for (const auto& row : PrivacyCatalogue()) controls_.push_back({row.Name, true, true, false});
  SetPresence();
}

// What exists and what is usable on this Windows version (the form's creation steps).
void TPrivacySettings::SetPresence() {
  const TAppContext& ctx = AppContext();
  for (size_t i = 0; i < controls_.size(); ++i) {
    const TCatalogueRow& row = PrivacyCatalogue()[i];
    TPrivacyControl& c = controls_[i];
    // An Always row is always present, a Win10 row only with IsWindows10, and a NotWin11 row only
    // without IsWindows11.
    c.Present = row.Presence == TCatPresence::Always || (row.Presence == TCatPresence::Win10 && ctx.IsWindows10) ||
                (row.Presence == TCatPresence::NotWin11 && !ctx.IsWindows11);
    c.Enabled = true;
    // These rows are forced unchecked on Windows 11. Read and Write skip disabled controls, so the
    // rows are then neither read nor written.
    if (row.DisabledOnWin11 && ctx.IsWindows11) {
      c.Checked = false;
      c.Enabled = false;
    }
    if (row.Name == std::wstring(kSecureCredentialRow) && !IsWindowsVistaOrLater()) c.Enabled = false;
  }
}

// Linear search by name; returns null when no control has that name.
TPrivacyControl* TPrivacySettings::Control(const std::wstring& name) {
  for (auto& c : controls_)
    if (c.Name == name) return &c;
  return nullptr;
}

const TCatalogueRow* TPrivacySettings::Row(const std::wstring& name) const {
  for (const auto& r : PrivacyCatalogue())
    if (name == r.Name) return &r;
  return nullptr;
}

ITaskAccess& TPrivacySettings::Tasks() { return env_.Tasks ? *env_.Tasks : tasks_; }

// The prefix is joined with a backslash: prefix "T\\LM" and key "SOFTWARE\\X" give
// "T\\LM\\SOFTWARE\\X", while an empty prefix leaves the key as it is. Root and key are then
// handed to RedirectCurrentUserKey.
void TPrivacySettings::Map(TCatRoot r, const std::wstring& key, HKEY& root, std::wstring& out) const {
  const std::wstring& prefix = r == TCatRoot::HKLM ? env_.HklmPrefix : env_.HkcuPrefix;
  root = r == TCatRoot::HKLM ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  out = prefix.empty() ? key : prefix + L"\\" + key;
  RedirectCurrentUserKey(root, out);
}

// The ERSVc row's key depends on the version: WERSVc from Vista on, ERSVc before. Other rows use
// their catalogue key, or an empty key when it is null.
std::wstring TPrivacySettings::RowKey(const TCatalogueRow& row) const {
  if (row.Name == std::wstring(kErsvcRow))
    return IsWindowsVistaOrLater() ? L"SYSTEM\\CurrentControlSet\\Services\\WERSVc"
                                   : L"SYSTEM\\CurrentControlSet\\Services\\ERSVc";
  return row.Key ? row.Key : L"";
}

void TPrivacySettings::Locate(const TCatalogueRow& row, HKEY& root, std::wstring& key) const {
  Map(row.Root, RowKey(row), root, key);
}

bool TPrivacySettings::OwnsKey(HKEY root, const std::wstring& keyIn) const {
  // Both sides are compared upper-cased, with one leading backslash removed from the key asked
  // about.
  const std::wstring key = str::Upper(!keyIn.empty() && keyIn[0] == L'\\' ? keyIn.substr(1) : keyIn);
  auto prefixed = [this](TCatRoot r, const std::wstring& k) {
    const std::wstring& prefix = r == TCatRoot::HKLM ? env_.HklmPrefix : env_.HkcuPrefix;
    return str::Upper(prefix.empty() ? k : prefix + L"\\" + k);
  };
  auto matches = [&](TCatRoot r, const std::wstring& k, bool subtree) {
    std::wstring own = prefixed(r, k);
    auto same = [&](const std::wstring& have) {
      // A subtree match needs a backslash right after the owned key, so "K" matches "K\\SUB" but
      // not "KX". Only the Alexa row asks for subtree matching.
      return have == own || (subtree && have.size() > own.size() && have.compare(0, own.size(), own) == 0 &&
                             have[own.size()] == L'\\');
    };
    if (r == TCatRoot::HKLM) return root == HKEY_LOCAL_MACHINE && same(key);
    if (root == HKEY_CURRENT_USER) return same(key);
    // HKEY_USERS\<SID>\key: written under whichever user was at the desktop then.
    size_t slash = key.find(L'\\');
    // For HKEY_USERS the first path part is taken as the SID and dropped, so "<SID>\\SOFTWARE\\Y"
    // is compared as "SOFTWARE\\Y". A key with no backslash cannot match.
    return root == HKEY_USERS && slash != std::wstring::npos && slash > 0 && same(key.substr(slash + 1));
  };
  for (const auto& row : PrivacyCatalogue()) {
    if (!row.Key) continue;
    if (matches(row.Root, row.Key, row.Name == std::wstring(kAlexaRow))) return true;
  }
  // The keys below are owned even though no catalogue row names them directly: both
  // error-reporting service keys, dmwappushsvc and the report key.
  for (const wchar_t* k : {L"SYSTEM\\CurrentControlSet\\Services\\WERSVc", L"SYSTEM\\CurrentControlSet\\Services\\ERSVc",
                           L"SYSTEM\\CurrentControlSet\\services\\dmwappushsvc", kReportKey})
    if (matches(TCatRoot::HKLM, k, false)) return true;
  return false;
}

// ---- reading -------------------------------------------------------------------

bool TPrivacySettings::ReadRow(const TCatalogueRow& row) const {
  HKEY root;
  std::wstring key;
  Locate(row, root, key);
  const std::wstring value = row.Value ? row.Value : L"";
  // Each rule turns one registry read into the checked state. For example, NotEquals with N 0 is
  // checked when the value is missing or reads as 1.
  switch (row.Rule) {
    case TCatRule::Equals: return Reg_ValueEquals(root, key, value, row.N);
    case TCatRule::NotEquals: return !Reg_ValueEquals(root, key, value, row.N);
    // row.Text is compared unchanged, so for a match it has to be written in upper case in the
    // catalogue.
    case TCatRule::TextUpperIs: return str::Upper(Reg_ReadString(root, key, value)) == row.Text;
    case TCatRule::TextUpperIsNot: return str::Upper(Reg_ReadString(root, key, value)) != row.Text;
    case TCatRule::TextIs: return Reg_ReadString(root, key, value) == row.Text;
    case TCatRule::ByteOrMissing: {
      DWORD type = REG_NONE;
      std::vector<uint8_t> data;
      if (!Reg_ReadRaw(root, key, value, type, data)) return true;
      if ((type == REG_BINARY || type == REG_NONE) && data.size() == 1) return data[0] == (uint8_t)row.N;
      return true;
    }
    case TCatRule::KeyExists: return Reg_KeyExists(root, key);
    case TCatRule::ServiceStart4:
      // A missing service key counts as start type 0, so the box shows unchecked.
      return (Reg_KeyExists(root, key) ? Reg_ReadInt(root, key, value) : 0) == 4;
    // Only the telemetry-services row reaches this case, because Read handles the task row and the
    // report group before calling ReadRow.
    case TCatRule::Special: return ReadTelemetryServices();
  }
  return false;
}

// When dmwappushsvc has a Start value, that value alone decides (4 means checked); otherwise
// DiagTrack's Start decides. Both keys map under HKLM, so one root serves both.
bool TPrivacySettings::ReadTelemetryServices() const {
  HKEY root;
  std::wstring diagTrack, dmwappush;
  Map(TCatRoot::HKLM, std::wstring(kServicesKey) + L"DiagTrack", root, diagTrack);
  Map(TCatRoot::HKLM, std::wstring(kServicesKey) + L"dmwappushsvc", root, dmwappush);
  if (Reg_ValueExists(root, dmwappush, L"Start")) return Reg_ValueEquals(root, dmwappush, L"Start", 4);
  return Reg_ValueEquals(root, diagTrack, L"Start", 4);
}

void TPrivacySettings::ReadTask() {
  TPrivacyControl* c = Control(kTelemetryTaskRow);
  // The box stays checked and disabled when the task is not found. A found task enables the box,
  // which shows checked when the task is disabled. TelemetryTaskCheckBoxChecked keeps that shown
  // state so that WriteTask acts only after the user changes it.
  c->Checked = true;
  c->Enabled = false;
  bool enable = false;
  if (Tasks().GetTaskStatus(kTelemetryTaskName, enable)) {
    c->Enabled = true;
    c->Checked = !enable;
    TelemetryTaskCheckBoxChecked = c->Checked;
  }
}

void TPrivacySettings::SelectReport(int index) {
  for (int i = 1; i <= 3; ++i)
    if (TPrivacyControl* c = Control(L"RadioButton_Report" + str::IntToStr(i))) c->Checked = i == index;
}

void TPrivacySettings::ReadReportGroup() {
  HKEY root;
  std::wstring key;
  Map(TCatRoot::HKLM, kReportKey, root, key);
  int selected = 1;
  // DoReport other than 0, or missing, selects 1. DoReport 0 with ShowUI 0 selects 3, and any
  // other ShowUI selects 2. This mirrors WriteReportGroup, which writes 1/1, 0/1 and 0/0.
  if (Reg_ValueEquals(root, key, L"DoReport", 0)) {
    selected = 2;
    if (Reg_ValueEquals(root, key, L"ShowUI", 0)) selected = 3;
  }
  SelectReport(selected);
}

// The report group and the task row are read even on reset, before the Enabled check; other
// disabled controls keep their state. On reset, Off clears a box, On sets it, Kept leaves it and
// ReRead reads the registry.
void TPrivacySettings::Read(const std::vector<const wchar_t*>& order, bool SetToDefaults) {
  for (const wchar_t* name : order) {
    if (name == std::wstring(kReportGroup)) {
      if (Control(L"RadioButton_Report1")->Present) ReadReportGroup();  // also on reset
      continue;
    }
    const TCatalogueRow* row = Row(name);
    TPrivacyControl* c = Control(name);
    if (!row || !c || !c->Present) continue;
    if (name == std::wstring(kTelemetryTaskRow)) {
      ReadTask();  // also on reset; decides the box's enabled state itself
      continue;
    }
    if (!c->Enabled) continue;
    if (!SetToDefaults) {
      c->Checked = ReadRow(*row);
      continue;
    }
    switch (row->Reset) {
      case TCatReset::Off: c->Checked = false; break;
      case TCatReset::On: c->Checked = true; break;
      case TCatReset::Kept: break;
      case TCatReset::ReRead: c->Checked = ReadRow(*row); break;
    }
  }
}

void TPrivacySettings::GET_INFOS_WIN10(bool SetToDefaults) {
  if (!AppContext().IsWindows10) return;
  Read(PrivacyOrderWin10(), SetToDefaults);
  // Hosts detection fills HostsButtons from env_.Hosts after the rows, and only on Windows 10.
  Hosts_Detect(HostsButtons, env_.Hosts);
}

void TPrivacySettings::GET_INFOS(bool SetToDefaults) {
  GET_INFOS_WIN10(SetToDefaults);
  Read(PrivacyOrderClassic(), SetToDefaults);
}

// ---- writing -------------------------------------------------------------------

void TPrivacySettings::Record(int result, const wchar_t* control, const std::wstring& location,
                              const std::wstring& action) {
  // The int is the TBackupWrite returned by a *_Backup helper. Unchanged adds no entry, Written
  // goes to Changes, and each failure kind goes to Failures with its reason.
  switch ((TBackupWrite)result) {
    case TBackupWrite::Unchanged: return;
    case TBackupWrite::Written: pass_.Changes.push_back({control, location, action, L""}); return;
    case TBackupWrite::BackupFailed: pass_.Failures.push_back({control, location, action, L"backup failed"}); return;
    case TBackupWrite::WriteFailed: pass_.Failures.push_back({control, location, action, L"write failed"}); return;
  }
}

void TPrivacySettings::Exec(const TCatWrite& w, const wchar_t* control, HKEY root, const std::wstring& key,
                            const std::wstring& value, const std::wstring& file) {
  std::wstring where = LocationText(root, key, value);
  // Each action goes to the matching backup helper together with the backup file and gets a
  // readable text: Dword 4 gives "dword:00000004", Text "X" gives "text:X" and Byte 1 gives
  // "hex:01".
  switch (w.Action) {
    case TCatAction::None: return;
    case TCatAction::Dword:
      Record((int)RegWriteDWORD_Backup(file, root, key, w.N, value), control, where, DwordText(w.N));
      return;
    case TCatAction::Delete:
      Record((int)RegDeleteValue_Backup(file, root, key, value), control, where, L"delete");
      return;
    case TCatAction::Text:
      Record((int)RegWriteString_Backup(file, root, key, w.Text, value), control, where, std::wstring(L"text:") + w.Text);
      return;
    case TCatAction::Byte: {
      // The byte reaches the helper through Reg_SharedBuffer: it is placed in the first slot, and
      // the helper is told to write 1 byte. Only the low 8 bits of N are used.
      Reg_SharedBuffer()[0] = (uint8_t)w.N;
      wchar_t hex[16];
      swprintf(hex, 16, L"hex:%02X", (unsigned)(w.N & 0xFF));
      Record((int)RegWriteBinary_Backup(file, root, key, 1, value), control, where, hex);
      return;
    }
  }
}

void TPrivacySettings::WriteRow(const TCatalogueRow& row, bool checked, const std::wstring& file) {
  HKEY root;
  std::wstring key;
  Locate(row, root, key);
  // A checked box selects row.Checked, an unchecked one row.Unchecked. Value2 gets the same write
  // as Value, under the same key.
  const TCatWrite& w = checked ? row.Checked : row.Unchecked;
  Exec(w, row.Name, root, key, row.Value, file);
  if (row.Value2) Exec(w, row.Name, root, key, row.Value2, file);
}

void TPrivacySettings::WriteTelemetryServices(bool checked, const std::wstring& file) {
  HKEY root;
  std::wstring diagTrack, dmwappush;
  Map(TCatRoot::HKLM, std::wstring(kServicesKey) + L"DiagTrack", root, diagTrack);
  Map(TCatRoot::HKLM, std::wstring(kServicesKey) + L"dmwappushsvc", root, dmwappush);
  // Checked sets Start 4 on both services. Unchecked sets Start 2 on DiagTrack, Start 3 on
  // dmwappushsvc and DelayedAutostart 1 on dmwappushsvc; checking never touches DelayedAutostart.
  if (checked) {
    Exec(TCatWrite{TCatAction::Dword, 4}, kTelemetryServicesRow, root, diagTrack, L"Start", file);
    Exec(TCatWrite{TCatAction::Dword, 4}, kTelemetryServicesRow, root, dmwappush, L"Start", file);
  } else {
    Exec(TCatWrite{TCatAction::Dword, 2}, kTelemetryServicesRow, root, diagTrack, L"Start", file);
    Exec(TCatWrite{TCatAction::Dword, 3}, kTelemetryServicesRow, root, dmwappush, L"Start", file);
    Exec(TCatWrite{TCatAction::Dword, 1}, kTelemetryServicesRow, root, dmwappush, L"DelayedAutostart", file);
  }
}

void TPrivacySettings::WriteReportGroup(const std::wstring& file) {
  HKEY root;
  std::wstring key;
  Map(TCatRoot::HKLM, kReportKey, root, key);
  uint32_t doReport, showUi;
  // The first checked radio button, in order 1 to 3, decides the pair of values.
  if (Control(L"RadioButton_Report1")->Checked) {
    doReport = 1, showUi = 1;
  } else if (Control(L"RadioButton_Report2")->Checked) {
    doReport = 0, showUi = 1;
  } else if (Control(L"RadioButton_Report3")->Checked) {
    doReport = 0, showUi = 0;
  } else {
    return;  // no selection: nothing the group could stand for
  }
  Exec(TCatWrite{TCatAction::Dword, doReport}, L"RadioButton_Report", root, key, L"DoReport", file);
  Exec(TCatWrite{TCatAction::Dword, showUi}, L"RadioButton_Report", root, key, L"ShowUI", file);
}

void TPrivacySettings::WriteAlexa(bool checked, const std::wstring& file) {
  HKEY root;
  std::wstring key;
  Locate(*Row(kAlexaRow), root, key);
  std::wstring where = Reg_RootName(root) + L"\\" + key;
  // Unchecking deletes the whole key through RegDeleteKey_Backup.
  if (!checked) {
    Record((int)RegDeleteKey_Backup(file, root, key), kAlexaRow, where, L"key-delete");
    return;
  }
  // The key is saved to the backup file before anything is written, so a failed save stops with
  // BackupFailed and nothing is changed.
  if (!Backup_SaveKey(root, key, file)) {
    Record((int)TBackupWrite::BackupFailed, kAlexaRow, where, L"key-write");
    return;
  }
  static const char kScript[] = "%SystemRoot%\\web\\related.htm";  // 28 characters and its NUL
  // The && chain stops at the first failed write and records WriteFailed; values written before
  // that stay written.
  bool ok = Reg_WriteString(root, key, L"ButtonText", L"@shdoclc.dll,-866") &&
            Reg_WriteString(root, key, L"clsid", L"{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}") &&
            Reg_WriteString(root, key, L"HotIcon", L",4") && Reg_WriteString(root, key, L"Icon", L",4") &&
            Reg_WriteString(root, key, L"MenuStatusBar", L"@shdoclc.dll,-865") &&
            Reg_WriteString(root, key, L"MenuText", L"@shdoclc.dll,-864") &&
            Reg_WriteValue(root, key, L"Script", kScript, sizeof kScript, REG_BINARY);
  Record((int)(ok ? TBackupWrite::Written : TBackupWrite::WriteFailed), kAlexaRow, where, L"key-write");
}

void TPrivacySettings::WriteTask(TPrivacyControl& c) {
  // Nothing happens for a disabled box or when the box still matches the state last read or
  // written. Unchecking the box enables the task.
  if (!c.Enabled || c.Checked == TelemetryTaskCheckBoxChecked) return;
  bool enable = !c.Checked;
  std::wstring action = enable ? L"task-enable" : L"task-disable";
  // The call's own answer is that of the last task folder it walked, not of the folder that held
  // the task; what the task is afterwards is read back instead.
  Tasks().EnableDisableTask(kTelemetryTaskName, enable);
  bool now = !enable;
  if (Tasks().GetTaskStatus(kTelemetryTaskName, now) && now == enable) {
    pass_.Changes.push_back({c.Name, kTelemetryTaskName, action, L""});
    // The task now is as shown: applying again must not touch it again.
    TelemetryTaskCheckBoxChecked = c.Checked;
  } else {
    pass_.Failures.push_back({c.Name, kTelemetryTaskName, action, L"task not changed"});
  }
}

// Uses the same order as Read. Disabled controls are skipped, except the task row, which WriteTask
// checks itself. Three rows have writers of their own.
void TPrivacySettings::Write(const std::vector<const wchar_t*>& order, const std::wstring& file) {
  for (const wchar_t* name : order) {
    if (name == std::wstring(kReportGroup)) {
      if (Control(L"RadioButton_Report1")->Present) WriteReportGroup(file);
      continue;
    }
    const TCatalogueRow* row = Row(name);
    TPrivacyControl* c = Control(name);
    if (!row || !c || !c->Present) continue;
    if (name == std::wstring(kTelemetryTaskRow)) {
      WriteTask(*c);
      continue;
    }
    if (!c->Enabled) continue;
    if (name == std::wstring(kTelemetryServicesRow))
      WriteTelemetryServices(c->Checked, file);
    else if (name == std::wstring(kAlexaRow))
      WriteAlexa(c->Checked, file);
    else
      WriteRow(*row, c->Checked, file);
  }
}

std::wstring TPrivacySettings::NewBackupName() {
  // The default folder is "Backups" under the program folder unless the environment names another.
  // An empty name from Backup_NewFileName sets NameFailed.
  std::wstring folder = env_.BackupFolder.empty() ? AppContext().ProgramFolder + L"\\Backups" : env_.BackupFolder;
  std::wstring name = Backup_NewFileName(folder, L"PRIVACY");
  if (name.empty()) {
    pass_.NameFailed = true;
    Log(L"*** ERROR: Privacy: cannot create the backup folder " + folder);
  }
  return name;
}

std::wstring TPrivacySettings::SET_INFOS_WIN10() {
  // Outside Windows 10, or without a backup name, this returns empty and writes nothing.
  if (!AppContext().IsWindows10) return {};
  std::wstring file = NewBackupName();
  if (file.empty()) return {};
  Write(PrivacyOrderWin10(), file);
  return file;
}

std::wstring TPrivacySettings::SET_INFOS() {
  // pass_ is cleared first so the report covers only this pass. The classic rows go into the
  // Windows 10 file when there is one; otherwise a fresh name is asked for.
  pass_ = TPassReport();
  std::wstring file = SET_INFOS_WIN10();
  if (file.empty()) {
    if (pass_.NameFailed) {
      // The Windows 10 rows were skipped: say so even when the second attempt below succeeds.
      pass_.Failures.push_back({L"(Windows 10 rows)", L"", L"", L"no backup file: not written"});
      // NameFailed is cleared so that only a failure of the second attempt leaves it set.
      pass_.NameFailed = false;
    }
    file = NewBackupName();
  }
  pass_.BackupFile = file;
  if (file.empty()) return {};
  Write(PrivacyOrderClassic(), file);
  return file;
}

// ---- actions -------------------------------------------------------------------

// Writes the pass and its index. A pass that wrote no entry leaves neither file behind, on every
// path: an index without its backup file would only clutter the list of backups.
TPrivacyActionResult TPrivacySettings::Finish(const std::wstring& action, bool rebootHint) {
  TPrivacyActionResult r;
  std::wstring file = SET_INFOS();
  r.Saved = SavedKeys + SavedValues;  // before the index resets the counters
  if (!file.empty()) Backup_WriteIndex(file, L"PRIVACY", action, true, L"");
  r.Pass = pass_;
  if (r.Saved == 0) Backup_DropEmptyIndex(file);
  // Precedence of messages: the reboot hint or NothingChanged is set only when rebootHint is true.
  // A name failure then overrides everything, and otherwise any failure gives SomeFailed.
  if (rebootHint) r.Message = r.Saved > 0 ? TPrivacyMessage::RebootHint : TPrivacyMessage::NothingChanged;
  if (r.Pass.NameFailed) r.Message = TPrivacyMessage::BackupNameError;
  else if (!r.Pass.Failures.empty()) r.Message = TPrivacyMessage::SomeFailed;
  return r;
}

// Writes the controls as they stand, with the reboot hint.
TPrivacyActionResult TPrivacySettings::Apply() { return Finish(L"MANUELL", true); }

TPrivacyActionResult TPrivacySettings::ResetToDefaults() {
  // Controls are first set to their reset values, reading the registry where a row asks for that,
  // and are then all written.
  GET_INFOS(true);
  return Finish(L"RESET", true);
}

TPrivacyActionResult TPrivacySettings::SecurePreset() {
  struct Target {
    const wchar_t* Name;
    bool On;
    int When;  // 0 always, 1 with IsWindows10, 2 without IsWindows11
  };
  static const Target kPreset[] = {
      {L"CheckBox_AllowTelemetry_HKLM", true, 1}, {L"CheckBox_AITEnable", true, 1},
      {kTelemetryServicesRow, true, 1},           {L"CheckBox_DODownloadMode", true, 1},
      {L"CheckBox_AutoConnectAllowedOEM", true, 1}, {L"CheckBox_AdvertisingInfo_HKLM", true, 1},
      {L"CheckBox_PreventHandwritingDataSharing", true, 1}, {L"CheckBox_PreventHandwritingErrorReports", true, 1},
      {L"CheckBox_DisableInventory", true, 1},
      {kErsvcRow, true, 0},
      {L"CheckBox_NTP", false, 0}, {L"CheckBox_fAllowFullControl", false, 0}, {L"CheckBox_fAllowToGetHelp", false, 0},
      {L"CheckBox_fDenyTSConnections", false, 0}, {L"CheckBox_AutoShareWks", false, 0},
      {L"CheckBox_RestrictAnonymous", false, 0},
      {kAlexaRow, false, 2}, {L"CheckBox_EnableNegotiate", false, 2},
      {L"CheckBox_AutoAddMusicToLibrary", false, 0}, {L"CheckBox_MediaPlayer_DisableMRU", false, 0},
      {L"CheckBox_UpgradeCodecPrompt", false, 0}, {L"CheckBox_SilentAcquisition", false, 0},
      {L"CheckBox_MediaPlayer_MetadataRetrieval", false, 0}, {L"CheckBox_MediaPlayer_UsageTracking", false, 0},
      {L"CheckBox_SendUserGUID", false, 0},
      {L"CheckBox_ClearRecentDocsOnExit", true, 0},
      {L"Checkbox_IEWatsonEnabled", false, 2},
      {L"CheckBox_MediaPlayer_StartInMediaGuide", false, 0},
  };
  // Each target that applies to this Windows version and is present, enabled and not already in
  // its target state is moved to that state and counted.
  int moves = 0;
  for (const Target& t : kPreset) {
    if (t.When == 1 && !AppContext().IsWindows10) continue;
    if (t.When == 2 && AppContext().IsWindows11) continue;
    TPrivacyControl* c = Control(t.Name);
    if (!c || !c->Present || !c->Enabled || c->Checked == t.On) continue;
    c->Checked = t.On;
    ++moves;
  }
  // When no control moves, this returns PresetNothing without writing any backup.
  if (moves == 0) {
    TPrivacyActionResult r;
    r.Message = TPrivacyMessage::PresetNothing;
    return r;
  }
  TPrivacyActionResult r = Finish(L"AS_SECURE", false);
  r.Moves = moves;
  // PresetDone is given only when Finish set no message, that is with no name failure and no
  // failed write.
  if (r.Message == TPrivacyMessage::None) r.Message = TPrivacyMessage::PresetDone;
  return r;
}
