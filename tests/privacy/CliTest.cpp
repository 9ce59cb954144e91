#include <gtest/gtest.h>

#include "PrivacyTestSupport.h"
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

}  // namespace
