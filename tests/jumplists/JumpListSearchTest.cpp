// The reader over real files: compound files with destlist streams, shortcut files, the rules of
// a search (Quick Access last, Dropbox, unknown only, the recent-folder filter, a lone row) and
// the deletion to the Recycle Bin.
#include <shlobj.h>

#include "JumpListTestSupport.h"
#include "app/Log.h"
#include "jumplists/nogui_DestList.h"

using namespace jltest;
using testing_support::LogCapture;

namespace {

const uint64_t kT1 = jlfix::FileTimeOf(2026, 3, 14, 9, 26, 53);
const wchar_t kWordId[] = L"a7bd71699cd38d1c";    // not in the fixed table, not registered
const wchar_t kChromeId[] = L"5d696d521de238c3";  // fixed table: "Google Chrome"

// Builds a row from the five fields that CompareNodes orders by.
TJumpListNode Node(const std::wstring& with, const std::wstring& object, int64_t calls, const std::wstring& user,
                   double lastUsed) {
  TJumpListNode n;
  n.OpenedWith = with;
  n.OpenedObject = object;
  n.Calls = calls;
  n.UserName = user;
  n.LastUsed = lastUsed;
  return n;
}

}  // namespace

TEST(JumpListFile, EveryVersionGivesItsRowsWithCountsAndTimes) {
  ScratchAccount acc;
  for (uint32_t version : {1u, 3u, 4u, 5u}) {
    // Appending the version gives a 16-character identifier per version, so each list gets its own
    // file.
    std::wstring id = L"00000000000000a" + std::to_wstring(version);
    // The entry without a path gives no row even with a count of 9, so two rows are expected.
    ASSERT_TRUE(acc.AddList(id, version,
                            {{L"C:\\Reports\\q1.docx", 5, 0.0f, kT1},
                             {L"", 9, 9.0f, kT1},
                             {L"C:\\Reports", 2, 2.5f, 0}}));
    TVirtualDrawTree tree;
    TJumpList jl(tree);
    jl.Search_File(acc.ListFile(id), L"Writer", false, L"alice");
    auto rows = Rows(tree);
    ASSERT_EQ(rows.size(), 2u) << "version " << version;
    const TJumpListNode* doc = FindRow(rows, L"C:\\Reports\\q1.docx");
    const TJumpListNode* folder = FindRow(rows, L"C:\\Reports");
    ASSERT_TRUE(doc && folder);
    EXPECT_EQ(doc->OpenedWith, L"Writer");
    EXPECT_EQ(doc->UserName, L"alice");
    EXPECT_EQ(doc->AppID, id);
    // Version 1 stores a float count: 0.0 shows as 1, 2.5 as 2 (ties to even).
    EXPECT_EQ(doc->Calls, version == 1 ? 1 : 5);
    EXPECT_EQ(folder->Calls, 2);
    // A stored time of 0 leaves LastUsed at 0.0 rather than converting it to a date.
    EXPECT_EQ(folder->LastUsed, 0.0);
    EXPECT_DOUBLE_EQ(doc->LastUsed, JumpList_FileTimeToDateTime(kT1));
    EXPECT_NE(doc->LastUsed, 0.0);
  }
}

