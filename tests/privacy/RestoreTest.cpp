/*
 * Tests the parsing, listing and restoring of registry backup files, using a scratch registry key
 * and a scratch folder. Backup files are either built by hand as UTF-16LE text with a byte-order
 * mark or written by the backup writers, and are then read back by Backup_List or passed to
 * Backup_Restore. Some tests swap the export runner through Backup_SetExportRunnerForTests, to
 * capture the registry tool's command line or to force it to fail, and pass nullptr again when
 * they end. Every restore gets a key filter that accepts only the scratch key and the keys below
 * it.
 */
#include <gtest/gtest.h>

#include "PrivacyTestSupport.h"
#include "privacy/Backup_Registry.h"
#include "privacy/nogui_Backups.h"

using namespace privacy_test;
using testing_support::ScratchDir;
using testing_support::ScratchRegKey;

namespace {

// Builds the bytes of a UTF-16LE file: the byte-order mark FF FE, then each character low byte
// first. For L"A" the result is FF FE 41 00. It is the inverse of ReadUtf16File, which skips those
// first two bytes.
std::string Utf16File(const std::wstring& text) {
  std::string b = "\xFF\xFE";
  for (wchar_t c : text) {
    b += (char)(c & 0xFF);
    b += (char)(c >> 8);
  }
  return b;
}

const std::wstring kHead = L"Windows Registry Editor Version 5.00\r\n\r\n";

// The keys a restore in these tests may change: those below the scratch key.
TRegKeyFilter Below(const ScratchRegKey& k) {
  // Upper-cased once so that the comparison ignores case. Requiring own + "\\" as the prefix keeps
  // a sibling key such as ...X2 from passing as a key below ...X. Any root other than
  // HKEY_LOCAL_MACHINE is refused.
  std::wstring own = str::Upper(k.key());
  return [own](HKEY root, const std::wstring& key) {
    std::wstring u = str::Upper(key);
    return root == HKEY_LOCAL_MACHINE && (u == own || u.rfind(own + L"\\", 0) == 0);
  };
}

// While alive, the restore's import command is recorded and 0 is returned without running
// anything, so no file is applied. The destructor passes nullptr so that later tests don't get the
// recording runner.
struct RunnerSpy {
  std::vector<std::wstring> commands;
  RunnerSpy() {
    Backup_SetExportRunnerForTests([this](const std::wstring& cmd, const std::wstring&) {
      commands.push_back(cmd);
      return 0;
    });
  }
  ~RunnerSpy() { Backup_SetExportRunnerForTests(nullptr); }
};

// One file mixes every value form the editor writes: escaped quotes and backslashes, @, dword,
// hex(7) split over two lines, deletions and LF-only line endings. After it, each malformed file
// must fail, report the line of its first fault and leave an empty list.
TEST(RegFile, ReadsWhatTheRegistryEditorWrites) {
  std::wstring text = kHead +
                      L"; a comment\r\n"
                      L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\A B]\r\n"
                      L"\"Path\"=\"C:\\\\dir\\\\\"\r\n"           // data ending in an escaped backslash
                      L"\"q\\\"uote\"=\"say \\\"hi\\\"\"\r\n"
                      L"@=\"default\"\r\n"
                      L"\"D\"=dword:0000001A\r\n"
                      L"\"Multi\"=hex(7):61,00,00,00,\\\r\n"
                      L"  62,00,00,00,00,00\r\n"
                      L"\"Gone\"=-\r\n"
                      L"\r\n"
                      L"[-HKEY_USERS\\S-1-5-21\\Software\\X]\r\n"
                      L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\n"
                      L"\"Bin\"=hex:01\n";
  std::vector<TRegFileEntry> e;
  ASSERT_TRUE(Reg_ParseFile(text, e));
  // There are 10 entries: two key opens, six values, one key deletion and the value Bin. Comments
  // and blank lines add nothing, and the two lines of Multi form one entry.
  ASSERT_EQ(e.size(), 10u);
  EXPECT_EQ(e[0].What, TRegFileEntry::OpenKey);
  EXPECT_EQ(e[0].Root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(e[0].Key, L"SOFTWARE\\A B");
  // The escaped name comes back as q"uote, and @ gives the empty name of the key's default value.
  const wchar_t* names[] = {L"Path", L"q\"uote", L"", L"D", L"Multi", L"Gone"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(e[1 + i].What, TRegFileEntry::Value);
    EXPECT_EQ(e[1 + i].Name, names[i]);
    EXPECT_EQ(e[1 + i].Key, L"SOFTWARE\\A B");
  }
  EXPECT_EQ(e[7].What, TRegFileEntry::DeleteKey);
  EXPECT_EQ(e[7].Root, HKEY_USERS);
  // e[8] is the open of the second key. Its lines end in a bare \n, and Bin is still read.
  EXPECT_EQ(e[9].Name, L"Bin");

  struct Bad {
    const char* what;
    std::wstring text;
    size_t line;
  } bad[] = {
      {"no header", L"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n", 1},
      {"value before any key", kHead + L"\"a\"=dword:1\r\n", 3},
      {"value below a deleted key", kHead + L"[-HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=-\r\n", 4},
      {"unknown root", kHead + L"[HKLM\\A]\r\n", 3},
      {"root alone", kHead + L"[HKEY_LOCAL_MACHINE]\r\n", 3},
      {"unterminated text", kHead + L"[HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=\"open\r\n", 4},
      {"unknown data", kHead + L"[HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=qword:1\r\n", 4},
      {"continuation at the end", kHead + L"[HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=hex:01,\\", 4},
      {"continuation into a key", kHead + L"[HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=hex:01,\\\r\n[HKEY_LOCAL_MACHINE\\B]\r\n", 5},
      {"stray text", kHead + L"[HKEY_LOCAL_MACHINE\\A]\r\nrm -rf\r\n", 4},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    size_t line = 0;
    // e still holds the ten entries from above when the first bad case runs, so e.empty() shows
    // that a failed parse clears its output.
    EXPECT_FALSE(Reg_ParseFile(b.text, e, &line));
    EXPECT_EQ(line, b.line);
    EXPECT_TRUE(e.empty());
  }
}

// Backups of three passes, one index whose backup file is gone, one backup without index, and
// files that are not backups; the folder's own name holds ".reg".
TEST(BackupList, NewestFirstFromTheIndexFiles) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  const std::wstring folder = dir / L"my.registry\\Backups";
  struct Pass {
    const wchar_t* action;
    int values;
  } passes[] = {{L"MANUELL", 1}, {L"AS_SECURE", 3}, {L"RESET", 2}};
  std::vector<std::wstring> files;
  for (const auto& p : passes) {
    // Backup names carry a stamp down to milliseconds, as the orphan's name shows. The 2 ms pause
    // keeps two passes from getting the same stamp and an undefined order.
    Sleep(2);
    std::wstring f = Backup_NewFileName(folder, L"PRIVACY");
    ASSERT_FALSE(f.empty());
    for (int i = 0; i < p.values; ++i)
      ASSERT_EQ(RegWriteDWORD_Backup(f, k.root(), k.key(), (uint32_t)files.size() + 10, L"v" + str::IntToStr(i)),
                TBackupWrite::Written);
    Backup_WriteIndex(f, L"PRIVACY", p.action, true, L"");
    ASSERT_TRUE(testing_support::FileExists(folder + L"\\" + str::ExtractFileName(Backup_IndexFileName(f))))
        << "the index lies beside its backup";
    files.push_back(f);
  }
  ASSERT_TRUE(DeleteFileW(files[0].c_str()));  // the oldest backup file is lost, its index stays
  // This file has a backup's name and a valid header but no index, so it is listed without
  // IndexFile, with Entries() of -1 and a time read from its name.
  const std::wstring orphan = folder + L"\\PRIVACY_2001_01_01_00_00_00_000.reg";
  ASSERT_TRUE(testing_support::WriteFileBytes(orphan, Utf16File(kHead)));
  // notes.txt and the .lmtmp file beside a real backup must both stay out of the list.
  ASSERT_TRUE(testing_support::WriteFileBytes(folder + L"\\notes.txt", "x"));
  ASSERT_TRUE(testing_support::WriteFileBytes(files[1] + L".lmtmp", "x"));

