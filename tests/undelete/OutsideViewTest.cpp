// The running program's deleted-files view as another process sees it (a screen reader, an
// automation tool): opened with a click on its navigation entry, its drive dialog found and
// cancelled by its texts, the status text and the counters read from their windows.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "app/Str.h"

using namespace testing_support;

namespace {

HWND FindChild(HWND parent, const wchar_t* cls, const std::vector<std::wstring>& texts) {
  for (const ChildWindow& w : ChildrenOf(parent))
    if (str::SameText(w.cls, cls) && IsWindowVisible(w.h))
      for (const auto& t : texts)
        if (w.text == t) return w.h;
  return nullptr;
}

struct TopSearch {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK FindTop(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<TopSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (pid == s->pid && s->cls == std::wstring(cls) && IsWindowVisible(h)) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

HWND TopWindowOf(DWORD pid, const wchar_t* cls) {
  TopSearch s{pid, cls, nullptr};
  EnumWindows(FindTop, (LPARAM)&s);
  return s.found;
}

bool StartsWithAny(const std::wstring& text, const std::vector<std::wstring>& starts) {
  for (const auto& s : starts)
    if (text.rfind(s, 0) == 0) return true;
  return false;
}

}  // namespace

TEST(UndeleteOutsideView, TheDriveDialogAndTheCountersAreReadableFromAnotherProcess) {
  ProgramInstanceLock oneProgram;  // other test programs start it too
  ASSERT_TRUE(oneProgram.held());
  ChildProcess program;
  ASSERT_TRUE(program.Start(Quote(DistDir() + L"\\lumentra.exe")));
  HWND main = nullptr;
  std::string why;
  ASSERT_TRUE(program.WaitReady([&] { return (main = MainWindowOf(program.pid())) != nullptr; }, 120000, &why)) << why;
  HWND entry = nullptr;
  ASSERT_TRUE(program.WaitReady(
      [&] { return (entry = FindChild(main, L"TLabel", {L"Gelöschte Dateien", L"Deleted files"})) != nullptr; }, 60000,
      &why))
      << "the navigation entry of the deleted-files view: " << why;
  ClickMiddle(entry);

  // The first showing asks for the drive by itself (a click made while the start page still
  // reads waits for it); the dialog's last item is a disk image file.
  HWND dialog = nullptr;
  ASSERT_TRUE(program.WaitReady(
      [&] { return (dialog = TopWindowOf(program.pid(), L"TForm_UNDELETE_Drive")) != nullptr; },
      120000, &why))
      << "the drive dialog: " << why;
  HWND combo = nullptr;
  for (const ChildWindow& w : ChildrenOf(dialog))
    if (str::SameText(w.cls, L"ComboBox")) combo = w.h;
  ASSERT_NE(combo, nullptr);
  LRESULT items = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  ASSERT_GE(items, 2);
  wchar_t last[256] = {};
  if (SendMessageW(combo, CB_GETLBTEXTLEN, items - 1, 0) < 255) SendMessageW(combo, CB_GETLBTEXT, items - 1, (LPARAM)last);
  EXPECT_TRUE(std::wstring(last) == L"Abbild-Datei…" || std::wstring(last) == L"Disk image file…") << str::WideToUtf8(last);
  HWND cancel = FindChild(dialog, L"TTavoButton2", {L"Abbrechen", L"Cancel"});
  ASSERT_NE(cancel, nullptr);
  ClickMiddle(cancel);
  ASSERT_TRUE(program.WaitReady([&] { return !IsWindowVisible(dialog); }, 30000, &why)) << why;

  // Cancelled: nothing searched, the status says what to do, the counters stand at 0.
  HWND view = nullptr;
  for (const ChildWindow& w : ChildrenOf(main))
    if (w.cls == L"TForm_UNDELETE" && IsWindowVisible(w.h)) view = w.h;
  ASSERT_NE(view, nullptr);
  bool status = false, nothingDone = false;
  int zeros = 0;
  for (const ChildWindow& w : ChildrenOf(view)) {
    if (!IsWindowVisible(w.h)) continue;
    status |= w.cls == L"THTMLabel" && StartsWithAny(w.text, {L"Wählen Sie ein Laufwerk", L"Choose a drive"});
    nothingDone |= w.cls == L"THTMLabel" && StartsWithAny(w.text, {L"Noch keine Suche", L"No search made yet"});
    zeros += w.cls == L"TLabel" && w.text == L"0";
  }
  std::string labels;
  for (const ChildWindow& w : ChildrenOf(view))
    if (w.cls == L"THTMLabel") labels += "[" + str::WideToUtf8(w.text) + "] ";
  EXPECT_TRUE(status) << "the status text: " << labels;
  EXPECT_TRUE(nothingDone) << "the nothing-done-yet panel";
  EXPECT_EQ(zeros, 4) << "the four counters";
  HWND search = FindChild(main, L"TTavoButton2", {L"Gelöschte Dateien suchen", L"Search for deleted files"});
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(IsWindowEnabled(search));
  HWND restore = FindChild(main, L"TTavoButton2", {L"Wiederherstellen", L"Restore"});
  ASSERT_NE(restore, nullptr);
  EXPECT_FALSE(IsWindowEnabled(restore));

  PostMessageW(main, WM_CLOSE, 0, 0);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(60000, &code));
}
