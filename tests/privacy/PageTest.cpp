// The privacy page and its backups list, driven in-process through their handlers over scratch
// registry keys, a scratch hosts file and scratch backup folders; the dialogs answer through a
// recording stand-in.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "KeyPress.h"
#include "PrivacyTestSupport.h"
#include "i18n/Lang.h"
#include "i18n/Messages.h"
#include "privacy/Backup_Registry.h"
#include "privacy/FormASWin10.h"
#include "privacy/FormPrivacyBackups.h"
#include "privacy/HostsFile.h"

using namespace privacy_test;
using testing_support::Press;
using testing_support::ScratchDir;
using testing_support::ScratchRegKey;

namespace {

// Records each dialog request instead of showing it. AskYesOrNo returns Answer, and the tests use
// the Win32 codes: 6 (IDYES) lets a handler go on, 7 (IDNO) stops it. Clear empties every record
// between steps, so each check counts only the calls of the action that follows it.
struct RecordingUi : TPrivacyUi {
  // Yes by default, so handlers that ask carry on unless a test sets 7 first.
  int Answer = 6;
  std::vector<std::wstring> Asked, Infos, Errors, SystemErrors;
  // Counters for the reboot hint and for requests to open the backups list. Tests compare them
  // with exact numbers, so each call must be counted once.
  int Reboots = 0, BackupsOpened = 0;
  // The second argument is ignored; only the question text and the order of questions are kept.
  int AskYesOrNo(const std::wstring& text, int) override {
    Asked.push_back(text);
    return Answer;
  }
  void Show_Info(const std::wstring& text) override { Infos.push_back(text); }
  void Show_Error(const std::wstring& text) override { Errors.push_back(text); }
  void ShowSystemError(const std::wstring& text) override { SystemErrors.push_back(text); }
  void Show_Reboot_Hinweis() override { ++Reboots; }
  void ShowMainmenu() override {}
  void ShowBackups(TForm_ASWin10&) override { ++BackupsOpened; }
  void ProcessMessages() override {}
  // Comma operator: all four lists are emptied and both counters are zeroed in one statement.
  void Clear() {
    Asked.clear(), Infos.clear(), Errors.clear(), SystemErrors.clear();
    Reboots = BackupsOpened = 0;
  }
};

// Every message shows as its identifier followed by its placeholders ("ID|%1|%2|%3"), so the
// tests see which one the page chose and what it filled in.
struct CatalogueAsIds {
  // Resets the catalogue first, then maps every id to "id|%1|%2|%3". A message filled with one
  // argument, 3, then reads "ID|3|%2|%3", and Id() cuts it back to "ID".
  CatalogueAsIds() {
    ResetMessageCatalogueForTests();
    FillMessageCatalogue([](const std::wstring& id) { return id + L"|%1|%2|%3"; });
  }
  // Puts the catalogue back, so later tests see the normal texts and not the ids.
  ~CatalogueAsIds() { ResetMessageCatalogueForTests(); }
};

// Members are built in declaration order and destroyed in reverse. dir is declared before ctx, so
// dir.path() is valid in ctx's initializer, and the scratch keys and folder outlive the page
// context.
struct PageWorld {
  ScratchDir dir;
  ScratchRegKey lm{HKEY_LOCAL_MACHINE}, cu{HKEY_CURRENT_USER};
  ContextScope ctx;
  CatalogueAsIds messages;
  FakeTasks tasks;
  RecordingUi ui;
  // Creates dir\etc so the tests can write the hosts file at the path that Env() hands to the
  // page.
  explicit PageWorld(bool win10 = true, bool win11 = false) : ctx(dir.path(), win10, win11) {
    CreateDirectoryW((dir / L"etc").c_str(), nullptr);
  }
  // Points the page at the scratch registry prefixes, a Backups folder inside the scratch dir, the
  // fake task list and the scratch hosts file, so nothing outside the scratch areas is touched.
  TPrivacyEnvironment Env() {
    TPrivacyEnvironment e;
    e.HklmPrefix = lm.key();
    e.HkcuPrefix = cu.key();
    e.BackupFolder = dir / L"Backups";
    e.Tasks = &tasks;
    e.Hosts.HostsFile = dir / L"etc\\hosts";
    e.Hosts.ProgramFolder = dir.path();
    return e;
  }
  // Full path for the command-line registry tool: HKLM, then the scratch prefix, then the key.
  std::wstring Lm(const std::wstring& key) const { return L"HKLM\\" + lm.key() + L"\\" + key; }
  // The user's branch is addressed through HKU and the SID from AppContext rather than through
  // HKCU, with the same scratch prefix inserted.
  std::wstring Cu(const std::wstring& key) const {
    return L"HKU\\" + AppContext().CurrentUserSid + L"\\" + cu.key() + L"\\" + key;
  }
  // Lists the files in the backup folder that match the wildcard pattern, for example "*.reg" or
  // "*" for all of them.
  std::vector<std::wstring> Backups(const wchar_t* pattern) { return FilesIn(dir / L"Backups", pattern); }
};

// What another process sees of a check box: its class, its text and its checked state.
std::wstring Id(const std::wstring& text) { return text.substr(0, text.find(L'|')); }
// Strips each text to its message id. Id keeps everything before the first '|'; a text without one
// is kept whole, because find returns npos and substr(0, npos) takes the full string. That is how
// a literal error text such as the hosts-copy error compares unchanged.
std::vector<std::wstring> Ids(const std::vector<std::wstring>& texts) {
  std::vector<std::wstring> out;
  for (const auto& t : texts) out.push_back(Id(t));
  return out;
}

// Asks the window itself with BM_GETCHECK rather than the object, so the test sees what the
// control shows. An indeterminate state counts as not checked.
bool ShownChecked(TCheckBox* b) { return SendMessageW(b->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// The buffer is zeroed first, so a failed read gives an empty string. Texts longer than 511
// characters come back cut off.
std::wstring WindowText(HWND h) {
  wchar_t buf[512] = {};
  GetWindowTextW(h, buf, 512);
  return buf;
}

// The user's click on a box: the button's own click message, as a mouse click sends it.
void UserClick(TForm_ASWin10& page, const wchar_t* name) {
  // Fails the helper if the page has no box of that name. A fatal assertion only returns from this
  // helper; the calling test goes on.
  TCheckBox* b = page.Box(name);
  ASSERT_NE(b, nullptr) << str::WideToUtf8(name);
  // Looks up the catalogue row so the click can first open the page that holds this box.
  const TCatalogueRow* row = page.Settings().Row(name);
  // Switches to the row's page first, since a user can only click a box on the page that is shown.
  page.PellamMouseImage3State1Click(page.NaviEntry(row->Page));
  bool before = ShownChecked(b);
  // BM_CLICK makes the button act as if pressed and released with the mouse, so the page's own
  // click handling runs.
  SendMessageW(b->Handle(), BM_CLICK, 0, 0);
  ASSERT_NE(ShownChecked(b), before) << "the click toggles " << str::WideToUtf8(name);
}

// Writes values with the external registry tool into the scratch prefix, using mixed types (a
// REG_SZ "0", a REG_BINARY 00, a string "deny"), so the page must read more than DWORDs. Each box
// is then checked for its window class, its caption and the state from the table.
TEST(PrivacyPage, ShowsTheStateTheRegistryToolSet) {
  PageWorld w;
  // The tool's exit code is 0 on success; any other code stops the test before the page is built.
  ASSERT_EQ(RegTool(L"add " + QuoteArgument(w.Lm(L"Software\\Policies\\Microsoft\\Windows\\DataCollection")) +
                    L" /v AllowTelemetry /t REG_DWORD /d 0 /f"),
            0);
  ASSERT_EQ(RegTool(L"add " + QuoteArgument(w.Lm(L"SYSTEM\\CurrentControlSet\\Control\\Terminal Server")) +
                    L" /v fAllowToGetHelp /t REG_DWORD /d 1 /f"),
            0);
  ASSERT_EQ(RegTool(L"add " + QuoteArgument(w.Lm(L"SYSTEM\\CurrentControlSet\\Control\\Terminal Server")) +
                    L" /v fAllowFullControl /t REG_SZ /d 0 /f"),
            0);
  ASSERT_EQ(RegTool(L"add " +
                    QuoteArgument(w.Cu(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\DeviceAccess\\Global\\"
                                       L"{E5323777-F976-4f5b-9B55-B94699C46E44}")) +
                    L" /v Value /t REG_SZ /d deny /f"),
            0);
  ASSERT_EQ(RegTool(L"add " + QuoteArgument(w.Cu(L"Software\\Microsoft\\MediaPlayer\\Preferences")) +
                    L" /v SendUserGUID /t REG_BINARY /d 00 /f"),
            0);
  // A hosts file without the page's block: the Set button is expected enabled and Remove disabled.
  ASSERT_TRUE(testing_support::WriteFileBytes(w.dir / L"etc\\hosts", "127.0.0.1 localhost\r\n"));

  // The constructor reads the scratch registry and shows the state at once; no refresh is called.
  TForm_ASWin10 page(nullptr, w.Env(), &w.ui);
  struct Expect {
    const wchar_t* name;
    bool checked;
  } expected[] = {
      {L"CheckBox_AllowTelemetry_HKLM", true},  {L"CheckBox_AITEnable", false},
      {L"CheckBox_fAllowToGetHelp", true},      {L"CheckBox_fAllowFullControl", false},
      {L"CheckBox_LetAppsAccessCamera", true},  {L"CheckBox_LetAppsAccessCalendar", false},
      {L"CheckBox_SendUserGUID", false},        {L"CheckBox_SilentAcquisition", true},
      {L"CheckBox_NTP", true},                  {L"RadioButton_Report1", true},
  };
  // SCOPED_TRACE names the box in every failure inside the loop.
  for (const auto& e : expected) {
    SCOPED_TRACE(str::WideToUtf8(e.name));
    TCheckBox* b = page.Box(e.name);
    ASSERT_NE(b, nullptr);
    wchar_t cls[64] = {};
    // A window class of "Button" is what lets outside tools treat the control as a real check box.
    GetClassNameW(b->Handle(), cls, 64);
    EXPECT_TRUE(str::SameText(cls, L"Button")) << "a real check box";
    // The shown text must equal the catalogue caption, since outside tools find boxes by that
    // text.
    EXPECT_EQ(WindowText(b->Handle()), page.Settings().Row(e.name)->Caption);
    EXPECT_EQ(ShownChecked(b), e.checked);
  }
  // No telemetry task on this machine: its box is checked and cannot be changed.
  EXPECT_TRUE(ShownChecked(page.Box(kTelemetryTaskRow)));
  // The task row is shown checked but disabled, so the user cannot change it.
  EXPECT_FALSE(IsWindowEnabled(page.Box(kTelemetryTaskRow)->Handle()));
  EXPECT_TRUE(page.Button_Telemetry_Hostsfile_Set->Enabled());
  EXPECT_FALSE(page.Button_Telemetry_Hostsfile_Remove->Enabled());
  EXPECT_FALSE(WindowText(page.Label_Status->Handle()).empty()) << "the status line is readable";
  // With the default Windows 10 world, the first page (index 0) is shown after construction.
  EXPECT_EQ(page.ActivePage(), 0);
  // Building the page asks nothing and reports no error.
  EXPECT_TRUE(w.ui.Asked.empty() && w.ui.Errors.empty());

  // Another click on the navigation shows its page and keeps its entry pressed.
  page.PellamMouseImage3State1Click(page.NaviEntry(9));
  // Clicking entry 9 switches the active page to 9.
  EXPECT_EQ(page.ActivePage(), 9);
  // The entry of the shown page is disabled so it cannot be clicked again; the other entries stay
  // enabled.
  EXPECT_FALSE(page.NaviEntry(9)->Enabled());
  EXPECT_TRUE(page.NaviEntry(0)->Enabled());
  EXPECT_TRUE(page.Pages[9]->Visible());
  EXPECT_FALSE(page.Pages[0]->Visible());
}

// The first apply writes every value that does not exist yet. The refresh then re-reads, and the
// backup counts taken afterwards are the baseline for the later steps.
TEST(PrivacyPage, ApplyWritesTheChangedBoxesWithOneBackup) {
  PageWorld w;
  TForm_ASWin10 page(nullptr, w.Env(), &w.ui);
  // The first pass writes what the page shows for values that do not exist yet.
  page.AdvGlowButton_ApplyClick();
  // The first pass gives exactly one reboot hint.
  EXPECT_EQ(w.ui.Reboots, 1);
  page.AdvToolBarButton_RefreshClick();
  // Counts taken after the first pass, so its own backup pair is already included.
  const size_t regs = w.Backups(L"*.reg").size(), inis = w.Backups(L"*.ini").size();
  w.ui.Clear();

  // Two boxes are toggled, so the next apply has exactly two changes.
  UserClick(page, L"CheckBox_DisableSensors");
  UserClick(page, L"CheckBox_UpgradeCodecPrompt");
  page.AdvGlowButton_ApplyClick();
  // LastPass reports the most recent apply: the controls it changed and the backup file it wrote.
  const TPassReport& pass = page.Settings().LastPass();
  std::vector<std::wstring> changed;
  for (const auto& c : pass.Changes) changed.push_back(c.Control);
  EXPECT_EQ(changed, (std::vector<std::wstring>{L"CheckBox_DisableSensors", L"CheckBox_UpgradeCodecPrompt"}));
  // One pass makes one .reg and one .ini, however many values it changes.
  EXPECT_EQ(w.Backups(L"*.reg").size(), regs + 1);
  EXPECT_EQ(w.Backups(L"*.ini").size(), inis + 1);
  // The backup holds the state before the pass, read as UTF-16. In .reg syntax "name"=- deletes a
  // value, so DisableSensors was absent before and a restore removes it again, while
  // UpgradeCodecPrompt was dword 1.
  std::wstring text = ReadUtf16File(pass.BackupFile);
  EXPECT_NE(text.find(L"\"DisableSensors\"=-"), std::wstring::npos);
  EXPECT_NE(text.find(L"\"UpgradeCodecPrompt\"=dword:00000001"), std::wstring::npos);
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, w.lm.key() + L"\\Software\\Policies\\Microsoft\\Windows\\LocationAndSensors",
                        L"DisableSensors"),
            1);
  EXPECT_EQ(w.ui.Reboots, 1);
  // The status line names the new backup file.
  EXPECT_NE(WindowText(page.Label_Status->Handle()).find(str::ExtractFileName(pass.BackupFile)), std::wstring::npos);

  // Nothing to change: the page says so and leaves no files.
  w.ui.Clear();
  // With nothing changed, the apply shows the NIX info, gives no reboot hint and writes no files:
  // the count stays at the baseline plus the one pair from the pass above.
  page.AdvGlowButton_ApplyClick();
  EXPECT_EQ(Ids(w.ui.Infos), std::vector<std::wstring>{L"MESSAGEHTML_BACKUP_NIX"});
  EXPECT_EQ(w.ui.Reboots, 0);
  EXPECT_EQ(w.Backups(L"*").size(), regs + inis + 2);

  // No backup folder can be made: the system-modal error, nothing written.
  TPrivacyEnvironment blocked = w.Env();
  // A plain file named blocker makes dir\blocker\Backups impossible to create, because a part of
  // its path is a file.
  ASSERT_TRUE(testing_support::WriteFileBytes(w.dir / L"blocker", "x"));
  blocked.BackupFolder = w.dir / L"blocker\\Backups";
  // The second page shares the scratch registry, so it reads the DisableSensors value of 1 that
  // the first page wrote.
  TForm_ASWin10 second(nullptr, blocked, &w.ui);
  // The toggle gives the second page one change to apply, so it has to try making a backup.
  UserClick(second, L"CheckBox_DisableSensors");
  w.ui.Clear();
  second.AdvGlowButton_ApplyClick();
  ASSERT_EQ(w.ui.SystemErrors.size(), 1u);
  // A literal English text, not a catalogue id, is checked here; rfind(..., 0) == 0 tests only
  // that it starts with this prefix.
  EXPECT_EQ(w.ui.SystemErrors[0].rfind(L"Error creating backup-file! Operation aborted.\r\nPossible causes:", 0), 0u);
  // The value is still 1: without a backup, nothing was written.
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, w.lm.key() + L"\\Software\\Policies\\Microsoft\\Windows\\LocationAndSensors",
                        L"DisableSensors"),
            1);
}

