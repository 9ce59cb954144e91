#pragma once
// The internet cleaner engine: the per-user folders, the target catalogue of Firefox, Chrome and
// Edge, the rows it adds to a result tree (nogui_IC2.cpp) and the deletion of the checked rows
// with its safety checks (nogui_IC2_Delete.cpp).
//
// Threading: a search or deletion runs on one worker thread against a node store that no window
// shows while the worker runs (see CleanerJob.h); the GUI thread hands the rows over afterwards.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/VirtualTree.h"

enum TBrowserType : uint8_t {
  bt_ie = 0,
  bt_opera = 1,
  bt_FireFox = 2,
  bt_Chrome = 3,
  bt_Edge = 4,
  bt_EdgeChrome = 5,
  bt_Any = 6,
};

enum TObjectType : uint8_t {
  bo_Cache = 0,
  bo_Cookie = 1,
  bo_CookieHTML5 = 2,
  bo_History = 3,
  bo_DownloadHistory = 4,
  bo_IE_TypedURLs = 5,
  bo_FormData = 6,
  bo_Passwords = 7,
  bo_Session = 8,
  bo_Other = 9,
  bo_Any = 10,
};

struct TCleanerNode {
  TBrowserType Browser = bt_Any;
  TObjectType ObjectType = bo_Any;
  int64_t Size = 0;
  bool Deleted = false;
  int32_t ImageIndex = -1;
  std::wstring Name;
  std::wstring Location;
  std::wstring FullPath;
  std::wstring Extra;
  std::wstring DBFile;
  std::wstring DBTable;
  std::wstring DBKeyColumn;
  std::wstring DBKeyValue;
  bool IsGroup = false;
  int32_t GroupImage = 0;
  std::wstring GroupCaption;
  std::wstring GroupDescription;
  // The catalogue folder the file was found under (no trailing '\'), shared by its rows: a
  // deletion never reaches outside it.
  std::shared_ptr<const std::wstring> TargetFolder;
};

// Progress shared between the worker and the GUI thread (which polls it while it waits).
struct TCleanerProgress {
  std::atomic<int> Position{0};
  std::atomic<int> Max{0};
  void StepIt() { Position.fetch_add(1, std::memory_order_relaxed); }
};

// Process-wide found-size total of all engines (read by the start page).
extern std::atomic<int64_t> FoundBytesTotal;

// The two application-data folders of the account the program runs under, each ending in "\".
// Normally the shell folders; tests and the console companion may point the engine elsewhere.
struct TCleanerShellFolders {
  std::wstring Roaming;
  std::wstring Local;
};
TCleanerShellFolders CleanerShellFoldersOfRunningUser();

class TInternetCleaner2 {
 public:
  explicit TInternetCleaner2(TVirtualDrawTree* Tree);
  TInternetCleaner2(TVirtualDrawTree* Tree, const TCleanerShellFolders& folders);
  ~TInternetCleaner2();
  TInternetCleaner2(const TInternetCleaner2&) = delete;
  TInternetCleaner2& operator=(const TInternetCleaner2&) = delete;

  // ---- fields ----
  HIMAGELIST FImageList_internal = nullptr;
  TVirtualDrawTree* fTree = nullptr;
  std::wstring OperaPath, OperaPath_Roaming;
  std::wstring FUserDataPath_Roaming, FUserDataPath_Local, FUserDataPath_LocalLow;
  std::vector<std::wstring> FireFox_ProfileDirs;
  std::wstring Cached_OperaPath, Cached_OperaPath_Roaming, Cached_FUserDataPath_Roaming, Cached_FUserDataPath_Local,
      Cached_FUserDataPath_LocalLow;
  std::wstring FCurrentUser;
  std::vector<std::wstring> FUserFolders;
  bool FLAG_TRUST_WEBSITEDATA = true;
  bool FLAG_IGNORE_WEBSITEDATA_COOKIES = false;
  std::vector<std::wstring> LIST_COOKIES_TRUST;  // sorted, upper-cased
  HIMAGELIST ImageList_FixedIcons = nullptr;
  bool Status_Search = false, Status_Delete = false;
  int32_t Stat_Errors_not_Deleted = 0;
  int32_t Stat_DeletedFiles = 0;
  int64_t Stat_DeletedBytes = 0;
  int32_t Stat_DeletedRegValues = 0;
  int32_t Stat_DeletedDBEntries = 0;
  std::atomic<int32_t> Stat_ScannedFiles{0};
  std::atomic<int32_t> Stat_ScannedFolders{0};
  int32_t Stat_ScannedRegValues = 0;
  int32_t Stat_ScannedDBEntries = 0;
  int32_t Stat_DeletedTreeObjects_forWartungsScan = 0;
  bool FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = false;
  bool FLAG_RECYCLEFILES = false;
  bool FLAG_SEARCHOTHERUSERFOLDERS_FIREFOX = false, FLAG_SEARCHOTHERUSERFOLDERS_CHROME = false,
       FLAG_SEARCHOTHERUSERFOLDERS_OPERA = false, FLAG_SEARCHOTHERUSERFOLDERS_EDGE = false,
       FLAG_SEARCHOTHERUSERFOLDERS_EDGECHROME = false;

