#include <gtest/gtest.h>

#include "PrivacyTestSupport.h"
#include "privacy/Backup_Registry.h"
#include "privacy/PrivacyCatalogue.h"

using testing_support::ScratchDir;

namespace {

testing_support::ProcessResult Cli(const std::wstring& args) {
  return testing_support::RunProcess(testing_support::Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") +
                                     L" privacy " + args);
}

TEST(PrivacyCli, ListsEveryControl) {
  auto r = Cli(L"--list");
  ASSERT_TRUE(r.started);
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  size_t lines = 0;
  for (size_t i = 0; (i = r.out.find('\n', i)) != std::string::npos; ++i) ++lines;
  EXPECT_EQ(lines, PrivacyCatalogue().size());
  EXPECT_NE(r.out.find("{\"control\":\"CheckBox_AllowTelemetry_HKLM\",\"page\":\"TabSheet0\","), std::string::npos);
  EXPECT_NE(r.out.find("\"registry_key\":\"HKEY_LOCAL_MACHINE\\\\SYSTEM\\\\CurrentControlSet\\\\Control\\\\Terminal "
                       "Server\",\"registry_value\":\"fAllowFullControl\""),
            std::string::npos);
  EXPECT_NE(r.out.find("\"task\":\"Microsoft Compatibility Appraiser\""), std::string::npos);
}

TEST(PrivacyCli, RefusesWithoutYesAndBadInput) {
  ScratchDir dir;
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"ok.json", "[{\"name\":\"CheckBox_NTP\",\"checked\":false}]"));
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"unknown.json", "[{\"name\":\"CheckBox_Nope\",\"checked\":true}]"));
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"bad.json", "[{\"name\":\"CheckBox_NTP\",\"checked\":1}]"));
  ASSERT_TRUE(
      testing_support::WriteFileBytes(dir / L"radio.json", "[{\"name\":\"RadioButton_Report2\",\"checked\":false}]"));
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
    EXPECT_EQ(r.exitCode, 2u) << str::WideToUtf8(c);
    EXPECT_EQ(r.out, "") << str::WideToUtf8(c);
    EXPECT_FALSE(r.err.empty());
  }
}

// The console lists the backups of its own program folder and restores one: a copy of the
// console program in a scratch folder keeps the test's backups out of the build.
TEST(PrivacyCli, ListsAndRestoresBackups) {
  ScratchDir dir;
  testing_support::ScratchRegKey k;
  const std::wstring exe = dir / L"lumentra-cli.exe";
  ASSERT_TRUE(CopyFileW((testing_support::DistDir() + L"\\lumentra-cli.exe").c_str(), exe.c_str(), FALSE));
  auto run = [&](const std::wstring& args) { return testing_support::RunProcess(testing_support::Quote(exe) + L" privacy " + args); };
  auto r = run(L"--backups");
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  EXPECT_EQ(r.out, "") << "no Backups folder: no lines";

  privacy_test::ContextScope ctx(dir.path());
  privacy_test::PutDword(k.root(), k.key(), L"v", 5);
  std::wstring file = Backup_NewFileName(dir / L"Backups", L"PRIVACY");
  ASSERT_EQ(RegWriteDWORD_Backup(file, k.root(), k.key(), 0, L"v"), TBackupWrite::Written);
  Backup_WriteIndex(file, L"PRIVACY", L"MANUELL", true, L"");
  ASSERT_TRUE(testing_support::WriteFileBytes(dir / L"Backups\\broken.reg", "not a registry file"));

  r = run(L"--backups");
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  std::string first = r.out.substr(0, r.out.find('\n'));
  EXPECT_NE(first.find("\"backup_file\":" + str::JsonString(file)), std::string::npos) << first;
  EXPECT_NE(first.find("\"action\":\"MANUELL\""), std::string::npos) << first;
  EXPECT_NE(first.find("\"saved_keys\":0,\"saved_values\":1,\"entries\":1,\"file_present\":true"), std::string::npos)
      << first;
  EXPECT_NE(r.out.find("\"index_file\":null,\"module\":null"), std::string::npos) << "the file without index";

  r = run(L"--restore " + testing_support::Quote(dir / L"Backups\\broken.reg") + L" --yes");
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_NE(r.err.find("not a registry editor file"), std::string::npos) << r.err;
  EXPECT_EQ(Reg_ReadInt(k.root(), k.key(), L"v"), 0);

  r = run(L"--restore " + testing_support::Quote(file) + L" --yes");
  ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
  EXPECT_NE(r.out.find("\"saved_entries\":1,\"result\":\"restored\""), std::string::npos) << r.out;
  EXPECT_EQ(Reg_ReadInt(k.root(), k.key(), L"v"), 5);
  EXPECT_EQ(privacy_test::FilesIn(dir / L"Backups", L"*.reg").size(), 3u) << "the state before the restore is kept";
}

}  // namespace
