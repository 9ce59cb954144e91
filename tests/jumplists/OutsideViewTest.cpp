// The running program's jump lists view as another process sees it: opened with a click on its
// navigation entry, its count header and buttons found by their window texts. The lists it reads
// are generated into the test prefix's own user folders and removed again.
#include <shlobj.h>

#include <regex>

#include "JumpListTestSupport.h"
#include "app/Files.h"
#include "app/UserAccounts.h"

using namespace testing_support;

namespace {

HWND Find(HWND main, const wchar_t* cls, const std::vector<std::wstring>& texts) {
  for (const ChildWindow& w : ChildrenOf(main))
    if (str::SameText(w.cls, cls) && IsWindowVisible(w.h))
      for (const auto& t : texts)
        if (w.text == t) return w.h;
  return nullptr;
}

}  // namespace

TEST(JumpListsOutsideView, AnotherProcessReadsTheCountHeaderOfTheOpenedView) {
  jltest::EnsureEnvironment();
  ComScope com(COINIT_APARTMENTTHREADED);
  const std::wstring recent = GetRoamingAppDataPath(L"") + L"Microsoft\\Windows\\Recent\\";
  const std::wstring list = recent + L"AutomaticDestinations\\00000000000000e1.automaticDestinations-ms";
  const std::wstring custom = recent + L"CustomDestinations\\00000000000000e2.customDestinations-ms";
  SHCreateDirectoryExW(nullptr, (recent + L"AutomaticDestinations").c_str(), nullptr);
  SHCreateDirectoryExW(nullptr, (recent + L"CustomDestinations").c_str(), nullptr);
  struct Remove {
    std::vector<std::wstring> files;
    ~Remove() {
      for (const auto& f : files) DeleteFileW(f.c_str());
    }
  } remove{{list, custom}};
  ASSERT_TRUE(jlfix::WriteJumpListFile(
      list, jlfix::BuildDestList(4, {{L"C:\\Outside\\one.txt", 2, 0, jlfix::FileTimeOf(2026, 1, 2, 3, 4, 5)},
                                     {L"C:\\Outside\\two.txt", 1, 0, jlfix::FileTimeOf(2026, 1, 3, 3, 4, 5)}})));
  ASSERT_TRUE(WriteFileBytes(custom, jlfix::BuildCustomDestinations(
                                         {{2, L"", 0, {jlfix::LinkObject(jlfix::ShellSavedLinkImage(L"C:\\Outside\\three.exe"))}}})));

  ProgramInstanceLock oneProgram;  // other test programs start it too
  ASSERT_TRUE(oneProgram.held());
  ChildProcess program;
  ASSERT_TRUE(program.Start(Quote(DistDir() + L"\\lumentra.exe")));
  HWND main = nullptr;
  std::string why;
  ASSERT_TRUE(program.WaitReady([&] { return (main = MainWindowOf(program.pid())) != nullptr; }, 120000, &why)) << why;
  HWND entry = nullptr;
  ASSERT_TRUE(program.WaitReady(
      [&] { return (entry = Find(main, L"TLabel", {L"Verwendete Objekte", L"Used items"})) != nullptr; }, 60000, &why))
      << "the navigation entry of the jump lists: " << why;
  // The start page may still be reading: a click then waits for it and is carried out after.
  ClickMiddle(entry);

  const std::wregex header(L"^([0-9]+) (zuletzt verwendete Objekte|recently used items)$");
  std::wstring seen;
  int count = -1;
  ASSERT_TRUE(program.WaitReady(
      [&] {
        for (const ChildWindow& w : ChildrenOf(main)) {
          std::wsmatch m;
          if (w.cls == L"TLabel" && IsWindowVisible(w.h) && std::regex_match(w.text, m, header)) {
            seen = w.text;
            count = std::stoi(m[1].str());
            return true;
          }
        }
        return false;
      },
      90000, &why))
      << "the count header: " << why;
  EXPECT_GE(count, 3) << str::WideToUtf8(seen) << ": the two automatic rows and the custom one at least";
  EXPECT_NE(Find(main, L"TTavoButton2", {L"Liste löschen", L"Delete list"}), nullptr);
  EXPECT_NE(Find(main, L"TTavoButton2", {L"Neu einlesen", L"Read again"}), nullptr);
  EXPECT_NE(Find(main, L"TTavoButton2", {L"Filter"}), nullptr);

  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(60000, &code));
}
