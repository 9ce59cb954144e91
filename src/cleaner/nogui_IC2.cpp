/*
 * Searches one user's Firefox, Chrome and Chromium Edge folders for cache, cookie, site-data,
 * session and other files, and adds each one as a checked row in the result tree under the group
 * of its browser and kind. Cookie databases are read with SQLite and give one row per untrusted
 * cookie. InitFromFolders derives the user's paths, Opera folders and other account names once.
 * Get_LocalPaths_forUser rewrites those paths for another account, NewSearch resets counters and
 * per-search sets, and Search runs the browser and kind passes through AddTarget, ListDir and
 * AddRow. Listings query each folder with its on-disk spelling (DiskSpelling), while the rows keep
 * the catalogue's text.
 */
#include "cleaner/nogui_IC2.h"

#include <shellapi.h>

#include <map>
#include <memory>
#include <utility>

#include "app/AppContext.h"
#include "app/DynCalls.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Str.h"
#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "cleaner/CleanerTestHooks.h"
#include "ui/CellPainter.h"

// Sum of the sizes of the file rows AddRow has added since the last NewSearch. It is atomic so it
// can be read while a search runs. Rows read from cookie databases do not add to it.
std::atomic<int64_t> FoundBytesTotal{0};

namespace CleanerTestHooks {
void (*OnDatabaseOpened)(sqlite3* db) = nullptr;
// When set, ListDir passes each sub-folder's path and attributes through this hook and uses the
// attributes it returns.
unsigned long (*FolderEntryAttributes)(const wchar_t* path, unsigned long attributes) = nullptr;
}  // namespace CleanerTestHooks

