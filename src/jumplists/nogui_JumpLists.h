#pragma once
// The jump list reader: the automatic jump lists and the recent-items shortcuts of one account,
// one row per used object, and their deletion to the Recycle Bin.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "jumplists/nogui_AppIdentifiers.h"
#include "ui/VirtualTree.h"

// Where a row comes from: an automatic jump list, a list an application keeps itself
// (*.customDestinations-ms), or a shortcut in the recent-items folder.
enum class TJumpListSource : uint8_t { Automatic, Custom, RecentLink };

// One row of the result list.
struct TJumpListNode {
  std::wstring OpenedWith;    // column 0; kRecentFolderName for shortcut rows (shown translated)
  std::wstring OpenedObject;  // column 1
  int64_t Calls = 0;          // column 2; 0 for shortcut rows
  std::wstring UserName;      // column 4; empty for the account the program runs under
  double LastUsed = 0;        // column 3; local date-time, 0 when absent
  // Not shown in the list; the console companion prints them.
  std::wstring AppID;         // 16 hex digits of the jump list; empty for shortcut rows
  std::wstring SourceFile;    // the jump-list or shortcut file the row came from
  TJumpListSource Source = TJumpListSource::Automatic;  // column 5 with the category
  std::wstring Category;      // custom lists: the category the file gives the entry
};

inline constexpr wchar_t kRecentFolderName[] = L"recent folder";
inline constexpr wchar_t kQuickAccessAppId[] = L"5f7b5f1e01b83767";
inline constexpr wchar_t kJumpListExtension[] = L".automaticDestinations-ms";  // 25 characters
inline constexpr wchar_t kCustomListExtension[] = L".customDestinations-ms";  // 22 characters

// The AppID of a custom list's file name (16 digits: Windows drops a leading zero).
std::wstring AppIdFromCustomListFileName(const std::wstring& fileName);

// What Delete_all drives; the view passes its progress bar, headless callers nothing.
class TJumpListProgress {
 public:
  virtual ~TJumpListProgress() = default;
  virtual void SetPosition(int position) = 0;
  virtual void SetMax(int max) = 0;
  virtual int Position() const = 0;
};

// The type rule shared by jump-list entries and shortcuts.
bool JumpList_TypeVisible(const std::wstring& path, bool showFiles, bool showFolders, bool showOther);
// A folder named Dropbox in the root of any drive.
bool JumpList_IsDropboxPath(const std::wstring& path);
// FILETIME (UTC) → local date-time; 0 for 0; the current time when it cannot be converted.
double JumpList_FileTimeToDateTime(uint64_t fileTime);

// The source column's text: the kind of list, with a custom list's category.
std::wstring JumpList_SourceText(const TJumpListNode& d);
// The first column's text: the application, or the recent-items folder's translated name (a
// reference that lives as long as the row and the catalogue: sort keys point into it).
const std::wstring& JumpList_OpenedWithText(const TJumpListNode& d);
// The text a cell shows (column numbers as in the list).
std::wstring JumpList_CellText(const TJumpListNode& d, int column);

// The result of reading one shortcut file.
struct TLinkTarget {
  bool Ok = false;
  std::wstring Target;
  std::wstring DisplayName;
  bool HasItemList = false;
};

class TJumpList {
 public:
  explicit TJumpList(TVirtualDrawTree& tree);
  ~TJumpList();
  TJumpList(const TJumpList&) = delete;
  TJumpList& operator=(const TJumpList&) = delete;

  TVirtualDrawTree& fTree;
  int32_t LAST_SEARCH_TOTAL_FILES = 0;
  bool FLAG_SHOW_FILES = true;
  bool FLAG_SHOW_FOLDERS = true;
  bool FLAG_SHOW_OTHER = false;
  bool FLAG_SHOW_UNKNOWN_ONLY = false;
  bool FLAG_FILTER_QUICKACCESS = true;
  bool FLAG_FILTER_RECENTFOLDER = true;
  std::unique_ptr<std::vector<THashListEntry>> HashList;  // absent until the first search

  void Search_all(const std::wstring& UserName);
  void Search_File(const std::wstring& FileName, const std::wstring& GUID, bool is_QuickAccess, const std::wstring& UserName);
  // Reads one custom list (*.customDestinations-ms): a row per shell link inside, named after the
  // application like the automatic lists, with the category the file gives.
  void Search_CustomFile(const std::wstring& FileName, const std::wstring& GUID, const std::wstring& UserName);
  // Reads one shortcut file the way the recent-items pass does (for a single file given by hand).
  void Search_LinkFile(const std::wstring& FileName, const std::wstring& UserName);
  bool Delete_all(int& Errors, TJumpListProgress* ProgressBar, const std::wstring& UserName);

  int DefaultEvent_CompareNodes(TVirtualDrawTree& Sender, TVirtualNode* Node1, TVirtualNode* Node2, int Column);
  bool DefaultEvent_GetSortKey(TVirtualDrawTree& Sender, TVirtualNode* Node, int Column, TVTSortKey& Key);
  void DefaultEvent_DrawNode(TVirtualDrawTree& Sender, const TVTPaintInfo& PaintInfo);

  // ---- application identifiers ----
  std::wstring Get_AppName(const std::wstring& AppID);
  void App_Hashes_Init();
  void App_Hashes_Init_Apps();
  THashListEntry* App_Hashes_Find_FullPath(const std::wstring& uppedFullPath);
  std::wstring App_Hashes_NormalizePath(const std::wstring& uppedFullPath);

  // Where the table comes from. Tests point these at their own keys; the defaults are the
  // system's (HKEY_CLASSES_ROOT, the packaged-application keys under HKEY_CURRENT_USER).
  HKEY ClassesRoot = HKEY_CLASSES_ROOT;
  std::wstring ClassesKey;  // below ClassesRoot; empty: its direct subkeys
  HKEY AppModelRoot = HKEY_CURRENT_USER;
  std::wstring SystemAppDataKey;
  std::wstring PackagesKey;

 private:
  void Add_Node(const std::wstring& path, uint32_t count, bool is_QuickAccess, const std::wstring& UserName,
                const std::wstring& appname, uint64_t filetime, const std::wstring& appId, const std::wstring& sourceFile);
  void ReadJumpListFile(const std::wstring& FileName, const std::wstring& GUID, bool is_QuickAccess,
                        const std::wstring& UserName, const std::wstring& appId);
  void ReadLinkFile(const std::wstring& FileName, const std::wstring& UserName);
  void ReadCustomListFile(const std::wstring& FileName, const std::wstring& GUID, const std::wstring& UserName,
                          const std::wstring& appId);
  bool AddHashEntry(const std::wstring& path, const std::wstring& description, bool descriptionRead);
  void RebuildRowIndex();
  static std::wstring RowKey(const std::wstring& userName, const std::wstring& object);

  TExePathContext exeContext_;
  TKnownFolderPrefixes folders_;
  // Every row's user and object, and the same for "recent folder" rows: the duplicate checks of
  // a search look here instead of walking the whole list for each object.
  std::unordered_set<std::wstring> rowIndex_;
  std::unordered_set<std::wstring> recentRowIndex_;
  std::vector<uint8_t> streamBuffer_;
};

bool Delete_ToRecycleBin(const std::wstring& path);
TLinkTarget Read_LinkTarget(const std::wstring& file);
// The same for a shell link image held in memory (a link inside a custom list); `what` names it
// in the log.
TLinkTarget Read_LinkTargetFromImage(const uint8_t* data, size_t size, const std::wstring& what);
