// The deletion of the checked rows and its safety checks: a file is deleted only while it still
// lies below the catalogue folder it was listed under with no link on the way there; database
// rows go in one transaction per table with bound keys.
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "app/Handles.h"
#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Str.h"
#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "cleaner/CleanerTestHooks.h"
#include "cleaner/nogui_IC2.h"

namespace {

bool IsStaticIdentifier(const std::wstring& s) {
  // Table and key column of a database row come from our own constants; anything else in a row
  // (a damaged or foreign tree) is refused rather than pasted into a statement.
  static const wchar_t* const kAllowed[] = {L"moz_cookies", L"cookies", L"ID", L"CREATION_UTC"};
  for (const wchar_t* a : kAllowed)
    if (s == a) return true;
  return false;
}

// A path that lexical resolution would leave as it is: no "." or ".." component and no forward
// slash (a name that merely starts with a dot also takes the resolving route, which keeps it).
bool IsPlainPath(std::wstring_view p) {
  return p.find(L"\\.") == std::wstring_view::npos && p.find(L'/') == std::wstring_view::npos;
}

}  // namespace

TCleanerNode* TInternetCleaner2::RowToDelete(TVirtualNode* n, TBrowserType Browser, TObjectType ObjectType) const {
  TCleanerNode* d = Data(n);
  if (!d || d->IsGroup || d->Deleted || !fTree->IsChecked(n)) return nullptr;
  if (Browser != bt_Any && d->Browser != Browser) return nullptr;
  if (ObjectType != bo_Any && d->ObjectType != ObjectType) return nullptr;
  return d;
}

bool TInternetCleaner2::SafeToDelete(const TCleanerNode& d) {
  // Rows from a listing hold their target's exact text followed by a plain rest: they are
  // checked against the target as it is, without copies.
  const std::wstring& file = d.FullPath;
  const std::wstring* target = d.TargetFolder.get();
  pass_.viaDiskTarget = false;
  if (target && !target->empty()) {
    if (target != pass_.target.get()) {
      pass_.target = d.TargetFolder;
      pass_.targetPlain = target->back() != L'\\' && IsPlainPath(*target);
      // Checked once per target and pass: rows of several targets may take turns (a sorted list).
      auto checked = pass_.checkedSpelling.find(target);
      if (checked == pass_.checkedSpelling.end()) {
        auto listed = listedSpelling_.find(target);
        bool same = pass_.targetPlain && listed != listedSpelling_.end() && SameFileSystemObject(*target, listed->second.second);
        checked = pass_.checkedSpelling.emplace(target, same ? listed->second.second : *target).first;
      }
      pass_.diskTarget = checked->second;
    }
    const size_t n = target->size();
    if (pass_.targetPlain && file.size() > n + 1 && file[n] == L'\\' && file.compare(0, n, *target) == 0 &&
        IsPlainPath(std::wstring_view(file).substr(n))) {
      pass_.viaDiskTarget = pass_.diskTarget != *target;
      return NoLinkBetween(file, n, target, d);
    }
  }
  return SafeToDeleteResolved(d);
}
const wchar_t* TInternetCleaner2::SystemPath(const TCleanerNode& d) {
  if (pass_.viaDiskTarget)
    pass_.path.assign(pass_.diskTarget).append(d.FullPath, pass_.target->size(), std::wstring::npos);
  else if (d.FullPath.size() >= MAX_PATH - 12)
    pass_.path = d.FullPath;
  else
    return d.FullPath.c_str();
  // Only a path beyond the classic limit needs the long-path form.
  if (pass_.path.size() >= MAX_PATH - 12) pass_.path = str::LongPath(pass_.path);
  return pass_.path.c_str();
}