  std::vector<TBackupListEntry> list = Backup_List(folder);
  // The 4 entries are the three indexed passes, including the one whose file was deleted, plus the
  // orphan. Newest first, the orphan's 2001 stamp places it last.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].BackupFile, files[2]);
  EXPECT_EQ(list[0].Action, L"RESET");
  EXPECT_EQ(list[0].Module, L"PRIVACY");
  EXPECT_EQ(list[0].Entries(), 2);
  EXPECT_FALSE(list[0].DateTime.empty());
  EXPECT_FALSE(list[0].User.empty());
  EXPECT_TRUE(list[0].FilePresent);
  EXPECT_GT(list[0].FileSize, 0);
  EXPECT_EQ(list[1].Action, L"AS_SECURE");
  EXPECT_EQ(list[1].Entries(), 3);
  EXPECT_EQ(list[2].BackupFile, files[0]);
  EXPECT_FALSE(list[2].FilePresent);
  EXPECT_EQ(list[2].Action, L"MANUELL");
  EXPECT_EQ(list[3].BackupFile, orphan);
  EXPECT_TRUE(list[3].IndexFile.empty());
  EXPECT_EQ(list[3].Entries(), -1);
  EXPECT_EQ(Backup_StampText(list[3].Stamp), L"2001-01-01 00:00:00");
  // A folder that doesn't exist gives an empty list, not a failure.
  EXPECT_TRUE(Backup_List(dir / L"none").empty());
}

