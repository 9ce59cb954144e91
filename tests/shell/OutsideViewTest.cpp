// The running program as a screen reader or an automation tool sees it from another process: the
// main window's child windows, their classes and texts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Str.h"

using namespace testing_support;

namespace {

struct Language {
  const char* name;
  std::vector<std::wstring> navigation, titleBar;
};

const Language kLanguages[] = {
    {"German",
     {L"Übersicht", L"Verwendete Objekte", L"Webseiten", L"Web-Sitzungen", L"Downloads", L"Suchbegriffe",
      L"Log-ins und Profile", L"Browser-Daten", L"Privatsphäre", L"Internet-Spuren", L"Gelöschte Dateien"},
     {L"Ihre Meinung", L"Internet-Menü", L"Einstellungen", L"Hilfe", L"Minimieren", L"Maximieren", L"Schließen"}},
    {"English",
     {L"Overview", L"Used items", L"Websites", L"Web sessions", L"Downloads", L"Search terms",
      L"Log-ins and profiles", L"Browser data", L"Privacy", L"Internet traces", L"Deleted files"},
     {L"Your feedback", L"Internet menu", L"Settings", L"Help", L"Minimize", L"Maximize", L"Close"}},
};

// The texts of the children of one class that are keyboard tab stops.
std::set<std::wstring> TabStopTexts(const std::vector<ChildWindow>& children, const wchar_t* cls) {
  std::set<std::wstring> texts;
  for (const ChildWindow& c : children)
    if (c.cls == cls && (c.style & WS_TABSTOP) && (c.style & WS_VISIBLE)) texts.insert(c.text);
  return texts;
}

bool Shows(const std::set<std::wstring>& seen, const std::vector<std::wstring>& wanted) {
  for (const auto& w : wanted)
    if (!seen.count(w)) return false;
  return true;
}

TEST(OutsideView, AnotherProcessFindsTheNavigationAndTheTitleBarButtonsByTheirTexts) {
  ProgramInstanceLock oneProgram;  // other test programs start it too
  ASSERT_TRUE(oneProgram.held());
  ChildProcess program;
  ASSERT_TRUE(program.Start(Quote(DistDir() + L"\\lumentra.exe")));
  HWND main = nullptr;
  std::string why;
  ASSERT_TRUE(program.WaitReady([&] { return (main = MainWindowOf(program.pid())) != nullptr; }, 120000, &why))
      << "the program shows its main window: " << why;

  // The texts arrive with the translation after the window is shown: wait for one language to be
  // complete, in the navigation labels and the title-bar buttons alike.
  const Language* shown = nullptr;
  std::set<std::wstring> navigation, titleBar;
  program.WaitReady(
      [&] {
        std::vector<ChildWindow> children = ChildrenOf(main);
        navigation = TabStopTexts(children, L"TLabel");
        titleBar = TabStopTexts(children, L"TPellamMouseImage3State");
        for (const Language& l : kLanguages)
          if (Shows(navigation, l.navigation) && Shows(titleBar, l.titleBar)) shown = &l;
        return shown != nullptr;
      },
      60000, &why);
  std::string seen;
  for (const auto& t : navigation) seen += str::WideToUtf8(t) + "; ";
  seen += "| ";
  for (const auto& t : titleBar) seen += str::WideToUtf8(t) + "; ";
  ASSERT_NE(shown, nullptr) << "navigation and title-bar captions of one language, seen: " << seen << why;
  EXPECT_EQ(titleBar.size(), 7u) << seen;

  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(60000, &code));
}

}  // namespace