// With the answer no (7), both the reset and the preset ask once and then do nothing: no files and
// no box changes. With yes, the preset moves many boxes, reports how many, and writes one backup
// pair.
TEST(PrivacyPage, ResetAndPresetAskFirst) {
  PageWorld w;
  TForm_ASWin10 page(nullptr, w.Env(), &w.ui);
  w.ui.Answer = 7;
  page.AdvToolBarButton_SetToDefaultsClick();
  page.AdvToolBarButton_SetToSecureSettingsClick();
  EXPECT_EQ(Ids(w.ui.Asked),
            (std::vector<std::wstring>{L"MESSAGE_ASWIN10_SURETORESET", L"MESSAGE_AS_SURETO_AUTO_KV14"}));
  EXPECT_TRUE(w.Backups(L"*").empty()) << "a no writes nothing";
  EXPECT_TRUE(ShownChecked(page.Box(L"CheckBox_fAllowFullControl"))) << "and changes no box";

  w.ui.Clear();
  w.ui.Answer = 6;
  // Collects the shown state of every catalogue control that has a check box, in catalogue order,
  // so two calls can be compared index by index.
  auto states = [&] {
    std::vector<bool> v;
    for (const auto& c : page.Settings().Controls())
      if (TCheckBox* b = page.Box(c.Name)) v.push_back(ShownChecked(b));
    return v;
  };
  const std::vector<bool> before = states();
  page.AdvToolBarButton_SetToSecureSettingsClick();
  const std::vector<bool> after = states();
  int moved = 0;
  // Counts the boxes whose shown state differs before and after the preset.
  for (size_t i = 0; i < before.size(); ++i) moved += before[i] != after[i];
  EXPECT_GT(moved, 10);
  EXPECT_FALSE(ShownChecked(page.Box(L"CheckBox_fAllowFullControl")));
  EXPECT_TRUE(ShownChecked(page.Box(L"CheckBox_AllowTelemetry_HKLM")));
  // The count goes into %1: if 14 boxes moved, the info reads
  // "MESSAGE_AS_ASSISTENT_DONE_KV14|14|%2|%3".
  EXPECT_EQ(w.ui.Infos, std::vector<std::wstring>{L"MESSAGE_AS_ASSISTENT_DONE_KV14|" + str::IntToStr(moved) + L"|%2|%3"})
      << "the count of boxes the preset moved";
  EXPECT_EQ(w.ui.Reboots, 0) << "no reboot hint after the preset";
  // The preset leaves one .reg and one .ini.
  EXPECT_EQ(w.Backups(L"*.reg").size(), 1u);
  EXPECT_EQ(w.Backups(L"*.ini").size(), 1u);

  w.ui.Clear();
  // A second preset finds nothing to change: it shows the NIX info, and the folder still holds
  // only the first pair.
  page.AdvToolBarButton_SetToSecureSettingsClick();
  EXPECT_EQ(Ids(w.ui.Infos), std::vector<std::wstring>{L"MESSAGE_AS_ASSISTENT_DONE_NIX_KV14"});
  EXPECT_EQ(w.Backups(L"*").size(), 2u);

  w.ui.Clear();
  // The reset asks, shows the reset state without reading the registry again, gives one reboot
  // hint and adds a second .reg backup.
  page.AdvToolBarButton_SetToDefaultsClick();
  EXPECT_EQ(Ids(w.ui.Asked), std::vector<std::wstring>{L"MESSAGE_ASWIN10_SURETORESET"});
  EXPECT_TRUE(ShownChecked(page.Box(L"CheckBox_fAllowFullControl"))) << "reset state shown, not read again";
  EXPECT_FALSE(ShownChecked(page.Box(L"CheckBox_AllowTelemetry_HKLM")));
  EXPECT_EQ(w.ui.Reboots, 1);
  EXPECT_EQ(w.Backups(L"*.reg").size(), 2u);
}