namespace {

constexpr wchar_t kFireFoxProfiles[] = L"Mozilla\\Firefox\\Profiles\\";
// The read limit handed to ReadWholeFile for prefs.js: 4194304 bytes is 4 MiB.
constexpr int64_t kMaxPrefsSize = 4194304;

std::wstring ChromiumBase(const std::wstring& local, TBrowserType b) {
  // An empty Local folder gives an empty base, and Search_Chromium then does nothing. Any browser
  // other than Chrome gets the Edge folder.
  if (local.empty()) return {};
  return local + (b == bt_Chrome ? L"Google\\Chrome\\" : L"Microsoft\\Edge\\");
}

bool EndsWithJournal(const std::wstring& s) {
  static const wchar_t kSuffix[] = L"-journal";
  // Compares the last eight characters with "-journal", folding only ASCII A-Z. "History-Journal"
  // matches; a shorter name never does.
  if (s.size() < 8) return false;
  for (size_t i = 0; i < 8; ++i) {
    wchar_t c = s[s.size() - 8 + i];
    if (c >= L'A' && c <= L'Z') c = (wchar_t)(c - L'A' + L'a');
    if (c != kSuffix[i]) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
std::wstring CleanerBrowserKey(TBrowserType b) {
  // Fixed lowercase keys per browser. Legacy Edge maps to "edge-legacy" and Chromium Edge to
  // "edge"; values not listed give "any".
  switch (b) {
    case bt_ie: return L"ie";
    case bt_opera: return L"opera";
    case bt_FireFox: return L"firefox";
    case bt_Chrome: return L"chrome";
    case bt_Edge: return L"edge-legacy";
    case bt_EdgeChrome: return L"edge";
    default: return L"any";
  }
}

std::wstring CleanerKindKey(TObjectType k) {
  switch (k) {
    case bo_Cache: return L"cache";
    case bo_Cookie: return L"cookie";
    case bo_CookieHTML5: return L"site-data";
    case bo_History: return L"history";
    case bo_DownloadHistory: return L"download-history";
    case bo_IE_TypedURLs: return L"typed-urls";
    case bo_FormData: return L"form-data";
    case bo_Passwords: return L"passwords";
    case bo_Session: return L"session";
    case bo_Other: return L"other";
    default: return L"any";
  }
}

bool WildcardMatch(std::wstring_view text, std::wstring_view pattern) {
  // Iterative matcher with one backtrack point: linear in practice, never exponential.
  auto up = [](wchar_t c) { return (wchar_t)(uintptr_t)CharUpperW((LPWSTR)(uintptr_t)c); };
  // up passes the character as a pointer-sized value whose high word is zero, which makes
  // CharUpperW upper-case that single character, so letters compare without regard to case.
  size_t t = 0, p = 0, starP = std::wstring_view::npos, starT = 0;
  // On '*' the pattern and text positions are remembered. After a mismatch the star swallows one
  // more text character and matching resumes behind it. '?' takes exactly one character. Example:
  // for "A.B.COM" against "*.COM" the attempts start at text positions 0, 2 and 3, and the star
  // ends up covering "A.B".
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == L'?' || up(pattern[p]) == up(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::wstring_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // Trailing stars match the empty rest, so an empty text matches only an empty pattern or one
  // made of stars.
  return p == pattern.size();
}

bool FileMaskMatch(std::wstring_view name, std::wstring_view mask) {
  // These masks are handled before WildcardMatch because "*.*" there would require a dot, while
  // here it means every file, names without a dot included.
  if (mask == L"*.*" || mask == L"*") return true;
  return WildcardMatch(name, mask);
}

std::wstring ParseFireFoxCacheParentFromPrefs(const std::string& content) {
  static const std::wstring kPattern = L"user_pref(\"browser.cache.disk.parent_directory\",";
  std::wstring text = str::Utf8ToWide(content);
  std::wstring last;
  bool found = false;
  for (auto& line : str::Split(text, L'\n')) {
    // Every line that holds the pattern, ignoring case, is remembered, so the last one wins.
    if (str::ContainsNoCase(line, kPattern)) {
      last = line;
      found = true;
    }
  }
  if (!found) return {};
  // The pattern is matched anywhere in the line, but the value is taken after as many characters
  // as the pattern has, counted from the line's start.
  std::wstring s = last.size() > kPattern.size() ? last.substr(kPattern.size()) : std::wstring();
  // Example: for the line user_pref("browser.cache.disk.parent_directory", "D:\\FF"); the text
  // between the first two quotes after the prefix is D:\\FF, and collapsing the doubled
  // backslashes gives D:\FF. Without a closing quote the rest of the line is taken; without any
  // quote the result is empty.
  size_t q = s.find(L'"');
  if (q == std::wstring::npos) return {};
  s = s.substr(q + 1);
  q = s.find(L'"');
  if (q != std::wstring::npos) s = s.substr(0, q);
  s = str::ReplaceAll(s, L"\\\\", L"\\");
  return str::Trim(s);
}

TCleanerShellFolders CleanerShellFoldersOfRunningUser() {
  return {GetRoamingAppDataPath(L""), GetLocalAppDataPath(L"")};
}

// ---------------------------------------------------------------------------------------------
TInternetCleaner2::TInternetCleaner2(TVirtualDrawTree* Tree) : fTree(Tree) {
  InitFromFolders(CleanerShellFoldersOfRunningUser());
}

TInternetCleaner2::TInternetCleaner2(TVirtualDrawTree* Tree, const TCleanerShellFolders& folders) : fTree(Tree) {
  InitFromFolders(folders);
}

TInternetCleaner2::~TInternetCleaner2() {
  // Each list is destroyed only if it was created.
  if (FImageList_internal) ImageList_Destroy(FImageList_internal);
  if (ImageList_FixedIcons) ImageList_Destroy(ImageList_FixedIcons);
}

void TInternetCleaner2::InitFromFolders(const TCleanerShellFolders& folders) {
  // The flags set here start off, except FLAG_TRUST_WEBSITEDATA, which skips the site data of
  // trusted hosts; the trust list starts empty.
  FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = false;
  FLAG_RECYCLEFILES = false;
  FLAG_SEARCHOTHERUSERFOLDERS_FIREFOX = FLAG_SEARCHOTHERUSERFOLDERS_CHROME = FLAG_SEARCHOTHERUSERFOLDERS_OPERA =
      FLAG_SEARCHOTHERUSERFOLDERS_EDGE = FLAG_SEARCHOTHERUSERFOLDERS_EDGECHROME = false;
  NewSearch();
  LIST_COOKIES_TRUST.clear();
  FLAG_TRUST_WEBSITEDATA = true;
  FLAG_IGNORE_WEBSITEDATA_COOKIES = false;
  // Both are 16x16 32-bit lists with masks. The internal one receives file-type icons after a
  // search; DrawNode reads browser icons from the fixed one by index.
  FImageList_internal = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
  ImageList_FixedIcons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 8, 4);
  if (fTree) fTree->RowIconSize = kCellIconSize;  // the rows show their browser's icon before the name

  std::wstring roaming = folders.Roaming.empty() ? L"" : str::IncludeTrailingBackslash(folders.Roaming);
  std::wstring local = folders.Local.empty() ? L"" : str::IncludeTrailingBackslash(folders.Local);
  FUserDataPath_Roaming = roaming;
  FUserDataPath_Local = local;
  FUserDataPath_LocalLow = local.size() > 8 ? local.substr(0, local.size() - 1) + L"Low\\" : L"";
  RebuildFireFoxProfiles();

  OperaPath.clear();
  OperaPath_Roaming.clear();
  if (!local.empty()) {
    // The candidates are tried in this order and the first folder that exists wins. Roaming has
    // its own shorter list.
    for (const wchar_t* sub : {L"Opera\\Opera75\\profile", L"Opera\\Opera7\\profile", L"Opera\\Opera\\profile",
                               L"Opera\\Opera", L"Opera Software\\Opera Stable"})
      if (DirectoryExistsW(local + sub)) {
        OperaPath = str::Trim(local + sub);
        break;
      }
  }
  if (!roaming.empty()) {
    for (const wchar_t* sub : {L"Opera\\Opera", L"Opera Software\\Opera Stable"})
      if (DirectoryExistsW(roaming + sub)) {
        OperaPath_Roaming = str::Trim(roaming + sub);
        break;
      }
  }

  // The running user's paths are kept so Get_LocalPaths_forUser can restore them before it
  // rewrites them for another account.
  Cached_OperaPath = OperaPath;
  Cached_OperaPath_Roaming = OperaPath_Roaming;
  Cached_FUserDataPath_Roaming = FUserDataPath_Roaming;
  Cached_FUserDataPath_Local = FUserDataPath_Local;
  Cached_FUserDataPath_LocalLow = FUserDataPath_LocalLow;

  // Local is <users>\<account>\AppData\Local: three components up is the users folder.
  FCurrentUser.clear();
  FUserFolders.clear();
  std::wstring usersDir = str::ExcludeTrailingBackslash(local);
  for (int i = 0; i < 3 && !usersDir.empty(); ++i) {
    size_t k = usersDir.rfind(L'\\');
    if (k == std::wstring::npos) {
      usersDir.clear();
      break;
    }
    if (i == 2) FCurrentUser = usersDir.substr(k + 1);
    usersDir.resize(k);
  }
  if (!usersDir.empty()) {
    // Other accounts are the sub-folders of the users folder except the current one and "Default
    // User", compared without regard to case.
    std::vector<std::wstring> names;
    ListSubFolders(usersDir + L"\\", names);
    for (auto& n : names)
      if (!str::SameText(n, FCurrentUser) && !str::SameText(n, L"Default User")) FUserFolders.push_back(n);
  }
  Log(L"Dir=" + usersDir);
  Log(L"CurrentUser=" + FCurrentUser);
  for (auto& n : FUserFolders) Log(n);
}

void TInternetCleaner2::RebuildFireFoxProfiles() {
  // Profile names are relative to FUserDataPath_Roaming, so this must run again whenever that path
  // changes, as Get_LocalPaths_forUser does.
  FireFox_ProfileDirs.clear();
  if (!FUserDataPath_Roaming.empty()) ListSubFolders(FUserDataPath_Roaming + kFireFoxProfiles, FireFox_ProfileDirs);
}

void TInternetCleaner2::NewSearch() {
  // Counters, the byte total, the journal-path set and the recorded disk spellings are reset here.
  // Search clears the spelling cache searchSpelling_ itself.
  Stat_Errors_not_Deleted = 0;
  Stat_DeletedFiles = 0;
  Stat_DeletedBytes = 0;
  Stat_DeletedRegValues = 0;
  Stat_DeletedDBEntries = 0;
  Stat_ScannedFiles = 0;
  Stat_ScannedFolders = 0;
  Stat_ScannedRegValues = 0;
  Stat_ScannedDBEntries = 0;
  Stat_DeletedTreeObjects_forWartungsScan = 0;
  Status_Search = Status_Delete = false;
  FoundBytesTotal = 0;
  addedPaths_.clear();
  listedSpelling_.clear();
}

void TInternetCleaner2::Get_LocalPaths_forUser(const std::wstring& UserName) {
  // Each call starts from the cached running-user paths, so switching users never stacks rewrites.
  // An empty UserName restores those paths unchanged.
  OperaPath = Cached_OperaPath;
  OperaPath_Roaming = Cached_OperaPath_Roaming;
  FUserDataPath_Roaming = Cached_FUserDataPath_Roaming;
  FUserDataPath_Local = Cached_FUserDataPath_Local;
  FUserDataPath_LocalLow = Cached_FUserDataPath_LocalLow;
  if (!UserName.empty() && !FCurrentUser.empty()) {
    const std::wstring from = L"\\" + FCurrentUser + L"\\", to = L"\\" + UserName + L"\\";
    for (std::wstring* s : {&OperaPath, &OperaPath_Roaming, &FUserDataPath_Roaming, &FUserDataPath_Local,
                            &FUserDataPath_LocalLow}) {
      size_t k = s->find(from);
      if (k != std::wstring::npos) s->replace(k, from.size(), to);
    }
  }
  RebuildFireFoxProfiles();
}

bool TInternetCleaner2::StopRequested() const { return AppContext().StopRequested.load() != 0; }

// ---------------------------------------------------------------------------------------------
TVirtualNode* TInternetCleaner2::Find_RootNode_ForBrowser(TBrowserType Browser, TObjectType ObjectType) {
  if (!fTree) return nullptr;
  TVirtualNode* browserHeader = nullptr;
  // Only top-level siblings are searched for the browser's header, then only that header's direct
  // children for the kind's group. Without a kind group the browser header is returned; without a
  // header or a tree the result is null.
  for (TVirtualNode* n = fTree->GetFirst(); n; n = n->NextSibling) {
    TCleanerNode* d = Data(n);
    if (d && d->IsGroup && d->Browser == Browser) {
      browserHeader = n;
      break;
    }
  }
  if (!browserHeader) return nullptr;
  for (TVirtualNode* n = browserHeader->FirstChild; n; n = n->NextSibling) {
    TCleanerNode* d = Data(n);
    if (d && d->IsGroup && d->ObjectType == ObjectType) return n;
  }
  return browserHeader;
}

bool TInternetCleaner2::Add_File_To_Tree(TVirtualNode* RootNode, const std::wstring& FullFileName, int64_t FileSize,
                                         TBrowserType BrowserType, TObjectType objTyp, bool Check_if_FileInUse,
                                         const std::wstring& ExtraInformation) {
  // The row's target is the file's own folder.
  return AddRow(RootNode, FullFileName, FileSize, BrowserType, objTyp, Check_if_FileInUse, ExtraInformation,
                MakeTarget(str::ExtractFileDir(FullFileName)));
}

TInternetCleaner2::TargetRef TInternetCleaner2::MakeTarget(const std::wstring& folder) {
  // One shared string per listing: every row of that listing points to it, and its text has no
  // trailing backslash.
  return std::make_shared<const std::wstring>(str::ExcludeTrailingBackslash(folder));
}

void TInternetCleaner2::AddCheckedRow(TVirtualNode* parent, TCleanerNode&& d) {
  TVirtualNode* n = fTree->AddChild(parent, std::move(d));
  // Set directly: a checked row under a checked header changes no header state, and the
  // per-row parent recount would make large caches quadratic.
  n->CheckType = TCheckType::ctCheckBox;
  n->CheckState = TCheckState::csCheckedNormal;
}

bool TInternetCleaner2::AddRow(TVirtualNode* RootNode, std::wstring FullFileName, int64_t FileSize,
                               TBrowserType BrowserType, TObjectType objTyp, bool Check_if_FileInUse,
                               const std::wstring& ExtraInformation, const TargetRef& target,
                               const std::wstring* folder) {
  if (Check_if_FileInUse) {
    std::wstring lp = str::LongPath(FullFileName);
    // With the in-use check, a missing or locked file gives no row and is not counted as scanned.
    if (!FileExistsW(FullFileName) || IsFileLocked(lp)) return false;
  }
  // The count comes before the duplicate and tree checks, so skipped journal duplicates still
  // count as scanned.
  Stat_ScannedFiles.fetch_add(1);
  // Overlapping catalogue entries (the journal mask over the whole user-data folder and the
  // journal masks of its sub-folders) would list one file twice and count its size twice; only
  // journal files can meet two entries, so only they are looked up.
  if (EndsWithJournal(FullFileName) && !addedPaths_.insert(str::Upper(FullFileName)).second) return false;
  if (!fTree) return false;
  TCleanerNode d;
  d.Browser = BrowserType;
  d.ObjectType = objTyp;
  d.Deleted = false;
  // A negative size, as AddSingleFile passes, makes AddRow read the size from the file.
  d.Size = FileSize >= 0 ? FileSize : FileSizeOf(FullFileName);
  // A listing passes the folder it built the path from: its copy is the row's location, and
  // the name starts right behind it.
  size_t k = folder ? folder->size() : FullFileName.rfind(L'\\');
  // With a folder, k is the index of the backslash behind it. Example: folder "C:\x" (4
  // characters) and path "C:\x\a.txt" give the name from index 5, "a.txt". A path without any
  // backslash becomes the name, and the location stays empty.
  if (k == std::wstring::npos) {
    d.Name = FullFileName;
  } else {
    d.Name.assign(FullFileName, k + 1, std::wstring::npos);
    if (folder)
      d.Location = *folder;
    else
      d.Location.assign(FullFileName, 0, k);
  }
  d.FullPath = std::move(FullFileName);
  // Only cookie and site-data rows keep the extra text; the site-data listings pass their host in
  // it.
  if (objTyp == bo_Cookie || objTyp == bo_CookieHTML5) d.Extra = ExtraInformation;
  d.TargetFolder = target;
  // The size is read before the node data is moved into the tree.
  int64_t size = d.Size;
  AddCheckedRow(RootNode, std::move(d));
  FoundBytesTotal.fetch_add(size);
  return true;
}

void TInternetCleaner2::Add_FilesFromDir(const std::wstring& dir, const std::wstring& Filter, TVirtualNode* RootNode,
                                         TBrowserType Browser, TObjectType ObjectType, bool recursive,
                                         bool Check_if_FileInUse, int& FilesAdded,
                                         const std::wstring& ExtraInformation) {
  // The folder gets a trailing backslash and is the target of every row found. Unlike AddTarget,
  // there is no existence check, no folder count and no disk-spelling query.
  std::wstring d = str::IncludeTrailingBackslash(dir);
  ListDir(d, Filter, RootNode, Browser, ObjectType, recursive, Check_if_FileInUse, FilesAdded, ExtraInformation,
          MakeTarget(d));
}

void TInternetCleaner2::ListDir(const std::wstring& dir, const std::wstring& Filter, TVirtualNode* RootNode,
                                TBrowserType Browser, TObjectType ObjectType, bool recursive, bool Check_if_FileInUse,
                                int& FilesAdded, const std::wstring& ExtraInformation, const TargetRef& target,
                                const std::wstring* query) {
  // The flag is checked once per folder, so a stop takes effect before the next folder is listed.
  if (StopRequested()) return;
  const std::wstring& q = query ? *query : dir;
  // One listing per folder: files are matched against the mask here, sub-folders taken from the
  // same listing. Links inside a target folder (junctions, symbolic links to folders) are never
  // entered, so nothing outside the folder a catalogue entry names is listed.
  WIN32_FIND_DATAW fd;
  // The listing queries q, which is the disk spelling when one was supplied, while the paths of
  // rows and sub-folders are built from dir.
  UniqueFindHandle h(dyn::FindFirstFileBasic(str::LongPath(q + L"*"), fd, true));
  if (!h) return;
  std::vector<std::wstring> subDirs;
  // folder is dir without its trailing backslash. It is handed to AddRow only when dir ends in a
  // backslash, so AddRow's index arithmetic holds.
  const bool slashEnd = !dir.empty() && dir.back() == L'\\';
  const std::wstring folder(dir, 0, slashEnd ? dir.size() - 1 : 0);  // every row's location
  std::wstring full;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Names starting with '.' are skipped, which drops "." and ".." and any other folder whose
      // name begins with a dot.
      if (!recursive || fd.cFileName[0] == L'.') continue;
      DWORD attrs = fd.dwFileAttributes;
      if (CleanerTestHooks::FolderEntryAttributes) attrs = CleanerTestHooks::FolderEntryAttributes((dir + fd.cFileName).c_str(), attrs);
      if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
        Log(L"IC: link not followed: " + dir + fd.cFileName);
        continue;
      }
      subDirs.emplace_back(fd.cFileName);
    } else if (FileMaskMatch(fd.cFileName, Filter)) {
      // The 64-bit size is put together from the entry's two 32-bit halves.
      int64_t size = (int64_t)(((uint64_t)fd.nFileSizeHigh << 32) | fd.nFileSizeLow);
      // Built at its exact length: "dir + name" would copy the folder and then grow the copy.
      size_t nameLen = wcslen(fd.cFileName);
      // full is moved into AddRow for each file, so it is cleared and reserved again every time.
      full.clear();
      full.reserve(dir.size() + nameLen);
      full.append(dir).append(fd.cFileName, nameLen);
      if (AddRow(RootNode, std::move(full), size, Browser, ObjectType, Check_if_FileInUse, ExtraInformation, target,
                 slashEnd ? &folder : nullptr))
        ++FilesAdded;
    }
  } while (FindNextFileW(h.get(), &fd));
  // The find handle is closed before recursing, so only one listing is open at a time, however
  // deep the folder tree goes.
  h.reset();
  for (auto& s : subDirs) {
    // With a disk-spelling query, the sub-folder's query path grows in step with dir, keeping the
    // two aligned.
    std::wstring sub = query ? q + s + L"\\" : std::wstring();
    ListDir(dir + s + L"\\", Filter, RootNode, Browser, ObjectType, recursive, Check_if_FileInUse, FilesAdded,
            ExtraInformation, target, query ? &sub : nullptr);
  }
}

