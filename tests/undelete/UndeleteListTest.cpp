// The deleted-files list without an engine: sorting by header clicks, and the screen side the
// wrapper asks through (its own default shows nothing; the program's dialogs show real boxes).
#include <windows.h>

#include <gtest/gtest.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <thread>

#include "TestSupport.h"
#include "app/Files.h"
#include "app/Str.h"
#include "undelete/UndeleterDialogs.h"
#include "undelete/nogui_Undeleter.h"

using namespace testing_support;

namespace {

// Answers through the seam and records what it was asked.
class ScriptedUi : public TUndeleterUi {
 public:
  void ShowMessage(const std::wstring& text, TIcon, const std::wstring&) override { messages.push_back(text); }
  std::wstring AskFolder(const std::wstring& title, const std::wstring& startFolder) override {
    titles.push_back(title);
    starts.push_back(startFolder);
    return answer;
  }
  void ProcessMessages() override {}
  std::vector<std::wstring> messages, titles, starts;
  std::wstring answer;
};

struct Row {
  const wchar_t* path;
  int64_t size;
  int condition;
};

TUndeleteNodeData Node(const Row& r) {
  TUndeleteNodeData d;
  d.FullPath = r.path;
  std::wstring name = str::ExtractFileName(d.FullPath);
  size_t dot = name.rfind(L'.');
  d.Extension = dot == std::wstring::npos ? L"" : str::Lower(name.substr(dot + 1));
  d.FileSize = r.size;
  d.Condition = r.condition;
  return d;
}

std::wstring Order(TVirtualDrawTree& tree) {
  std::wstring s;
  tree.ForEach([&](TVirtualNode* n) { s += str::ExtractFileName(tree.GetNodeData<TUndeleteNodeData>(n)->FullPath) + L" "; });
  return s;
}

}  // namespace

TEST(UndeleteList, HeaderClicksSortByTheColumnAndKeepEqualRowsInOrder) {
  ScratchDir dir;
  ScriptedUi ui;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, dir / L"undelete.dll");  // no engine: the list works all the same
  ASSERT_EQ(ui.messages.size(), 1u);
  // Rows that are equal in a column keep the order they were listed in, in both directions.
  const Row rows[] = {
      {L"C:\\b\\one.txt", 10240, 1},   // shown as "10 KB"
      {L"C:\\a\\two.doc", 9999, 2},    // "9999": fewer bytes, although its text sorts after "10 KB"
      {L"C:\\A\\three.TXT", 10240, 1},
      {L"C:\\c\\four", 10485760, 4},   // "10 MB"
      {L"C:\\c\\five.txt", 10240, 0},
  };
  for (const Row& r : rows) tree.AddChild(nullptr, Node(r));
  struct Click {
    int column;
    const wchar_t* order;
  };
  const Click clicks[] = {
      {2, L"two.doc one.txt three.TXT five.txt four "},  // size, ascending
      {2, L"four one.txt three.TXT five.txt two.doc "},  // the same column again: descending
      {3, L"five.txt one.txt three.TXT two.doc four "},  // condition: unknown, good, fair, lost
      {1, L"four two.doc five.txt one.txt three.TXT "},  // extension: "", doc, then the txt rows in order
      {0, L"three.TXT two.doc one.txt five.txt four "},  // path without regard to case
      {0, L"four five.txt one.txt two.doc three.TXT "},
  };
  for (const Click& c : clicks) {
    tree.OnHeaderClick(tree, c.column);
    EXPECT_EQ(Order(tree), c.order) << "column " << c.column;
  }
  // Equal rows compare equal, not "less": the stable sort relies on it.
  TVirtualNode* first = tree.GetFirst();
  EXPECT_EQ(u.DefaultEvent_CompareNodes(tree, first, first, 0), 0);
  EXPECT_EQ(u.DefaultEvent_CompareNodes(tree, first, first, 2), 0);
}