TEST(JumpListFile, SmallStrangeAndBrokenFilesAddNothingAndSayWhy) {
  ScratchAccount acc;
  LogCapture log;
  // 32 + 114 + 3·2 = 152 bytes: a complete version-1 entry, but a stream that small is not read.
  std::string b152 = jlfix::BuildDestList(1, {{L"C:\\", 1, 1.0f, kT1}});
  ASSERT_EQ(b152.size(), 152u);
  ASSERT_TRUE(jlfix::WriteJumpListFile(acc.ListFile(L"1111111111111111"), b152));
  // Four path units make this stream 154 bytes, two more than the one above. It is read, so its
  // row must appear.
  std::string b154 = jlfix::BuildDestList(1, {{L"C:\\a", 1, 1.0f, kT1}});
  ASSERT_TRUE(jlfix::WriteJumpListFile(acc.ListFile(L"2222222222222222"), b154));
  // Version 7 is not accepted, so this file gives no rows.
  ASSERT_TRUE(jlfix::WriteJumpListFile(acc.ListFile(L"3333333333333333"),
                                       jlfix::BuildDestList(7, {{L"C:\\unknown-version.txt", 1}})));
  // 4444 is a compound file holding only a stream named "1", and 5555 is not a compound file at
  // all. 7777 is never written. All three give no rows, and the log must say why.
  ASSERT_TRUE(jlfix::WriteCompoundFile(acc.ListFile(L"4444444444444444"), {{L"1", std::string(200, 'x')}}));
  ASSERT_TRUE(testing_support::WriteFileBytes(acc.ListFile(L"5555555555555555"), std::string(4096, 'j')));
  std::string hostile = jlfix::BuildDestList(4, {{L"C:\\kept.txt", 1}, {L"C:\\lost.txt", 1}, {L"C:\\never.txt", 1}});
  // "C:\\kept.txt" takes 22 bytes, so the offset lands on the second entry's length field. Setting
  // it to 0xFFFF keeps the first row and loses the other two.
  jlfix::PutU16(hostile, 32 + 130 + 22 + 4 + 128, 0xFFFF);
  ASSERT_TRUE(jlfix::WriteJumpListFile(acc.ListFile(L"6666666666666666"), hostile));

  TVirtualDrawTree tree;
  TJumpList jl(tree);
  for (const wchar_t* id : {L"1111111111111111", L"2222222222222222", L"3333333333333333", L"4444444444444444",
                            L"5555555555555555", L"6666666666666666", L"7777777777777777"})
    jl.Search_File(acc.ListFile(id), L"App", false, L"");
  auto rows = Rows(tree);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(FindRow(rows, L"C:\\a"));
  EXPECT_TRUE(FindRow(rows, L"C:\\kept.txt"));
  EXPECT_TRUE(log.Contains(L"*** OpenStream failed!"));
  EXPECT_TRUE(log.Contains(L"*** OpenStorageEx failed = " + acc.ListFile(L"5555555555555555")));
  EXPECT_TRUE(log.ContainsPart(L"runs past the end of the stream"));
  EXPECT_TRUE(log.ContainsPart(acc.ListFile(L"6666666666666666")));
}

TEST(JumpListFile, AnOversizedStreamIsRefusedBeforeItIsRead) {
  ScratchAccount acc;
  LogCapture log;
  std::string big = jlfix::BuildDestList(4, {{L"C:\\never.txt", 1}});
  // The stream is one byte longer than kDestListMaxStreamSize. It must be refused by size, since
  // its first entry is valid and would otherwise give a row.
  big.resize((size_t)kDestListMaxStreamSize + 1, '\0');
  ASSERT_TRUE(jlfix::WriteJumpListFile(acc.ListFile(L"8888888888888888"), big));
  TVirtualDrawTree tree;
  TJumpList jl(tree);
  jl.Search_File(acc.ListFile(L"8888888888888888"), L"App", false, L"");
  EXPECT_EQ(tree.TotalCount(), 0u);
  EXPECT_TRUE(log.ContainsPart(L"*** destlist stream too large"));
}

class JumpListSearch : public testing::Test {
 protected:
  ScratchAccount acc;
  TVirtualDrawTree tree;
  TJumpList jl{tree};
};

TEST_F(JumpListSearch, QuickAccessIsReadLastAndDropsWhatOthersListed) {
  // Quick Access sorts first in the folder, but must be compared with every other list.
  ASSERT_TRUE(acc.AddList(kQuickAccessAppId, 4,
                          {{L"C:\\Shared\\plan.docx", 4, 0, kT1}, {L"C:\\Only\\quick.txt", 2, 0, kT1}}));
  ASSERT_TRUE(acc.AddList(kWordId, 4, {{L"C:\\Shared\\plan.docx", 9, 0, kT1}}));
  jl.Search_all(L"alice");
  auto rows = Rows(tree);
  ASSERT_EQ(rows.size(), 2u);
  // plan.docx is in both lists, and the Quick Access copy is dropped. The remaining row comes from
  // the unregistered list, which gives MESSAGE_UNKNOWN.
  EXPECT_EQ(FindRow(rows, L"C:\\Shared\\plan.docx")->OpenedWith, MESSAGE_UNKNOWN);
  EXPECT_EQ(FindRow(rows, L"C:\\Only\\quick.txt")->OpenedWith, L"Quick Access");
  // Both lists count as searched files, even though Quick Access lost a row.
  EXPECT_EQ(jl.LAST_SEARCH_TOTAL_FILES, 2);

  tree.Clear();
  jl.FLAG_FILTER_QUICKACCESS = false;
  jl.Search_all(L"alice");
  // With the filter off, plan.docx shows once from each list.
  EXPECT_EQ(CountRows(Rows(tree), L"C:\\Shared\\plan.docx"), 2u);
}