void TInternetCleaner2::AddTarget(const std::wstring& dir, const std::wstring& mask, TBrowserType b, TObjectType k,
                                  bool recursive, bool inUse, bool countFolder, const std::wstring& extra) {
  // A missing folder adds nothing and is not counted.
  if (dir.empty() || !DirectoryExistsW(dir)) return;
  if (countFolder) Stat_ScannedFolders.fetch_add(1);
  int added = 0;
  std::wstring d = str::IncludeTrailingBackslash(dir);
  // Catalogue names need not match the disk's case; the listing asks with the disk's spelling
  // (see TDeletePass) while the rows keep the catalogue's text.
  const std::wstring& disk = DiskSpelling(str::ExcludeTrailingBackslash(d), searchSpelling_);
  TargetRef target = MakeTarget(d);
  std::wstring query;
  // When the disk spells the folder differently, the pair is recorded in listedSpelling_ under the
  // target's pointer, together with a copy of the target, and the listing queries the disk
  // spelling plus a backslash.
  if (disk != *target) {
    listedSpelling_[target.get()] = {target, disk};
    query = disk + L"\\";
  }
  // Site-data rows go under the browser's cookie group.
  ListDir(d, mask, Find_RootNode_ForBrowser(b, k == bo_CookieHTML5 ? bo_Cookie : k), b, k, recursive, inUse, added,
          extra, target, query.empty() ? nullptr : &query);
}

