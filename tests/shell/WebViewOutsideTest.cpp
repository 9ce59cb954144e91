// A real click on the "Webseiten" navigation entry of the running program, checked from another
// process: the web sites view's count header is a window text like every other label.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "TestSupport.h"
#include "app/Str.h"
#include "app/UserAccounts.h"

using namespace testing_support;

namespace {

// A Chrome history of the prefix's user with three sites (removed again at the end).
class GeneratedChromeHistory {
 public:
  GeneratedChromeHistory() {
    folder_ = GetLocalAppDataPath(L"") + L"Google\\Chrome\\User Data\\Default";
    for (size_t i = 3; i <= folder_.size(); ++i)
      if (i == folder_.size() || folder_[i] == L'\\') CreateDirectoryW(folder_.substr(0, i).c_str(), nullptr);
    file_ = folder_ + L"\\History";
    DeleteFileW(file_.c_str());
    sqlite3* db = nullptr;
    ok_ = sqlite3_open(str::WideToUtf8(file_).c_str(), &db) == SQLITE_OK &&
          sqlite3_exec(db,
                       "CREATE TABLE urls(id INTEGER PRIMARY KEY,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER "
                       "DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,"
                       "hidden INTEGER DEFAULT 0 NOT NULL);"
                       "INSERT INTO urls VALUES(1,'https://one.example/a','One',1,0,13400000000000000,0),"
                       "(2,'https://two.example/b','Two',2,0,13400000000000000,0),"
                       "(3,'https://three.example/c','Three',3,0,13400000000000000,0);",
                       nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
  }
  ~GeneratedChromeHistory() {
    for (const wchar_t* suffix : {L"", L"-LM", L"-journal"}) DeleteFileW((file_ + suffix).c_str());
  }
  bool ok() const { return ok_; }

 private:
  std::wstring folder_, file_;
  bool ok_ = false;
};

HWND ChildWithText(HWND main, const wchar_t* cls, const std::wstring& text) {
  for (const ChildWindow& c : ChildrenOf(main))
    if (c.cls == cls && c.text == text && (c.style & WS_VISIBLE)) return c.h;
  return nullptr;
}

TEST(WebViewOutside, AClickOnTheNavigationEntryShowsTheSitesCountHeader) {
  GeneratedChromeHistory history;
  ASSERT_TRUE(history.ok());
  ProgramInstanceLock oneProgram;  // other test programs start it too
  ASSERT_TRUE(oneProgram.held());
  ChildProcess program;
  ASSERT_TRUE(program.Start(Quote(DistDir() + L"\\lumentra.exe")));
  HWND main = nullptr;
  std::string why;
  ASSERT_TRUE(program.WaitReady([&] { return (main = MainWindowOf(program.pid())) != nullptr; }, 120000, &why)) << why;
  HWND entry = nullptr;
  ASSERT_TRUE(program.WaitReady(
      [&] {
        entry = ChildWithText(main, L"TLabel", L"Webseiten");
        if (!entry) entry = ChildWithText(main, L"TLabel", L"Websites");
        return entry != nullptr;
      },
      60000, &why))
      << why;
  // The click waits while the overview reads; it is carried out once the switch is free.
  ClickMiddle(entry);
  bool found = program.WaitReady(
      [&] {
        return ChildWithText(main, L"TLabel", L"3 besuchte Webseiten") || ChildWithText(main, L"TLabel", L"3 visited websites");
      },
      120000, &why);
  std::string seen;
  if (!found)
    for (const ChildWindow& c : ChildrenOf(main))
      if (c.cls == L"TLabel" && (c.style & WS_VISIBLE)) seen += str::WideToUtf8(c.text) + "; ";
  EXPECT_TRUE(found) << "the count header of the web sites view, seen: " << seen << why;
  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(60000, &code));
}

}  // namespace
