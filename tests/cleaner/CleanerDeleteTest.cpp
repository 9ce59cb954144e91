#include <gtest/gtest.h>
#include <sqlite3.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <functional>

#include "CleanerTestUtil.h"
#include "app/AppContext.h"
#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "cleaner/CleanerTestHooks.h"

using namespace cleaner_test;
using cleaner_fixture::MakeFile;

namespace {

int64_t CountRows(const std::wstring& db, const std::wstring& table) {
  TSQLiteDatabase d;
  if (!d.Open(db, TSQLiteDatabase::Mode::ReadOnly)) return -1;
  TSQLiteStatement st(d, L"SELECT count(*) FROM " + table);
  return st.Step() ? st.ColumnInt64(0) : -1;
}

void CheckOnly(TVirtualDrawTree& tree, const std::function<bool(const TCleanerNode&)>& keep) {
  for (auto& r : Rows(tree)) r.node->CheckState = keep(*r.d) ? TCheckState::csCheckedNormal : TCheckState::csUncheckedNormal;
}

TEST(CleanerDelete, DeletesCheckedRowsAndCountsThem) {
  World w;
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  // Chrome only: its cache, sessions and cookies.
  CheckOnly(tree, [](const TCleanerNode& d) { return d.Browser == bt_Chrome; });
  std::wstring vanished = w.anna.ChromeUserData + L"Default\\GPUCache\\data_0";
  std::wstring held = w.anna.ChromeUserData + L"Default\\GPUCache\\data_1";
  std::wstring unchecked = w.anna.EdgeUserData + L"Default\\GPUCache\\data_1";
  ASSERT_TRUE(DeleteFileW(vanished.c_str()));
  HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  int files = 0, cookies = 0;
  int64_t bytes = 0;
  for (auto& r : Rows(tree)) {
    if (r.d->Browser != bt_Chrome) continue;
    if (r.d->DBFile.empty()) {
      ++files;
      if (r.d->FullPath != vanished && r.d->FullPath != held) bytes += r.d->Size;
    } else {
      ++cookies;
      bytes += r.d->Size;
    }
  }
  int removed = ic.DeleteChecked(nullptr, bt_Any, nullptr, bo_Any);
  CloseHandle(h);
  EXPECT_EQ(removed, files - 1) << "every file row but the one held open";
  EXPECT_EQ(ic.Stat_DeletedFiles, files - 2) << "a vanished file is removed from the list, not deleted";
  EXPECT_EQ(ic.Stat_Errors_not_Deleted, 1);
  EXPECT_EQ(ic.Stat_DeletedDBEntries, cookies);
  EXPECT_EQ(ic.Stat_DeletedTreeObjects_forWartungsScan, files - 1 + cookies);
  EXPECT_EQ(ic.Stat_DeletedBytes, bytes);
  EXPECT_EQ(CountRows(w.anna.ChromeUserData + L"Default\\Network\\Cookies", L"cookies"), 0);
  EXPECT_EQ(CountRows(w.anna.EdgeUserData + L"Default\\Network\\Cookies", L"cookies"), 5);
  EXPECT_TRUE(FileExistsW(held));
  EXPECT_TRUE(FileExistsW(unchecked));
  EXPECT_FALSE(FileExistsW(w.anna.ChromeUserData + L"Default\\Cache\\Cache_Data\\index"));
  EXPECT_TRUE(FileExistsW(w.anna.ChromeUserData + L"Default\\History")) << "not a target";

  ic.RemoveDeletedObjects();
  auto rows = Rows(tree);
  const Row* left = FindFile(rows, held);
  ASSERT_NE(left, nullptr) << "a file that could not be deleted stays listed";
  EXPECT_TRUE(tree.IsChecked(left->node));
  EXPECT_EQ(FindFile(rows, vanished), nullptr);
  for (auto& r : rows) EXPECT_TRUE(r.d->Browser != bt_Chrome || r.d->FullPath == held);
  // A second pass finds nothing more to do for the deleted rows.
  EXPECT_EQ(ic.DeleteChecked(nullptr, bt_Chrome, nullptr, bo_Cookie), 0);
}

TEST(CleanerDelete, CookieRowsOfOneTableGoInOneTransactionWithBoundKeys) {
  World w;
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  CheckOnly(tree, [](const TCleanerNode& d) {
    return d.Browser == bt_FireFox && d.ObjectType == bo_Cookie && d.DBKeyValue != L"1" && d.DBKeyValue != L"5";
  });
  // A row whose key value is text that would rewrite a pasted statement.
  TCleanerNode evil;
  evil.Browser = bt_FireFox;
  evil.ObjectType = bo_Cookie;
  evil.DBFile = w.anna.FireFoxProfile + L"\\Cookies.sqlite";
  evil.DBTable = L"moz_cookies";
  evil.DBKeyColumn = L"ID";
  evil.DBKeyValue = L"0' OR '1'='1";
  TVirtualNode* n = tree.AddChild(ic.Find_RootNode_ForBrowser(bt_FireFox, bo_Cookie), evil);
  n->CheckType = TCheckType::ctCheckBox;
  n->CheckState = TCheckState::csCheckedNormal;

  static std::vector<std::string> statements;
  static bool inTransaction;
  statements.clear();
  CleanerTestHooks::OnDatabaseOpened = [](sqlite3* db) {
    inTransaction = sqlite3_get_autocommit(db) == 0;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void*, void* p, void* x) -> int {
          const char* sql = (const char*)x;
          if (sql && strncmp(sql, "--", 2) != 0) statements.push_back(sql);
          (void)p;
          return 0;
        },
        nullptr);
  };
  TCleanerProgress progress;
  ic.DeleteChecked(nullptr, bt_Any, &progress, bo_Any);
  CleanerTestHooks::OnDatabaseOpened = nullptr;
  EXPECT_TRUE(inTransaction);
  std::vector<std::string> deletes;
  for (auto& s : statements)
    if (s.rfind("DELETE", 0) == 0) deletes.push_back(s);
  ASSERT_EQ(deletes.size(), 4u) << "three cookies and the hostile row";
  for (auto& s : deletes) EXPECT_EQ(s, "DELETE FROM moz_cookies WHERE ID = ?");
  ASSERT_FALSE(statements.empty());
  EXPECT_EQ(statements.back(), "COMMIT");
  for (auto& s : statements) EXPECT_NE(s.rfind("BEGIN", 0), 0u) << "no second transaction";
  EXPECT_EQ(ic.Stat_DeletedDBEntries, 4) << "the hostile row's statement ran and matched nothing";
  EXPECT_EQ(CountRows(w.anna.FireFoxProfile + L"\\cookies.sqlite", L"moz_cookies"), 2) << "ids 1 and 5 are left";
  EXPECT_EQ(progress.Position.load(), 4);
}