TEST(UndeleteList, TheTargetFolderIsAskedThroughTheScreenSideAndRemembered) {
  ScratchDir dir;
  ScriptedUi ui;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, dir / L"undelete.dll");
  ui.answer = L"  D:\\Restored  ";
  EXPECT_EQ(u.Ask_Folder(L"Where to?"), L"D:\\Restored");
  ui.answer = L"";  // cancelled
  EXPECT_EQ(u.Ask_Folder(L"Again?"), L"");
  ui.answer = L"E:\\Other";
  EXPECT_EQ(u.Ask_Folder(L"Once more?"), L"E:\\Other");
  EXPECT_EQ(ui.titles, (std::vector<std::wstring>{L"Where to?", L"Again?", L"Once more?"}));
  // The last folder chosen is offered first; a cancelled choice leaves it.
  EXPECT_EQ(ui.starts, (std::vector<std::wstring>{L"", L"D:\\Restored", L"D:\\Restored"}));
}

TEST(UndeleteList, WithoutAScreenSideNothingIsShownAndMessagesGoToTheLog) {
  ScratchDir dir;
  LogCapture log;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, nullptr, dir / L"undelete.dll");
  EXPECT_FALSE(u.EngineLoaded());
  EXPECT_TRUE(log.ContainsPart(L"Error loading Undelete-DLL! Handle=0 ?"));
  EXPECT_EQ(u.Ask_Folder(L"Where to?"), L"");
}

namespace {

// Finds the next dialog window of a thread that shows `text` in itself or one of its children,
// hands it to `act` and ends; gives up after about 30 s.
class DialogAnswerer {
 public:
  DialogAnswerer(DWORD thread, std::wstring text, std::function<void(HWND)> act)
      : thread_(thread), text_(std::move(text)), act_(std::move(act)), worker_([this] { Run(); }) {}
  ~DialogAnswerer() { worker_.join(); }
  bool found() const { return found_; }

 private:
  struct Search {
    const std::wstring* text;
    HWND hit = nullptr;
  };
  static bool Shows(HWND h, const std::wstring& text) {
    wchar_t buf[512] = {};
    GetWindowTextW(h, buf, 512);
    return text == buf;
  }
  static BOOL CALLBACK Child(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    if (!Shows(h, *s->text)) return TRUE;
    s->hit = h;
    return FALSE;
  }
  static BOOL CALLBACK Top(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<Search*>(p);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(h)) return TRUE;
    Search inner{s->text};
    if (Shows(h, *s->text)) inner.hit = h;
    else EnumChildWindows(h, Child, reinterpret_cast<LPARAM>(&inner));
    if (!inner.hit) return TRUE;
    s->hit = h;
    return FALSE;
  }
  void Run() {
    for (int i = 0; i < 600 && !found_; ++i) {
      Search s{&text_};
      EnumThreadWindows(thread_, Top, reinterpret_cast<LPARAM>(&s));
      if (s.hit) {
        found_ = true;
        act_(s.hit);
        return;
      }
      Sleep(50);
    }
  }
  DWORD thread_;
  std::wstring text_;
  std::function<void(HWND)> act_;
  std::atomic<bool> found_{false};
  std::thread worker_;
};

}  // namespace

TEST(UndeleteList, TheProgramsDialogsShowRealBoxesWithoutAnOwner) {
  TUndeleterDialogUi ui;
  const DWORD me = GetCurrentThreadId();
  for (bool yes : {true, false}) {
    HWND owner = reinterpret_cast<HWND>(1);
    bool answer;
    {
      DialogAnswerer a(me, L"Overwrite the file?", [&](HWND box) {
        owner = GetWindow(box, GW_OWNER);
        PostMessageW(box, WM_COMMAND, yes ? IDYES : IDNO, 0);
      });
      answer = ui.AskYesNo(L"Overwrite the file?", TUndeleterUi::icQuestion, L"Lumentra test box");
      EXPECT_TRUE(a.found());
    }
    EXPECT_EQ(answer, yes);
    EXPECT_EQ(owner, nullptr);
  }
  {
    DialogAnswerer a(me, L"Error while restoring file:\r\nC:\\x", [](HWND box) { PostMessageW(box, WM_COMMAND, IDOK, 0); });
    ui.ShowMessage(L"Error while restoring file:\r\nC:\\x", TUndeleterUi::icError, L"Lumentra test box");
    EXPECT_TRUE(a.found());
  }
}