void TInternetCleaner2::AddSingleFile(const std::wstring& file, TBrowserType b, TObjectType k) {
  // Size -1 makes AddRow read the size, and the in-use check drops a missing or locked file.
  AddRow(Find_RootNode_ForBrowser(b, k), file, -1, b, k, true, L"", MakeTarget(str::ExtractFileDir(file)));
}

// ---------------------------------------------------------------------------------------------
std::wstring TInternetCleaner2::FireFoxPrefsCacheFolder(const std::wstring& profile) {
  std::wstring prefs = FUserDataPath_Roaming + kFireFoxProfiles + profile + L"\\prefs.js";
  std::string content;
  // A prefs.js that is missing or unreadable gives an empty folder, so no moved cache is searched.
  if (!ReadWholeFile(prefs, content, kMaxPrefsSize)) return {};
  return ParseFireFoxCacheParentFromPrefs(content);
}

void TInternetCleaner2::Search(TVirtualNode* /*RootNode*/, TBrowserType Browser, TObjectType ObjectType) {
  // The spelling cache lives for one search only, so folders renamed between searches are looked
  // up again.
  searchSpelling_.clear();
  static const TObjectType kKinds[] = {bo_Cache, bo_Cookie, bo_Session, bo_Other};
  // Only Firefox, Chrome and Chromium Edge are searched here; a request for another browser adds
  // nothing. A site-data request runs the cookie pass, which covers both kinds.
  for (TBrowserType b : {bt_FireFox, bt_Chrome, bt_EdgeChrome}) {
    if (Browser != bt_Any && Browser != b) continue;
    for (TObjectType k : kKinds) {
      bool wanted = ObjectType == bo_Any || ObjectType == k || (k == bo_Cookie && ObjectType == bo_CookieHTML5);
      if (!wanted || StopRequested()) continue;
      if (b == bt_FireFox)
        Search_FireFox(k);
      else
        Search_Chromium(b, k);
    }
  }
}

