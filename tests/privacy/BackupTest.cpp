#include <gtest/gtest.h>

#include "PrivacyTestSupport.h"
#include "app/Stats.h"
#include "privacy/Backup_Registry.h"

using namespace privacy_test;
using testing_support::ScratchDir;
using testing_support::ScratchRegKey;

namespace {

const std::wstring kHead = std::wstring(kBackupHeader);

TEST(Backup, EntriesNewestFirstUnderOneHeader) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  PutDword(k.root(), k.key(), L"Count", 26);
  std::wstring file = Backup_NewFileName(dir / L"Backups", L"PRIVACY");
  ASSERT_FALSE(file.empty());
  EXPECT_FALSE(testing_support::FileExists(file)) << "naming alone creates no file";
  EXPECT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 1, L"Count"), TBackupWrite::Written);
  EXPECT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 7, L"New"), TBackupWrite::Written);
  EXPECT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 7, L"New"), TBackupWrite::Unchanged);
  EXPECT_EQ(SavedValues, 2);
  std::wstring keyLine = L"[HKEY_LOCAL_MACHINE\\" + k.key() + L"]\r\n";
  EXPECT_EQ(ReadUtf16File(file), kHead + keyLine + L"\"New\"=-\r\n\r\n" + keyLine + L"\"Count\"=dword:0000001A\r\n\r\n");
  // The whole file: UTF-16LE with the byte-order mark.
  std::string raw = testing_support::ReadFileBytes(file);
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ((uint8_t)raw[0], 0xFF);
  EXPECT_EQ((uint8_t)raw[1], 0xFE);
}

TEST(Backup, ValueLinesKeepTypeAndBytes) {
  const uint8_t bin1[] = {0x01};
  std::vector<uint8_t> longBin(300);
  for (size_t i = 0; i < longBin.size(); ++i) longBin[i] = (uint8_t)(i * 7);
  const uint64_t qw = 0x0102030405060708ULL;
  struct Case {
    const char* what;
    DWORD type;
    std::vector<uint8_t> data;
    std::wstring expected;
  };
  auto bytes = [](const void* p, size_t n) { return std::vector<uint8_t>((const uint8_t*)p, (const uint8_t*)p + n); };
  const wchar_t sz[] = L"C:\\a \"b\"";
  const wchar_t expand[] = L"%X%";
  const wchar_t multi[] = L"a\0b\0";
  std::vector<Case> cases = {
      {"REG_SZ escaped", REG_SZ, bytes(sz, sizeof sz), L"\"C:\\\\a \\\"b\\\"\""},
      {"REG_EXPAND_SZ as hex(2)", REG_EXPAND_SZ, bytes(expand, sizeof expand), L"hex(2):25,00,58,00,25,00,00,00"},
      {"REG_MULTI_SZ as hex(7)", REG_MULTI_SZ, bytes(multi, sizeof multi), L"hex(7):61,00,00,00,62,00,00,00,00,00"},
      {"REG_QWORD as hex(b)", REG_QWORD, bytes(&qw, 8), L"hex(b):08,07,06,05,04,03,02,01"},
      {"REG_BINARY", REG_BINARY, bytes(bin1, 1), L"hex:01"},
      {"REG_NONE", REG_NONE, bytes(bin1, 1), L"hex(0):01"},
      {"REG_SZ without terminator", REG_SZ, bytes(L"ab", 4), L"hex(1):61,00,62,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring e = Backup_ValueEntry(HKEY_LOCAL_MACHINE, L"\\K", L"n\\\"", true, c.type, c.data);
    EXPECT_EQ(e, L"[HKEY_LOCAL_MACHINE\\K]\r\n\"n\\\\\\\"\"=" + c.expected + L"\r\n\r\n");
  }
  // A missing default value is deleted on import, not replaced by an empty one.
  EXPECT_EQ(Backup_ValueEntry(HKEY_USERS, L"S\\K", L"", false, REG_NONE, {}), L"[HKEY_USERS\\S\\K]\r\n@=-\r\n\r\n");
  // A long binary value is written in full, in continued lines.
  std::wstring e = Backup_ValueEntry(HKEY_LOCAL_MACHINE, L"K", L"b", true, REG_BINARY, longBin);
  std::wstring joined = str::ReplaceAll(e, L"\\\r\n  ", L"");
  EXPECT_NE(joined, e);
  EXPECT_NE(joined.find(L"hex:00,07,0E,15"), std::wstring::npos);
  EXPECT_EQ(std::count(joined.begin(), joined.end(), L','), 299);
}

