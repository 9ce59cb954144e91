/*
 * Builds the rows of a jump-list view for one user from three sources under the user's roaming
 * folder: the automatic jump lists (a compound file whose "destlist" stream is walked by
 * WalkDestList), the lists applications keep themselves (walked by WalkCustomDestinations, each
 * link handed to the shell link object) and the shortcuts of the recent-items folder. rowIndex_
 * and recentRowIndex_ hold user-plus-object keys of rows already in the tree; each Search_ entry
 * point rebuilds them from the tree before reading, and every added row is inserted, so the
 * duplicate filters see both older rows and rows of the current search. Search_all reads the Quick
 * Access list after all other lists and the shortcuts last, pumping messages between files and
 * stopping as soon as the program is closing. The same code deletes these files to the recycle bin
 * and gives the tree its sort keys, cell texts and drawing.
 */
#include "jumplists/nogui_JumpLists.h"

#include <objbase.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <new>

#include "app/AppContext.h"
#include "app/DateTime.h"
#include "app/Files.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Str.h"
#include "app/UserAccounts.h"
#include "i18n/Messages.h"
#include "jumplists/nogui_CustomDestinations.h"
#include "jumplists/nogui_DestList.h"
#include "ui/CellPainter.h"

namespace {

constexpr double kDaysFrom1601To1899 = 109205.0;  // 1601-01-01 .. 1899-12-30
constexpr double kTicksPerDay = 864000000000.0;   // 100 ns ticks

// Ticks since 1601 become days since 1899-12-30: ticks worth exactly 109205 days give 0.0, and
// half a day more gives 0.5. No zone conversion happens here, so callers pass local ticks.
double LocalTicksToDateTime(uint64_t ticks) { return (double)ticks / kTicksPerDay - kDaysFrom1601To1899; }

double NowDateTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft;
  // A failed conversion gives 0, which the cells show as empty.
  if (!SystemTimeToFileTime(&st, &ft)) return 0;
  return LocalTicksToDateTime(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
}

// Files (not folders) matching a pattern directly in a folder, as full paths.
std::vector<std::wstring> ListFilePaths(const std::wstring& folder, const wchar_t* pattern) {
  // ListFiles gives bare names; the folder is put in front unchanged, so it must already end with
  // a backslash, as the *FolderOf helpers below give it.
  std::vector<std::wstring> files = ListFiles(folder, pattern);
  for (std::wstring& f : files) f.insert(0, folder);
  return files;
}

// The program is closing: a message pumped during a search may have freed the view, its tree and
// this reader with it, so nothing of them is touched any more.
bool Closing() { return AppContext().TerminateNow != 0; }

// Ends a tree update on every way out of a search (except when the program closed meanwhile).
struct TTreeUpdate {
  TVirtualDrawTree& tree;
  // Taken when the guard is built, before any message is pumped; BeginUpdate runs in both cases.
  const bool closingBefore = Closing();
  explicit TTreeUpdate(TVirtualDrawTree& t) : tree(t) { tree.BeginUpdate(); }
  ~TTreeUpdate() {
    // EndUpdate is skipped only when closing began during the search, since the tree may be freed
    // by then; when the program was closing already at the start, the update is still balanced.
    if (closingBefore || !Closing()) tree.EndUpdate();
  }
};

// Shortcut times as the shell's DOS date-time keeps them: local time, two-second steps.
double LinkFileDateTime(const std::wstring& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(str::LongPath(file).c_str(), GetFileExInfoStandard, &data)) return 0;
  FILETIME local, rounded;
  WORD dosDate = 0, dosTime = 0;
  // UTC write time to local, to DOS date-time and back, so odd seconds are cut to the two-second
  // step the shell keeps; any failing step gives 0.
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &dosDate, &dosTime) ||
      !DosDateTimeToFileTime(dosDate, dosTime, &rounded))
    return 0;
  return LocalTicksToDateTime(((uint64_t)rounded.dwHighDateTime << 32) | rounded.dwLowDateTime);
}

