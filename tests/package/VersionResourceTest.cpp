// Every exe and DLL of the program folder carries the program icon and a version resource that
// names the product, the maker and the project version; the exes keep their manifests.
#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "TestSupport.h"
#include "app/Str.h"

using namespace package_test;
using namespace testing_support;

namespace {

// "1.0.10" → {1, 0, 10}
std::vector<int> VersionParts(const std::wstring& v) {
  std::vector<int> out;
  for (const auto& part : str::Split(v, L'.')) {
    int32_t n = -1;
    out.push_back(str::TryToInt(part, n) ? n : -1);
  }
  return out;
}

void ExpectProgramIcon(const std::wstring& path) {
  std::vector<IconEntry> icon = IconGroup(path);
  std::vector<int> sizes;
  for (const auto& e : icon) {
    sizes.push_back(e.size);
    EXPECT_EQ(e.bits, 32) << "size " << e.size;
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));
}

}  // namespace

TEST(VersionResource, EveryExeAndDllOfTheProgramFolder) {
  const std::wstring version = ProjectVersion();
  std::vector<int> parts = VersionParts(version);
  ASSERT_EQ(parts.size(), 3u) << "LUMENTRA_VERSION from ctest: " << str::WideToUtf8(version);
  const DWORD ms = MAKELONG(parts[1], parts[0]), ls = MAKELONG(0, parts[2]);

  int exes = 0, dlls = 0;
  for (const auto& [name, size] : ListFiles(DistDir())) {
    if (name.find(L'\\') != std::wstring::npos) continue;
    bool exe = str::EndsWithNoCase(name, L".exe"), dll = str::EndsWithNoCase(name, L".dll");
    if (!exe && !dll) continue;
    SCOPED_TRACE(str::WideToUtf8(name));
    (exe ? exes : dlls)++;
    const std::wstring path = DistDir() + L"\\" + name;
    VersionInfo v = ReadVersionInfo(path);
    ASSERT_TRUE(v.found) << "no version resource";
    EXPECT_EQ(v.fileMS, ms);
    EXPECT_EQ(v.fileLS, ls);
    EXPECT_EQ(v.productMS, ms);
    EXPECT_EQ(v.productLS, ls);
    EXPECT_EQ(v.fileType, exe ? DWORD(VFT_APP) : DWORD(VFT_DLL));
    EXPECT_EQ(v.strings[L"ProductName"], L"Orvanta Lumentra");
    EXPECT_EQ(v.strings[L"CompanyName"], L"Orvanta");
    EXPECT_EQ(v.strings[L"FileVersion"], version);
    EXPECT_EQ(v.strings[L"ProductVersion"], version);
    EXPECT_TRUE(str::StartsWithNoCase(v.strings[L"FileDescription"], L"Orvanta Lumentra"))
        << str::WideToUtf8(v.strings[L"FileDescription"]);
    EXPECT_TRUE(str::SameText(v.strings[L"OriginalFilename"], name)) << str::WideToUtf8(v.strings[L"OriginalFilename"]);
    ExpectProgramIcon(path);
    if (exe) {
      // The version resource came out of these exes' own resource scripts: their manifests
      // (administrator rights, common controls 6) must still be there.
      std::string manifest = ManifestText(path);
      EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
      if (str::SameText(name, L"lumentra.exe")) {
        EXPECT_NE(manifest.find("requireAdministrator"), std::string::npos);
      }
    }
  }
  EXPECT_GE(exes, 2) << "lumentra.exe and lumentra-cli.exe";
  EXPECT_GE(dlls, 1) << "the undelete engine";
}