TEST(Backup, KeyMissingMarkerAndRedirectedUser) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ASSERT_FALSE(AppContext().CurrentUserSid.empty());
  ScratchRegKey lm, cu(HKEY_CURRENT_USER);
  std::wstring file = Backup_NewFileName(dir.path(), L"PRIVACY");
  ASSERT_TRUE(Backup_SaveKey(lm.root(), L"\\" + lm.sub(L"Absent"), file));
  EXPECT_EQ(SavedKeys, 1);
  HKEY root = HKEY_CURRENT_USER;
  std::wstring key = cu.key();
  RedirectCurrentUserKey(root, key);
  EXPECT_EQ(RegWriteString_Backup(file, root, key, L"x", L"v"), TBackupWrite::Written);
  std::wstring text = ReadUtf16File(file);
  EXPECT_EQ(text, kHead + L"[HKEY_USERS\\" + AppContext().CurrentUserSid + L"\\" + cu.key() + L"]\r\n\"v\"=-\r\n\r\n" +
                      L"[-HKEY_LOCAL_MACHINE\\" + lm.sub(L"Absent") + L"]\r\n");
  EXPECT_EQ(Reg_ReadString(HKEY_CURRENT_USER, cu.key(), L"v"), L"x") << "the user's hive seen through HKCU";
}

// Every type, odd names and long data: recorded, overwritten, imported with the registry tool,
// and equal to the start, value by value and type by type.
TEST(Backup, ImportRestoresExactValues) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  std::vector<uint8_t> longBin(2000);
  for (size_t i = 0; i < longBin.size(); ++i) longBin[i] = (uint8_t)(i * 31 + 5);
  const uint64_t qw = 0x8877665544332211ULL;
  const wchar_t multi[] = L"first\\ \"q\"\0second\0";
  PutText(k.root(), k.key(), L"plain", L"C:\\Program Files\\\"x\"\\");
  PutText(k.root(), k.key(), L"na\"me\\odd", L"v");
  PutText(k.root(), k.key(), L"expand", L"%SystemRoot%\\web\\\"q\"", REG_EXPAND_SZ);
  PutRaw(k.root(), k.key(), L"multi", REG_MULTI_SZ, multi, sizeof multi);
  PutRaw(k.root(), k.key(), L"qword", REG_QWORD, &qw, 8);
  PutRaw(k.root(), k.key(), L"binary", REG_BINARY, longBin.data(), (DWORD)longBin.size());
  PutRaw(k.root(), k.key(), L"none", REG_NONE, "\x07", 1);
  PutDword(k.root(), k.key(), L"dword", 0xDEADBEEF);
  PutText(k.root(), k.key(), L"", L"default \\ value");
  const std::vector<std::wstring> names = {L"plain", L"na\"me\\odd", L"expand", L"multi", L"qword", L"binary",
                                           L"none",  L"dword",     L"",       L"absent"};
  std::map<std::wstring, RawValue> before;
  for (const auto& n : names) before[n] = ReadRawValue(k.root(), k.key(), n);

  std::wstring file = Backup_NewFileName(dir.path(), L"PRIVACY");
  for (const auto& n : names) {
    if (n.empty() || n == L"absent") {
      ASSERT_TRUE(Backup_SaveValue(k.root(), k.key(), n, file));
    }
    if (n == L"absent") {
      PutDword(k.root(), k.key(), n, 1);
      continue;
    }
    if (!n.empty()) {
      EXPECT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 1, n), TBackupWrite::Written) << str::WideToUtf8(n);
    } else {
      PutDword(k.root(), k.key(), n, 1);
    }
  }
  ASSERT_EQ(RegImport(file), 0);
  for (const auto& n : names) {
    SCOPED_TRACE(str::WideToUtf8(n));
    RawValue after = ReadRawValue(k.root(), k.key(), n);
    EXPECT_EQ(after.Exists, before[n].Exists);
    EXPECT_EQ(after.Type, before[n].Type);
    EXPECT_TRUE(after == before[n]);
  }
}

TEST(Backup, WriteOnlyAfterBackupIsOnDisk) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  PutDword(k.root(), k.key(), L"d", 5);
  PutText(k.root(), k.key(), L"s", L"old");
  const uint8_t b = 9;
  PutRaw(k.root(), k.key(), L"b", REG_BINARY, &b, 1);
  Reg_WriteInt(k.root(), k.sub(L"child"), L"c", 1);
  std::map<std::wstring, RawValue> before;
  for (const wchar_t* n : {L"d", L"s", L"b", L"gone"}) before[n] = ReadRawValue(k.root(), k.key(), n);

  // The backup folder is a file: no backup file can be created there.
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"Backups", "not a folder"));
  const int32_t savedBefore = SavedValues + SavedKeys;
  std::wstring file = dir / L"Backups\\PRIVACY_x.reg";
  Reg_SharedBuffer()[0] = 1;
  EXPECT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 1, L"d"), TBackupWrite::BackupFailed);
  EXPECT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 1, L"gone"), TBackupWrite::BackupFailed);
  EXPECT_EQ(RegWriteString_Backup(file, k.root(), k.key(), L"new", L"s"), TBackupWrite::BackupFailed);
  EXPECT_EQ(RegWriteBinary_Backup(file, k.root(), k.key(), 1, L"b"), TBackupWrite::BackupFailed);
  EXPECT_EQ(RegDeleteValue_Backup(file, k.root(), k.key(), L"s"), TBackupWrite::BackupFailed);
  EXPECT_EQ(RegDeleteKey_Backup(file, k.root(), k.sub(L"child")), TBackupWrite::BackupFailed);
  for (const wchar_t* n : {L"d", L"s", L"b", L"gone"}) EXPECT_TRUE(ReadRawValue(k.root(), k.key(), n) == before[n]);
  EXPECT_TRUE(Reg_KeyExists(k.root(), k.sub(L"child")));
  EXPECT_EQ(SavedValues + SavedKeys, savedBefore);
}