TEST(CleanerDelete, DatabaseInUseKeepsItsRows) {
  World w;
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  CheckOnly(tree, [](const TCleanerNode& d) { return d.Browser == bt_Chrome && d.ObjectType == bo_Cookie; });
  std::wstring db = w.anna.ChromeUserData + L"Default\\Network\\Cookies";
  HANDLE h = CreateFileW(db.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ic.DeleteChecked(nullptr, bt_Any, nullptr, bo_Any);
  CloseHandle(h);
  EXPECT_EQ(ic.Stat_DeletedDBEntries, 0);
  EXPECT_EQ(ic.Stat_Errors_not_Deleted, 0) << "rows of a database in use are neither deleted nor errors";
  EXPECT_EQ(CountRows(db, L"cookies"), 5);
  for (auto& r : Rows(tree)) EXPECT_FALSE(r.d->Deleted);
}

TEST(CleanerDelete, FailedCommitLeavesRowsListedAndUncounted) {
  World w;
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  // Firefox cookies and the Chrome cache: a file deletion runs alongside the failing database.
  CheckOnly(tree, [](const TCleanerNode& d) {
    return d.Browser == bt_FireFox ? d.ObjectType == bo_Cookie && !d.DBFile.empty() : d.Browser == bt_Chrome && d.ObjectType == bo_Cache;
  });
  int cookies = 0, files = 0;
  int64_t fileBytes = 0;
  for (auto& r : Rows(tree)) {
    if (!tree.IsChecked(r.node)) continue;
    if (r.d->DBFile.empty()) {
      ++files;
      fileBytes += r.d->Size;
    } else {
      ++cookies;
    }
  }
  ASSERT_GE(cookies, 3);
  ASSERT_GT(files, 0);
  const std::wstring db = w.anna.FireFoxProfile + L"\\Cookies.sqlite";
  const int64_t before = CountRows(db, L"moz_cookies");
  ASSERT_EQ(before, cookies);

  // The database refuses the commit (as a full disk or a lost lock would): SQLite turns the
  // COMMIT into a rollback and reports the failure.
  static int commits;
  commits = 0;
  CleanerTestHooks::OnDatabaseOpened = [](sqlite3* handle) {
    sqlite3_commit_hook(handle, [](void*) -> int { ++commits; return 1; }, nullptr);
  };
  testing_support::LogCapture log;
  TCleanerProgress progress;
  int removed = ic.DeleteChecked(nullptr, bt_Any, &progress, bo_Any);
  CleanerTestHooks::OnDatabaseOpened = nullptr;
  EXPECT_EQ(commits, 1) << "one attempt for the table, not one per remaining row";
  EXPECT_TRUE(log.ContainsPart(L"** IC: COMMIT failed on " + db));
  EXPECT_EQ(CountRows(db, L"moz_cookies"), before) << "nothing reached the file";
  EXPECT_EQ(removed, files);
  EXPECT_EQ(ic.Stat_DeletedDBEntries, 0);
  EXPECT_EQ(ic.Stat_DeletedFiles, files);
  EXPECT_EQ(ic.Stat_DeletedBytes, fileBytes) << "the cookies' sizes are taken back out";
  EXPECT_EQ(ic.Stat_DeletedTreeObjects_forWartungsScan, files);
  for (auto& r : Rows(tree)) {
    if (!r.d->DBFile.empty()) {
      EXPECT_FALSE(r.d->Deleted) << str::WideToUtf8(r.d->Name);
    }
  }

  // The rows stay listed and checked, and a later pass deletes them.
  ic.RemoveDeletedObjects();
  int left = 0;
  for (auto& r : Rows(tree)) left += r.d->Browser == bt_FireFox && !r.d->DBFile.empty() && tree.IsChecked(r.node);
  EXPECT_EQ(left, cookies);
  ic.NewSearch();
  ic.DeleteChecked(nullptr, bt_Any, nullptr, bo_Any);
  EXPECT_EQ(ic.Stat_DeletedDBEntries, cookies);
  EXPECT_EQ(CountRows(db, L"moz_cookies"), 0);
}

// A directory junction made the way Windows tools make one (mount-point reparse data).
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring sub = L"\\??\\" + target, print = target;
  std::vector<BYTE> buf(8 + 8 + (sub.size() + print.size() + 2) * 2);
  auto* p = buf.data();
  USHORT subLen = (USHORT)(sub.size() * 2), printLen = (USHORT)(print.size() * 2);
  *(DWORD*)p = IO_REPARSE_TAG_MOUNT_POINT;
  *(USHORT*)(p + 4) = (USHORT)(buf.size() - 8);
  *(USHORT*)(p + 8) = 0;
  *(USHORT*)(p + 10) = subLen;
  *(USHORT*)(p + 12) = (USHORT)(subLen + 2);
  *(USHORT*)(p + 14) = printLen;
  memcpy(p + 16, sub.c_str(), subLen);
  memcpy(p + 16 + subLen + 2, print.c_str(), printLen);
  DWORD ret = 0;
  BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(), (DWORD)buf.size(), nullptr, 0, &ret, nullptr);
  CloseHandle(h);
  if (!ok) RemoveDirectoryW(link.c_str());
  return ok;
}