void TInternetCleaner2::Search_FireFox(TObjectType kind) {
  const std::wstring& R = FUserDataPath_Roaming;
  const std::wstring& L = FUserDataPath_Local;
  // Without a Roaming folder nothing is searched, not even crash reports.
  if (R.empty()) return;
  if (kind == bo_Other) AddTarget(R + L"Mozilla\\Firefox\\Crash Reports\\pending\\", L"*.*", bt_FireFox, bo_Other, false, false);
  if (FireFox_ProfileDirs.empty()) return;
  // A running Firefox skips the cache and cookie passes for every profile; the session and other
  // passes still run.
  bool running = (kind == bo_Cache || kind == bo_Cookie) && is_Browser_running(bt_FireFox);
  if (running) return;
  for (const auto& profile : FireFox_ProfileDirs) {
    // Messages are pumped before each profile so the window stays responsive and a stop request
    // can be seen.
    Application_ProcessMessages();
    if (StopRequested()) break;
    ++ProfilesSearched;
    std::wstring D = R + kFireFoxProfiles + profile;
    std::wstring DL = L.empty() ? L"" : L + kFireFoxProfiles + profile;
    switch (kind) {
      case bo_Cache: {
        AddTarget(D + L"\\Cache\\", L"*.*", bt_FireFox, bo_Cache, true, false);
        if (!DL.empty()) AddTarget(DL + L"\\Cache\\", L"*.*", bt_FireFox, bo_Cache, true, false);
        AddTarget(D + L"\\jumpListCache\\", L"*.ico", bt_FireFox, bo_Cache, false, false);
        if (!DL.empty()) AddTarget(DL + L"\\jumpListCache\\", L"*.ico", bt_FireFox, bo_Cache, false, false);
        std::wstring moved = FireFoxPrefsCacheFolder(profile);
        // A moved cache folder shorter than three characters, such as an empty text or "D:", is
        // ignored.
        if (moved.size() > 2)
          AddTarget(str::ExcludeTrailingBackslash(moved) + L"\\Cache\\", L"*.*", bt_FireFox, bo_Cache, true, false);
        if (!DL.empty()) {
          AddTarget(DL + L"\\Cache2\\", L"*.*", bt_FireFox, bo_Cache, true, false);
          AddTarget(DL + L"\\OfflineCache\\", L"*-0", bt_FireFox, bo_Cache, true, false);
          AddTarget(DL + L"\\startupCache\\", L"*.*", bt_FireFox, bo_Cache, true, false);
        }
        break;
      }
      case bo_Cookie: {
        std::wstring db = D + L"\\Cookies.sqlite";
        // The database is read only when it is not locked, unless
        // FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN allows a locked one.
        if (FileExistsW(db) && (FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN || !IsFileLocked(db)))
          Read_CookieRows(Find_RootNode_ForBrowser(bt_FireFox, bo_Cookie), bt_FireFox, db);
        if (FLAG_IGNORE_WEBSITEDATA_COOKIES) break;
        TVirtualNode* root = Find_RootNode_ForBrowser(bt_FireFox, bo_Cookie);
        for (const wchar_t* sub : {L"\\storage\\default\\", L"\\storage\\temporary\\"}) {
          std::wstring storage = D + sub;
          if (!DirectoryExistsW(storage)) continue;
          Stat_ScannedFolders.fetch_add(1);
          std::vector<std::wstring> sites;
          ListSubFolders(storage, sites);
          for (auto& site : sites) {
            std::wstring u = str::Upper(site);
            // Only folders whose names start with "HTTP" in any case count as site data; names
            // holding "ADDONS." are left out.
            if (u.rfind(L"HTTP", 0) != 0 || u.find(L"ADDONS.") != std::wstring::npos) continue;
            Stat_ScannedFolders.fetch_add(1);
            std::wstring folder = storage + site + L"\\";
            // The host comes from the folder's name. With FLAG_TRUST_WEBSITEDATA a trusted host's
            // folder is not listed; otherwise every file in it becomes a row that carries the
            // host.
            std::wstring host = Get_Final_Cookie(bt_FireFox, bo_CookieHTML5, folder);
            if (FLAG_TRUST_WEBSITEDATA && is_TrustedCookie(host)) continue;
            int added = 0;
            // ListDir is called directly, so these folders get no disk-spelling query.
            ListDir(folder, L"*.*", root, bt_FireFox, bo_CookieHTML5, true, false, added, host, MakeTarget(folder));
          }
        }
        break;
      }
      case bo_Session:
        AddSingleFile(D + L"\\sessionstore.js", bt_FireFox, bo_Session);
        // Backups match "sessionstore.bak*" in the profile folder itself, without recursion.
        AddTarget(D + L"\\", L"sessionstore.bak*", bt_FireFox, bo_Session, false, false);
        AddSingleFile(D + L"\\sessionCheckpoints.json", bt_FireFox, bo_Session);
        AddTarget(D + L"\\sessionstore-backups\\", L"*.*", bt_FireFox, bo_Session, false, false);
        break;
      case bo_Other:
        AddSingleFile(D + L"\\SiteSecurityServiceState.txt", bt_FireFox, bo_Other);
        break;
      default: break;
    }
  }
}

