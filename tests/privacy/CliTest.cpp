/*
 * Runs the built console program's privacy subcommand as a child process and checks its exit code,
 * standard output and error output. Listing prints one JSON line per catalogue row. Requests that
 * are invalid or not confirmed with --yes exit with code 2 and print nothing to standard output.
 * Backup listing and restore work on the Backups folder next to the executable, so the restore
 * test runs a copy of the program in a scratch folder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PrivacyTestSupport.h"
#include "privacy/Backup_Registry.h"
#include "privacy/PrivacyCatalogue.h"

using testing_support::ScratchDir;

namespace {

// Quotes the program's path in the distribution folder and puts the privacy subcommand in front of
// the given arguments.
testing_support::ProcessResult Cli(const std::wstring& args) {
  return testing_support::RunProcess(testing_support::Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") +
                                     L" privacy " + args);
}

TEST(PrivacyCli, ListsEveryControl) {
  auto r = Cli(L"--list");
  ASSERT_TRUE(r.started);
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  size_t lines = 0;
  // Counts newline characters; equal to the catalogue size means one terminated line per row.
  for (size_t i = 0; (i = r.out.find('\n', i)) != std::string::npos; ++i) ++lines;
  EXPECT_EQ(lines, PrivacyCatalogue().size());
  EXPECT_NE(r.out.find("{\"control\":\"CheckBox_AllowTelemetry_HKLM\",\"page\":\"TabSheet0\","), std::string::npos);
  // Backslashes are doubled once by JSON escaping and again in the C++ literal, so the output
  // holds two backslashes per path separator.
  EXPECT_NE(r.out.find("\"registry_key\":\"HKEY_LOCAL_MACHINE\\\\SYSTEM\\\\CurrentControlSet\\\\Control\\\\Terminal "
                       "Server\",\"registry_value\":\"fAllowFullControl\""),
            std::string::npos);
  EXPECT_NE(r.out.find("\"task\":\"Microsoft Compatibility Appraiser\""), std::string::npos);
}

TEST(PrivacyCli, RefusesWithoutYesAndBadInput) {
  ScratchDir dir;
  // Only the --yes confirmation is missing when this file is used; the other files are refused for
  // their content.
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"ok.json", "[{\"name\":\"CheckBox_NTP\",\"checked\":false}]"));
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"unknown.json", "[{\"name\":\"CheckBox_Nope\",\"checked\":true}]"));
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"bad.json", "[{\"name\":\"CheckBox_NTP\",\"checked\":1}]"));
  ASSERT_TRUE(
      testing_support::WriteFileBytes(dir / L"radio.json", "[{\"name\":\"RadioButton_Report2\",\"checked\":false}]"));
  // The refused forms: a write without --yes, an unknown control name, a non-boolean checked, a
  // radio-button entry, a missing file, a hosts wipe, two modes at once, a restore without --yes,
  // a restore combined with --backups, and no arguments.
  const std::wstring cases[] = {
      L"--apply secure",
      L"--apply defaults",
      L"--apply " + testing_support::Quote(dir / L"ok.json"),
      L"--hosts add",
      L"--apply " + testing_support::Quote(dir / L"unknown.json") + L" --yes",
      L"--apply " + testing_support::Quote(dir / L"bad.json") + L" --yes",
      L"--apply " + testing_support::Quote(dir / L"radio.json") + L" --yes",
      L"--apply " + testing_support::Quote(dir / L"missing.json") + L" --yes",
      L"--hosts wipe --yes",
      L"--list --hosts add",
      L"--restore " + testing_support::Quote(dir / L"x.reg"),
      L"--backups --restore x.reg --yes",
      L"",
  };
  for (const auto& c : cases) {
    auto r = Cli(c);
    ASSERT_TRUE(r.started);
    // Every refusal exits with 2, prints nothing to standard output and explains itself on
    // standard error.
    EXPECT_EQ(r.exitCode, 2u) << str::WideToUtf8(c);
    EXPECT_EQ(r.out, "") << str::WideToUtf8(c);
    EXPECT_FALSE(r.err.empty());
  }
}

// The console lists the backups of its own program folder and restores one: a copy of the
// console program in a scratch folder keeps the test's backups out of the build.
TEST(PrivacyCli, ListsAndRestoresBackups) {
  ScratchDir dir;
  const std::wstring exe = dir / L"lumentra-cli.exe";
  // The copy's folder becomes the program folder, so its Backups folder lies inside the scratch
  // folder.
  ASSERT_TRUE(CopyFileW((testing_support::DistDir() + L"\\lumentra-cli.exe").c_str(), exe.c_str(), FALSE));
  auto run = [&](const std::wstring& args) {
    return testing_support::RunProcess(testing_support::Quote(exe) + L" privacy " + args);
  };
  auto r = run(L"--backups");
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  // Before any backup exists, listing succeeds with empty output.
  EXPECT_EQ(r.out, "") << "no Backups folder: no lines";

  // A value of the catalogue itself (the console works on the real locations of the scratch
  // prefix); its state is put back at the end.
  privacy_test::ContextScope ctx(dir.path());
  const std::wstring key = L"Software\\Policies\\Microsoft\\Windows\\DataCollection";
  // The current value, or its absence, is saved so PutBack can restore it.
  const privacy_test::RawValue saved = privacy_test::ReadRawValue(HKEY_LOCAL_MACHINE, key, L"AllowTelemetry");
  // The destructor runs on every exit, including a failed ASSERT: it rewrites the saved bytes and
  // type, or deletes the value if it did not exist.
  struct PutBack {
    std::function<void()> f;
    ~PutBack() { f(); }
  } putBack{[&] {
    if (saved.Exists)
      Reg_WriteValue(HKEY_LOCAL_MACHINE, key, L"AllowTelemetry", saved.Data.data(), (DWORD)saved.Data.size(), saved.Type);
    else
      Reg_DeleteValue(HKEY_LOCAL_MACHINE, key, L"AllowTelemetry");
  }};
  // The registry holds 5 before the backup write.
  privacy_test::PutDword(HKEY_LOCAL_MACHINE, key, L"AllowTelemetry", 5);
  std::wstring file = Backup_NewFileName(dir / L"Backups", L"PRIVACY");
  // Writes 0 and records the previous 5 in the backup, so a restore must bring back 5.
  ASSERT_EQ(RegWriteDWORD_Backup(file, HKEY_LOCAL_MACHINE, key, 0, L"AllowTelemetry"), TBackupWrite::Written);
  Backup_WriteIndex(file, L"PRIVACY", L"MANUELL", true, L"");
  // A text file that is not a registry editor file; it must be refused.
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"Backups\\broken.reg", "not a registry file"));
  // A well-formed registry file in UTF-16 little-endian, after the byte-order mark, that targets a
  // key outside the catalogue; it must be refused as not privacy settings.
  std::string foreign = "\xFF\xFE";
  for (wchar_t c : std::wstring(L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\"
                                L"Windows\\CurrentVersion\\Run]\r\n\"x\"=\"y.exe\"\r\n"))
    foreign += std::string{(char)(c & 0xFF), (char)(c >> 8)};
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"Backups\\foreign.reg", foreign));

  r = run(L"--backups");
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  // The first listing line must describe the indexed backup with its action, its counts and a
  // present file.
  std::string first = r.out.substr(0, r.out.find('\n'));
  EXPECT_NE(first.find("\"backup_file\":" + str::JsonString(file)), std::string::npos) << first;
  EXPECT_NE(first.find("\"action\":\"MANUELL\""), std::string::npos) << first;
  EXPECT_NE(first.find("\"saved_keys\":0,\"saved_values\":1,\"entries\":1,\"file_present\":true"), std::string::npos)
      << first;
  // Files without an index are still listed, with null index and module.
  EXPECT_NE(r.out.find("\"index_file\":null,\"module\":null"), std::string::npos) << "the files without index";

  struct Refused {
    const wchar_t* name;
    const char* reason;
  } refused[] = {{L"broken.reg", "not a registry editor file"}, {L"foreign.reg", "not privacy settings"}};
  // Each refused restore exits with 1 and names its reason on standard error.
  for (const auto& f : refused) {
    r = run(L"--restore " + testing_support::Quote(dir / L"Backups\\" + f.name) + L" --yes");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_NE(r.err.find(f.reason), std::string::npos) << r.err;
  }
  // After both refusals the value is still 0 and no Run value was created.
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, key, L"AllowTelemetry"), 0) << "nothing restored";
  EXPECT_FALSE(Reg_ValueExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"x"));

  // Restoring the real backup succeeds, reports one saved entry and brings back the 5.
  r = run(L"--restore " + testing_support::Quote(file) + L" --yes");
  ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
  EXPECT_NE(r.out.find("\"saved_entries\":1,\"result\":\"restored\""), std::string::npos) << r.out;
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, key, L"AllowTelemetry"), 5);
  // The restore first backs up the state it replaces, so a second PRIVACY backup now exists.
  EXPECT_EQ(privacy_test::FilesIn(dir / L"Backups", L"PRIVACY*.reg").size(), 2u) << "the state before the restore is kept";
}

}  // namespace