TEST_F(JumpListSearch, FifteenDigitIdentifiersAreNamedLikeTheirSixteenDigitForm) {
  ASSERT_TRUE(acc.AddList(L"12dc1ea8e34b5a6", 4, {{L"C:\\Pictures\\cat.png", 1, 0, kT1}, {L"C:\\Pictures\\dog.png", 1, 0, kT1}}));
  jl.Search_all(L"alice");
  auto rows = Rows(tree);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].OpenedWith, L"Microsoft Paint");
  // The row carries the padded 16-digit identifier, under which Paint is named.
  EXPECT_EQ(rows[0].AppID, L"012dc1ea8e34b5a6");
}

TEST_F(JumpListSearch, DropboxIsHiddenFromJumpListsButNotFromShortcuts) {
  // The first two paths have a Dropbox folder directly under the drive root, in any case, and are
  // hidden. The third has Dropbox deeper in the path and stays.
  ASSERT_TRUE(acc.AddList(kChromeId, 4,
                          {{L"D:\\Dropbox\\Report.docx", 1, 0, kT1}, {L"e:\\dropbox\\x", 1, 0, kT1},
                           {L"C:\\Docs\\Dropbox\\kept.docx", 1, 0, kT1}}));
  ASSERT_TRUE(acc.AddLink(L"Report.docx", L"D:\\Dropbox\\Report.docx"));
  jl.FLAG_SHOW_OTHER = true;
  jl.Search_all(L"alice");
  auto rows = Rows(tree);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(FindRow(rows, L"D:\\Dropbox\\Report.docx"));
  // The shortcut to a hidden Dropbox path still gives a row, named after the recent folder.
  EXPECT_EQ(FindRow(rows, L"D:\\Dropbox\\Report.docx")->OpenedWith, kRecentFolderName);
  EXPECT_EQ(FindRow(rows, L"C:\\Docs\\Dropbox\\kept.docx")->OpenedWith, L"Google Chrome");
}

