/*
 * Builds the account list from a scratch users folder and checks that per-account AppData paths
 * are composed under a fixed users folder, each ending in a backslash.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "app/Files.h"
#include "app/UserAccounts.h"

using testing_support::ScratchDir;

namespace {

TEST(UserAccounts, UserAccountsSkipTheSharedProfiles) {
  ScratchDir users;
  for (auto name : {L"anna", L"Default User", L"PUBLIC", L"default", L"All Users", L".hidden", L"default.migrated"})
    CreateDirectoryW((users / name).c_str(), nullptr);
  testing_support::WriteFileBytes(users / L"file.txt", "x");
  // Seven folders and one file go in, and only "anna" and "default.migrated" come out:
  // shared-profile names in any letter case, dot-names and plain files are dropped.
  BuildUserAccountsFrom(users.path());
  std::vector<std::wstring> got = UserAccounts();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::wstring>{L"anna", L"default.migrated"}));
}

TEST(UserAccounts, AccountFolders) {
  SetUsersFolderForTests(L"C:\\Users");
  EXPECT_EQ(GetLocalAppDataPath(L"bob"), L"C:\\Users\\bob\\AppData\\Local\\");
  EXPECT_EQ(GetRoamingAppDataPath(L"bob"), L"C:\\Users\\bob\\AppData\\Roaming\\");
  // An empty name yields the current user's own local folder, which must exist on disk.
  std::wstring own = GetLocalAppDataPath(L"");
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.back(), L'\\');
  EXPECT_TRUE(DirectoryExistsW(own));
}

}  // namespace