// The preset, then its backup put back from the list of backups: every value the preset touched
// is as before, type and data, and the page shows that state again.
TEST(PrivacyPage, RestoreFromTheBackupsList) {
  // The values are seeded with types the preset replaces: REG_QWORD, REG_MULTI_SZ, REG_EXPAND_SZ,
  // and a string holding a comma and quotes. The restore must bring back the type and data of each
  // exactly.
  PageWorld w;
  ScratchRegKey& lm = w.lm;
  const uint64_t qw = 1;
  // L"a\0b\0" holds five wide characters, 'a', 0, 'b', 0 and the implicit terminator, so sizeof
  // gives 10 bytes.
  const wchar_t multi[] = L"a\0b\0";
  const std::wstring dataCollection = lm.key() + L"\\Software\\Policies\\Microsoft\\Windows\\DataCollection";
  PutRaw(HKEY_LOCAL_MACHINE, dataCollection, L"AllowTelemetry", REG_QWORD, &qw, 8);
  PutRaw(HKEY_LOCAL_MACHINE, lm.key() + L"\\Software\\Policies\\Microsoft\\Windows\\AppCompat", L"AITEnable",
         REG_MULTI_SZ, multi, sizeof multi);
  PutText(HKEY_LOCAL_MACHINE, lm.key() + L"\\SYSTEM\\CurrentControlSet\\Services\\W32Time\\Parameters", L"Type",
          L"%SystemRoot%\\NT5DS", REG_EXPAND_SZ);
  // The quotes in this value have to survive the escaping of the .reg file and the import that
  // follows.
  PutText(HKEY_LOCAL_MACHINE, lm.key() + L"\\" + kAlexaKey, L"ButtonText", L"@x.dll,-1 \"q\"");

  TForm_ASWin10 page(nullptr, w.Env(), &w.ui);
  // Every location the catalogue can write, taken from Value and Value2 of each row through the
  // page's own Locate. The ButtonText value is added by hand below.
  std::vector<std::pair<HKEY, std::pair<std::wstring, std::wstring>>> locs;
  for (const auto& row : PrivacyCatalogue()) {
    HKEY root;
    std::wstring key;
    page.Settings().Locate(row, root, key);
    if (row.Value) locs.push_back({root, {key, row.Value}});
    if (row.Value2) locs.push_back({root, {key, row.Value2}});
  }
  locs.push_back({HKEY_LOCAL_MACHINE, {lm.key() + L"\\" + kAlexaKey, L"ButtonText"}});
  auto snapshot = [&] {
    std::vector<RawValue> v;
    for (const auto& l : locs) v.push_back(ReadRawValue(l.first, l.second.first, l.second.second));
    return v;
  };
  auto shown = [&] {
    std::vector<bool> v;
    for (const auto& c : page.Settings().Controls())
      if (TCheckBox* b = page.Box(c.Name)) v.push_back(ShownChecked(b));
    return v;
  };
  // The registry state and the shown boxes before the preset, used as the target of the restore.
  const auto before = snapshot();
  const auto shownBefore = shown();

  page.AdvToolBarButton_SetToSecureSettingsClick();
  const std::wstring presetFile = page.Settings().LastPass().BackupFile;
  // Asserts that the preset changed something; otherwise the restore below would prove nothing.
  ASSERT_FALSE(before == snapshot());
  ASSERT_NE(shownBefore, shown());

  w.ui.Clear();
  // The list reads the page's backup folder when it is built; the preset's pair is its only entry.
  TForm_PrivacyBackups list(nullptr, &page, page.BackupFolder(), &w.ui);
  ASSERT_EQ(list.Backups().size(), 1u);
  EXPECT_EQ(list.Backups()[0].BackupFile, presetFile);
  EXPECT_EQ(list.ListView_Backups->ItemCount(), 1);
  EXPECT_EQ(WindowText(list.Label_Count->Handle()), L"MESSAGE_PRIVACY_BACKUPS_COUNT|1|%2|%3");
  // The second column shows the action as the preset's message id.
  EXPECT_EQ(Id(BackupRowTexts(list.Backups()[0])[1]), L"MESSAGE_PRIVACY_ACTION_SECURE");

  // With the answer no, the restore asks once and the registry keeps the preset's state.
  w.ui.Answer = 7;
  list.Button_RestoreClick();
  EXPECT_EQ(Ids(w.ui.Asked), std::vector<std::wstring>{L"MESSAGE_PRIVACY_SURETO_RESTORE"});
  EXPECT_FALSE(before == snapshot()) << "no restore without a yes";

  w.ui.Answer = 6;
  list.Button_RestoreClick();
  EXPECT_TRUE(w.ui.Errors.empty()) << (w.ui.Errors.empty() ? "" : str::WideToUtf8(w.ui.Errors[0]));
  const auto after = snapshot();
  // Each location is compared separately, and a failure names its key and value.
  for (size_t i = 0; i < locs.size(); ++i)
    EXPECT_TRUE(after[i] == before[i]) << str::WideToUtf8(locs[i].second.first + L" [" + locs[i].second.second + L"]");
  EXPECT_EQ(shown(), shownBefore) << "the page read the restored state";
  EXPECT_EQ(w.ui.Reboots, 1);
  // Before restoring, the current state is saved as a backup of its own, listed first with action
  // RESTORE. The restored backup moves to row 1 and stays selected.
  ASSERT_EQ(list.Backups().size(), 2u) << "the state before the restore is a backup of its own";
  EXPECT_EQ(list.Backups()[0].Action, L"RESTORE");
  EXPECT_EQ(list.ListView_Backups->Selected(), 1) << "the restored backup stays chosen";
  EXPECT_EQ(WindowText(list.Label_Status->Handle()),
            L"MESSAGE_PRIVACY_RESTORE_DONE|" + str::ExtractFileName(presetFile) + L"|%2|%3");

  // A backup file that is no registry file is refused with its message, nothing changes.
  ASSERT_TRUE(testing_support::WriteFileBytes(presetFile, "garbage"));
  // The backup file now holds garbage; FillList re-reads the folder and SelectFile chooses that
  // entry again.
  w.ui.Clear();
  list.FillList();
  ASSERT_TRUE(list.SelectFile(presetFile));
  list.Button_RestoreClick();
  // The file is refused with NOTREG, the registry is untouched, and no new backup is made.
  EXPECT_EQ(Ids(w.ui.Errors), std::vector<std::wstring>{L"MESSAGE_PRIVACY_RESTORE_NOTREG"});
  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(list.Backups().size(), 2u);
}