bool MakeDirLink(const std::wstring& link, const std::wstring& target, std::string& how) {
  if (MakeJunction(link, target)) {
    how = "junction";
    return true;
  }
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 2 /* unprivileged */)) {
    how = "symbolic link";
    return true;
  }
  return false;
}

TEST(CleanerDelete, LinksInsideACacheFolderAreNeverFollowed) {
  World w;
  testing_support::ScratchDir outside;
  MakeFile(outside / L"precious.doc", 1000);
  std::wstring cache = w.anna.ChromeUserData + L"Default\\Cache\\Cache_Data\\";
  // A real link where the system makes one (Wine 8 refuses junctions and keeps symbolic links it
  // cannot follow, so there the listing simply sees nothing behind it).
  std::string how;
  bool realLink = MakeDirLink(cache + L"linked", outside.path(), how);
  // A plain folder that the seam reports as a link from the moment it is switched on.
  MakeFile(cache + L"mounted\\f_0000ff", 100);
  MakeFile(cache + L"mounted\\sub\\f_0000fe", 100);
  static bool mountedIsLink;
  mountedIsLink = true;
  CleanerTestHooks::FolderEntryAttributes = [](const wchar_t* path, unsigned long a) -> unsigned long {
    return mountedIsLink && str::EndsWithNoCase(path, L"\\mounted") ? a | FILE_ATTRIBUTE_REPARSE_POINT : a;
  };
  struct Unhook {
    ~Unhook() { CleanerTestHooks::FolderEntryAttributes = nullptr; }
  } unhook;

  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  for (auto& r : Rows(tree)) {
    EXPECT_FALSE(str::IsPathBelow(r.d->FullPath, cache + L"linked")) << how << " followed while listing";
    EXPECT_FALSE(str::IsPathBelow(r.d->FullPath, cache + L"mounted")) << "a link followed while listing";
  }
  // Listed while a plain folder, a link by the time of the deletion: its rows are refused.
  mountedIsLink = false;
  TVirtualDrawTree tree2;
  TInternetCleaner2 ic2(&tree2, w.folders());
  SearchAll(ic2, tree2);
  ASSERT_EQ(CountUnder(Rows(tree2), cache + L"mounted", bt_Chrome, bo_Cache), 2);
  mountedIsLink = true;
  if (realLink) {
    // A row through the real link, too.
    TCleanerNode behind;
    behind.Browser = bt_Chrome;
    behind.ObjectType = bo_Cache;
    behind.FullPath = cache + L"linked\\precious.doc";
    behind.Name = L"precious.doc";
    behind.TargetFolder = std::make_shared<const std::wstring>(w.anna.ChromeUserData + L"Default\\Cache");
    TVirtualNode* b = tree2.AddChild(ic2.Find_RootNode_ForBrowser(bt_Chrome, bo_Cache), behind);
    b->CheckType = TCheckType::ctCheckBox;
  }
  // And a row that no longer lies below its target folder.
  TCleanerNode stray;
  stray.Browser = bt_Chrome;
  stray.ObjectType = bo_Cache;
  stray.FullPath = cache + L"..\\..\\..\\..\\..\\..\\..\\precious.doc";
  stray.Name = L"precious.doc";
  stray.TargetFolder = std::make_shared<const std::wstring>(str::ExcludeTrailingBackslash(cache));
  MakeFile(w.anna.Root + L"\\AppData\\precious.doc", 10);
  TVirtualNode* n = tree2.AddChild(ic2.Find_RootNode_ForBrowser(bt_Chrome, bo_Cache), stray);
  n->CheckType = TCheckType::ctCheckBox;

  CheckOnly(tree2, [](const TCleanerNode& d) { return d.Browser == bt_Chrome && d.ObjectType == bo_Cache; });
  ic2.DeleteChecked(nullptr, bt_Any, nullptr, bo_Any);
  EXPECT_TRUE(FileExistsW(outside / L"precious.doc"));
  EXPECT_TRUE(FileExistsW(w.anna.Root + L"\\AppData\\precious.doc"));
  EXPECT_TRUE(FileExistsW(cache + L"mounted\\f_0000ff"));
  EXPECT_TRUE(FileExistsW(cache + L"mounted\\sub\\f_0000fe"));
  EXPECT_GE(ic2.Stat_Errors_not_Deleted, 3) << "both rows behind the link and the stray row";
  EXPECT_FALSE(FileExistsW(cache + L"index")) << "the rest of the cache is deleted";
  if (realLink) RemoveDirectoryW((cache + L"linked").c_str());
}