TEST(Backup, BinaryWriterWritesTheWantedBytes) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  const uint8_t old = 0x00;
  PutRaw(k.root(), k.key(), L"b", REG_BINARY, &old, 1);
  std::wstring file = Backup_NewFileName(dir.path(), L"PRIVACY");
  Reg_SharedBuffer()[0] = 0x01;
  EXPECT_EQ(RegWriteBinary_Backup(file, k.root(), k.key(), 1, L"b"), TBackupWrite::Written);
  RawValue v = ReadRawValue(k.root(), k.key(), L"b");
  ASSERT_EQ(v.Data.size(), 1u);
  EXPECT_EQ(v.Data[0], 0x01);
  EXPECT_NE(ReadUtf16File(file).find(L"\"b\"=hex:00"), std::wstring::npos);
}

TEST(Backup, KeyExportWithTheRegistryTool) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  PutText(k.root(), k.sub(L"Ext"), L"ButtonText", L"a\\b");
  PutDword(k.root(), k.sub(L"Ext\\Sub"), L"x", 3);
  std::wstring file = Backup_NewFileName(dir.path(), L"PRIVACY");
  PutDword(k.root(), k.key(), L"first", 1);
  ASSERT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 2, L"first"), TBackupWrite::Written);
  ASSERT_EQ(RegDeleteKey_Backup(file, k.root(), k.sub(L"Ext")), TBackupWrite::Written);
  EXPECT_FALSE(Reg_KeyExists(k.root(), k.sub(L"Ext")));
  EXPECT_EQ(SavedKeys, 1);
  EXPECT_TRUE(FilesIn(dir.path(), L"tempreg*").empty()) << "the export file is removed";
  std::wstring text = ReadUtf16File(file);
  EXPECT_EQ(text.rfind(kHead, 0), 0u);
  EXPECT_EQ(text.find(kHead, 1), std::wstring::npos) << "one header only";
  EXPECT_LT(text.find(L"\\Ext\\Sub]"), text.find(L"\"first\"=dword:00000001")) << "newest entry first";
  ASSERT_EQ(RegImport(file), 0);
  EXPECT_EQ(Reg_ReadString(k.root(), k.sub(L"Ext"), L"ButtonText"), L"a\\b");
  EXPECT_EQ(Reg_ReadInt(k.root(), k.sub(L"Ext\\Sub"), L"x"), 3);
  EXPECT_EQ(Reg_ReadInt(k.root(), k.key(), L"first"), 1);
}

TEST(Backup, FailedExportKeepsEarlierEntries) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  Reg_WriteInt(k.root(), k.sub(L"Ext"), L"v", 1);
  std::wstring file = Backup_NewFileName(dir.path(), L"PRIVACY");
  ASSERT_TRUE(Backup_SaveValue(k.root(), k.key(), L"earlier", file));
  std::string before = testing_support::ReadFileBytes(file);
  std::vector<std::wstring> commands;
  struct Restore {
    ~Restore() { Backup_SetExportRunnerForTests(nullptr); }
  } restore;
  // The tool reports success but leaves no export file; then it fails outright.
  Backup_SetExportRunnerForTests([&](const std::wstring& cmd, const std::wstring&) {
    commands.push_back(cmd);
    return 0;
  });
  EXPECT_EQ(RegDeleteKey_Backup(file, k.root(), k.sub(L"Ext")), TBackupWrite::BackupFailed);
  Backup_SetExportRunnerForTests([&](const std::wstring&, const std::wstring&) { return 1; });
  EXPECT_EQ(RegDeleteKey_Backup(file, k.root(), k.sub(L"Ext")), TBackupWrite::BackupFailed);
  EXPECT_EQ(testing_support::ReadFileBytes(file), before);
  EXPECT_TRUE(Reg_KeyExists(k.root(), k.sub(L"Ext")));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_NE(commands[0].find(L" export \"HKEY_LOCAL_MACHINE\\" + k.sub(L"Ext") + L"\" "), std::wstring::npos);
}