// Files that cannot be restored are refused: nothing is imported, nothing is backed up.
TEST(BackupRestore, RefusesWhatIsNoBackup) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  // v starts at 1 and the good text sets it to 2, so reading 1 afterwards shows that nothing was
  // imported.
  PutDword(k.root(), k.key(), L"v", 1);
  const std::wstring good = kHead + L"[HKEY_LOCAL_MACHINE\\" + k.key() + L"]\r\n\"v\"=dword:00000002\r\n\r\n";
  // The same good text as UTF-8 bytes without a byte-order mark, to show that 8-bit text is
  // refused.
  std::string ansi = str::WideToUtf8(good);
  struct Case {
    const char* what;
    const wchar_t* name;
    std::string bytes;  // nothing written for "missing"
    TRestoreOutcome outcome;
  } cases[] = {
      {"missing", L"missing.reg", "", TRestoreOutcome::Missing},
      {"zero bytes", L"empty.reg", "", TRestoreOutcome::Empty},
      {"header only", L"head.reg", Utf16File(kHead), TRestoreOutcome::Empty},
      {"8-bit text", L"ansi.reg", ansi, TRestoreOutcome::NotRegistryFile},
      {"UTF-16 without header", L"nohead.reg", Utf16File(L"[HKEY_LOCAL_MACHINE\\" + k.key() + L"]\r\n"),
       TRestoreOutcome::NotRegistryFile},
      {"odd length", L"odd.reg", Utf16File(good) + "x", TRestoreOutcome::NotRegistryFile},
      {"a line it cannot read", L"bad.reg", Utf16File(good + L"del C:\\\r\n"), TRestoreOutcome::NotRegistryFile},
      {"a key outside", L"run.reg",
       Utf16File(good + L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"x\"=\"evil.exe\"\r\n"),
       TRestoreOutcome::ForeignKey},
  };
  // The spy is installed before any case, so a file accepted by mistake would show up as a
  // recorded command.
  RunnerSpy spy;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring path = dir / c.name;
    // For "missing" no file is written, so Backup_Restore sees a path that doesn't exist. "zero
    // bytes" does write a file, one of length 0.
    if (std::string(c.what) != "missing") {
      ASSERT_TRUE(testing_support::WriteFileBytes(path, c.bytes));
    }
    TRestoreResult r = Backup_Restore(path, dir / L"Backups", Below(k));
    EXPECT_EQ(r.Outcome, c.outcome);
    // A refused file leaves no undo backup behind, and every outcome has a non-empty name.
    EXPECT_TRUE(r.UndoFile.empty());
    EXPECT_NE(std::wstring(Backup_RestoreOutcomeName(r.Outcome)), L"");
  }
  EXPECT_TRUE(spy.commands.empty()) << "the registry tool never ran";
  // The backup folder stays empty: every refusal comes before the present state would be saved.
  EXPECT_TRUE(FilesIn(dir / L"Backups").empty());
  EXPECT_EQ(Reg_ReadInt(k.root(), k.key(), L"v"), 1);

  // The one good file is imported with the 64-bit tool, quoted, once its present state is saved.
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"good file.reg", Utf16File(good)));
  // IsWow64 is forced on, yet the command handed to the runner holds only the tool's quoted path,
  // import and the quoted file. The space in "good file.reg" shows the quoting.
  AppContext().IsWow64 = true;
  TRestoreResult r = Backup_Restore(dir / L"good file.reg", dir / L"Backups", Below(k));
  EXPECT_EQ(r.Outcome, TRestoreOutcome::Done);
  ASSERT_EQ(spy.commands.size(), 1u);
  EXPECT_EQ(spy.commands[0], L"\"" + AppContext().SystemFolder + L"\\reg.exe\" import \"" + dir.path() +
                                 L"\\good file.reg\"");
  // One value, v, was saved before the import, and its old data 1 is in the undo file.
  EXPECT_EQ(r.Saved, 1);
  EXPECT_NE(ReadUtf16File(r.UndoFile).find(L"\"v\"=dword:00000001"), std::wstring::npos);
}