// Each folder is built by appending to `roaming`, which therefore has to end with a backslash.
std::wstring RecentFolderOf(const std::wstring& roaming) { return roaming + L"Microsoft\\Windows\\Recent\\"; }
std::wstring JumpListFolderOf(const std::wstring& roaming) { return RecentFolderOf(roaming) + L"AutomaticDestinations\\"; }
std::wstring CustomListFolderOf(const std::wstring& roaming) { return RecentFolderOf(roaming) + L"CustomDestinations\\"; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// rules

bool JumpList_TypeVisible(const std::wstring& path, bool showFiles, bool showFolders, bool showOther) {
  // A path is a file-system path when ":\" occurs anywhere in it; then a dot in its last component
  // marks a file, none a folder. "C:\Docs\a.txt" is a file, "C:\Docs\" trims to the name "Docs"
  // and is a folder, and a path without ":\" counts as other.
  bool fileSystem = path.find(L":\\") != std::wstring::npos;
  std::wstring trimmed = path;
  if (!trimmed.empty() && trimmed.back() == L'\\') trimmed.pop_back();
  size_t slash = trimmed.rfind(L'\\');
  std::wstring name = slash == std::wstring::npos ? std::wstring() : trimmed.substr(slash + 1);
  bool dotted = name.find(L'.') != std::wstring::npos;
  return (showFiles && fileSystem && dotted) || (showFolders && fileSystem && !dotted) || (showOther && !fileSystem);
}

bool JumpList_IsDropboxPath(const std::wstring& path) {
  // Only ASCII letters upper-case to these, so a plain comparison does without a locale call per row.
  static const wchar_t kMarker[] = L":\\DROPBOX";
  // At least ten characters: index 0 is the drive letter and is not compared, indices 1 to 9 must
  // match the marker in any case, so a path of exactly the marker plus one drive letter already
  // matches.
  if (path.size() < 10) return false;
  for (size_t i = 0; i < 9; ++i) {
    wchar_t c = path[1 + i];
    if (c >= L'a' && c <= L'z') c = (wchar_t)(c - L'a' + L'A');
    if (c != kMarker[i]) return false;
  }
  return true;
}

double JumpList_FileTimeToDateTime(uint64_t fileTime) {
  // 0 stands for an absent time and stays 0, an empty cell; the system time in `st` only proves
  // that the local time is representable.
  if (fileTime == 0) return 0;
  FILETIME utc{(DWORD)fileTime, (DWORD)(fileTime >> 32)}, local;
  SYSTEMTIME st;
  // A time Windows cannot represent gets the time of reading, as the list has always shown it.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return NowDateTime();
  return LocalTicksToDateTime(((uint64_t)local.dwHighDateTime << 32) | local.dwLowDateTime);
}

// ---------------------------------------------------------------------------------------------

TJumpList::TJumpList(TVirtualDrawTree& tree) : fTree(tree) {
  // The node callbacks capture this, which is why the destructor clears them; the header events
  // get a static handler that holds no object.
  folders_ = TKnownFolderPrefixes::FromSystem();
  exeContext_ = TExePathContext::FromSystem();
  SystemAppDataKey = L"Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\SystemAppData";
  PackagesKey = L"Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\Packages";
  fTree.OnCompareNodes = [this](TVirtualDrawTree& t, TVirtualNode* a, TVirtualNode* b, int column) {
    return DefaultEvent_CompareNodes(t, a, b, column);
  };
  fTree.OnGetSortKey = [this](TVirtualDrawTree& t, TVirtualNode* n, int column, TVTSortKey& k) {
    return DefaultEvent_GetSortKey(t, n, column, k);
  };
  fTree.OnDrawNode = [this](TVirtualDrawTree& t, const TVTPaintInfo& info) { DefaultEvent_DrawNode(t, info); };
  fTree.OnHeaderClick = TVTree_DefaultEvents::OnHeaderClick;
  fTree.OnHeaderDblClick = TVTree_DefaultEvents::OnHeaderClick;
}

TJumpList::~TJumpList() {
  // The tree outlives us; its callbacks must not call into a freed object.
  fTree.OnCompareNodes = nullptr;
  fTree.OnGetSortKey = nullptr;
  fTree.OnDrawNode = nullptr;
}

// User name, one NUL character, then the object: "ab"+"c" and "a"+"bc" give different keys as long
// as user names hold no NUL.
std::wstring TJumpList::RowKey(const std::wstring& userName, const std::wstring& object) {
  std::wstring key = userName;
  key.push_back(L'\0');
  key += object;
  return key;
}

// Rebuilt from what the tree holds now; shortcut rows are recognised by kRecentFolderName in
// OpenedWith and go into both sets.
void TJumpList::RebuildRowIndex() {
  rowIndex_.clear();
  recentRowIndex_.clear();
  fTree.ForEach([&](TVirtualNode* n) {
    if (const TJumpListNode* d = fTree.GetNodeData<TJumpListNode>(n)) {
      std::wstring key = RowKey(d->UserName, d->OpenedObject);
      if (d->OpenedWith == kRecentFolderName) recentRowIndex_.insert(key);
      rowIndex_.insert(std::move(key));
    }
  });
}

void TJumpList::Search_all(const std::wstring& UserName) {
  // The count of files seen here later becomes the progress maximum of Delete_all.
  LAST_SEARCH_TOTAL_FILES = 0;
  TTreeUpdate update(fTree);
  ComScope com;  // once for the whole search; the per-file scopes below only count up and down
  std::wstring roaming = GetRoamingAppDataPath(UserName);
  // Without a roaming folder nothing is read; the update guard still closes the tree update.
  if (roaming.empty()) return;
  RebuildRowIndex();

  // The AppID comes from the upper-cased name; the file is opened by the name the folder lists, since
  // a name in another case costs a case-insensitive directory scan on case-sensitive file systems.
  std::vector<std::wstring> lists = ListFilePaths(JumpListFolderOf(roaming), L"*.automaticDestinations-ms");
  if (!lists.empty()) {
    LAST_SEARCH_TOTAL_FILES += (int32_t)lists.size();
    App_Hashes_Init();
  }
  std::vector<std::wstring> customLists = ListFilePaths(CustomListFolderOf(roaming), L"*.customDestinations-ms");
  if (!customLists.empty()) {
    // App_Hashes_Init runs once when either kind of list exists: here only when the automatic
    // lists did not call it already.
    if (lists.empty()) App_Hashes_Init();
    LAST_SEARCH_TOTAL_FILES += (int32_t)customLists.size();
  }
  std::wstring quickAccessFile, quickAccessName, quickAccessId;
  for (const auto& file : lists) {
    std::wstring appId = str::Lower(AppIdFromJumpListFileName(str::Upper(file)));
    // The Quick Access list is only remembered in this loop; its name and id are taken here so the
    // later call needs no second lookup.
    if (appId == kQuickAccessAppId) {
      // Read last, so that its entries can be compared with those of every other application.
      quickAccessFile = file;
      quickAccessName = Get_AppName(appId);
      quickAccessId = appId;
      continue;
    }
    ReadJumpListFile(file, Get_AppName(appId), false, UserName, appId);
    // The pump keeps the window alive; it may free this object, so Closing is checked right after,
    // before any member is touched.
    Application_ProcessMessages();
    if (Closing()) return;
  }
  // The lists applications keep themselves count as lists of other applications for Quick Access.
  for (const auto& file : customLists) {
    std::wstring appId = str::Lower(AppIdFromCustomListFileName(str::Upper(file)));
    ReadCustomListFile(file, Get_AppName(appId), UserName, appId);
    Application_ProcessMessages();
    if (Closing()) return;
  }
  if (!quickAccessFile.empty()) {
    // is_QuickAccess lets Add_Node drop paths already shown by other lists when
    // FLAG_FILTER_QUICKACCESS is set.
    ReadJumpListFile(quickAccessFile, quickAccessName, true, UserName, quickAccessId);
    Application_ProcessMessages();
    if (Closing()) return;
  }

  std::wstring recent = RecentFolderOf(roaming);
  Log(L"Folder=" + recent);
  // Shortcuts come after all lists so ReadLinkFile can skip targets the lists already show.
  std::vector<std::wstring> links = ListFilePaths(recent, L"*.lnk");
  LAST_SEARCH_TOTAL_FILES += (int32_t)links.size();
  for (const auto& link : links) {
    Application_ProcessMessages();
    if (Closing()) return;
    Log(L"lnk=" + link);
    ReadLinkFile(link, UserName);
  }

  // TotalCount covers the whole tree, including rows from earlier searches.
  if (fTree.TotalCount() == 1) fTree.Clear();
}

void TJumpList::Search_File(const std::wstring& FileName, const std::wstring& GUID, bool is_QuickAccess,
                            const std::wstring& UserName) {
  // The single-file searches rebuild the key sets but neither reset LAST_SEARCH_TOTAL_FILES nor
  // wrap the reading in a tree update; the file name is passed as given, not upper-cased.
  RebuildRowIndex();
  ReadJumpListFile(FileName, GUID, is_QuickAccess, UserName, str::Lower(AppIdFromJumpListFileName(FileName)));
}

void TJumpList::Search_LinkFile(const std::wstring& FileName, const std::wstring& UserName) {
  RebuildRowIndex();
  ReadLinkFile(FileName, UserName);
}

void TJumpList::Search_CustomFile(const std::wstring& FileName, const std::wstring& GUID, const std::wstring& UserName) {
  RebuildRowIndex();
  ReadCustomListFile(FileName, GUID, UserName, str::Lower(AppIdFromCustomListFileName(FileName)));
}

std::wstring AppIdFromCustomListFileName(const std::wstring& fileName) {
  std::wstring name = str::ExtractFileName(fileName);
  // The extension is cut by its length alone, without checking the name's ending; a name no longer
  // than the extension gives an empty id.
  const size_t ext = std::wstring(kCustomListExtension).size();
  std::wstring id = name.size() > ext ? name.substr(0, name.size() - ext) : std::wstring();
  // A 15-character id gets a leading zero, giving 16 characters.
  if (id.size() == 15) id = L"0" + id;
  return id;
}

namespace {

// Where a link of a custom list leads: the shell's reading first (the same as for the shortcuts of
// the recent-items folder), then what the link says itself.
std::wstring CustomLinkTarget(const uint8_t* data, const TShellLinkImage& img, const std::wstring& file) {
  // img.Offset counts from the start of the whole file, so `data` must be the buffer the walk was
  // given. The shell's reading comes first, then the item list's display name, LinkInfo's local
  // path plus suffix (each part preferring its unicode form), the share name joined with the
  // suffix, the expanded environment target, and finally short names are expanded when a '~'
  // occurs.
  TLinkTarget t = Read_LinkTargetFromImage(data + img.Offset, img.Size, file);
  std::wstring target = t.Ok ? t.Target : std::wstring();
  if (target.empty() && t.Ok && t.HasItemList) target = t.DisplayName;
  if (target.empty()) {
    std::wstring base = !img.LocalBasePath.empty() ? img.LocalBasePath : str::AnsiToWide(img.LocalBasePathAnsi);
    std::wstring suffix = !img.CommonPathSuffix.empty() ? img.CommonPathSuffix : str::AnsiToWide(img.CommonPathSuffixAnsi);
    if (!base.empty()) target = base + suffix;
    else if (!img.NetNameAnsi.empty()) target = str::PathJoin(str::AnsiToWide(img.NetNameAnsi), suffix);
  }
  if (target.empty() && !img.EnvTarget.empty()) target = ExpandEnvironmentText(img.EnvTarget);
  if (target.find(L'~') != std::wstring::npos) target = Expand_ShortPath(target);
  return target;
}

std::wstring CategoryText(const TCustomDestEntry& e) {
  if (e.Kind == TCustomCategoryKind::Tasks)
    return MESSAGE_JUMPLISTS_CATEGORY_TASKS.empty() ? L"Aufgaben" : MESSAGE_JUMPLISTS_CATEGORY_TASKS;
  if (e.Kind == TCustomCategoryKind::Known) return {};
  // Applications may name a category by a resource ("@app.dll,-101") so that it follows the language.
  if (!e.CategoryTitle.empty() && (e.CategoryTitle[0] == L'@' || str::StartsWithNoCase(e.CategoryTitle, L"ms-resource:"))) {
    // When the resource cannot be loaded the raw title is shown.
    std::wstring loaded = Load_IndirectString(e.CategoryTitle);
    if (!loaded.empty()) return loaded;
  }
  return e.CategoryTitle;
}

}  // namespace

void TJumpList::ReadCustomListFile(const std::wstring& FileName, const std::wstring& GUID, const std::wstring& UserName,
                                   const std::wstring& appId) {
  if (!FileExistsW(FileName)) return;
  int64_t size = FileSizeOf(FileName);
  if (size < 0) {
    Log(L"*** custom jump list cannot be read: " + FileName);
    return;
  }
  // 24 bytes are a 12-byte header plus one category of type, count and footer with no entry; such
  // files are skipped without a log line.
  if ((uint64_t)size <= 24) return;  // a header, perhaps one empty category: nothing in it
  // The size is refused before reading, and ReadWholeFile gets the same cap.
  if ((uint64_t)size > kCustomDestMaxFileSize) {
    Log(L"*** custom jump list too large (" + str::IntToStr(size) + L" bytes): " + FileName);
    return;
  }
  std::string bytes;
  if (!ReadWholeFile(FileName, bytes, (size_t)kCustomDestMaxFileSize)) {
    Log(L"*** custom jump list cannot be read: " + FileName);
    return;
  }
  // The entries carry no time, so every row of this file gets the file's own change time and a
  // call count of 0, shown empty.
  const double changed = LinkFileDateTime(FileName);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Only this set decides duplicates: rowIndex_ is filled but not consulted, so a target that
  // another list shows already still gets a row here.
  std::unordered_set<std::wstring> seen;  // an object listed in two categories of one list gives one row
  TCustomDestWalk walk = WalkCustomDestinations(data, bytes.size(), [&](const TCustomDestEntry& e) {
    std::wstring target = CustomLinkTarget(data, e.Link, FileName);
    if (target.empty()) return;
    std::wstring object = target;
    // Arguments make rows distinct: target "C:\app.exe" with "-n" gives "C:\app.exe -n", beside
    // the bare target from another entry.
    if (!e.Link.Arguments.empty() && e.Link.Arguments != target) object += L" " + e.Link.Arguments;
    bool shown = JumpList_TypeVisible(target, FLAG_SHOW_FILES, FLAG_SHOW_FOLDERS, FLAG_SHOW_OTHER) ||
                 (FLAG_SHOW_UNKNOWN_ONLY && GUID == MESSAGE_UNKNOWN);
    if (JumpList_IsDropboxPath(target)) shown = false;
    std::wstring key = RowKey(UserName, object);
    // The key enters `seen` only for shown rows, because a hidden entry returns before the insert.
    if (!shown || !seen.insert(key).second) return;
    TJumpListNode node;
    node.OpenedWith = GUID;
    node.UserName = UserName;
    node.OpenedObject = object;
    node.Calls = 0;
    node.LastUsed = changed;
    node.AppID = appId;
    node.SourceFile = FileName;
    node.Source = TJumpListSource::Custom;
    node.Category = CategoryText(e);
    fTree.AddChild(nullptr, std::move(node));
    rowIndex_.insert(std::move(key));
  });
  // Rows read before and after the damaged place are kept; only the position of the first damage
  // is logged.
  if (walk.Damaged)
    Log(L"*** custom jump list damaged at offset " + str::UIntToStr(walk.DamagedAt) + L" (" +
        str::UIntToStr(walk.Entries) + L" links read, the rest skipped): " + FileName);
}

void TJumpList::ReadJumpListFile(const std::wstring& FileName, const std::wstring& GUID, bool is_QuickAccess,
                                 const std::wstring& UserName, const std::wstring& appId) {
  if (!FileExistsW(FileName)) return;
  ComScope com;
  ComPtr<IStorage> storage;
  // Read-only and denying writers while the stream is read.
  if (FAILED(StgOpenStorageEx(FileName.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, STGFMT_STORAGE, 0, nullptr, nullptr,
                              IID_IStorage, storage.put_void()))) {
    Log(L"*** OpenStorageEx failed = " + FileName);
    return;
  }
  ComPtr<IStream> stream;
  if (FAILED(storage->OpenStream(L"destlist", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()))) {
    Log(L"*** OpenStream failed!");
    return;
  }
  STATSTG stat{};
  // A failed Stat or an entry that is not a stream ends silently.
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.type != STGTY_STREAM) return;
  uint64_t size = stat.cbSize.QuadPart;
  // Streams up to 152 bytes are skipped without a log line.
  if (size <= kDestListMinStreamSize) return;
  if (size > kDestListMaxStreamSize) {
    Log(L"*** destlist stream too large (" + str::UIntToStr(size) + L" bytes): " + FileName);
    return;
  }
  // One buffer for all files of a search instead of a fresh block per file.
  std::vector<uint8_t>& buffer = streamBuffer_;
  try {
    // The member buffer only grows; the walk below is given this stream's size, so bytes left from
    // a larger earlier stream are never read.
    if (buffer.size() < size) buffer.resize((size_t)size);
  } catch (const std::bad_alloc&) {
    Log(L"*** ReadStream failed!");
    return;
  }
  size_t done = 0;
  while (done < size) {
    ULONG got = 0;
    // Read may return fewer bytes than asked; the loop goes on until all arrived, and a read of 0
    // bytes ends it so a short stream cannot loop forever. The cast is exact because the size is
    // at most 64 MiB.
    HRESULT hr = stream->Read(buffer.data() + done, (ULONG)(size - done), &got);
    if (FAILED(hr) || got == 0) break;
    done += got;
  }
  if (done != size) {
    Log(L"*** ReadStream failed!");
    return;
  }
  TDestListWalk walk = WalkDestList(buffer.data(), (size_t)size, [&](const TDestListEntry& e) {
    // e.Path points into scratch memory valid only during the callback, so it is copied here.
    Add_Node(std::wstring(e.Path, e.PathLength), e.Calls, is_QuickAccess, UserName, GUID, e.LastUsedFileTime, appId, FileName);
  });
  if (walk.Truncated) {
    Log(L"*** destlist entry at offset " + str::UIntToStr(walk.TruncatedAt) +
        L" runs past the end of the stream, the rest is skipped: " + FileName);
  }
}

