// Starting the program removes the temporary database copies that reads cut off earlier (the
// program ended or the machine went down mid-read) left in the user's temporary folder.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/Environment.h"
#include "app/Str.h"
#include "browserdata/nogui_CommonWebStuff.h"

using namespace testing_support;

namespace {

TEST(StartSequence, RemovesStaleTemporaryDatabaseCopies) {
  // The program's temporary folder, found the way it finds it.
  std::wstring temp = UserTempFolderFrom(str::ExcludeTrailingBackslash(GetLocalAppDataPath(L"")),
                                         ReadVersionFacts().ReportedMajor);
  ASSERT_FALSE(temp.empty());
  CreateDirectoryW(temp.c_str(), nullptr);
  std::wstring base = temp + L"\\LM_Tempfile-" + std::to_wstring(GetCurrentProcessId());
  std::wstring old = base + L"-1-00000000.db", oldWal = old + L"-wal", fresh = base + L"-2-00000000.db";
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t t = (((uint64_t)now.dwHighDateTime << 32) | now.dwLowDateTime) - 2ULL * 86400 * 10000000;
  FILETIME twoDaysAgo{(DWORD)t, (DWORD)(t >> 32)};
  for (const auto& f : {old, oldWal, fresh}) ASSERT_TRUE(WriteFileBytes(f, "copy"));
  for (const auto& f : {old, oldWal}) {
    HANDLE h = CreateFileW(f.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, &twoDaysAgo, &twoDaysAgo, &twoDaysAgo);
    CloseHandle(h);
  }

  ProgramInstanceLock oneProgram;  // other test programs start it too
  ASSERT_TRUE(oneProgram.held());
  ChildProcess program;
  ASSERT_TRUE(program.Start(Quote(DistDir() + L"\\lumentra.exe") + L" -TASK"));
  HWND w = nullptr;
  std::string why;
  EXPECT_TRUE(program.WaitReady([&] { return (w = MainWindowOf(program.pid())) != nullptr; }, 120000, &why)) << why;
  EXPECT_FALSE(FileExists(old)) << "a copy left two days ago";
  EXPECT_FALSE(FileExists(oldWal));
  EXPECT_TRUE(FileExists(fresh)) << "a copy a running read may still use";
  if (w) PostMessageW(w, WM_CLOSE, 0, 0);
  if (!program.WaitExit(30000)) program.Kill();
  DeleteFileW(fresh.c_str());
}

}  // namespace