bool TInternetCleaner2::SafeToDeleteResolved(const TCleanerNode& d) {
  std::wstring file = d.FullPath;
  std::wstring target =
      str::ExcludeTrailingBackslash(d.TargetFolder && !d.TargetFolder->empty() ? *d.TargetFolder : str::ExtractFileDir(d.FullPath));
  // Anything with "." or ".." components or forward slashes is resolved lexically before it is
  // compared.
  if (!IsPlainPath(file) || !IsPlainPath(target)) {
    file = str::NormalizePathLexically(file);
    target = str::ExcludeTrailingBackslash(str::NormalizePathLexically(target));
  }
  bool below = !target.empty() && file.size() > target.size() + 1 && file[target.size()] == L'\\' &&
               CompareStringOrdinal(file.c_str(), (int)target.size(), target.c_str(), (int)target.size(), TRUE) == CSTR_EQUAL;
  if (!below) {
    Log(L"** IC: not deleted, outside its folder " + target + L": " + d.FullPath);
    return false;
  }
  return NoLinkBetween(file, target.size(), nullptr, d);
}

bool TInternetCleaner2::NoLinkBetween(const std::wstring& file, size_t targetLen, const std::wstring* target,
                                      const TCleanerNode& d) {
  // Every folder between the target and the file must still be a plain folder: a junction or
  // symbolic link put there after the listing would lead the deletion elsewhere.
  size_t lastSlash = file.rfind(L'\\');
  if (lastSlash <= targetLen) return true;  // directly in the target folder
  std::wstring_view dir(file.data(), lastSlash);
  bool ok = true;
  if (target && target == pass_.lastDirTarget && dir == pass_.lastDir) {
    ok = pass_.lastDirOk;
  } else {
    for (size_t pos = targetLen + 1; ok;) {
      size_t k = file.find(L'\\', pos);
      if (k == std::wstring::npos) break;
      std::wstring folder = file.substr(0, k);
      auto it = pass_.linkFreeDirs.find(folder);
      if (it != pass_.linkFreeDirs.end()) {
        ok = it->second;
      } else {
        // The attributes of the folder's own entry: for a junction or symbolic link they are the
        // link's, with the reparse-point flag, not those of the folder it leads to.
        std::wstring query = target && pass_.viaDiskTarget ? pass_.diskTarget + folder.substr(targetLen) : folder;
        DWORD attrs = GetFileAttributesW(str::LongPath(query).c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES) {
          // A folder that is gone makes the file gone too; any other failure is not a clean answer.
          DWORD e = GetLastError();
          ok = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        } else {
          if (CleanerTestHooks::FolderEntryAttributes) attrs = CleanerTestHooks::FolderEntryAttributes(folder.c_str(), attrs);
          ok = !(attrs & FILE_ATTRIBUTE_REPARSE_POINT);
        }
        pass_.linkFreeDirs.emplace(std::move(folder), ok);
      }
      pos = k + 1;
    }
    if (target) {
      pass_.lastDir.assign(dir);
      pass_.lastDirTarget = target;
      pass_.lastDirOk = ok;
    }
  }
  if (!ok) Log(L"** IC: not deleted, a link lies on the way: " + d.FullPath);
  return ok;
}

int TInternetCleaner2::DeleteChecked(TVirtualNode* RootNode, TBrowserType Browser, TCleanerProgress* ProgressBar,
                                     TObjectType ObjectType) {
  if (!fTree) return 0;
  pass_ = TDeletePass();
  int removed = 0;
  // One attempt per database table and pass: a table whose transaction failed keeps its rows
  // listed, and its remaining rows must not start a fresh transaction each.
  std::set<std::pair<std::wstring, std::wstring>> tablesTried;
  TVirtualNode* start = RootNode ? RootNode->FirstChild : fTree->GetFirst();
  for (TVirtualNode* n = start; n; n = fTree->GetNext(n)) {
    if (StopRequested()) break;
    TCleanerNode* d = RowToDelete(n, Browser, ObjectType);
    if (!d) continue;
    bool dbRow = !d->DBFile.empty() || !d->DBTable.empty() || !d->DBKeyValue.empty();
    if (!dbRow && !d->FullPath.empty()) {
      if (!SafeToDelete(*d)) {
        ++Stat_Errors_not_Deleted;
        continue;
      }
      const wchar_t* path = SystemPath(*d);
      // Deleted straight away (no existence check first): the error tells a vanished file from
      // one that could not be deleted, and a folder by that name is refused by DeleteFileW.
      if (DeleteFileW(path)) {
        ++Stat_DeletedTreeObjects_forWartungsScan;
        ++Stat_DeletedFiles;
        Stat_DeletedBytes += d->Size > 0 ? d->Size : 0;
        d->Deleted = true;
        ++removed;
      } else {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
          // Gone already: removed from the list, but not a file this pass deleted.
          ++Stat_DeletedTreeObjects_forWartungsScan;
          d->Deleted = true;
          ++removed;
        } else {
          ++Stat_Errors_not_Deleted;
        }
      }
      if (d->Deleted && ProgressBar) ProgressBar->StepIt();
    } else if (dbRow && !d->DBFile.empty() && !d->DBTable.empty() && !d->DBKeyValue.empty()) {
      if (tablesTried.emplace(d->DBFile, d->DBTable).second)
        Delete_DBRows(Browser, ObjectType, ProgressBar, d->DBTable, d->DBFile);
    }
    Application_ProcessMessages();
  }
  return removed;
}