TEST_F(JumpListSearch, TypeFlagsAndUnknownOnly) {
  // None of these paths exist, so file, folder and other are told apart by the path's form alone:
  // a last part with an extension, a folder name or trailing backslash, or a shell namespace
  // string.
  ASSERT_TRUE(acc.AddList(kWordId, 4,
                          {{L"C:\\Docs\\letter.docx", 1, 0, kT1}, {L"C:\\Docs\\Folder", 1, 0, kT1},
                           {L"C:\\Docs\\Trailing\\", 1, 0, kT1},
                           {L"::{645FF040-5081-101B-9F08-00AA002F954E}", 1, 0, kT1}}));
  ASSERT_TRUE(acc.AddList(kChromeId, 4,
                          {{L"C:\\Web\\page.html", 1, 0, kT1}, {L"C:\\Web", 1, 0, kT1},
                           {L"shell:::{26EE0668-A00A-44D7-9371-BEB064C98683}", 1, 0, kT1}}));
  ASSERT_TRUE(acc.AddLink(L"notes.txt", L"C:\\Links\\notes.txt"));
  struct Case {
    bool files, folders, other, unknownOnly;
    std::vector<std::wstring> expected;
  } cases[] = {
      {true, true, false, false,
       {L"C:\\Docs\\letter.docx", L"C:\\Docs\\Folder", L"C:\\Docs\\Trailing\\", L"C:\\Web\\page.html", L"C:\\Web",
        L"C:\\Links\\notes.txt"}},
      {true, false, false, false, {L"C:\\Docs\\letter.docx", L"C:\\Web\\page.html", L"C:\\Links\\notes.txt"}},
      {false, true, false, false, {L"C:\\Docs\\Folder", L"C:\\Docs\\Trailing\\", L"C:\\Web"}},
      {false, false, true, false,
       {L"::{645FF040-5081-101B-9F08-00AA002F954E}", L"shell:::{26EE0668-A00A-44D7-9371-BEB064C98683}"}},
      // Unknown applications only: every row of the unregistered list, none of Chrome, no shortcut.
      {false, false, false, true,
       {L"C:\\Docs\\letter.docx", L"C:\\Docs\\Folder", L"C:\\Docs\\Trailing\\", L"::{645FF040-5081-101B-9F08-00AA002F954E}"}},
  };
  for (const auto& c : cases) {
    tree.Clear();
    jl.FLAG_SHOW_FILES = c.files;
    jl.FLAG_SHOW_FOLDERS = c.folders;
    jl.FLAG_SHOW_OTHER = c.other;
    jl.FLAG_SHOW_UNKNOWN_ONLY = c.unknownOnly;
    jl.Search_all(L"alice");
    std::vector<std::wstring> got;
    for (const auto& r : Rows(tree)) got.push_back(r.OpenedObject);
    std::sort(got.begin(), got.end());
    std::vector<std::wstring> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.files << c.folders << c.other << c.unknownOnly;
  }
}

TEST_F(JumpListSearch, ShortcutsOfListedObjectsAddNothingUnlessTheFilterIsOff) {
  // A real file, so the shortcut's target exists and the row has a file time to show.
  std::wstring existing = acc.Scratch() + L"\\Existing Document.txt";
  ASSERT_TRUE(testing_support::WriteFileBytes(existing, "hello"));
  ASSERT_TRUE(acc.AddList(kWordId, 4, {{L"C:\\Docs\\letter.docx", 1, 0, kT1}, {L"C:\\Docs\\b.docx", 1, 0, kT1}}));
  ASSERT_TRUE(acc.AddLink(L"letter.docx", L"C:\\Docs\\letter.docx"));
  ASSERT_TRUE(acc.AddLink(L"letter (2).docx", L"C:\\Docs\\letter.docx"));
  ASSERT_TRUE(acc.AddLink(L"Existing Document.txt", existing));
  // A shortcut made from an item-id list for the computer folder, which has no file-system path.
  ASSERT_TRUE(jlfix::WriteItemListShortcut(acc.Recent + L"Computer.lnk", CSIDL_DRIVES));
  // broken.lnk is not a shortcut and must be logged as an exception without stopping the search.
  // The shortcut in Sub must be ignored.
  testing_support::WriteFileBytes(acc.Recent + L"broken.lnk", "not a shortcut at all");
  CreateDirectoryW((acc.Recent + L"Sub").c_str(), nullptr);
  ASSERT_TRUE(jlfix::WriteShortcut(acc.Recent + L"Sub\\deeper.lnk", L"C:\\Deep\\file.txt"));

  LogCapture log;
  jl.FLAG_SHOW_OTHER = true;
  jl.Search_all(L"alice");
  auto rows = Rows(tree);
  // Both shortcuts to letter.docx are dropped, because the jump list already holds that object.
  EXPECT_EQ(CountRows(rows, L"C:\\Docs\\letter.docx"), 1u);
  ASSERT_TRUE(FindRow(rows, existing));
  const TJumpListNode* link = FindRow(rows, existing);
  EXPECT_EQ(link->OpenedWith, kRecentFolderName);
  EXPECT_EQ(link->Calls, 0);
  EXPECT_NE(link->LastUsed, 0.0);
  EXPECT_FALSE(FindRow(rows, L"C:\\Deep\\file.txt"));  // sub-folders are not read
  // The item-list shortcut shows the shell's name of "My Computer", which is no file-system path.
  size_t others = 0;
  // Counts rows whose object has no ":\\", meaning no drive path. Only the computer-folder
  // shortcut qualifies.
  for (const auto& r : rows) others += r.OpenedObject.find(L":\\") == std::wstring::npos ? 1 : 0;
  EXPECT_EQ(others, 1u);
  EXPECT_TRUE(log.Contains(L"Folder=" + acc.Recent));
  EXPECT_TRUE(log.Contains(L"***Exception:" + acc.Recent + L"broken.lnk"));
  // One list file plus the five .lnk files directly in Recent: letter, letter (2), Existing
  // Document, Computer and broken. The file in Sub is not counted.
  EXPECT_EQ(jl.LAST_SEARCH_TOTAL_FILES, 1 + 5);

  tree.Clear();
  jl.FLAG_FILTER_RECENTFOLDER = false;
  jl.Search_all(L"alice");
  rows = Rows(tree);
  // One row from the jump list and one (not two) from the shortcuts.
  EXPECT_EQ(CountRows(rows, L"C:\\Docs\\letter.docx"), 2u);
}