void TJumpList::Add_Node(const std::wstring& path, uint32_t count, bool is_QuickAccess, const std::wstring& UserName,
                         const std::wstring& appname, uint64_t filetime, const std::wstring& appId,
                         const std::wstring& sourceFile) {
  if (path.empty()) return;
  bool shown = JumpList_TypeVisible(path, FLAG_SHOW_FILES, FLAG_SHOW_FOLDERS, FLAG_SHOW_OTHER) ||
               (FLAG_SHOW_UNKNOWN_ONLY && appname == MESSAGE_UNKNOWN);
  if (JumpList_IsDropboxPath(path)) shown = false;
  std::wstring key = RowKey(UserName, path);
  // Only the Quick Access list is filtered, and only with the flag: a path any earlier row shows,
  // including earlier rows of the Quick Access list itself, is dropped. Other lists never drop
  // duplicates, so one path used by two applications gives two rows.
  if (shown && FLAG_FILTER_QUICKACCESS && is_QuickAccess && rowIndex_.count(key)) shown = false;
  if (!shown) return;
  TJumpListNode node;
  node.OpenedWith = appname;
  node.UserName = UserName;
  node.OpenedObject = path;
  node.Calls = (int64_t)count;
  // The entry's UTC time becomes local; 0 stays 0.
  node.LastUsed = JumpList_FileTimeToDateTime(filetime);
  node.AppID = appId;
  node.SourceFile = sourceFile;
  fTree.AddChild(nullptr, std::move(node));
  rowIndex_.insert(std::move(key));
}