  // ---- operations ----
  void NewSearch();
  void Get_LocalPaths_forUser(const std::wstring& UserName);
  void Search(TVirtualNode* RootNode, TBrowserType Browser, TObjectType ObjectType);
  TVirtualNode* Find_RootNode_ForBrowser(TBrowserType Browser, TObjectType ObjectType);
  bool Add_File_To_Tree(TVirtualNode* RootNode, const std::wstring& FullFileName, int64_t FileSize,
                        TBrowserType BrowserType, TObjectType objTyp, bool Check_if_FileInUse,
                        const std::wstring& ExtraInformation);
  void Add_FilesFromDir(const std::wstring& dir, const std::wstring& Filter, TVirtualNode* RootNode,
                        TBrowserType Browser, TObjectType ObjectType, bool recursive, bool Check_if_FileInUse,
                        int& FilesAdded, const std::wstring& ExtraInformation);
  bool is_Browser_running(TBrowserType BrowserTyp);
  int DeleteChecked(TVirtualNode* RootNode, TBrowserType Browser, TCleanerProgress* ProgressBar,
                    TObjectType ObjectType);
  void RemoveDeletedObjects();
  int Count_Objects(TVirtualNode* StartNode, TBrowserType Browser, TObjectType ObjectType, int& CheckedCount,
                    int64_t& CheckedMB);
  void Add_Images_To_ImagelistInternal_afterSearch();
  bool DefaultEvent_GetSortKey(TVirtualDrawTree& tree, TVirtualNode* n, int column, TVTSortKey& key) const;
  int DefaultEvent_CompareNodes(TVirtualDrawTree& tree, TVirtualNode* a, TVirtualNode* b, int column);
  void DefaultEvent_DrawNode(TVirtualDrawTree& tree, const TVTPaintInfo& info);

  // ---- cookie rules (SafeCookies.cpp) ----
  std::wstring Get_Final_Cookie(TBrowserType Browser, TObjectType ObjectType, const std::wstring& CookieHostServer);
  bool is_TrustedCookie(const std::wstring& CookieHostServer) const;
  void Add_to_TrustedCookies(const std::vector<std::wstring>& strings);
  void Uncheck_Safe_Cookies_inTree();

  // Reads the rows of one cookie table (Firefox or Chromium layout) into the tree.
  void Read_CookieRows(TVirtualNode* RootNode, TBrowserType Browser, const std::wstring& dbFile);
  // Deletes the checked rows of one database table in one transaction.
  void Delete_DBRows(TBrowserType Browser, TObjectType ObjectType, TCleanerProgress* ProgressBar,
                     const std::wstring& table, const std::wstring& dbFile);

  // The row data of a node (nullptr for nodes of other types).
  TCleanerNode* Data(TVirtualNode* n) const { return fTree ? fTree->GetNodeData<TCleanerNode>(n) : nullptr; }

  // How many profiles a Firefox search still visits after a stop request (tests observe it).
  int ProfilesSearched = 0;