// The catalogue names Firefox's disk cache "Cache2", the disk has "cache2": the rows keep the
// catalogue's text, the deletion reaches the files, and the link check still sees every folder.
TEST(CleanerDelete, FolderSpeltOtherwiseOnDiskKeepsItsTextAndItsGuards) {
  World w;
  const std::wstring entries = w.anna.FireFoxLocalProfile + L"\\cache2\\entries";
  MakeFile(entries + L"\\00\\behind", 10);
  MakeFile(entries + L"\\01\\plain", 10);
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  // Listed as a plain folder, a link by the time of the deletion.
  CleanerTestHooks::FolderEntryAttributes = [](const wchar_t* path, unsigned long a) -> unsigned long {
    return str::EndsWithNoCase(path, L"\\entries\\00") ? a | FILE_ATTRIBUTE_REPARSE_POINT : a;
  };
  struct Unhook {
    ~Unhook() { CleanerTestHooks::FolderEntryAttributes = nullptr; }
  } unhook;
  CheckOnly(tree, [&](const TCleanerNode& d) { return str::IsPathBelow(d.FullPath, entries); });
  int files = 0;
  for (auto& r : Rows(tree)) {
    if (!tree.IsChecked(r.node)) continue;
    ++files;
    EXPECT_NE(r.d->FullPath.find(L"\\Cache2\\entries\\"), std::wstring::npos) << str::WideToUtf8(r.d->FullPath);
  }
  ASSERT_GT(files, 2);
  EXPECT_EQ(ic.DeleteChecked(nullptr, bt_Any, nullptr, bo_Any), files - 1);
  EXPECT_EQ(ic.Stat_DeletedFiles, files - 1);
  EXPECT_EQ(ic.Stat_Errors_not_Deleted, 1) << "the row behind the folder that became a link";
  EXPECT_TRUE(FileExistsW(entries + L"\\00\\behind"));
  EXPECT_FALSE(FileExistsW(entries + L"\\01\\plain"));
  for (auto& r : Rows(tree)) {
    if (tree.IsChecked(r.node)) {
      EXPECT_EQ(r.d->Deleted, !str::EndsWithNoCase(r.d->FullPath, L"\\behind"));
    }
  }
}