void TJumpList::ReadLinkFile(const std::wstring& FileName, const std::wstring& UserName) {
  TLinkTarget link = Read_LinkTarget(FileName);
  if (!link.Ok) return;
  std::wstring target = link.Target;
  if (target.empty() && link.HasItemList) target = link.DisplayName;
  // Short names are expanded before the key is built, so they match the long paths the lists give.
  if (target.find(L'~') != std::wstring::npos) target = Expand_ShortPath(target);
  if (target.empty()) return;
  std::wstring key = RowKey(UserName, target);
  // A target already shown by a shortcut is always skipped; rows of the lists block it only with
  // FLAG_FILTER_RECENTFOLDER.
  if (recentRowIndex_.count(key)) return;
  if (FLAG_FILTER_RECENTFOLDER && rowIndex_.count(key)) return;
  // Shortcuts have no application, so "unknown applications only" shows none of them.
  if (FLAG_SHOW_UNKNOWN_ONLY || !JumpList_TypeVisible(target, FLAG_SHOW_FILES, FLAG_SHOW_FOLDERS, FLAG_SHOW_OTHER)) return;
  TJumpListNode node;
  node.OpenedWith = kRecentFolderName;
  node.UserName = UserName;
  node.Calls = 0;
  node.OpenedObject = target;
  node.LastUsed = LinkFileDateTime(FileName);
  node.SourceFile = FileName;
  node.Source = TJumpListSource::RecentLink;
  fTree.AddChild(nullptr, std::move(node));
  // The key goes into both sets, since the rebuild in RebuildRowIndex would put it there too.
  recentRowIndex_.insert(key);
  rowIndex_.insert(std::move(key));
}