 private:
  void InitFromFolders(const TCleanerShellFolders& folders);
  void RebuildFireFoxProfiles();
  bool StopRequested() const;
  // One catalogue folder entry: counts the folder, then lists it.
  void AddTarget(const std::wstring& dir, const std::wstring& mask, TBrowserType b, TObjectType k, bool recursive,
                 bool inUse, bool countFolder = true, const std::wstring& extra = L"");
  void AddSingleFile(const std::wstring& file, TBrowserType b, TObjectType k);
  using TargetRef = std::shared_ptr<const std::wstring>;
  static TargetRef MakeTarget(const std::wstring& folder);
  // query: the same folder as the file system spells it (the listing asks for that; rows carry
  // the text of dir).
  void ListDir(const std::wstring& dir, const std::wstring& Filter, TVirtualNode* RootNode, TBrowserType Browser,
               TObjectType ObjectType, bool recursive, bool Check_if_FileInUse, int& FilesAdded,
               const std::wstring& ExtraInformation, const TargetRef& target,
               const std::wstring* query = nullptr);
  bool AddRow(TVirtualNode* RootNode, std::wstring FullFileName, int64_t FileSize, TBrowserType BrowserType,
              TObjectType objTyp, bool Check_if_FileInUse, const std::wstring& ExtraInformation,
              const TargetRef& target, const std::wstring* folder = nullptr);

  // A row hung below `parent` with its box checked.
  void AddCheckedRow(TVirtualNode* parent, TCleanerNode&& d);
  // The row data of a node a deletion pass with these filters takes, nullptr for any other node.
  TCleanerNode* RowToDelete(TVirtualNode* n, TBrowserType Browser, TObjectType ObjectType) const;

  void Search_FireFox(TObjectType kind);
  void Search_Chromium(TBrowserType b, TObjectType kind);
  std::wstring FireFoxPrefsCacheFolder(const std::wstring& profile);

  // Deletion guard: the file still lies below its catalogue folder and no folder between them
  // has become a link. Answers for folders are remembered for one deletion pass.
  bool SafeToDelete(const TCleanerNode& d);
  bool SafeToDeleteResolved(const TCleanerNode& d);
  bool NoLinkBetween(const std::wstring& file, size_t targetLen, const std::wstring* target, const TCleanerNode& d);
  struct TDeletePass {
    std::unordered_map<std::wstring, bool> linkFreeDirs;  // folder -> is no link
    // The last target seen (rows of one listing share it) and whether its text is already the
    // plain, resolved form rows are compared against.
    std::shared_ptr<const std::wstring> target;
    bool targetPlain = false;
    // The folder of the last row checked below that target: a listing's rows come folder by
    // folder, so most rows reuse its answer without building or looking up anything.
    std::wstring lastDir;
    const std::wstring* lastDirTarget = nullptr;
    bool lastDirOk = false;
    // The target as the file system spells its folder names. Catalogue names ("Cache2") need not
    // match the disk's case ("cache2"): harmless on Windows, but where names are looked up
    // case-sensitively first (Wine) every path through a misspelt folder costs a folder scan.
    std::wstring diskTarget;
    bool viaDiskTarget = false;  // the row just checked is reached through diskTarget
    std::unordered_map<const std::wstring*, std::wstring> checkedSpelling;  // target -> diskTarget
    std::wstring path;  // the system path of the current row, when it is not the row's own text
  };
  TDeletePass pass_;
  using TSpellings = std::unordered_map<std::wstring, std::wstring>;
  const std::wstring& DiskSpelling(const std::wstring& folder, TSpellings& known);
  TSpellings searchSpelling_;  // the same for the folders one Search call lists
  // Targets the search listed through another spelling, with that spelling (no trailing '\'):
  // a deletion pass reuses it once it has seen that both still name the same folder.
  std::unordered_map<const std::wstring*, std::pair<TargetRef, std::wstring>> listedSpelling_;
  // The path the system is given for a row that passed SafeToDelete.
  const wchar_t* SystemPath(const TCleanerNode& d);
  std::unordered_set<std::wstring> addedPaths_;  // upper-cased paths listed since NewSearch

};

// Browser and kind names for logs and the console companion.
std::wstring CleanerBrowserKey(TBrowserType b);
std::wstring CleanerKindKey(TObjectType k);

// Case-insensitive wildcard match ("*" any run, "?" one character) of a whole text.
bool WildcardMatch(std::wstring_view text, std::wstring_view pattern);
// File-mask match as the catalogue uses it: "*.*" takes every name.
bool FileMaskMatch(std::wstring_view name, std::wstring_view mask);
// Whether two paths name the same file-system object (links not followed).
bool SameFileSystemObject(const std::wstring& a, const std::wstring& b);
// The disk-cache parent folder a Firefox prefs.js sets (its last such line), "" when none.
std::wstring ParseFireFoxCacheParentFromPrefs(const std::string& prefsContent);