TEST_F(JumpListSearch, ShortcutTimeIsTheFileTimeToTwoSeconds) {
  ASSERT_TRUE(acc.AddLink(L"a.txt", L"C:\\T\\a.txt"));
  ASSERT_TRUE(acc.AddLink(L"b.txt", L"C:\\T\\b.txt"));
  std::wstring lnk = acc.Recent + L"a.txt.lnk";
  HANDLE h = CreateFileW(lnk.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2345678 ticks of 100 ns add about 0.23 s to 09:26:53. The expected time is the even second
  // below, 52, so an odd second is cleared along with the fraction.
  FILETIME written{(DWORD)(kT1 + 2345678), (DWORD)((kT1 + 2345678) >> 32)};  // 53.23 s
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  CloseHandle(h);
  jl.Search_all(L"alice");
  const TJumpListNode* row = FindRow(Rows(tree), L"C:\\T\\a.txt");
  ASSERT_TRUE(row);
  // 09:26:53.23 UTC is kept as 09:26:52 local time.
  EXPECT_NEAR(row->LastUsed, JumpList_FileTimeToDateTime(kT1 - 10000000), 1e-9);
}

TEST_F(JumpListSearch, ASearchThatFindsOneObjectLeavesTheListEmpty) {
  ASSERT_TRUE(acc.AddList(kWordId, 4, {{L"C:\\Docs\\lonely.docx", 1, 0, kT1}}));
  jl.Search_all(L"alice");
  EXPECT_EQ(tree.TotalCount(), 0u);
  // A second object makes both rows show.
  ASSERT_TRUE(acc.AddLink(L"second.txt", L"C:\\Docs\\second.txt"));
  jl.Search_all(L"alice");
  EXPECT_EQ(tree.TotalCount(), 2u);
  // A second account adds to the rows; the same object counts once per user.
  jl.Search_all(L"nobody");
  EXPECT_EQ(tree.TotalCount(), 2u);
}

TEST_F(JumpListSearch, CompareOrdersEveryColumn) {
  // a and b are built so that each column orders them differently.
  TJumpListNode a = Node(L"alpha", L"C:\\b.txt", 10, L"bob", 45000.5);
  TJumpListNode b = Node(L"Beta", L"c:\\A.txt", 2, L"Alice", 45000.25);
  TVirtualNode* na = tree.AddChild(nullptr, a);
  TVirtualNode* nb = tree.AddChild(nullptr, b);
  // The expected results show case-insensitive text order. "alpha" sorts before "Beta" (-1),
  // although 'a' > 'B' by code. Likewise "C:\\b.txt" after "c:\\A.txt", 10 calls after 2, 45000.5
  // after 45000.25, and "bob" after "Alice".
  EXPECT_EQ(jl.DefaultEvent_CompareNodes(tree, na, nb, 0), -1);
  EXPECT_EQ(jl.DefaultEvent_CompareNodes(tree, na, nb, 1), 1);
  EXPECT_EQ(jl.DefaultEvent_CompareNodes(tree, na, nb, 2), 1);
  EXPECT_EQ(jl.DefaultEvent_CompareNodes(tree, na, nb, 3), 1);
  EXPECT_EQ(jl.DefaultEvent_CompareNodes(tree, na, nb, 4), 1);
  EXPECT_EQ(jl.DefaultEvent_CompareNodes(tree, na, na, 1), 0);
  EXPECT_EQ(JumpList_CellText(b, 2), L"2");
  // A row opened with the recent-folder name is a shortcut row, and its count and time cells stay
  // empty even when set to 0.
  TJumpListNode shortcut = Node(kRecentFolderName, L"C:\\x", 0, L"", 0);
  EXPECT_EQ(JumpList_CellText(shortcut, 2), L"");
  EXPECT_EQ(JumpList_CellText(shortcut, 3), L"");
  EXPECT_NE(JumpList_CellText(a, 3), L"");
}

TEST(JumpListRules, TimesWindowsCannotRepresentShowTheTimeOfReading) {
  // A FILETIME of 0 maps to 0.0, the "no time" value used by rows without a time.
  EXPECT_EQ(JumpList_FileTimeToDateTime(0), 0.0);
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  // Converts the current local FILETIME to a day count. It divides by 864000000000 ticks per day
  // and subtracts the 109205 days from 1601-01-01 to 1899-12-30, the epoch of OLE dates.
  double now = (double)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 864000000000.0 - 109205.0;
  // The largest FILETIME cannot be represented and must give the time of reading, within an hour.
  EXPECT_NEAR(JumpList_FileTimeToDateTime(0xFFFFFFFFFFFFFFFFULL), now, 1.0 / 24);
  // Noon of 2000-01-01 is day 36526.5. The one-day tolerance leaves room for the local time
  // offset.
  EXPECT_NEAR(JumpList_FileTimeToDateTime(jlfix::FileTimeOf(2000, 1, 1, 12, 0, 0)), 36526.5, 1.0);
}

// ---- deletion ----------------------------------------------------------------------------------

TEST_F(JumpListSearch, DeleteMovesEveryListAndShortcutAway) {
  ASSERT_TRUE(acc.AddList(kWordId, 4, {{L"C:\\Docs\\a.docx", 1, 0, kT1}}));
  ASSERT_TRUE(acc.AddList(kQuickAccessAppId, 4, {{L"C:\\Docs\\b.docx", 1, 0, kT1}}));
  ASSERT_TRUE(acc.AddLink(L"c.txt", L"C:\\Docs\\c.txt"));
  CreateDirectoryW((acc.Recent + L"Sub").c_str(), nullptr);
  ASSERT_TRUE(jlfix::WriteShortcut(acc.Recent + L"Sub\\keep.lnk", L"C:\\Docs\\keep.txt"));
  jl.Search_all(L"alice");
  // Two list files and one top-level shortcut; keep.lnk in Sub is not counted.
  ASSERT_EQ(jl.LAST_SEARCH_TOTAL_FILES, 3);

  // Records what the deletion reports, so the maximum and final position can be checked
  // afterwards.
  struct Progress : TJumpListProgress {
    int pos = -1, max = -1;
    void SetPosition(int p) override { pos = p; }
    void SetMax(int m) override { max = m; }
    int Position() const override { return pos; }
  } progress;
  LogCapture log;
  int errors = 0;
  EXPECT_FALSE(jl.Delete_all(errors, &progress, L"alice"));
  EXPECT_EQ(errors, 0);
  // The maximum and the final position both equal the 3 files of the last search.
  EXPECT_EQ(progress.max, 3);
  EXPECT_EQ(progress.pos, 3);
  EXPECT_FALSE(FileExistsW(acc.ListFile(kWordId)));
  EXPECT_FALSE(FileExistsW(acc.ListFile(kQuickAccessAppId)));
  EXPECT_FALSE(FileExistsW(acc.Recent + L"c.txt.lnk"));
  EXPECT_TRUE(FileExistsW(acc.Recent + L"Sub\\keep.lnk"));
  EXPECT_TRUE(log.Contains(L"Recent-Folder=" + acc.Recent));
  // Under Wine the Recycle Bin is the freedesktop trash that the test run keeps in its prefix.
  wchar_t xdg[1024] = {};
  // The trash is checked only when XDG_DATA_HOME holds a Unix path.
  if (GetEnvironmentVariableW(L"XDG_DATA_HOME", xdg, 1024) && xdg[0] == L'/') {
    // The Unix path is reached through drive Z:, with slashes turned into backslashes.
    std::wstring trash = L"Z:" + str::ReplaceAll(xdg, L"/", L"\\") + L"\\Trash\\files\\";
    EXPECT_TRUE(FileExistsW(trash + L"c.txt.lnk")) << str::WideToUtf8(trash);
  }
}

TEST_F(JumpListSearch, ALockedListCountsOneErrorPerPass) {
  ASSERT_TRUE(acc.AddList(kWordId, 4, {{L"C:\\Docs\\a.docx", 1, 0, kT1}}));
  std::wstring locked = acc.ListFile(L"b8ab77100df80ab2");
  ASSERT_TRUE(acc.AddList(L"b8ab77100df80ab2", 4, {{L"C:\\Docs\\b.docx", 1, 0, kT1}}));
  testing_support::ChildProcess holder;
  std::wstring ready = acc.Scratch() + L"\\held";
  // The helper process holds the second list open and creates the ready file once it does. Waiting
  // for that file keeps the deletion from starting before the lock exists.
  ASSERT_TRUE(holder.Start(testing_support::Quote(testing_support::TestExeDir() + L"\\jl_helper.exe") + L" hold " +
                           testing_support::Quote(locked) + L" " + testing_support::Quote(ready)));
  std::string why;
  ASSERT_TRUE(holder.WaitReady([&] { return testing_support::FileExists(ready); }, 120000, &why)) << why;
  // Confirms the lock: even an open that allows full sharing must fail with a sharing violation.
  HANDLE h = CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  DWORD openError = GetLastError();
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  ASSERT_EQ(h, INVALID_HANDLE_VALUE);
  ASSERT_EQ(openError, (DWORD)ERROR_SHARING_VIOLATION);
  int errors = 0;
  jl.Delete_all(errors, nullptr, L"alice");
  holder.Kill();
  // The one locked file gives four errors, one for each pass the deletion makes over it. The
  // unlocked list is still removed.
  EXPECT_EQ(errors, 4);
  EXPECT_FALSE(FileExistsW(acc.ListFile(kWordId)));
  EXPECT_TRUE(FileExistsW(locked));
}

TEST(JumpListRules, TypeAndDropboxRulesOnSinglePaths) {
  // Cases for the type rules. A dot in an earlier part, as in "Docs.old", does not make a file,
  // and a drive root is a folder. The Dropbox rule is a case-insensitive prefix of the first
  // folder under the root: "DropboxArchive" counts, "Dropbo" and a deeper "Dropbox" do not.
  struct Case {
    const wchar_t* path;
    bool file, folder, other, dropbox;
  } cases[] = {
      {L"C:\\Docs\\a.txt", true, false, false, false},
      {L"C:\\Docs\\Folder", false, true, false, false},
      {L"C:\\Docs.old\\Folder\\", false, true, false, false},
      {L"C:\\", false, true, false, false},
      {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false, false, true, false},
      {L"D:\\Dropbox", false, true, false, true},
      {L"d:\\dRoPbOx\\notes.md", true, false, false, true},
      {L"D:\\DropboxArchive\\x", false, true, false, true},
      {L"D:\\Dropbo", false, true, false, false},
      {L"C:\\Users\\Dropbox\\x.txt", true, false, false, false},
  };
  for (const auto& c : cases) {
    std::string what = str::WideToUtf8(c.path);
    EXPECT_EQ(JumpList_TypeVisible(c.path, true, false, false), c.file) << what;
    EXPECT_EQ(JumpList_TypeVisible(c.path, false, true, false), c.folder) << what;
    EXPECT_EQ(JumpList_TypeVisible(c.path, false, false, true), c.other) << what;
    EXPECT_EQ(JumpList_IsDropboxPath(c.path), c.dropbox) << what;
  }
}