// ---------------------------------------------------------------------------------------------

namespace {
// Steps 2 on of reading a shortcut, on a link object that is loaded already.
TLinkTarget LinkTargetOf(IShellLinkW* link, const std::wstring& file);
}  // namespace

TLinkTarget Read_LinkTarget(const std::wstring& file) {
  ComScope com;
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> persist;
  // Creating the shell link object, asking it for IPersistFile or loading the file: any failure
  // logs and gives Ok false.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())) ||
      FAILED(link.As(persist)) || FAILED(persist->Load(file.c_str(), STGM_READ))) {
    Log(L"***Exception:" + file);
    return {};
  }
  return LinkTargetOf(link.get(), file);
}

TLinkTarget Read_LinkTargetFromImage(const uint8_t* data, size_t size, const std::wstring& what) {
  ComScope com;
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistStream> persist;
  ComPtr<IStream> stream;
  ULONG written = 0;
  LARGE_INTEGER start{};
  // The size limit keeps the cast to ULONG exact. The bytes are copied into a memory stream that
  // frees its memory on release, the stream is moved back to its start, and the link object loads
  // from it.
  if (size > 0xFFFFFFF0u ||
      FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())) ||
      FAILED(link.As(persist)) || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) ||
      FAILED(stream->Write(data, (ULONG)size, &written)) || written != size ||
      FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) || FAILED(persist->Load(stream.get()))) {
    Log(L"***Exception:" + what);
    return {};
  }
  return LinkTargetOf(link.get(), what);
}

