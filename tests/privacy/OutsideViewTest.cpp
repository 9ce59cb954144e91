// The running program's privacy page as another process sees it (a screen reader, an automation
// tool): opened with a click on its navigation entry, its check boxes found by their texts, their
// checked state read from their windows.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "PrivacyTestSupport.h"

using namespace testing_support;

namespace {

HWND Find(HWND main, const wchar_t* cls, const std::vector<std::wstring>& texts) {
  for (const ChildWindow& w : ChildrenOf(main))
    if (str::SameText(w.cls, cls) && IsWindowVisible(w.h))
      for (const auto& t : texts)
        if (w.text == t) return w.h;
  return nullptr;
}


TEST(PrivacyOutsideView, AnotherProcessReadsTheCheckBoxesOfTheOpenedPage) {
  // Two boxes of the first page in opposite states, set in the prefix's own registry and put back
  // at the end.
  const std::wstring key = L"Software\\Policies\\Microsoft\\Windows\\DataCollection";
  const std::wstring compat = L"Software\\Policies\\Microsoft\\Windows\\AppCompat";
  const privacy_test::RawValue saved = privacy_test::ReadRawValue(HKEY_LOCAL_MACHINE, key, L"AllowTelemetry");
  const privacy_test::RawValue savedAit = privacy_test::ReadRawValue(HKEY_LOCAL_MACHINE, compat, L"AITEnable");
  struct PutBack {
    std::function<void()> f;
    ~PutBack() { f(); }
  } putBack{[&] {
    for (auto [k, n, v] : {std::tuple{key, L"AllowTelemetry", saved}, std::tuple{compat, L"AITEnable", savedAit}}) {
      if (v.Exists) Reg_WriteValue(HKEY_LOCAL_MACHINE, k, n, v.Data.data(), (DWORD)v.Data.size(), v.Type);
      else Reg_DeleteValue(HKEY_LOCAL_MACHINE, k, n);
    }
  }};
  privacy_test::PutDword(HKEY_LOCAL_MACHINE, key, L"AllowTelemetry", 0);  // the box shows checked
  privacy_test::PutDword(HKEY_LOCAL_MACHINE, compat, L"AITEnable", 1);    // the box shows unchecked

  ProgramInstanceLock oneProgram;  // other test programs start it too
  ASSERT_TRUE(oneProgram.held());
  ChildProcess program;
  ASSERT_TRUE(program.Start(Quote(DistDir() + L"\\lumentra.exe")));
  HWND main = nullptr;
  std::string why;
  ASSERT_TRUE(program.WaitReady([&] { return (main = MainWindowOf(program.pid())) != nullptr; }, 120000, &why))
      << why;
  HWND entry = nullptr;
  ASSERT_TRUE(program.WaitReady(
      [&] { return (entry = Find(main, L"TLabel", {L"Privatsphäre", L"Privacy"})) != nullptr; }, 60000, &why))
      << "the navigation entry of the privacy page: " << why;
  ClickMiddle(entry);

  HWND telemetry = nullptr, apps = nullptr;
  ASSERT_TRUE(program.WaitReady(
      [&] {
        telemetry = Find(main, L"Button",
                         {L"Telemetrie für alle Benutzer deaktivieren", L"Turn off telemetry for all users"});
        apps = Find(main, L"Button",
                    {L"Auch Apps das Senden von Telemetrie-Daten verbieten", L"Forbid apps to send telemetry data too"});
        return telemetry && apps;
      },
      60000, &why))
      << "the page's check boxes by their captions: " << why;
  EXPECT_EQ(SendMessageW(telemetry, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(apps, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(GetWindowLongW(telemetry, GWL_STYLE) & WS_TABSTOP);
  // The bottom bar's buttons and the status line are readable too.
  EXPECT_NE(Find(main, L"TTavoButton2", {L"Übernehmen", L"Apply"}), nullptr);
  bool status = false;
  for (const ChildWindow& w : ChildrenOf(main))
    status |= w.cls == L"TLabel" && (w.text.rfind(L"Eingelesen:", 0) == 0 || w.text.rfind(L"Read:", 0) == 0);
  EXPECT_TRUE(status) << "the status line";

  // The close frees the page and the main window; a fault there shows as the exit code (or, with
  // a debugger taking the crash, as a program that never ends).
  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(120000, &code));
  EXPECT_EQ(code, 0u) << "the program ends normally";
}

}  // namespace