void TInternetCleaner2::Delete_DBRows(TBrowserType Browser, TObjectType ObjectType, TCleanerProgress* ProgressBar,
                                      const std::wstring& table, const std::wstring& dbFile) {
  if (!fTree) return;
  TSQLiteDatabase db;
  bool tried = false, open = false;
  std::map<std::wstring, std::unique_ptr<TSQLiteStatement>> statements;
  struct Done {
    TCleanerNode* d;
  };
  std::vector<Done> batch;
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    if (StopRequested()) break;
    TCleanerNode* d = RowToDelete(n, Browser, ObjectType);
    if (!d) continue;
    if (d->DBFile != dbFile || d->DBTable != table || d->DBKeyValue.empty()) continue;
    if (!tried) {
      tried = true;
      if (IsFileLocked(dbFile)) {
        Log(L"IC: database in use, rows kept: " + dbFile);
      } else if (!db.Open(dbFile, TSQLiteDatabase::Mode::ReadWrite)) {
        Log(L"** IC: cannot open " + dbFile + L": " + db.LastError());
      } else if (!db.BeginTransaction()) {
        Log(L"** IC: cannot begin a transaction on " + dbFile + L": " + db.LastError());
        db.Close();
      } else {
        open = true;
        if (CleanerTestHooks::OnDatabaseOpened) CleanerTestHooks::OnDatabaseOpened(db.Handle());
      }
    }
    if (open && IsStaticIdentifier(table) && IsStaticIdentifier(d->DBKeyColumn)) {
      auto& st = statements[d->DBKeyColumn];
      // The key value is bound, never pasted into the statement text.
      if (!st) st = std::make_unique<TSQLiteStatement>(db, L"DELETE FROM " + table + L" WHERE " + d->DBKeyColumn + L" = ?");
      st->Reset();
      if (st->Ok() && st->Bind(1, d->DBKeyValue).Execute()) {
        d->Deleted = true;
        ++Stat_DeletedDBEntries;
        ++Stat_DeletedTreeObjects_forWartungsScan;
        Stat_DeletedBytes += d->Size;
        batch.push_back({d});
      } else {
        Log(L"** IC: DELETE failed on " + dbFile + L": " + db.LastError());
      }
    }
    if (ProgressBar) ProgressBar->StepIt();
    Application_ProcessMessages();
  }
  statements.clear();
  if (open && !db.Commit()) {
    // Nothing reached the file: the rows stay listed and uncounted.
    Log(L"** IC: COMMIT failed on " + dbFile + L": " + db.LastError());
    db.Rollback();
    for (auto& b : batch) {
      b.d->Deleted = false;
      --Stat_DeletedDBEntries;
      --Stat_DeletedTreeObjects_forWartungsScan;
      Stat_DeletedBytes -= b.d->Size;
    }
  }
}

void TInternetCleaner2::RemoveDeletedObjects() {
  if (!fTree) return;
  std::vector<TVirtualNode*> gone;
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    TCleanerNode* d = Data(n);
    if (d && !d->IsGroup && d->Deleted) gone.push_back(n);
  }
  // Rows are leaves: one removal for all of them, each header renumbered once.
  fTree->BeginUpdate();
  fTree->DeleteNodes(gone);
  fTree->EndUpdate();
}