TEST(CleanerDelete, PathsBeyondMaxPathAreListedAndDeleted) {
  World w;
  std::wstring deep = w.anna.FireFoxLocalProfile + L"\\cache2";
  while (deep.size() < 300) deep += L"\\abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring file = deep + L"\\0123456789ABCDEF0123456789ABCDEF01234567";
  ASSERT_TRUE(MakeFile(file, 777));
  ASSERT_GT(file.size(), (size_t)MAX_PATH);
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, w.folders());
  SearchAll(ic, tree);
  const Row* r = FindFile(Rows(tree), file);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->d->Size, 777);
  CheckOnly(tree, [&](const TCleanerNode& d) { return str::SameText(d.FullPath, file); });
  EXPECT_EQ(ic.DeleteChecked(nullptr, bt_Any, nullptr, bo_Any), 1);
  EXPECT_EQ(ic.Stat_DeletedFiles, 1);
  EXPECT_EQ(GetFileAttributesW(str::LongPath(file).c_str()), INVALID_FILE_ATTRIBUTES);
  // Leave nothing the scratch folder's plain-path clean-up cannot remove.
  for (std::wstring d = deep; d.size() > w.anna.FireFoxLocalProfile.size() + 8; d = str::ExtractFileDir(d))
    RemoveDirectoryW(str::LongPath(d).c_str());
}

