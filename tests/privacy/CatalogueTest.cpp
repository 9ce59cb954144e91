/*
 * Tests for TPrivacySettings: how it reads catalogue rows from the registry into control states,
 * how Apply, ResetToDefaults and SecurePreset write them back, and the backup and index files
 * those passes leave. Each test builds a World of scratch registry keys, a scratch folder and a
 * fake task service, and constructs TPrivacySettings from the World's environment. It seeds values
 * at the locations the settings object maps rows to and calls GET_INFOS so the controls reflect
 * that state. Only then does it run a pass and check the registry, the result's changes and
 * failures, and the backup folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "PrivacyTestSupport.h"
#include "privacy/Backup_Registry.h"
#include "privacy/nogui_ASWin10.h"

using namespace privacy_test;
using testing_support::ScratchDir;
using testing_support::ScratchRegKey;

namespace {

// A scratch world for the catalogue: its registry locations, program folder and task service.
struct World {
  ScratchDir dir;
  // Scratch keys under the two roots; Env hands their paths to the settings as prefixes, so every
  // catalogue location is written below them rather than at the real key.
  ScratchRegKey lm{HKEY_LOCAL_MACHINE}, cu{HKEY_CURRENT_USER};
  // Declared after dir because members are built in declaration order, so dir.path() already
  // exists when the context is constructed from it.
  ContextScope ctx;
  FakeTasks tasks;
  // The two flags choose which catalogue rows count as Present; see
  // WindowsVersionsDecideWhatExists for the effect of each combination.
  explicit World(bool win10 = true, bool win11 = false) : ctx(dir.path(), win10, win11) {}
  // Returns a fresh environment on each call, so a test may change its copy
  // (NoBackupFolderWritesNothing replaces BackupFolder) without affecting the World.
  TPrivacyEnvironment Env() {
    TPrivacyEnvironment e;
    e.HklmPrefix = lm.key();
    e.HkcuPrefix = cu.key();
    e.BackupFolder = dir / L"Backups";
    // The settings object keeps a pointer to the fake, so the World must outlive every
    // TPrivacySettings built from this environment.
    e.Tasks = &tasks;
    // A name in the scratch folder that the World never creates.
    e.Hosts.HostsFile = dir / L"hosts-none";
    e.Hosts.ProgramFolder = dir.path();
    return e;
  }
  // Mapped location of a catalogue row's value (redirected for the current user).
  void At(TPrivacySettings& s, const wchar_t* row, HKEY& root, std::wstring& key) { s.Locate(*s.Row(row), root, key); }
  // Full path under the scratch HKLM key for a key named as on a real system; used for values that
  // are not a row's own value, such as a service's Start value.
  std::wstring Lm(const std::wstring& key) { return lm.key() + L"\\" + key; }
};

// One row of the read table: a label for SCOPED_TRACE, the control to inspect, a seeding step and
// the expected Checked state. The seeding step runs after the settings object exists because it
// needs Locate.
struct ReadCase {
  const char* what;
  const wchar_t* control;
  std::function<void(World&, TPrivacySettings&)> prepare;
  bool checked;
};

// Writes the value at the row's mapped key and value name, so seeding goes through the same
// redirection the settings use when reading.
void Dword(World& w, TPrivacySettings& s, const wchar_t* row, uint32_t v) {
  HKEY root;
  std::wstring key;
  w.At(s, row, root, key);
  PutDword(root, key, s.Row(row)->Value, v);
}
// Defaults to REG_SZ; a test passes REG_EXPAND_SZ to check that the type survives a pass.
void Text(World& w, TPrivacySettings& s, const wchar_t* row, const std::wstring& t, DWORD type = REG_SZ) {
  HKEY root;
  std::wstring key;
  w.At(s, row, root, key);
  PutText(root, key, s.Row(row)->Value, t, type);
}
// Writes arbitrary bytes of any type, which the table uses for REG_QWORD, REG_BINARY, REG_NONE and
// REG_MULTI_SZ cases.
void Raw(World& w, TPrivacySettings& s, const wchar_t* row, DWORD type, const void* p, DWORD n) {
  HKEY root;
  std::wstring key;
  w.At(s, row, root, key);
  PutRaw(root, key, s.Row(row)->Value, type, p, n);
}

// Each label starts with the comparison its row uses. For example, a missing value leaves an "= 0"
// row unchecked but a "!= 0" row checked, and the text "01" does not count as 1 where the row
// compares text.
TEST(Catalogue, ReadsEveryKindOfRow) {
  // Captured by reference in the lambdas below; they live until the loop that runs the cases ends.
  const uint8_t b0 = 0, b1 = 1, two[] = {1, 1};
  const auto none = [](World&, TPrivacySettings&) {};
  std::vector<ReadCase> cases = {
      {"= 0 missing", L"CheckBox_AllowTelemetry_HKLM", none, false},
      {"= 0 dword 0", L"CheckBox_AllowTelemetry_HKLM", [](auto& w, auto& s) { Dword(w, s, L"CheckBox_AllowTelemetry_HKLM", 0); }, true},
      {"= 1 string 1", L"CheckBox_DisableLocation", [](auto& w, auto& s) { Text(w, s, L"CheckBox_DisableLocation", L"1"); }, true},
      {"= 0 text no number reads 0", L"CheckBox_AITEnable", [](auto& w, auto& s) { Text(w, s, L"CheckBox_AITEnable", L"abc"); }, true},
      {"!= 0 missing is checked", L"CheckBox_fAllowFullControl", none, true},
      {"= 1 missing is unchecked", L"CheckBox_fAllowToGetHelp", none, false},
      {"!= 0 text no number", L"CheckBox_Scripthost_Enable", [](auto& w, auto& s) { Text(w, s, L"CheckBox_Scripthost_Enable", L"yes"); }, false},
      {"!= 0 qword 5", L"CheckBox_EnableNegotiate", [](auto& w, auto& s) { uint64_t q = 5; Raw(w, s, L"CheckBox_EnableNegotiate", REG_QWORD, &q, 8); }, true},
      {"!= 1 dword 1", L"CheckBox_RestrictAnonymous", [](auto& w, auto& s) { Dword(w, s, L"CheckBox_RestrictAnonymous", 1); }, false},
      {"DENY any case", L"CheckBox_LetAppsAccessCamera", [](auto& w, auto& s) { Text(w, s, L"CheckBox_LetAppsAccessCamera", L"deny"); }, true},
      {"Allow", L"CheckBox_LetAppsAccessCamera", [](auto& w, auto& s) { Text(w, s, L"CheckBox_LetAppsAccessCamera", L"Allow"); }, false},
      {"NTP other text", L"CheckBox_NTP", [](auto& w, auto& s) { Text(w, s, L"CheckBox_NTP", L"NT5DS"); }, true},
      {"NTP nosync", L"CheckBox_NTP", [](auto& w, auto& s) { Text(w, s, L"CheckBox_NTP", L"nosync"); }, false},
      {"FormSuggest no", L"CheckBox_UseFormSuggest", [](auto& w, auto& s) { Text(w, s, L"CheckBox_UseFormSuggest", L"No"); }, false},
      {"text is 1", L"CheckBox_AllocateFloppies", [](auto& w, auto& s) { Text(w, s, L"CheckBox_AllocateFloppies", L"1"); }, true},
      {"text 01 is not 1", L"CheckBox_AllocateFloppies", [](auto& w, auto& s) { Text(w, s, L"CheckBox_AllocateFloppies", L"01"); }, false},
      {"byte missing", L"CheckBox_SilentAcquisition", none, true},
      {"byte 00", L"CheckBox_SilentAcquisition", [&](auto& w, auto& s) { Raw(w, s, L"CheckBox_SilentAcquisition", REG_BINARY, &b0, 1); }, false},
      {"byte 01", L"CheckBox_SendUserGUID", [&](auto& w, auto& s) { Raw(w, s, L"CheckBox_SendUserGUID", REG_NONE, &b1, 1); }, true},
      {"two bytes stay checked", L"CheckBox_SendUserGUID", [&](auto& w, auto& s) { Raw(w, s, L"CheckBox_SendUserGUID", REG_BINARY, two, 2); }, true},
      {"dword 0 stays checked", L"CheckBox_SendUserGUID", [&](auto& w, auto& s) { Dword(w, s, L"CheckBox_SendUserGUID", 0); }, true},
      {"DisableMRU byte 01", L"CheckBox_MediaPlayer_DisableMRU", [&](auto& w, auto& s) { Raw(w, s, L"CheckBox_MediaPlayer_DisableMRU", REG_BINARY, &b1, 1); }, false},
      {"service start 4", L"CheckBox_Dienst_W32Time", [](auto& w, auto& s) { Dword(w, s, L"CheckBox_Dienst_W32Time", 4); }, true},
      {"service key missing", L"CheckBox_Dienst_W32Time", none, false},
      {"WER service 4", kErsvcRow, [](auto& w, auto& s) { Dword(w, s, kErsvcRow, 4); }, true},
      {"DiagTrack 4", kTelemetryServicesRow, [](auto& w, auto&) { PutDword(HKEY_LOCAL_MACHINE, w.Lm(L"SYSTEM\\CurrentControlSet\\services\\DiagTrack"), L"Start", 4); }, true},
      {"dmwappushsvc decides", kTelemetryServicesRow, [](auto& w, auto&) {
         // DiagTrack at 4 alone checks the row (previous case), but with dmwappushsvc at 3 the row
         // reads unchecked.
         PutDword(HKEY_LOCAL_MACHINE, w.Lm(L"SYSTEM\\CurrentControlSet\\services\\DiagTrack"), L"Start", 4);
         PutDword(HKEY_LOCAL_MACHINE, w.Lm(L"SYSTEM\\CurrentControlSet\\services\\dmwappushsvc"), L"Start", 3); }, false},
      {"extension key exists", kAlexaRow, [](auto& w, auto&) { Reg_WriteString(HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey), L"clsid", L"x"); }, true},
      {"extension key missing", kAlexaRow, none, false},
      {"HKCU row in the user's hive", L"CheckBox_ClearRecentDocsOnExit", [](auto& w, auto&) {
         // An HKCU row is read under HKEY_USERS, at the current user's SID followed by the scratch
         // HKCU prefix, not through HKEY_CURRENT_USER.
         PutDword(HKEY_USERS, AppContext().CurrentUserSid + L"\\" + w.cu.key() + L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", L"ClearRecentDocsOnExit", 1); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh World per case, so no case's seeded values leak into the next.
    World w;
    TPrivacySettings s(w.Env());
    c.prepare(w, s);
    // Seeding happens before this read; without it the controls would still hold their constructed
    // states.
    s.GET_INFOS(false);
    EXPECT_EQ(s.Control(c.control)->Checked, c.checked);
  }
}

// The radio group comes from DoReport and ShowUI. From the table, both missing or DoReport 1
// select 1, DoReport 0 with ShowUI missing or 1 selects 2, and only DoReport 0 with ShowUI 0
// selects 3.
TEST(Catalogue, ErrorReportingGroupAndTaskRow) {
  struct Case {
    int doReport, showUi, selected;  // -1: missing
  } cases[] = {{-1, -1, 1}, {0, -1, 2}, {0, 0, 3}, {1, 0, 1}, {0, 1, 2}};
  for (const auto& c : cases) {
    World w;
    TPrivacySettings s(w.Env());
    // A negative field leaves that value unwritten.
    if (c.doReport >= 0) PutDword(HKEY_LOCAL_MACHINE, w.Lm(kReportKey), L"DoReport", c.doReport);
    if (c.showUi >= 0) PutDword(HKEY_LOCAL_MACHINE, w.Lm(kReportKey), L"ShowUI", c.showUi);
    s.GET_INFOS(false);
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(s.Control(L"RadioButton_Report" + str::IntToStr(i))->Checked, i == c.selected) << c.selected;
    // Reset re-reads the group.
    s.SelectReport(1);
    // SelectReport changed only the in-memory group; reading with true must bring back the
    // selection the registry gives.
    s.GET_INFOS(true);
    EXPECT_TRUE(s.Control(L"RadioButton_Report" + str::IntToStr(c.selected))->Checked);
  }

  // With the fake reporting no task, the task row reads checked but disabled, and Apply makes no
  // call to the task service.
  World w;
  TPrivacySettings s(w.Env());
  s.GET_INFOS(false);
  TPrivacyControl* task = s.Control(kTelemetryTaskRow);
  EXPECT_TRUE(task->Checked);
  EXPECT_FALSE(task->Enabled) << "no task: checked and disabled";
  s.Apply();
  EXPECT_TRUE(w.tasks.Calls.empty());

  // Once the task exists and is enabled, the row becomes enabled and unchecked; checking it and
  // applying must make exactly one call.
  w.tasks.Exists = true;
  w.tasks.Enabled = true;
  s.GET_INFOS(false);
  EXPECT_TRUE(task->Enabled);
  EXPECT_FALSE(task->Checked);
  task->Checked = true;
  TPrivacyActionResult r = s.Apply();
  ASSERT_EQ(w.tasks.Calls.size(), 1u);
  // The call's recorded flag is false, meaning the task was disabled, and the fake's state follows
  // it.
  EXPECT_FALSE(w.tasks.Calls[0]) << "checked disables the task";
  EXPECT_FALSE(w.tasks.Enabled);
  // The task already matches the checked box, so a second Apply adds no call.
  s.Apply();
  EXPECT_EQ(w.tasks.Calls.size(), 1u) << "applying again leaves the task alone";
}

// Every write of a pass is in the backup file, newest first, and the passes follow the
// documented order of controls.
TEST(Catalogue, ResetWritesInDocumentedOrder) {
  World w;
  TPrivacySettings s(w.Env());
  // DoReport 0 with ShowUI 0 selects RadioButton_Report3, which the reset must leave selected.
  PutDword(HKEY_LOCAL_MACHINE, w.Lm(kReportKey), L"DoReport", 0);
  PutDword(HKEY_LOCAL_MACHINE, w.Lm(kReportKey), L"ShowUI", 0);
  Dword(w, s, kErsvcRow, 4);
  Dword(w, s, L"CheckBox_AllowTelemetry_HKLM", 0);
  s.GET_INFOS(false);
  // A reset after a read that changes values ends with the reboot hint and no failures.
  TPrivacyActionResult r = s.ResetToDefaults();
  EXPECT_EQ(r.Message, TPrivacyMessage::RebootHint);
  EXPECT_TRUE(r.Pass.Failures.empty());
  EXPECT_TRUE(s.Control(L"RadioButton_Report3")->Checked) << "reset keeps the group as read";
  EXPECT_TRUE(s.Control(kErsvcRow)->Checked) << "reset keeps the error-reporting service box";
  EXPECT_FALSE(s.Control(L"CheckBox_AllowTelemetry_HKLM")->Checked);
  // Saved counts backup entries, so every change has exactly one; for the extension key that entry
  // is its export.
  EXPECT_EQ(r.Saved, (int)r.Pass.Changes.size()) << "one backup entry per change (the extension key: its export)";

  // Controls appear in the order of the two passes.
  std::vector<std::wstring> order;
  // The expected order is the Win10 list followed by the classic list, the two passes in sequence.
  for (const wchar_t* n : PrivacyOrderWin10()) order.push_back(n);
  for (const wchar_t* n : PrivacyOrderClassic()) order.push_back(n);
  // pos only moves forward, so each change's control must be found at or after the previous one's
  // position; repeated changes of one control match in place.
  size_t pos = 0;
  for (const auto& c : r.Pass.Changes) {
    while (pos < order.size() && order[pos] != c.Control) ++pos;
    ASSERT_LT(pos, order.size()) << str::WideToUtf8(c.Control) << " out of order";
  }
  // The pass starts with the telemetry services row and ends with the IE Watson box.
  EXPECT_EQ(r.Pass.Changes.front().Control, kTelemetryServicesRow);
  EXPECT_EQ(r.Pass.Changes.back().Control, L"Checkbox_IEWatsonEnabled");

  // The backup lists the value entries in reverse: compare the value names.
  std::wstring text = ReadUtf16File(r.Pass.BackupFile);
  std::vector<std::wstring> names;
  // In the .reg text a value entry follows its key header as `]` CRLF and an opening quote, so i +
  // 4 is the first character of the value name, read up to the closing quote.
  for (size_t i = text.find(L"]\r\n\""); i != std::wstring::npos; i = text.find(L"]\r\n\"", i + 1))
    names.push_back(text.substr(i + 4, text.find(L'"', i + 4) - i - 4));
  std::vector<std::wstring> expected;
  for (const auto& c : r.Pass.Changes) {
    // Key-write changes are left out of the comparison.
    if (c.Action == L"key-write") continue;
    // Location ends in " [name]": the name starts two characters after " [" and stops before the
    // final bracket. Inserting at the front reverses the list to match the backup's newest-first
    // order.
    size_t open = c.Location.rfind(L" [");
    expected.insert(expected.begin(), c.Location.substr(open + 2, c.Location.size() - open - 3));
  }
  EXPECT_EQ(names, expected);
  // The search starts at offset 1 so the header at the start of the file is skipped; any later
  // header fails.
  EXPECT_EQ(text.find(L"Windows Registry Editor", 1), std::wstring::npos) << "one header";
  // Each backup file has an index file beside it, named by Backup_IndexFileName.
  EXPECT_TRUE(testing_support::FileExists(Backup_IndexFileName(r.Pass.BackupFile)));
}

// The secure preset, then the registry tool's import of its backup: every value the pass touched
// is as before, value by value, type by type.
TEST(Catalogue, SecurePresetUndoneByImport) {
  // The seeds use unusual types (a QWORD, a multi-string, an expandable string) and text with
  // backslashes and quotes, so the backup export and the import must keep both type and escaping.
  World w;
  TPrivacySettings s(w.Env());
  const uint64_t qw = 1;
  // Two strings, the second holding a backslash and quotes. sizeof includes the literal's implicit
  // terminator, so the data ends in two nulls.
  const wchar_t multi[] = L"1\0x\\\"y\"\0";
  Raw(w, s, L"CheckBox_AllowTelemetry_HKLM", REG_QWORD, &qw, 8);
  Raw(w, s, L"CheckBox_AITEnable", REG_MULTI_SZ, multi, sizeof multi);
  // Must come back as REG_EXPAND_SZ with %SystemRoot% unexpanded.
  Text(w, s, L"CheckBox_NTP", L"%SystemRoot%\\sync \"x\"", REG_EXPAND_SZ);
  Text(w, s, L"CheckBox_fAllowFullControl", L"7");
  Dword(w, s, L"CheckBox_RestrictAnonymous", 0);
  Dword(w, s, L"CheckBox_AutoShareWks", 1);
  Text(w, s, L"CheckBox_EnableNegotiate", L"1");
  const uint8_t on = 1;
  Raw(w, s, L"CheckBox_SendUserGUID", REG_BINARY, &on, 1);
  // The extension key gets a value and a subkey; the preset deletes the key (checked below), so
  // the import has to recreate the whole tree.
  PutText(HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey), L"ButtonText", L"@x.dll,-1 \\ \"q\"");
  PutDword(HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey) + L"\\Sub", L"n", 9);

  // Every location the catalogue can touch, snapshotted.
  struct Loc {
    HKEY root;
    std::wstring key, name;
  };
  std::vector<Loc> locs;
  // Both value names of each row are snapshotted; a row with no second value has a null Value2 and
  // adds nothing.
  for (const auto& row : PrivacyCatalogue()) {
    HKEY root;
    std::wstring key;
    s.Locate(row, root, key);
    if (row.Value) locs.push_back({root, key, row.Value});
    if (row.Value2) locs.push_back({root, key, row.Value2});
  }
  // Locations the rows do not list: both telemetry services' start values and the extension key's
  // values and subkey.
  for (const wchar_t* svc : {L"DiagTrack", L"dmwappushsvc"})
    for (const wchar_t* n : {L"Start", L"DelayedAutostart"})
      locs.push_back({HKEY_LOCAL_MACHINE, w.Lm(std::wstring(L"SYSTEM\\CurrentControlSet\\services\\") + svc), n});
  for (const wchar_t* n : {L"ButtonText", L"clsid", L"Script"}) locs.push_back({HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey), n});
  locs.push_back({HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey) + L"\\Sub", L"n"});
  // Snapshot taken before any read, including locations that have no value yet.
  std::vector<RawValue> before;
  for (const auto& l : locs) before.push_back(ReadRawValue(l.root, l.key, l.name));

  s.GET_INFOS(false);
  TPrivacyActionResult r = s.SecurePreset();
  EXPECT_EQ(r.Message, TPrivacyMessage::PresetDone);
  EXPECT_GT(r.Moves, 10);
  EXPECT_TRUE(r.Pass.Failures.empty());
  EXPECT_FALSE(Reg_KeyExists(HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey)));
  EXPECT_EQ(Reg_ReadString(HKEY_LOCAL_MACHINE, w.Lm(L"SYSTEM\\CurrentControlSet\\Services\\W32Time\\Parameters"), L"Type"),
            L"NoSync");
  size_t changed = 0;
  // More than 20 locations must differ after the preset, so the import below has real work to do.
  for (size_t i = 0; i < locs.size(); ++i) changed += !(ReadRawValue(locs[i].root, locs[i].key, locs[i].name) == before[i]);
  EXPECT_GT(changed, 20u);

  // The import must succeed (return 0) before the values are compared.
  ASSERT_EQ(RegImport(r.Pass.BackupFile), 0);
  // After the import every snapshotted location must equal its value from before the preset; the
  // message shows the key, the name and both types.
  for (size_t i = 0; i < locs.size(); ++i) {
    RawValue after = ReadRawValue(locs[i].root, locs[i].key, locs[i].name);
    EXPECT_TRUE(after == before[i]) << str::WideToUtf8(locs[i].key + L" [" + locs[i].name + L"]") << " type "
                                    << before[i].Type << " -> " << after.Type;
  }
}

// The first preset runs in its own scope, so its settings object is destroyed before the backup
// folder is counted.
TEST(Catalogue, SecureOnSecureSystemAndEmptyApplyLeaveNoFiles) {
  World w;
  {
    TPrivacySettings s(w.Env());
    s.GET_INFOS(false);
    s.SecurePreset();
  }
  size_t files = FilesIn(w.dir / L"Backups").size();
  // That first preset leaves two files: one backup and its index.
  EXPECT_EQ(files, 2u);
  TPrivacySettings s(w.Env());
  s.GET_INFOS(false);
  // A preset on a system it already made secure finds nothing to move.
  TPrivacyActionResult r = s.SecurePreset();
  EXPECT_EQ(r.Message, TPrivacyMessage::PresetNothing);
  EXPECT_EQ(r.Moves, 0);
  // The file count is taken only after this Apply, so the comparison below sees just the second
  // Apply.
  s.Apply();  // the first apply after a read may create values that did not exist
  files = FilesIn(w.dir / L"Backups").size();
  Sleep(2);
  r = s.Apply();
  EXPECT_EQ(r.Message, TPrivacyMessage::NothingChanged);
  EXPECT_EQ(r.Saved, 0);
  // The second Apply changes nothing and must report NothingChanged with no saved entries.
  EXPECT_EQ(FilesIn(w.dir / L"Backups").size(), files) << "an empty pass leaves neither .reg nor .ini";
}

TEST(Catalogue, WindowsVersionsDecideWhatExists) {
  {
    // Neither version flag: Win10 rows are absent, and a reset writes only rows on page 8 or
    // later.
    World w(false, false);
    TPrivacySettings s(w.Env());
    EXPECT_FALSE(s.Control(L"CheckBox_AllowTelemetry_HKLM")->Present);
    EXPECT_FALSE(s.Control(L"CheckBox_AdvertisingInfo_HKLM")->Present);
    EXPECT_TRUE(s.Control(L"CheckBox_NTP")->Present);
    s.GET_INFOS(false);
    TPrivacyActionResult r = s.ResetToDefaults();
    ASSERT_FALSE(r.Pass.BackupFile.empty());
    for (const auto& c : r.Pass.Changes) {
      // A change whose control has no catalogue row counts as page 8, so only Win10 rows fail this
      // check.
      int page = s.Row(c.Control) ? s.Row(c.Control)->Page : 8;
      EXPECT_GE(page, 8) << "no Win10 row written: " << str::WideToUtf8(c.Control);
    }
    // Nothing under the DataCollection key may appear in the backup.
    EXPECT_EQ(ReadUtf16File(r.Pass.BackupFile).find(L"DataCollection"), std::wstring::npos);
  }
  {
    // Win10 and Win11: the rows tested here are seeded before the read.
    World w(true, true);
    TPrivacySettings s(w.Env());
    Dword(w, s, L"CheckBox_AllowInputPersonalization_HKLM", 0);
    Dword(w, s, L"CheckBox_RestrictImplicitTextCollection", 1);
    Dword(w, s, L"CheckBox_Persistent", 1);
    s.GET_INFOS(false);
    // A row disabled on Win11 reads unchecked and disabled even though its value is 0.
    TPrivacyControl* aip = s.Control(L"CheckBox_AllowInputPersonalization_HKLM");
    EXPECT_FALSE(aip->Checked);
    EXPECT_FALSE(aip->Enabled);
    EXPECT_FALSE(s.Control(L"CheckBox_Persistent")->Present);
    EXPECT_FALSE(s.Control(kAlexaRow)->Present);
    // The reset must write no page-11 row and no row flagged DisabledOnWin11.
    TPrivacyActionResult r = s.ResetToDefaults();
    for (const auto& c : r.Pass.Changes) {
      EXPECT_EQ(s.Row(c.Control) ? s.Row(c.Control)->Page == 11 : false, false) << str::WideToUtf8(c.Control);
      EXPECT_FALSE(s.Row(c.Control) && s.Row(c.Control)->DisabledOnWin11) << str::WideToUtf8(c.Control);
    }
    HKEY root;
    std::wstring key;
    w.At(s, L"CheckBox_AllowInputPersonalization_HKLM", root, key);
    // The disabled row's seeded 0 is still there after the reset.
    EXPECT_EQ(Reg_ReadInt(root, key, L"AllowInputPersonalization"), 0) << "untouched by the pass";
  }
}

TEST(Catalogue, NoBackupFolderWritesNothing) {
  World w;
  TPrivacyEnvironment env = w.Env();
  // A file named blocker takes the place of the backup folder's parent, so the folder cannot be
  // created.
  ASSERT_TRUE(testing_support::WriteFileBytes(w.dir / L"blocker", "x"));
  env.BackupFolder = w.dir / L"blocker\\Backups";
  TPrivacySettings s(env);
  s.GET_INFOS(false);
  // With no backup name available, the reset stops before any write: no changes, no backup file.
  TPrivacyActionResult r = s.ResetToDefaults();
  EXPECT_EQ(r.Message, TPrivacyMessage::BackupNameError);
  EXPECT_TRUE(r.Pass.Changes.empty());
  EXPECT_TRUE(r.Pass.BackupFile.empty());
  std::vector<std::wstring> sub;
  // Passes if enumeration fails or finds no subkey under the scratch HKLM key.
  EXPECT_FALSE(Reg_EnumSubKeys(HKEY_LOCAL_MACHINE, w.lm.key(), sub) && !sub.empty()) << "the registry is untouched";
}

}  // namespace

namespace {

// The registry tool fails: the extension key, which only a key export can back up, stays as it
// is, the pass says so, and the other rows are written with their own backups.
TEST(Catalogue, FailedKeyBackupLeavesTheKey) {
  // The preset should touch the extension row, whose backup fails, and other rows that still
  // succeed.
  World w;
  TPrivacySettings s(w.Env());
  // The clsid value alone makes the extension row read as checked.
  PutText(HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey), L"clsid", L"{x}");
  s.GET_INFOS(false);
  ASSERT_TRUE(s.Control(kAlexaRow)->Checked);
  // Its destructor puts the default export runner back even when an ASSERT below returns early.
  struct Restore {
    ~Restore() { Backup_SetExportRunnerForTests(nullptr); }
  } restore;
  // Every key export now reports exit code 5 instead of running.
  Backup_SetExportRunnerForTests([](const std::wstring&, const std::wstring&) { return 5; });
  // Only the extension row fails, with the problem text "backup failed", and its clsid stays as
  // seeded.
  TPrivacyActionResult r = s.SecurePreset();
  EXPECT_EQ(r.Message, TPrivacyMessage::SomeFailed);
  ASSERT_EQ(r.Pass.Failures.size(), 1u);
  EXPECT_EQ(r.Pass.Failures[0].Control, kAlexaRow);
  EXPECT_EQ(r.Pass.Failures[0].Problem, L"backup failed");
  EXPECT_EQ(Reg_ReadString(HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey), L"clsid"), L"{x}");
  // The other rows are still written, each with its own backup entry.
  EXPECT_FALSE(r.Pass.Changes.empty());
  EXPECT_EQ(r.Saved, (int)r.Pass.Changes.size());

  // Checked, the key is rewritten only after its export: a failed export writes nothing.
  s.Control(kAlexaRow)->Checked = true;
  r = s.Apply();
  EXPECT_EQ(r.Message, TPrivacyMessage::SomeFailed);
  // ButtonText is not present, so the row's write did not happen after the failed export.
  EXPECT_FALSE(Reg_ValueExists(HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey), L"ButtonText"));
}

}  // namespace

namespace {

// A preset whose only move cannot be backed up writes no entry: it leaves neither a backup file
// nor an index without one.
TEST(Catalogue, PresetThatWritesNothingLeavesNoIndex) {
  // A first preset makes the scratch system secure, so the second preset's only move is the
  // extension key added afterwards.
  World w;
  {
    TPrivacySettings s(w.Env());
    s.GET_INFOS(false);
    s.SecurePreset();
  }
  // Counted after the first preset, so only files from the second preset would change it.
  const size_t files = FilesIn(w.dir / L"Backups").size();
  PutText(HKEY_LOCAL_MACHINE, w.Lm(kAlexaKey), L"clsid", L"{x}");
  TPrivacySettings s(w.Env());
  s.GET_INFOS(false);
  struct Restore {
    ~Restore() { Backup_SetExportRunnerForTests(nullptr); }
  } restore;
  // Exports fail from here on, so the single move cannot be backed up.
  Backup_SetExportRunnerForTests([](const std::wstring&, const std::wstring&) { return 5; });
  TPrivacyActionResult r = s.SecurePreset();
  // One move, no entry saved, reported as SomeFailed.
  EXPECT_EQ(r.Moves, 1);
  EXPECT_EQ(r.Saved, 0);
  EXPECT_EQ(r.Message, TPrivacyMessage::SomeFailed);
  // The folder keeps the same number of files: no backup and no index were created for the failed
  // move.
  EXPECT_EQ(FilesIn(w.dir / L"Backups").size(), files);
}

}  // namespace

namespace {

// The keys a restore of the page's backups may change: the catalogue's, wherever the current
// user's hive was, the extension key with its subkeys; nothing else.
TEST(Catalogue, OwnKeysForRestores) {
  // The cases show how OwnsKey matches. Case does not matter, and a leading backslash is accepted.
  // An HKCU location counts under HKEY_CURRENT_USER, or under HKEY_USERS with a SID segment in
  // front of the HKCU prefix. Subkeys of the extension key count at any depth, but a subkey or
  // parent of another catalogue key does not. Locations outside the scratch prefixes and other
  // roots never count.
  World w;
  TPrivacySettings s(w.Env());
  const std::wstring lm = w.lm.key() + L"\\", cu = w.cu.key() + L"\\";
  struct Case {
    HKEY root;
    std::wstring key;
    bool own;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, lm + L"Software\\Policies\\Microsoft\\Windows\\DataCollection", true},
      {HKEY_LOCAL_MACHINE, L"\\" + lm + L"SOFTWARE\\POLICIES\\Microsoft\\Windows\\DataCollection", true},
      {HKEY_LOCAL_MACHINE, lm + L"SYSTEM\\CurrentControlSet\\services\\dmwappushsvc", true},
      {HKEY_LOCAL_MACHINE, lm + L"SYSTEM\\CurrentControlSet\\Services\\ERSVc", true},
      {HKEY_LOCAL_MACHINE, lm + kReportKey, true},
      {HKEY_LOCAL_MACHINE, lm + kAlexaKey + L"\\Sub\\Deeper", true},
      {HKEY_USERS, L"S-1-5-21-9-9-9-1001\\" + cu + L"Software\\Microsoft\\MediaPlayer\\Preferences", true},
      {HKEY_CURRENT_USER, cu + L"Software\\Microsoft\\MediaPlayer\\Preferences", true},
      {HKEY_USERS, cu + L"Software\\Microsoft\\MediaPlayer\\Preferences", false},
      {HKEY_LOCAL_MACHINE, lm + L"Software\\Microsoft\\MediaPlayer\\Preferences", false},
      {HKEY_LOCAL_MACHINE, lm + L"Software\\Policies\\Microsoft\\Windows\\DataCollection\\Sub", false},
      {HKEY_LOCAL_MACHINE, lm + L"Software\\Policies\\Microsoft\\Windows", false},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {HKEY_LOCAL_MACHINE, L"Software\\Policies\\Microsoft\\Windows\\DataCollection", false},
      {HKEY_CLASSES_ROOT, lm + L"Software\\Policies\\Microsoft\\Windows\\DataCollection", false},
  };
  for (const auto& c : cases) EXPECT_EQ(s.OwnsKey(c.root, c.key), c.own) << str::WideToUtf8(c.key);
}

}  // namespace