// A preset's backup put back with the registry tool: every touched value is as before (type and
// data), the key the preset deleted is back, and the backup of the restore undoes it again.
TEST(BackupRestore, PutsBackEveryValueAndCanBeUndone) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  const std::wstring ext = k.sub(L"Ext");
  // A backslash and quotes in the data, which the backup file must escape and the import must turn
  // back into the same bytes.
  PutText(k.root(), ext, L"ButtonText", L"@x.dll,-1 \\ \"q\"");
  PutDword(k.root(), ext + L"\\Sub", L"n", 9);
  // One value each of REG_QWORD, REG_EXPAND_SZ and REG_DWORD, so that types must survive as well
  // as data. "created" doesn't exist beforehand and must be gone again after the restore.
  const uint64_t qw = 1;
  PutRaw(k.root(), k.key(), L"qword", REG_QWORD, &qw, 8);
  PutText(k.root(), k.key(), L"expand", L"%SystemRoot%\\x", REG_EXPAND_SZ);
  PutDword(k.root(), k.key(), L"dword", 7);
  const std::vector<std::wstring> names = {L"qword", L"expand", L"dword", L"created"};
  // RawValue compares type and bytes only when the value exists, so two missing values count as
  // equal.
  auto snapshot = [&] {
    std::vector<RawValue> v;
    for (const auto& n : names) v.push_back(ReadRawValue(k.root(), k.key(), n));
    v.push_back(ReadRawValue(k.root(), ext, L"ButtonText"));
    v.push_back(ReadRawValue(k.root(), ext + L"\\Sub", L"n"));
    return v;
  };
  const auto before = snapshot();

  std::wstring file = Backup_NewFileName(dir / L"Backups", L"PRIVACY");
  // Each call records the value's present state in file, which is "absent" for "created", and sets
  // the value to DWORD 0.
  for (const auto& n : names) ASSERT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 0, n), TBackupWrite::Written);
  // Deleting Ext takes ButtonText and the subkey Sub with it, and both must come back.
  ASSERT_EQ(RegDeleteKey_Backup(file, k.root(), ext), TBackupWrite::Written);
  Backup_WriteIndex(file, L"PRIVACY", L"AS_SECURE", true, L"");
  const auto changed = snapshot();
  // Without a real change, a restore that did nothing would also pass.
  ASSERT_FALSE(changed == before);

  // No runner is swapped here, so the registry tool itself imports the file into the scratch key.
  TRestoreResult r = Backup_Restore(file, dir / L"Backups", Below(k));
  ASSERT_EQ(r.Outcome, TRestoreOutcome::Done) << str::WideToUtf8(r.Detail);
  const auto restored = snapshot();
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(restored[i] == before[i]) << i;
  ASSERT_FALSE(r.UndoFile.empty());
  wchar_t buf[64];
  // The undo backup's index is an ini file whose [Backup] Action is RESTORE, and Backup_List lists
  // that backup first as the newest.
  GetPrivateProfileStringW(L"Backup", L"Action", L"", buf, 64, Backup_IndexFileName(r.UndoFile).c_str());
  EXPECT_STREQ(buf, L"RESTORE");
  EXPECT_EQ(Backup_List(dir / L"Backups").front().BackupFile, r.UndoFile);

  // Undoing the restore brings the changed state back, the extension key gone again with its
  // subkey.
  TRestoreResult undo = Backup_Restore(r.UndoFile, dir / L"Backups", Below(k));
  ASSERT_EQ(undo.Outcome, TRestoreOutcome::Done) << str::WideToUtf8(undo.Detail);
  EXPECT_TRUE(snapshot() == changed);
  EXPECT_FALSE(Reg_KeyExists(k.root(), ext));
}