TEST(CleanerDelete, WorkerRunsOnItsOwnNodeStoreAndHandsOver) {
  World w;
  TVirtualDrawTree shown;
  TInternetCleaner2 ic(&shown, w.folders());
  ic.FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = true;
  TCleanerOptions opts;
  opts.SafeCookies = {L"safe-bank.test"};
  int changes = 0;
  shown.OnStructureChange = [&] { ++changes; };
  bool touchedWhileWorking = false;
  TCleanerProgress progress;
  ASSERT_TRUE(RunCleanerSearch(ic, shown, opts, &progress, [&] {
    touchedWhileWorking = touchedWhileWorking || shown.TotalCount() != 0 || !shown.Updating();
  }));
  EXPECT_FALSE(touchedWhileWorking);
  EXPECT_FALSE(shown.Updating());
  EXPECT_EQ(ic.fTree, &shown);
  EXPECT_EQ(progress.Max.load(), 4);
  EXPECT_EQ(progress.Position.load(), 3);
  // Only browsers with findings keep their headers; rows hang below kind headers.
  std::vector<TBrowserType> tops;
  for (TVirtualNode* n = shown.GetFirst(); n; n = n->NextSibling) tops.push_back(shown.GetNodeData<TCleanerNode>(n)->Browser);
  EXPECT_EQ(tops, (std::vector<TBrowserType>{bt_FireFox, bt_Chrome, bt_EdgeChrome}));
  for (TVirtualNode* n = shown.GetFirst(); n; n = n->NextSibling)
    for (TVirtualNode* k = n->FirstChild; k; k = k->NextSibling) EXPECT_GT(k->ChildCount, 0u);
  for (auto& r : Rows(shown)) {
    if (r.d->ObjectType == bo_Cookie) {
      EXPECT_NE(r.d->Extra, L"safe-bank.test");
    }
  }
  int total = CountCleanerRows(shown);
  ASSERT_GT(total, 0);

  // Delete Firefox's session files (of both accounts) through the worker.
  int sessions = 0;
  for (auto& r : Rows(shown)) sessions += r.d->Browser == bt_FireFox && r.d->ObjectType == bo_Session;
  EXPECT_EQ(sessions, 12);
  for (auto& r : Rows(shown))
    r.node->CheckState = r.d->Browser == bt_FireFox && r.d->ObjectType == bo_Session ? TCheckState::csCheckedNormal
                                                                                      : TCheckState::csUncheckedNormal;
  TCleanerProgress dp;
  int removed = RunCleanerDeletion(ic, shown, &dp, [&] {
    touchedWhileWorking = touchedWhileWorking || !shown.Updating();
  });
  EXPECT_FALSE(touchedWhileWorking);
  EXPECT_EQ(removed, sessions);
  EXPECT_EQ(dp.Position.load(), sessions);
  EXPECT_EQ(CountCleanerRows(shown), total - sessions);
  EXPECT_FALSE(FileExistsW(w.anna.FireFoxProfile + L"\\sessionstore.js"));
  for (auto& r : Rows(shown)) EXPECT_FALSE(r.d->Browser == bt_FireFox && r.d->ObjectType == bo_Session);
  EXPECT_EQ(ic.fTree, &shown);
}

}  // namespace