// Set adds the block without asking and keeps a copy of the file. Remove asks first. Backup asks,
// then puts the copy back byte for byte and disables itself.
TEST(PrivacyPage, HostsButtonsAndTheirMessages) {
  PageWorld w;
  const std::string original = "# hosts\r\n127.0.0.1 localhost\r\n";
  ASSERT_TRUE(testing_support::WriteFileBytes(w.dir / L"etc\\hosts", original));
  TForm_ASWin10 page(nullptr, w.Env(), &w.ui);
  page.Button_Telemetry_Hostsfile_Set->Click();
  EXPECT_TRUE(w.ui.Asked.empty()) << "adding asks nothing";
  EXPECT_EQ(Ids(w.ui.Infos), std::vector<std::wstring>{L"MESSAGE_ASWIN10_HOSTS_DONE"});
  EXPECT_FALSE(page.Button_Telemetry_Hostsfile_Set->Enabled());
  EXPECT_TRUE(page.Button_Telemetry_Hostsfile_Remove->Enabled());
  EXPECT_TRUE(page.Button_Telemetry_Hostsfile_Backup->Enabled());
  // The page marks its block in the hosts file with this begin line.
  EXPECT_NE(testing_support::ReadFileBytes(w.dir / L"etc\\hosts").find("# added by Kavrello (begin)"), std::string::npos);

  w.ui.Clear();
  w.ui.Answer = 7;
  page.Button_Telemetry_Hostsfile_Remove->Click();
  EXPECT_EQ(Ids(w.ui.Asked), std::vector<std::wstring>{L"MESSAGE_ASWIN10_SURETO_HOSTS_REVERT"});
  EXPECT_TRUE(w.ui.Infos.empty());
  w.ui.Answer = 6;
  page.Button_Telemetry_Hostsfile_Remove->Click();
  EXPECT_EQ(Ids(w.ui.Infos), std::vector<std::wstring>{L"MESSAGE_ASWIN10_HOSTS_REVERT_DONE"});
  EXPECT_TRUE(page.Button_Telemetry_Hostsfile_Set->Enabled());
  EXPECT_FALSE(page.Button_Telemetry_Hostsfile_Remove->Enabled());

  w.ui.Clear();
  // The answer is still yes (6) from above, so the copy is put back after one question.
  page.Button_Telemetry_Hostsfile_Backup->Click();
  EXPECT_EQ(Ids(w.ui.Asked), std::vector<std::wstring>{L"MESSAGE_ASWIN10_SURETO_HOSTS_REVERTBACKUP"});
  EXPECT_TRUE(w.ui.Infos.empty()) << "putting the copy back shows no message";
  EXPECT_EQ(testing_support::ReadFileBytes(w.dir / L"etc\\hosts"), original);
  EXPECT_FALSE(page.Button_Telemetry_Hostsfile_Backup->Enabled());

  // The copy cannot be made: the error, the hosts file unchanged.
  RemoveDirectoryW((w.dir / L"data").c_str());
  // A file named data stands where a folder is expected, so the copy of the hosts file cannot be
  // made.
  ASSERT_TRUE(testing_support::WriteFileBytes(w.dir / L"data", "a file where the folder belongs"));
  w.ui.Clear();
  page.Button_Telemetry_Hostsfile_Set->Click();
  // A literal text with no '|' comes through Id whole.
  EXPECT_EQ(Ids(w.ui.Errors), std::vector<std::wstring>{L"Error creating copy of current hosts-file!"});
  EXPECT_EQ(testing_support::ReadFileBytes(w.dir / L"etc\\hosts"), original);
}