namespace {
TLinkTarget LinkTargetOf(IShellLinkW* link, const std::wstring& file) {
  TLinkTarget r;
  // Each failing shell call drops what was found so far and returns an empty result with Ok false.
  auto fail = [&] {
    Log(L"***Exception:" + file);
    return TLinkTarget{};
  };

  wchar_t buf[MAX_PATH + 1] = {};
  WIN32_FIND_DATAW fd{};
  // SLGP_SHORTPATH can give 8.3 names with '~'; the callers expand those.
  if (FAILED(link->GetPath(buf, MAX_PATH, &fd, SLGP_SHORTPATH))) return fail();
  // Terminated again in case the call filled the whole buffer.
  buf[MAX_PATH] = L'\0';
  r.Target = buf;
  if (r.Target.empty()) {
    buf[0] = L'\0';
    if (FAILED(link->GetPath(buf, MAX_PATH, &fd, SLGP_RAWPATH))) return fail();
    buf[MAX_PATH] = L'\0';
    // Step two: the raw path may hold environment variables, expanded here.
    r.Target = ExpandEnvironmentText(buf);
  }
  // Steps three and four: the find data's file name, then the link's arguments.
  if (r.Target.empty()) r.Target.assign(fd.cFileName, wcsnlen(fd.cFileName, MAX_PATH));
  if (r.Target.empty()) {
    buf[0] = L'\0';
    if (FAILED(link->GetArguments(buf, MAX_PATH))) return fail();
    buf[MAX_PATH] = L'\0';
    r.Target = buf;
  }
  if (r.Target.empty()) {
    // Last step, for links that point at a shell item only: its display name; HasItemList tells
    // callers to use it.
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(link->GetIDList(&pidl))) return fail();
    if (pidl) {
      r.HasItemList = true;
      SHFILEINFOW info{};
      // Critical-error dialogs are kept from appearing while the item is looked up; the old mode
      // is restored afterwards.
      UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
      if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pidl), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME))
        r.DisplayName.assign(info.szDisplayName, wcsnlen(info.szDisplayName, MAX_PATH));
      SetErrorMode(oldMode);
      CoTaskMemFree(pidl);
    }
  }
  r.Ok = true;
  return r;
}
}  // namespace