void TInternetCleaner2::Search_Chromium(TBrowserType b, TObjectType kind) {
  // Only the Default profile under User Data is searched.
  std::wstring B = ChromiumBase(FUserDataPath_Local, b);
  if (B.empty()) return;
  const std::wstring UD = B + L"User Data\\";
  const std::wstring DEF = UD + L"Default\\";
  switch (kind) {
    case bo_Cache: {
      // A running browser skips the whole cache pass.
      if (is_Browser_running(b)) return;
      struct Entry {
        std::wstring dir;
        const wchar_t* mask;
      };
      // The "*-journal" entry lists all of User Data recursively and overlaps the journal masks of
      // sub-folders; AddRow's journal set keeps each such file to one row.
      const Entry entries[] = {
          {DEF + L"Cache\\", L"*.*"},
          {DEF + L"Local Storage\\", L"*.localstorage-journal"},
          {DEF + L"Local Storage\\", L"http*.localstorage"},
          {DEF + L"Media Cache\\", L"*.*"},
          {DEF + L"GPUCache\\", L"*.*"},
          {UD, L"*-journal"},
          {UD + L"ShaderCache\\GPUCache\\", L"*.*"},
          {DEF + L"Service Worker\\ScriptCache\\", L"*.*"},
          {DEF + L"Service Worker\\Database\\", L"*.*"},
          {DEF + L"Service Worker\\CacheStorage\\", L"*.*"},
          {DEF + L"File System\\", L"*.*"},
          {UD + L"GrShaderCache\\GPUCache\\", L"*.*"},
          {DEF + L"Jump List Icons\\", L"*.tmp"},
          {DEF + L"Jump List IconsOld\\", L"*.tmp"},
      };
      for (const auto& e : entries) {
        if (StopRequested()) return;
        AddTarget(e.dir, e.mask, b, bo_Cache, true, false);
      }
      std::vector<std::wstring> ext;
      ListSubFolders(DEF + L"Storage\\ext\\", ext);
      // Each extension storage folder gets its own GPU cache target.
      for (auto& x : ext) AddTarget(DEF + L"Storage\\ext\\" + x + L"\\def\\GPUCache\\", L"*.*", b, bo_Cache, true, false);
      AddTarget(UD + L"Nurturing\\", L"*-journal", b, bo_Cache, true, false);
      break;
    }
    case bo_Cookie: {
      if (is_Browser_running(b)) return;
      TVirtualNode* root = Find_RootNode_ForBrowser(b, bo_Cookie);
      // Cookies may lie in Default or in Default\Network; each database that exists is read.
      for (const std::wstring& folder : {UD + L"Default", UD + L"Default\\Network\\"}) {
        if (!DirectoryExistsW(folder)) continue;
        std::wstring db = str::ExcludeTrailingBackslash(folder) + L"\\Cookies";
        if (FileExistsW(db) && (FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN || !IsFileLocked(db))) Read_CookieRows(root, b, db);
      }
      if (FLAG_IGNORE_WEBSITEDATA_COOKIES) return;
      std::wstring idb = DEF + L"IndexedDB\\";
      if (!DirectoryExistsW(idb)) return;
      Stat_ScannedFolders.fetch_add(1);
      std::vector<std::wstring> sites;
      ListSubFolders(idb, sites);
      for (auto& site : sites) {
        // Folders whose names contain "chrome-extension", in any case, are never listed.
        if (str::Upper(site).find(L"CHROME-EXTENSION") != std::wstring::npos) continue;
        std::wstring host = Get_Final_Cookie(b, bo_CookieHTML5, idb + site);
        if (FLAG_TRUST_WEBSITEDATA && is_TrustedCookie(host)) continue;
        Stat_ScannedFolders.fetch_add(1);
        int added = 0;
        std::wstring folder = idb + site + L"\\";
        ListDir(folder, L"*.*", root, b, bo_CookieHTML5, true, false, added, host, MakeTarget(folder));
      }
      break;
    }
    case bo_Session: {
      std::wstring P = UD + L"Default";
      if (!DirectoryExistsW(P)) return;
      // The session pass has no running check; AddSingleFile's in-use check drops files that are
      // locked.
      for (const wchar_t* f : {L"\\Current Session", L"\\Last Session", L"\\session.db", L"\\session.dbak"})
        AddSingleFile(P + f, b, bo_Session);
      for (const wchar_t* f : {L"\\Session Storage\\", L"\\Extension State\\", L"\\Sessions\\"})
        AddTarget(P + f, L"*.*", b, bo_Session, false, true);
      break;
    }
    case bo_Other:
      // Metrics files are listed without counting their folders.
      AddTarget(UD, L"*Metric*.pma", b, bo_Other, false, true, false);
      AddTarget(UD + L"BrowserMetrics\\", L"*.pma", b, bo_Other, false, true, false);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
void TInternetCleaner2::Read_CookieRows(TVirtualNode* RootNode, TBrowserType Browser, const std::wstring& dbFile) {
  if (!fTree) return;
  const bool ff = Browser == bt_FireFox;
  const std::wstring table = ff ? L"moz_cookies" : L"cookies";
  TSQLiteDatabase db;
  // The database is opened read-only. Open, table and query failures are logged and add no rows; a
  // missing table without an error adds nothing silently.
  if (!db.Open(dbFile, TSQLiteDatabase::Mode::ReadOnly)) {
    Log(L"** IC: cannot open " + dbFile + L": " + db.LastError());
    return;
  }
  bool error = false;
  if (!db.TableExists(table, error)) {
    if (error) Log(L"** IC: cannot read " + dbFile + L": " + db.LastError());
    return;
  }
  // Firefox rows carry ID and Chromium rows CREATION_UTC, used both as the row's name and as the
  // key value stored with the table and column names.
  TSQLiteStatement st(db, ff ? L"SELECT ID, HOST, NAME, VALUE FROM moz_cookies"
                             : L"SELECT HOST_KEY, CREATION_UTC, NAME, VALUE  FROM cookies");
  if (!st.Ok()) {
    Log(L"** IC: query failed on " + dbFile + L": " + db.LastError());
    return;
  }
  while (st.Step()) {
    std::wstring id, host, name, value;
    if (ff) {
      id = st.ColumnText(0);
      host = st.ColumnText(1);
    } else {
      host = st.ColumnText(0);
      id = st.ColumnText(1);
    }
    name = st.ColumnText(2);
    value = st.ColumnText(3);
    // One leading dot is stripped. The host holds no drive path, so Get_Final_Cookie returns it
    // unchanged.
    if (!host.empty() && host[0] == L'.') host.erase(0, 1);
    std::wstring cookieHost = Get_Final_Cookie(Browser, bo_Cookie, host);
    // Every database row is counted, trusted ones included.
    ++Stat_ScannedDBEntries;
    // Trusted cookies are skipped whatever FLAG_TRUST_WEBSITEDATA holds.
    if (is_TrustedCookie(cookieHost)) continue;
    TCleanerNode d;
    d.Browser = Browser;
    d.ObjectType = bo_Cookie;
    d.Deleted = false;
    // The size is an estimate. Example: host "example.com" (11), name "id" (2) and value "abc" (3)
    // give 11 + 2 + 3 + 21 = 37.
    d.Size = (int64_t)host.size() + (int64_t)name.size() + (int64_t)value.size() + 21;
    d.Location = host;
    d.DBFile = dbFile;
    d.Extra = cookieHost;
    d.Name = id;
    d.DBTable = table;
    d.DBKeyColumn = ff ? L"ID" : L"CREATION_UTC";
    d.DBKeyValue = id;
    AddCheckedRow(RootNode, std::move(d));
  }
  // A failed step ends the loop; the rows added before it stay.
  if (st.Failed()) Log(L"** IC: reading stopped early in " + dbFile + L": " + db.LastError());
}

// ---------------------------------------------------------------------------------------------
bool TInternetCleaner2::is_Browser_running(TBrowserType BrowserTyp) {
  // With FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN every browser counts as closed.
  if (FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN) return false;
  switch (BrowserTyp) {
    // A browser counts as running only when its data exists for this user and a process with its
    // image name runs. Legacy Edge needs more than one MicrosoftEdgeCP process instead.
    case bt_FireFox: return !FireFox_ProfileDirs.empty() && CountProcessesByName(L"firefox.exe") > 0;
    case bt_opera: return (!OperaPath.empty() || !OperaPath_Roaming.empty()) && CountProcessesByName(L"opera.exe") > 0;
    case bt_Chrome:
      return !FUserDataPath_Local.empty() && DirectoryExistsW(FUserDataPath_Local + L"Google\\Chrome\\User Data\\Default") &&
             CountProcessesByName(L"chrome.exe") > 0;
    case bt_Edge: {
      int n = CountProcessesByName(L"MicrosoftEdgeCP.exe");
      Log(L"Detect EdgeCP procs ; Count=" + str::IntToStr(n));
      return n > 1;
    }
    case bt_EdgeChrome:
      return !FUserDataPath_Local.empty() && DirectoryExistsW(FUserDataPath_Local + L"Microsoft\\Edge\\User Data\\Default") &&
             CountProcessesByName(L"msedge.exe") > 0;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
bool SameFileSystemObject(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  // Each path is opened for attributes only. Backup semantics let folders open, and a link is
  // opened as itself rather than its target. Any failure to open or query gives false.
  for (auto [path, info] : {std::pair{&a, &ia}, std::pair{&b, &ib}}) {
    UniqueKernelHandle h(CreateFileW(str::LongPath(*path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h || !GetFileInformationByHandle(h.get(), info)) return false;
  }
  // The volume serial together with the file index identifies one file-system object.
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

const std::wstring& TInternetCleaner2::DiskSpelling(const std::wstring& folder, TSpellings& known) {
  // Results are memoised per folder text, so each parent is looked up at most once per cache.
  auto it = known.find(folder);
  if (it != known.end()) return it->second;
  // Folder by folder from the drive root: each name as its directory entry spells it, taken only
  // when it differs from the text in case alone and names the very same folder (a case-sensitive
  // folder may hold both spellings). Anything else keeps the text as it is.
  std::wstring spelled = folder;
  const size_t k = folder.rfind(L'\\');
  // Only "X:\..." paths longer than a drive root are respelled. A trailing backslash, which puts k
  // at the end, or any other form keeps the text unchanged.
  const bool drive = folder.size() > 3 && folder[1] == L':' && folder[2] == L'\\';
  if (drive && k != std::wstring::npos && k >= 2 && k + 1 < folder.size()) {
    // The parent is spelled first by recursion; k == 2 means the parent is the drive root, such as
    // "C:\".
    std::wstring parent = k == 2 ? folder.substr(0, 3) : DiskSpelling(folder.substr(0, k), known);
    std::wstring name = folder.substr(k + 1);
    std::wstring asText = parent + (parent.back() == L'\\' ? L"" : L"\\") + name;
    // Names with wildcards are never queried, since such a find could return a different entry.
    if (name.find_first_of(L"*?") == std::wstring::npos) {
      WIN32_FIND_DATAW fd;
      UniqueFindHandle h(dyn::FindFirstFileBasic(str::LongPath(asText), fd, false));
      // Example: "C:\USERS" finds the entry "Users", which differs in case alone. If both open to
      // the same object, "C:\Users" is used, and its children build on it.
      if (h && name != fd.cFileName &&
          CompareStringOrdinal(fd.cFileName, -1, name.c_str(), (int)name.size(), TRUE) == CSTR_EQUAL) {
        std::wstring onDisk = asText.substr(0, asText.size() - name.size()) + fd.cFileName;
        if (SameFileSystemObject(asText, onDisk)) asText = std::move(onDisk);
      }
    }
    spelled = std::move(asText);
  }
  return known.emplace(folder, std::move(spelled)).first->second;
}

int TInternetCleaner2::Count_Objects(TVirtualNode* StartNode, TBrowserType Browser, TObjectType ObjectType,
                                     int& CheckedCount, int64_t& CheckedMB) {
  // The outputs are zeroed even when there is no tree.
  CheckedCount = 0;
  CheckedMB = 0;
  if (!fTree) return 0;
  int count = 0;
  auto visit = [&](TVirtualNode* n) {
    TCleanerNode* d = Data(n);
    if (!d || d->IsGroup || d->Browser != Browser) return;
    if (ObjectType != bo_Any && d->ObjectType != ObjectType) return;
    ++count;
    if (fTree->IsChecked(n)) {
      ++CheckedCount;
      CheckedMB += d->Size;
    }
  };
  // With a start node only its direct children are counted; otherwise every node of the tree is
  // visited. bo_Any counts every kind, and CheckedMB sums the sizes of checked rows.
  if (StartNode) {
    for (TVirtualNode* n = StartNode->FirstChild; n; n = n->NextSibling) visit(n);
  } else {
    fTree->ForEach(visit);
  }
  return count;
}

void TInternetCleaner2::Add_Images_To_ImagelistInternal_afterSearch() {
  if (!fTree) return;
  // The list is emptied and every ImageIndex reset to -1 first, so an index from an earlier search
  // never points at a wrong icon.
  if (FImageList_internal) ImageList_RemoveAll(FImageList_internal);
  std::map<std::wstring, int> byExt;
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    TCleanerNode* d = Data(n);
    if (!d) continue;
    d->ImageIndex = -1;
    if (d->IsGroup) continue;
    // Rows of Internet Explorer (except session and other), Opera and both Edges get a file-type
    // icon chosen by the text after the last dot of the name.
    bool wants = (d->Browser == bt_ie && d->ObjectType != bo_Session && d->ObjectType != bo_Other) ||
                 d->Browser == bt_opera || d->Browser == bt_Edge || d->Browser == bt_EdgeChrome;
    size_t dot = d->Name.rfind(L'.');
    if (!wants || dot == std::wstring::npos) continue;
    std::wstring ext = str::Upper(d->Name.substr(dot + 1));
    // One shell lookup per upper-cased extension; a failed lookup is cached as -1 too.
    auto it = byExt.find(ext);
    if (it == byExt.end()) {
      int index = -1;
      SHFILEINFOW sfi{};
      // SHGFI_USEFILEATTRIBUTES makes the shell answer from the extension alone without opening a
      // file. The icon is copied into the list and then destroyed.
      if (FImageList_internal && SHGetFileInfoW((L"." + ext).c_str(), FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi,
                                                SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES) &&
          sfi.hIcon) {
        index = ImageList_AddIcon(FImageList_internal, sfi.hIcon);
        DestroyIcon(sfi.hIcon);
      }
      it = byExt.emplace(ext, index).first;
    }
    d->ImageIndex = it->second;
  }
}

// Each column sorts by what it shows: the name, the location and the size. Group headers carry
// empty texts and no size, so they keep their order among themselves.
bool TInternetCleaner2::DefaultEvent_GetSortKey(TVirtualDrawTree& tree, TVirtualNode* n, int column, TVTSortKey& key) const {
  TCleanerNode* d = tree.GetNodeData<TCleanerNode>(n);
  if (!d) return false;
  switch (column) {
    case 0: key = TVTSortKey::OfText(d->Name); return true;
    case 1: key = TVTSortKey::OfText(d->Location); return true;
    case 2: key = TVTSortKey::OfInt(d->Size); return true;
    default: return false;
  }
}

int TInternetCleaner2::DefaultEvent_CompareNodes(TVirtualDrawTree& tree, TVirtualNode* a, TVirtualNode* b, int column) {
  // The comparison uses the keys from DefaultEvent_GetSortKey, so any column without a key there
  // has no order.
  return CompareNodesByKey(
      [this](TVirtualDrawTree& t, TVirtualNode* n, int c, TVTSortKey& k) { return DefaultEvent_GetSortKey(t, n, c, k); },
      tree, a, b, column);
}

void TInternetCleaner2::DefaultEvent_DrawNode(TVirtualDrawTree& tree, const TVTPaintInfo& info) {
  TCleanerNode* d = tree.GetNodeData<TCleanerNode>(info.Node);
  if (!d || d->IsGroup) return;  // the view paints the group headers
  switch (info.Column) {
    case 0: {
      // The browser's icon from the view's list; for Internet Explorer the row's file-type icon.
      TCellIcon icon = TCellIcon::FromImageList(ImageList_FixedIcons, -1);
      // Browsers not listed keep index -1 and show no icon; Internet Explorer uses the per-row
      // index from the internal list.
      switch (d->Browser) {
        case bt_Chrome: icon = TCellIcon::FromImageList(ImageList_FixedIcons, 4); break;
        case bt_FireFox: icon = TCellIcon::FromImageList(ImageList_FixedIcons, 2); break;
        case bt_opera: icon = TCellIcon::FromImageList(ImageList_FixedIcons, 3); break;
        case bt_Edge: icon = TCellIcon::FromImageList(ImageList_FixedIcons, 6); break;
        case bt_EdgeChrome: icon = TCellIcon::FromImageList(ImageList_FixedIcons, 7); break;
        case bt_ie: icon = TCellIcon::FromImageList(FImageList_internal, d->ImageIndex); break;
        default: break;
      }
      PaintResultCell(info, d->Name, icon, TCellLook{.IconSlot = true});
      break;
    }
    case 1: PaintResultCell(info, d->Location); break;
    // The size column shows the plain byte count; for cookie rows that is the estimate from
    // Read_CookieRows.
    case 2: PaintResultCell(info, str::IntToStr(d->Size)); break;
    default: break;
  }
}