// Checks for each Windows version how many navigation entries show and which page opens first: 13
// and page 0 on Windows 10, 12 and page 0 on Windows 11, 5 and page 8 on older versions.
TEST(PrivacyPage, WindowsVersionsDecideEntriesAndRows) {
  struct Case {
    const char* what;
    bool win10, win11;
    int entries, firstPage;
  } cases[] = {{"Windows 10", true, false, 13, 0}, {"Windows 11", true, true, 12, 0}, {"older", false, false, 5, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageWorld w(c.win10, c.win11);
    TForm_ASWin10 page(nullptr, w.Env(), &w.ui);
    std::vector<int> tops;
    for (auto* e : page.NaviEntries)
      if (e->Visible()) tops.push_back(e->Top());
    std::sort(tops.begin(), tops.end());
    ASSERT_EQ((int)tops.size(), c.entries);
    // Visible entries sit 40 pixels apart starting at 8: five entries lie at 8, 48, 88, 128 and
    // 168.
    for (size_t i = 0; i < tops.size(); ++i) EXPECT_EQ(tops[i], 8 + 40 * (int)i) << "entries stacked without gaps";
    EXPECT_EQ(page.ActivePage(), c.firstPage);
    EXPECT_EQ(page.NaviEntry(11)->Visible(), !c.win11) << "the Internet Explorer entry";
    // Entry 11 sits below entry 12 except on Windows 11, where it is hidden.
    EXPECT_EQ(page.NaviEntry(11)->Top() > page.NaviEntry(12)->Top(), !c.win11) << "Internet Explorer comes last";
    TCheckBox* input = page.Box(L"CheckBox_AllowInputPersonalization_HKLM");
    // On Windows 11 this box is disabled and shown unchecked.
    EXPECT_EQ(IsWindowEnabled(input->Handle()) != FALSE, !c.win11);
    if (c.win11) {
      EXPECT_FALSE(ShownChecked(input));
    }
    EXPECT_EQ(page.Box(L"CheckBox_AdvertisingInfo_HKLM")->Visible(), c.win10);
    auto* heading = dynamic_cast<TControl*>(page.FindComponent(L"Label_System_AdvertisingID"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->Visible(), c.win10);
    // The rows below a hidden section move up: the last row of the System page ends higher.
    if (!c.win10) {
      // When the advertising section is hidden, the rows below it move up, so this last row ends
      // above 400.
      EXPECT_LT(page.Box(L"CheckBox_ClearRecentDocsOnExit")->Top(), 400);
    }
    // The backups button hands the request to the ui, which only counts it.
    page.TavoButton_Backups->Click();
    EXPECT_EQ(w.ui.BackupsOpened, 1);
  }
}

// Every translated text of the page and of the backups list is in the shipped German file as
// the dump would write it, and has an English text.
TEST(PrivacyPage, EveryTextIsShippedInBothLanguages) {
  PageWorld w;
  TForm_ASWin10 page(nullptr, w.Env(), &w.ui);
  // The list is built with no page, since only its texts are dumped.
  TForm_PrivacyBackups list(nullptr, nullptr, w.dir / L"Backups", &w.ui);
  const std::wstring folder = testing_support::DistDir() + L"\\translation";
  TLang de, en;
  de.Load_Translation(folder + L"\\de-de.nlang3", folder + L"\\index.txt");
  en.Load_Translation(folder + L"\\en-us.nlang3", folder + L"\\index.txt");
  size_t checked = 0;
  for (TForm* f : std::initializer_list<TForm*>{&page, &list}) {
    TLang dump;
    // The dump writes one "Form.Component=text" line for each translatable component of the form.
    dump.Get_Components(f->Name, *f, L"01.00.10");
    for (const std::wstring& line : dump.Translation.Lines()) {
      // The component lies between the first '.' and the first '=': "Form.Label_X=Status" gives
      // "Label_X" and "Status".
      size_t dot = line.find(L'.'), eq = line.find(L'=');
      ASSERT_TRUE(dot != std::wstring::npos && eq != std::wstring::npos);
      std::wstring component = line.substr(dot + 1, eq - dot - 1), text = line.substr(eq + 1);
      SCOPED_TRACE(str::WideToUtf8(f->Name + L"." + component));
      // The dump escapes line breaks, so the German text is compared with the unescaped value.
      EXPECT_EQ(de.Get_StringW(f->Name, component), UnescapeLineBreaks(text));
      EXPECT_FALSE(en.Get_StringW(f->Name, component).empty());
      ++checked;
    }
  }
  // A floor of more than 100 texts, so an empty dump cannot pass.
  EXPECT_GT(checked, 100u);
}

// Shown windows of the page control outside the shown page.
struct TPageWalk {
  // Handle of the page that should be the only one showing.
  HWND shownPage;
  // Name, or window text, of each visible control found outside the shown page.
  std::vector<std::wstring> strays;
};
// EnumChildWindows visits all descendants of the page control. IsWindowVisible is false when any
// ancestor is hidden, so controls on hidden pages are skipped. Returning TRUE keeps the walk
// going.
BOOL CALLBACK CollectStrays(HWND h, LPARAM lp) {
  auto* wk = reinterpret_cast<TPageWalk*>(lp);
  if (IsWindowVisible(h) && h != wk->shownPage && !IsChild(wk->shownPage, h)) {
    TControl* c = TControl::FromHandle(h);
    wk->strays.push_back(c ? c->Name : WindowText(h));
  }
  return TRUE;
}

// Only the chosen page's controls show: nothing of another page (the hosts-file block of the
// telemetry page, say) leaks onto it.
TEST(PrivacyPage, OnlyTheChosenPagesControlsShow) {
  PageWorld w;
  TForm_ASWin10 page(nullptr, w.Env(), &w.ui);
  // Shows the form and pumps messages once, so the visibility checks see real window state.
  page.ShowForm();
  ProcessMessagesOnce();
  for (int p = 0; p < kPrivacyPageCount; ++p) {
    TPellamMouseImage3State* entry = page.NaviEntry(p);
    // Entries hidden on this Windows version are skipped.
    if (!entry || !entry->Visible()) continue;
    SCOPED_TRACE(p);
    page.PellamMouseImage3State1Click(entry);
    ProcessMessagesOnce();
    ASSERT_EQ(page.ActivePage(), p);
    HWND shownPage = page.Pages[static_cast<size_t>(p)]->Handle();
    TPageWalk walk{shownPage, {}};
    EnumChildWindows(page.PageControl1->Handle(), CollectStrays, reinterpret_cast<LPARAM>(&walk));
    EXPECT_TRUE(walk.strays.empty()) << str::WideToUtf8(walk.strays.empty() ? L"" : walk.strays[0]);
    // The hosts-file buttons may show only on page 0.
    EXPECT_EQ(IsWindowVisible(page.Button_Telemetry_Hostsfile_Backup->Handle()) != FALSE, p == 0)
        << "the hosts-file block belongs to the telemetry page";
  }
}

// Writes a backup file and its index as the privacy page leaves them.
void PutBackup(const std::wstring& folder, int n, const wchar_t* action) {
  // n sets the day and minute: n = 65 gives PRIVACY_2026_12_02_10_05_00_065, with day 1 + 65/60 =
  // 2 and minute 65 % 60 = 5.
  wchar_t name[64];
  swprintf(name, 64, L"PRIVACY_2026_12_%02d_10_%02d_00_%03d", 1 + n / 60, n % 60, n);
  const std::wstring reg = folder + L"\\" + name + L".reg", ini = folder + L"\\" + name + L".ini";
  // A UTF-16 byte order mark followed by the .reg header and no values.
  const std::wstring text = L"\xFEFFWindows Registry Editor Version 5.00\r\n\r\n";
  HANDLE h = CreateFileW(reg.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  // Writes size * 2 bytes because each wchar_t is two bytes on Windows.
  WriteFile(h, text.data(), static_cast<DWORD>(text.size() * 2), &written, nullptr);
  CloseHandle(h);
  // Day prefixed with "0": n = 1 gives "01.12.2026 10:00:00".
  WritePrivateProfileStringW(L"Backup", L"DateTime", (L"0" + std::to_wstring(1 + n / 60) + L".12.2026 10:00:00").c_str(),
                             ini.c_str());
  WritePrivateProfileStringW(L"Backup", L"Modul", L"PRIVACY", ini.c_str());
  WritePrivateProfileStringW(L"Backup", L"Action", action, ini.c_str());
  WritePrivateProfileStringW(L"Backup", L"User", L"Anna", ini.c_str());
  WritePrivateProfileStringW(L"Backup", L"SavedKeys", L"1", ini.c_str());
  // SavedValues differs per row (20 + n), so the rows' texts differ.
  WritePrivateProfileStringW(L"Backup", L"SavedValues", std::to_wstring(20 + n).c_str(), ini.c_str());
}

// The list's columns fill its width: no empty header part beside the last column, no horizontal
// scroll bar, and every text fits its column, also with the scroll bar of a long list.
TEST(PrivacyBackupsDialog, TheColumnsFillTheListAndEveryTextFits) {
  ScratchDir dir;
  // Resets the catalogue so the dialog shows its design texts, not ids.
  ResetMessageCatalogueForTests();  // the design texts
  RecordingUi ui;
  // 3 rows fit without a vertical scroll bar; 40 rows need one, and the columns must still fit the
  // narrower client area.
  for (int rows : {3, 40}) {
    SCOPED_TRACE(rows);
    const std::wstring folder = dir / (L"Backups" + std::to_wstring(rows));
    CreateDirectoryW(folder.c_str(), nullptr);
    const wchar_t* actions[] = {L"AS_SECURE", L"RESET", L"MANUELL", L"RESTORE"};
    for (int i = 0; i < rows; ++i) PutBackup(folder, i, actions[i % 4]);
    TForm_PrivacyBackups d(nullptr, nullptr, folder, &ui);
    d.ShowForm();
    ProcessMessagesOnce();
    HWND list = d.ListView_Backups->Handle();
    ASSERT_EQ(d.ListView_Backups->ItemCount(), rows);
    RECT client;
    GetClientRect(list, &client);
    const int columns = d.ListView_Backups->ColumnCount();
    int sum = 0;
    for (int c = 0; c < columns; ++c) sum += ListView_GetColumnWidth(list, c);
    // The sum of the column widths must equal the client width exactly.
    EXPECT_EQ(sum, client.right) << "the columns end where the list ends";
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL, 0) << "no horizontal scroll bar";
    EXPECT_EQ((GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) != 0, rows > 10);
    for (const TBackupListEntry& e : d.Backups()) {
      const std::vector<std::wstring> texts = BackupRowTexts(e);
      for (int c = 0; c < columns; ++c) {
        // Each column must be at least the text width plus 12 pixels of margin.
        EXPECT_GE(ListView_GetColumnWidth(list, c), ListView_GetStringWidth(list, texts[c].c_str()) + 12)
            << str::WideToUtf8(texts[c]);
      }
    }
    // Hides the dialog before the next row count builds a new one.
    d.Hide();
  }
}

// The keyboard alone: Tab and Shift+Tab walk the list and both buttons, Enter asks for the
// restore (nothing changes without a yes), Escape closes.
TEST(PrivacyBackupsDialog, TheKeyboardReachesEveryButtonEnterRestoresEscapeCloses) {
  ScratchDir dir;
  ResetMessageCatalogueForTests();
  RecordingUi ui;
  // The answer is no, so pressing Enter asks but restores nothing.
  ui.Answer = 7;
  PutBackup(dir.path(), 1, L"AS_SECURE");
  TForm_PrivacyBackups d(nullptr, nullptr, dir.path(), &ui);
  d.ShowForm();
  ProcessMessagesOnce();
  ASSERT_EQ(GetFocus(), d.ListView_Backups->Handle()) << "the list has the focus first";
  // From the list, Tab reaches Restore, then Close, and wraps back to the list.
  const HWND order[] = {d.Button_Restore->Handle(), d.Button_Close->Handle(), d.ListView_Backups->Handle()};
  for (HWND want : order) {
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), want);
  }
  Press(VK_TAB, true);
  EXPECT_EQ(GetFocus(), d.Button_Close->Handle()) << "Shift+Tab goes back";
  Press(VK_TAB, true);
  EXPECT_EQ(GetFocus(), d.Button_Restore->Handle());
  // Puts the focus back on the list, so Enter reaches the dialog's default action, which is the
  // restore.
  SetFocus(d.ListView_Backups->Handle());
  Press(VK_RETURN);
  EXPECT_EQ(ui.Asked.size(), 1u) << "Enter is the restore, which asks first";
  // After the no, the dialog stays open.
  EXPECT_TRUE(IsWindowVisible(d.Handle()));
  Press(VK_ESCAPE);
  EXPECT_EQ(d.ModalResult, 2);
  EXPECT_FALSE(IsWindowVisible(d.Handle())) << "Escape closes";
}

}  // namespace