// A failing import and a backup folder that can't be made each lead to their own outcome.
TEST(BackupRestore, FailingToolOrBackupIsReported) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  PutDword(k.root(), k.key(), L"v", 1);
  std::wstring file = dir / L"b.reg";
  ASSERT_TRUE(testing_support::WriteFileBytes(
      file, Utf16File(kHead + L"[HKEY_LOCAL_MACHINE\\" + k.key() + L"]\r\n\"v\"=dword:00000002\r\n")));
  // Passes nullptr to the runner on every exit from the test, including an ASSERT that returns
  // early.
  struct Restore {
    ~Restore() { Backup_SetExportRunnerForTests(nullptr); }
  } restore;
  // Exit code 1 stands for a failed tool run. The result carries the code, and the undo backup
  // written before the import stays.
  Backup_SetExportRunnerForTests([](const std::wstring&, const std::wstring&) { return 1; });
  TRestoreResult r = Backup_Restore(file, dir / L"Backups", Below(k));
  EXPECT_EQ(r.Outcome, TRestoreOutcome::ImportFailed);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(testing_support::FileExists(r.UndoFile)) << "the state before stays backed up";

  // No backup folder can be made: the import never runs.
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"blocker", "x"));
  std::vector<std::wstring> commands;
  Backup_SetExportRunnerForTests([&](const std::wstring& c, const std::wstring&) {
    commands.push_back(c);
    return 0;
  });
  r = Backup_Restore(file, dir / L"blocker\\Backups", Below(k));
  EXPECT_EQ(r.Outcome, TRestoreOutcome::BackupNameFailed);
  EXPECT_TRUE(commands.empty());
  // v is still 1 after both the failed import and the refused one.
  EXPECT_EQ(Reg_ReadInt(k.root(), k.key(), L"v"), 1);
}

}  // namespace