bool Delete_ToRecycleBin(const std::wstring& path) {
  // The first call gives the needed size including the terminator; the second gives the length
  // without it, which must be smaller than the buffer.
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return false;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return false;
  full.resize(n);
  // A list of one path, ended by two zero characters.
  full.push_back(L'\0');
  full.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.hwnd = nullptr;
  op.wFunc = FO_DELETE;
  op.pFrom = full.c_str();
  // FOF_ALLOWUNDO sends the file to the recycle bin; the other flags keep every dialog away.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR | FOF_ALLOWUNDO;
  // Success needs both a zero result and no aborted part.
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

bool TJumpList::Delete_all(int& Errors, TJumpListProgress* ProgressBar, const std::wstring& UserName) {
  if (ProgressBar) {
    ProgressBar->SetPosition(0);
    // The maximum is the file count of the last Search_all, and only the first pass and the
    // shortcuts advance the bar.
    ProgressBar->SetMax(LAST_SEARCH_TOTAL_FILES);
  }
  Application_ProcessMessages();
  std::wstring roaming = GetRoamingAppDataPath(UserName);
  if (roaming.empty()) return false;
  auto step = [&] {
    if (ProgressBar) ProgressBar->SetPosition(ProgressBar->Position() + 1);
  };

  // The shell rewrites jump lists while files are being removed; later passes catch those.
  std::wstring lists = JumpListFolderOf(roaming);
  const std::wstring customLists = CustomListFolderOf(roaming);
  // At most four passes; a pass that finds no file ends the loop, and the alertable 200 ms pause
  // gives the shell time to write again.
  for (int pass = 0; pass < 4; ++pass) {
    std::vector<std::wstring> files = ListFilePaths(lists, L"*.automaticDestinations-ms");
    for (std::wstring& f : ListFilePaths(customLists, L"*.customDestinations-ms")) files.push_back(std::move(f));
    for (const auto& f : files) {
      // A file gone since the listing is not counted as an error.
      if (FileExistsW(f) && !Delete_ToRecycleBin(f)) ++Errors;
      if (pass == 0) step();
      Application_ProcessMessages();
      if (Closing()) return false;
    }
    Application_ProcessMessages();
    SleepEx(200, TRUE);
    if (files.empty()) break;
  }

  std::wstring recent = RecentFolderOf(roaming);
  Log(L"Recent-Folder=" + recent);
  for (const auto& f : ListFilePaths(recent, L"*.lnk")) {
    // Shortcuts are deleted without an existence check, so one removed meanwhile counts as an
    // error.
    if (!Delete_ToRecycleBin(f)) ++Errors;
    step();
    Application_ProcessMessages();
    if (Closing()) return false;
  }

  SleepEx(100, TRUE);
  Application_ProcessMessages();
  std::wstring quickAccess = lists + kQuickAccessAppId + kJumpListExtension;
  // The Quick Access list is tried once more at the end, and a failure here is not counted.
  if (FileExistsW(quickAccess)) Delete_ToRecycleBin(quickAccess);
  // The result is false on every path; failures reach the caller through Errors.
  return false;
}

// ---------------------------------------------------------------------------------------------

bool TJumpList::DefaultEvent_GetSortKey(TVirtualDrawTree& Sender, TVirtualNode* Node, int Column, TVTSortKey& Key) {
  const TJumpListNode* d = Sender.GetNodeData<TJumpListNode>(Node);
  if (!d) return false;
  switch (Column) {
    // Column 0 sorts by the shown text, so shortcut rows sort by the translated folder name;
    // column 5 sorts by the source's enum value.
    case 0: Key = TVTSortKey::OfText(JumpList_OpenedWithText(*d)); return true;
    case 1: Key = TVTSortKey::OfText(d->OpenedObject); return true;
    case 2: Key = TVTSortKey::OfInt(d->Calls); return true;
    case 3: Key = TVTSortKey::OfFloat(d->LastUsed); return true;
    case 4: Key = TVTSortKey::OfText(d->UserName); return true;
    case 5: Key = TVTSortKey::OfInt(static_cast<int>(d->Source)); return true;
    default: return false;
  }
}

int TJumpList::DefaultEvent_CompareNodes(TVirtualDrawTree& Sender, TVirtualNode* Node1, TVirtualNode* Node2, int Column) {
  // Both nodes go through the same sort keys, so sorting and the header clicks agree with
  // GetSortKey.
  return CompareNodesByKey(
      [this](TVirtualDrawTree& t, TVirtualNode* n, int c, TVTSortKey& k) { return DefaultEvent_GetSortKey(t, n, c, k); },
      Sender, Node1, Node2, Column);
}

const std::wstring& JumpList_OpenedWithText(const TJumpListNode& d) {
  // Shortcut rows carry a fixed marker (the duplicate checks and the console output use it); the
  // list shows the folder's name in the user's language.
  static const std::wstring fallback = L"Recent-Ordner";
  // A reference is returned: to the static fallback, the message, or the node's own field, valid
  // as long as these live.
  if (d.OpenedWith == kRecentFolderName)
    return MESSAGE_JUMPLISTS_SOURCE_RECENT.empty() ? fallback : MESSAGE_JUMPLISTS_SOURCE_RECENT;
  return d.OpenedWith;
}

std::wstring JumpList_CellText(const TJumpListNode& d, int column) {
  switch (column) {
    case 0: return JumpList_OpenedWithText(d);
    case 1: return d.OpenedObject;
    // Counts of 0 or less and times of 0 give empty cells.
    case 2: return d.Calls > 0 ? str::IntToStr(d.Calls) : std::wstring();
    case 3: return d.LastUsed != 0 ? DateTimeToStr(d.LastUsed) : std::wstring();
    case 4: return d.UserName;
    case 5: return JumpList_SourceText(d);
    default: return {};
  }
}

std::wstring JumpList_SourceText(const TJumpListNode& d) {
  auto text = [](const std::wstring& message, const wchar_t* fallback) { return message.empty() ? fallback : message; };
  switch (d.Source) {
    case TJumpListSource::Automatic: return text(MESSAGE_JUMPLISTS_SOURCE_AUTOMATIC, L"Sprungliste");
    case TJumpListSource::RecentLink: return text(MESSAGE_JUMPLISTS_SOURCE_RECENT, L"Recent-Ordner");
    case TJumpListSource::Custom: {
      std::wstring s = text(MESSAGE_JUMPLISTS_SOURCE_CUSTOM, L"Eigene Liste");
      // Custom rows add their category after ": ", e.g. the source name followed by ": " and the
      // task caption.
      return d.Category.empty() ? s : s + L": " + d.Category;
    }
  }
  // Reached only for a Source value outside the three named ones.
  return {};
}

void TJumpList::DefaultEvent_DrawNode(TVirtualDrawTree& Sender, const TVTPaintInfo& PaintInfo) {
  const TJumpListNode* d = Sender.GetNodeData<TJumpListNode>(PaintInfo.Node);
  if (!d) return;
  // Drawing uses the same text as JumpList_CellText, so what is shown and what is exported match.
  PaintResultCell(PaintInfo, JumpList_CellText(*d, PaintInfo.Column));
}