TEST(Backup, ExportCommandLineQuotesAndRefuses) {
  EXPECT_EQ(Backup_ExportCommandLine(HKEY_LOCAL_MACHINE, L"\\SOFTWARE\\A B", L"C:\\P F\\tempreg.reg", true,
                                     L"C:\\windows\\system32"),
            L"\"C:\\windows\\system32\\reg.exe\" export \"HKEY_LOCAL_MACHINE\\SOFTWARE\\A B\" \"C:\\P F\\tempreg.reg\" /y");
  EXPECT_EQ(Backup_ExportCommandLine(HKEY_CURRENT_USER, L"X", L"C:\\t.reg", false, L""),
            L"\"reg.exe\" export \"HKEY_CURRENT_USER\\X\" \"C:\\t.reg\" /y");
  EXPECT_EQ(Backup_ExportCommandLine(HKEY_LOCAL_MACHINE, L"A\\", L"C:\\t.reg", false, L""), L"");
  EXPECT_EQ(Backup_ExportCommandLine(HKEY_LOCAL_MACHINE, L"A\" /f \"B", L"C:\\t.reg", false, L""), L"");
  EXPECT_EQ(Backup_ExportCommandLine(HKEY_LOCAL_MACHINE, L"A\nB", L"C:\\t.reg", false, L""), L"");
  EXPECT_EQ(Backup_ExportCommandLine(HKEY_PERFORMANCE_DATA, L"A", L"C:\\t.reg", false, L""), L"");
}

TEST(Backup, IndexFileAndEmptyPass) {
  ScratchDir dir;
  ContextScope ctx(dir.path());
  ScratchRegKey k;
  auto stat = [](const wchar_t* n) { return Reg_ReadInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, n); };
  int64_t created = stat(L"Backups_Created"), values = stat(L"Backups_SavedValues");

  // A pass with one entry keeps both files; the index tells what was saved.
  std::wstring file = Backup_NewFileName(dir.path(), L"PRIVACY");
  ASSERT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 1, L"v"), TBackupWrite::Written);
  Backup_WriteIndex(file, L"PRIVACY", L"MANUELL", true, L"");
  std::wstring ini = Backup_IndexFileName(file);
  EXPECT_EQ(ini.substr(ini.size() - 4), L".ini");
  wchar_t buf[256];
  GetPrivateProfileStringW(L"Backup", L"Action", L"", buf, 256, ini.c_str());
  EXPECT_STREQ(buf, L"MANUELL");
  GetPrivateProfileStringW(L"Backup", L"Modul", L"", buf, 256, ini.c_str());
  EXPECT_STREQ(buf, L"PRIVACY");
  EXPECT_EQ(GetPrivateProfileIntW(L"Backup", L"SavedValues", -1, ini.c_str()), 1u);
  GetPrivateProfileStringW(L"Backup", L"DateTime", L"", buf, 256, ini.c_str());
  EXPECT_NE(buf[0], 0);
  EXPECT_EQ(SavedValues, 0);
  EXPECT_EQ(stat(L"Backups_Created"), created + 1);
  EXPECT_EQ(stat(L"Backups_SavedValues"), values + 1);

  // A pass without entries leaves neither file behind.
  Sleep(2);
  std::wstring empty = Backup_NewFileName(dir.path(), L"PRIVACY");
  ASSERT_NE(empty, file);
  EXPECT_EQ(RegWriteDWORD_Backup(empty, k.root(), k.key(), 1, L"v"), TBackupWrite::Unchanged);
  Backup_WriteIndex(empty, L"PRIVACY", L"MANUELL", true, L"");
  EXPECT_TRUE(testing_support::FileExists(Backup_IndexFileName(empty)));
  Backup_DropEmptyIndex(empty);
  EXPECT_FALSE(testing_support::FileExists(empty));
  EXPECT_FALSE(testing_support::FileExists(Backup_IndexFileName(empty)));
  EXPECT_EQ(FilesIn(dir.path()).size(), 2u);
}

TEST(Backup, UserNameRule) {
  struct Case {
    std::wstring in, out;
  } cases[] = {{L"Al", L"Default"}, {L"Bob", L"Bob"}, {L"9lives", L"Default"}, {L"\u00DCrsula", L"Default"},
               {L"", L"Default"},   {L"zoe", L"zoe"}, {L"_svc", L"Default"}};
  for (const auto& c : cases) EXPECT_EQ(Backup_UserNameFrom(c.in), c.out) << str::WideToUtf8(c.in);
  EXPECT_FALSE(Backup_UserName().empty());
}

}  // namespace
