#pragma once
// What the browser readers share around their own columns: the list they fill and how it is
// bound to them, the read of the three browsers, the Chromium file of an account, the rows a
// finished query adds, and the backup-then-change steps of a deletion. A reader's records, sort
// keys, cell texts and drawing stay its own.
#include <string>
#include <utility>
#include <vector>

#include "app/Log.h"
#include "app/MessagePump.h"
#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "browserdata/nogui_WebCommon.h"
#include "ui/VirtualTree.h"

namespace webdata {

// The base of a reader whose list shows one Record per row. Options are the arguments a read
// takes before the account (the compact-view switch of the sites reader); the reader defines
// Search_FireFox(Options..., userName) and Search_Chromium(Options..., userName, browser), and
// DefaultEvent_GetSortKey and DefaultEvent_DrawNode for its columns.
template <typename Reader, typename Record, typename... Options>
class TWebReader {
 public:
  // Binds the list: header clicks sort through the shared handler, by the reader's keys;
  // drawing goes to the reader; the rows carry a browser icon before the first column's text.
  explicit TWebReader(TVirtualDrawTree* tree) : fTree(tree) {
    if (!tree) return;
    tree->RowIconSize = kCellIconSize;
    tree->OnHeaderClick = TVTree_DefaultEvents::OnHeaderClick;
    tree->OnHeaderDblClick = TVTree_DefaultEvents::OnHeaderClick;
    // The reader is reached when the events fire, once it is fully made.
    tree->OnCompareNodes = [this](TVirtualDrawTree& t, TVirtualNode* a, TVirtualNode* b, int c) {
      return DefaultEvent_CompareNodes(t, a, b, c);
    };
    tree->OnGetSortKey = [this](TVirtualDrawTree& t, TVirtualNode* n, int c, TVTSortKey& k) {
      return Self().DefaultEvent_GetSortKey(t, n, c, k);
    };
    tree->OnDrawNode = [this](TVirtualDrawTree& t, const TVTPaintInfo& i) { Self().DefaultEvent_DrawNode(t, i); };
  }
  TWebReader(const TWebReader&) = delete;
  TWebReader& operator=(const TWebReader&) = delete;

  TVirtualDrawTree* fTree;

  // Chrome, Firefox and Edge in that order, inside one update of the list. The GUI processes
  // pending messages before each browser's file (Firefox: before each profile), so a read of
  // several accounts never holds it for longer than one file.
  void Search_all(Options... options, const std::wstring& userName) {
    fTree->BeginUpdate();
    Application_ProcessMessages();
    Search_Chrome(options..., userName);
    Self().Search_FireFox(options..., userName);
    Application_ProcessMessages();
    Search_EdgeChrome(options..., userName);
    fTree->EndUpdate();
  }
  void Search_Chrome(Options... options, const std::wstring& userName) {
    Self().Search_Chromium(options..., userName, browser_Chrome);
  }
  void Search_EdgeChrome(Options... options, const std::wstring& userName) {
    Self().Search_Chromium(options..., userName, browser_EdgeChrome);
  }

  // Whether the list holds a row of that browser and account (a deletion touches only those).
  bool IsPresent(TBrowser b, const std::wstring& userName) const {
    for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
      const Record* r = fTree->template GetNodeData<Record>(n);
      if (r && r->Browser == b && r->UserName == userName) return true;
    }
    return false;
  }

  // The order of the keys the reader hands out, so both ways of sorting agree.
  int DefaultEvent_CompareNodes(TVirtualDrawTree& tree, TVirtualNode* a, TVirtualNode* b, int column) const {
    return CompareNodesByKey(
        [this](TVirtualDrawTree& t, TVirtualNode* n, int c, TVTSortKey& k) { return Self().DefaultEvent_GetSortKey(t, n, c, k); },
        tree, a, b, column);
  }

 protected:
  ~TWebReader() = default;
  Reader& Self() { return static_cast<Reader&>(*this); }
  const Reader& Self() const { return static_cast<const Reader&>(*this); }

  // The records of a finished query on `what` become rows, or, when the query failed part-way,
  // nothing does and the failure is logged (`failure`, the reader's line) and reported: a damaged
  // file never shows half a table and never looks like an empty one.
  template <typename Add>
  bool AddRowsOfQuery(TReadDb& db, const TSQLiteStatement& st, std::vector<Record>& rows, const std::wstring& what,
                      const std::wstring& failure, Add add) {
    if (!st.Ok()) {
      db.QueryFailed(what, failure);
      return false;
    }
    for (Record& r : rows) add(std::move(r));
    return true;
  }
  bool AddRowsOfQuery(TReadDb& db, const TSQLiteStatement& st, std::vector<Record>& rows, const std::wstring& what,
                      const std::wstring& failure) {
    return AddRowsOfQuery(db, st, rows, what, failure, [this](Record&& r) { fTree->AddChild(nullptr, std::move(r)); });
  }
};

// The Chromium history file of an account, with the log line that names it; "" when the account
// has no Local application-data folder.
std::wstring ChromiumHistoryFile(const std::wstring& userName, TBrowser b);

// One file of a deletion: its backup copy beside it first (an existing backup is kept), then,
// when the file exists, `change`; a change that fails marks the browser as refusing.
template <typename Change>
void BackUpAndChange(const std::wstring& file, const std::wstring& backup, TBrowser b, TBrowserSet& refused,
                     Change change) {
  CopyFileIfAbsent(file, backup);
  if (FileExistsW(file) && !change(file)) refused.Include(b);
}

// The same for the file `name` of every Firefox profile of the account (the backup name takes
// "-LM" before the extension).
template <typename Change>
void ChangeFireFoxFiles(const std::wstring& userName, const wchar_t* name, TBrowserSet& refused, Change change) {
  ForEachFireFoxProfile(userName, [&](const std::wstring& folder) {
    std::wstring f = folder + name;
    BackUpAndChange(f, BackupNameBeforeExt(f), browser_FireFox, refused, change);
  });
}

// The same for the Chromium file `name` of the account (the backup name ends in "-LM"); nothing
// when the account has no Local application-data folder.
template <typename Change>
void ChangeChromiumFile(const std::wstring& userName, TBrowser b, const wchar_t* name, TBrowserSet& refused,
                        Change change) {
  std::wstring f = ChromiumFile(userName, b, name);
  if (f.empty()) return;
  BackUpAndChange(f, BackupNameAppended(f), b, refused, change);
}

}  // namespace webdata