// Messages pumped while a search or restore runs: a quit request that arrives meanwhile is left
// for the program's own message loop instead of being swallowed.
TEST(UndeleteList, PumpingKeepsAQuitRequestForTheMessageLoop) {
  TUndeleterDialogUi ui;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  PostQuitMessage(3);
  ui.ProcessMessages();
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit request was lost";
  EXPECT_EQ(m.wParam, 3u);
}

static BOOL CALLBACK FindTreeView(HWND h, LPARAM out) {
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  if (lstrcmpiW(cls, L"SysTreeView32") != 0) return TRUE;
  *reinterpret_cast<HWND*>(out) = h;
  return FALSE;
}

// The text of the item a folder browser's tree has selected ("" while none is).
static std::wstring SelectedTreeItem(HWND dlg) {
  HWND tree = nullptr;
  EnumChildWindows(dlg, FindTreeView, reinterpret_cast<LPARAM>(&tree));
  if (!tree) return {};
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) return {};
  wchar_t text[MAX_PATH] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = MAX_PATH;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return {};
  return text;
}

// A restore folder of its own below C:\ ("<top>\<start>"). The folder browser finds the start
// folder by matching the path's items against the items of its tree, and under Wine those items
// carry the folders' times: every folder on the way must stay untouched while it looks, which the
// temporary folder, where parallel tests make and remove their folders, is not.
class RestoreFolder {
 public:
  RestoreFolder() {
    GUID g{};
    CoCreateGuid(&g);
    wchar_t text[64] = {};
    StringFromGUID2(g, text, 64);
    top_ = L"C:\\lmtest-browse-" + std::wstring(text).substr(1, 36);
    path_ = top_ + L"\\Wiederhergestellt";
    CreateDirectoryW(top_.c_str(), nullptr);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~RestoreFolder() {
    RemoveDirectoryW(path_.c_str());
    RemoveDirectoryW(top_.c_str());
  }
  const std::wstring& top() const { return top_; }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring top_, path_;
};

TEST(UndeleteList, TheProgramsFolderBrowserOffersTheStartFolder) {
  TUndeleterDialogUi ui;
  struct Case {
    const char* what;
    bool parentReadLongAgo;
  } cases[] = {
      {"a folder just made", false},
      // Files were restored into the parent after it was last read (its access time is older
      // than its last change): the browser's own reading of it on the way changes that time.
      {"a parent changed since it was last read", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestoreFolder dir;
    ASSERT_TRUE(DirectoryExistsW(dir.path()));
    if (c.parentReadLongAgo) {
      HANDLE h = CreateFileW(dir.top().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      SYSTEMTIME st{2020, 1, 3, 1, 12, 0, 0, 0};
      FILETIME longAgo{};
      SystemTimeToFileTime(&st, &longAgo);
      EXPECT_TRUE(SetFileTime(h, nullptr, &longAgo, nullptr));
      CloseHandle(h);
    }
    std::wstring chosen;
    // The browser walks its tree down to the start folder item by item, selecting folders on the
    // way, and our queries reach it while it does: accept only once the start folder itself is
    // selected (a busy machine can take seconds).
    const std::wstring startName = str::ExtractFileName(dir.path());
    std::atomic<bool> startSelected{false};
    {
      DialogAnswerer a(GetCurrentThreadId(), L"Restore into which folder?", [&](HWND dlg) {
        startSelected = testing_support::WaitFor([&] { return str::SameText(SelectedTreeItem(dlg), startName); }, 60000);
        PostMessageW(dlg, WM_COMMAND, IDOK, 0);
      });
      chosen = ui.AskFolder(L"Restore into which folder?", dir.path());
      EXPECT_TRUE(a.found());
    }
    EXPECT_TRUE(startSelected) << "the browser never selected the start folder";
    EXPECT_TRUE(str::SameText(str::ExcludeTrailingBackslash(chosen), dir.path())) << str::WideToUtf8(chosen);
  }
  RestoreFolder dir;
  std::wstring chosen = L"x";
  {
    DialogAnswerer a(GetCurrentThreadId(), L"Cancel this one", [](HWND dlg) { PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0); });
    chosen = ui.AskFolder(L"Cancel this one", dir.path());
    EXPECT_TRUE(a.found());
  }
  EXPECT_EQ(chosen, L"");
}
