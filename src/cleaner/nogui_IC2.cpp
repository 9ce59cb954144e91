#include "cleaner/nogui_IC2.h"

#include <shellapi.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "app/AppContext.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Str.h"
#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "cleaner/CleanerTestHooks.h"
#include "ui/CellPainter.h"

std::atomic<int64_t> FoundBytesTotal{0};

namespace CleanerTestHooks {
void (*OnDatabaseOpened)(sqlite3* db) = nullptr;
unsigned long (*FolderEntryAttributes)(const wchar_t* path, unsigned long attributes) = nullptr;
}  // namespace CleanerTestHooks

namespace {

constexpr wchar_t kFireFoxProfiles[] = L"Mozilla\\Firefox\\Profiles\\";
constexpr int64_t kMaxPrefsSize = 4194304;

std::wstring ChromiumBase(const std::wstring& local, TBrowserType b) {
  if (local.empty()) return {};
  return local + (b == bt_Chrome ? L"Google\\Chrome\\" : L"Microsoft\\Edge\\");
}

bool IsStaticIdentifier(const std::wstring& s) {
  // Table and key column of a database row come from our own constants; anything else in a row
  // (a damaged or foreign tree) is refused rather than pasted into a statement.
  static const wchar_t* const kAllowed[] = {L"moz_cookies", L"cookies", L"ID", L"CREATION_UTC"};
  for (const wchar_t* a : kAllowed)
    if (s == a) return true;
  return false;
}

bool EndsWithJournal(const std::wstring& s) {
  static const wchar_t kSuffix[] = L"-journal";
  if (s.size() < 8) return false;
  for (size_t i = 0; i < 8; ++i) {
    wchar_t c = s[s.size() - 8 + i];
    if (c >= L'A' && c <= L'Z') c = (wchar_t)(c - L'A' + L'a');
    if (c != kSuffix[i]) return false;
  }
  return true;
}

int64_t FileSizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA fa;
  if (!GetFileAttributesExW(str::LongPath(path).c_str(), GetFileExInfoStandard, &fa)) return -1;
  return (int64_t)(((uint64_t)fa.nFileSizeHigh << 32) | fa.nFileSizeLow);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
std::wstring CleanerBrowserKey(TBrowserType b) {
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
  size_t t = 0, p = 0, starP = std::wstring_view::npos, starT = 0;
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
  return p == pattern.size();
}

bool FileMaskMatch(std::wstring_view name, std::wstring_view mask) {
  if (mask == L"*.*" || mask == L"*") return true;
  return WildcardMatch(name, mask);
}

std::wstring ParseFireFoxCacheParentFromPrefs(const std::string& content) {
  static const std::wstring kPattern = L"user_pref(\"browser.cache.disk.parent_directory\",";
  std::wstring text = str::Utf8ToWide(content);
  std::wstring last;
  bool found = false;
  for (auto& line : str::Split(text, L'\n')) {
    if (str::ContainsNoCase(line, kPattern)) {
      last = line;
      found = true;
    }
  }
  if (!found) return {};
  // The pattern is matched anywhere in the line, but the value is taken after as many characters
  // as the pattern has, counted from the line's start.
  std::wstring s = last.size() > kPattern.size() ? last.substr(kPattern.size()) : std::wstring();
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
  if (FImageList_internal) ImageList_Destroy(FImageList_internal);
  if (ImageList_FixedIcons) ImageList_Destroy(ImageList_FixedIcons);
}

void TInternetCleaner2::InitFromFolders(const TCleanerShellFolders& folders) {
  FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = false;
  FLAG_RECYCLEFILES = false;
  FLAG_SEARCHOTHERUSERFOLDERS_FIREFOX = FLAG_SEARCHOTHERUSERFOLDERS_CHROME = FLAG_SEARCHOTHERUSERFOLDERS_OPERA =
      FLAG_SEARCHOTHERUSERFOLDERS_EDGE = FLAG_SEARCHOTHERUSERFOLDERS_EDGECHROME = false;
  NewSearch();
  LIST_COOKIES_TRUST.clear();
  FLAG_TRUST_WEBSITEDATA = true;
  FLAG_IGNORE_WEBSITEDATA_COOKIES = false;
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
  FireFox_ProfileDirs.clear();
  if (!FUserDataPath_Roaming.empty()) ListSubFolders(FUserDataPath_Roaming + kFireFoxProfiles, FireFox_ProfileDirs);
}

void TInternetCleaner2::NewSearch() {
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
  return AddRow(RootNode, FullFileName, FileSize, BrowserType, objTyp, Check_if_FileInUse, ExtraInformation,
                MakeTarget(str::ExtractFileDir(FullFileName)));
}

TInternetCleaner2::TargetRef TInternetCleaner2::MakeTarget(const std::wstring& folder) {
  return std::make_shared<const std::wstring>(str::ExcludeTrailingBackslash(folder));
}

void TInternetCleaner2::AddCheckedRow(TVirtualNode* parent, TCleanerNode&& d) {
  TVirtualNode* n = fTree->AddChild(parent, std::move(d));
  // Set directly: a checked row under a checked header changes no header state, and the
  // per-row parent recount would make large caches quadratic.
  n->CheckType = TCheckType::ctCheckBox;
  n->CheckState = TCheckState::csCheckedNormal;
}

TCleanerNode* TInternetCleaner2::RowToDelete(TVirtualNode* n, TBrowserType Browser, TObjectType ObjectType) const {
  TCleanerNode* d = Data(n);
  if (!d || d->IsGroup || d->Deleted || !fTree->IsChecked(n)) return nullptr;
  if (Browser != bt_Any && d->Browser != Browser) return nullptr;
  if (ObjectType != bo_Any && d->ObjectType != ObjectType) return nullptr;
  return d;
}

bool TInternetCleaner2::AddRow(TVirtualNode* RootNode, std::wstring FullFileName, int64_t FileSize,
                               TBrowserType BrowserType, TObjectType objTyp, bool Check_if_FileInUse,
                               const std::wstring& ExtraInformation, const TargetRef& target,
                               const std::wstring* folder) {
  if (Check_if_FileInUse) {
    std::wstring lp = str::LongPath(FullFileName);
    if (!FileExistsW(FullFileName) || IsFileLocked(lp)) return false;
  }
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
  d.Size = FileSize >= 0 ? FileSize : FileSizeOf(FullFileName);
  // A listing passes the folder it built the path from: its copy is the row's location, and
  // the name starts right behind it.
  size_t k = folder ? folder->size() : FullFileName.rfind(L'\\');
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
  if (objTyp == bo_Cookie || objTyp == bo_CookieHTML5) d.Extra = ExtraInformation;
  d.TargetFolder = target;
  int64_t size = d.Size;
  AddCheckedRow(RootNode, std::move(d));
  FoundBytesTotal.fetch_add(size);
  return true;
}

void TInternetCleaner2::Add_FilesFromDir(const std::wstring& dir, const std::wstring& Filter, TVirtualNode* RootNode,
                                         TBrowserType Browser, TObjectType ObjectType, bool recursive,
                                         bool Check_if_FileInUse, int& FilesAdded,
                                         const std::wstring& ExtraInformation) {
  std::wstring d = str::IncludeTrailingBackslash(dir);
  ListDir(d, Filter, RootNode, Browser, ObjectType, recursive, Check_if_FileInUse, FilesAdded, ExtraInformation,
          MakeTarget(d));
}

void TInternetCleaner2::ListDir(const std::wstring& dir, const std::wstring& Filter, TVirtualNode* RootNode,
                                TBrowserType Browser, TObjectType ObjectType, bool recursive, bool Check_if_FileInUse,
                                int& FilesAdded, const std::wstring& ExtraInformation, const TargetRef& target,
                                const std::wstring* query) {
  if (StopRequested()) return;
  const std::wstring& q = query ? *query : dir;
  // One listing per folder: files are matched against the mask here, sub-folders taken from the
  // same listing. Links inside a target folder (junctions, symbolic links to folders) are never
  // entered, so nothing outside the folder a catalogue entry names is listed.
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(FindFirstFileExW(str::LongPath(q + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                      nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!h) return;
  std::vector<std::wstring> subDirs;
  const bool slashEnd = !dir.empty() && dir.back() == L'\\';
  const std::wstring folder(dir, 0, slashEnd ? dir.size() - 1 : 0);  // every row's location
  std::wstring full;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!recursive || fd.cFileName[0] == L'.') continue;
      DWORD attrs = fd.dwFileAttributes;
      if (CleanerTestHooks::FolderEntryAttributes) attrs = CleanerTestHooks::FolderEntryAttributes((dir + fd.cFileName).c_str(), attrs);
      if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
        Log(L"IC: link not followed: " + dir + fd.cFileName);
        continue;
      }
      subDirs.emplace_back(fd.cFileName);
    } else if (FileMaskMatch(fd.cFileName, Filter)) {
      int64_t size = (int64_t)(((uint64_t)fd.nFileSizeHigh << 32) | fd.nFileSizeLow);
      // Built at its exact length: "dir + name" would copy the folder and then grow the copy.
      size_t nameLen = wcslen(fd.cFileName);
      full.clear();
      full.reserve(dir.size() + nameLen);
      full.append(dir).append(fd.cFileName, nameLen);
      if (AddRow(RootNode, std::move(full), size, Browser, ObjectType, Check_if_FileInUse, ExtraInformation, target,
                 slashEnd ? &folder : nullptr))
        ++FilesAdded;
    }
  } while (FindNextFileW(h.get(), &fd));
  h.reset();
  for (auto& s : subDirs) {
    std::wstring sub = query ? q + s + L"\\" : std::wstring();
    ListDir(dir + s + L"\\", Filter, RootNode, Browser, ObjectType, recursive, Check_if_FileInUse, FilesAdded,
            ExtraInformation, target, query ? &sub : nullptr);
  }
}

void TInternetCleaner2::AddTarget(const std::wstring& dir, const std::wstring& mask, TBrowserType b, TObjectType k,
                                  bool recursive, bool inUse, bool countFolder, const std::wstring& extra) {
  if (dir.empty() || !DirectoryExistsW(dir)) return;
  if (countFolder) Stat_ScannedFolders.fetch_add(1);
  int added = 0;
  std::wstring d = str::IncludeTrailingBackslash(dir);
  // Catalogue names need not match the disk's case; the listing asks with the disk's spelling
  // (see TDeletePass) while the rows keep the catalogue's text.
  const std::wstring& disk = DiskSpelling(str::ExcludeTrailingBackslash(d), searchSpelling_);
  TargetRef target = MakeTarget(d);
  std::wstring query;
  if (disk != *target) {
    listedSpelling_[target.get()] = {target, disk};
    query = disk + L"\\";
  }
  ListDir(d, mask, Find_RootNode_ForBrowser(b, k == bo_CookieHTML5 ? bo_Cookie : k), b, k, recursive, inUse, added,
          extra, target, query.empty() ? nullptr : &query);
}

void TInternetCleaner2::AddSingleFile(const std::wstring& file, TBrowserType b, TObjectType k) {
  AddRow(Find_RootNode_ForBrowser(b, k), file, -1, b, k, true, L"", MakeTarget(str::ExtractFileDir(file)));
}

// ---------------------------------------------------------------------------------------------
std::wstring TInternetCleaner2::FireFoxPrefsCacheFolder(const std::wstring& profile) {
  std::wstring prefs = FUserDataPath_Roaming + kFireFoxProfiles + profile + L"\\prefs.js";
  int64_t size = FileSizeOf(prefs);
  if (size < 0 || size > kMaxPrefsSize) return {};
  UniqueKernelHandle h(CreateFileW(str::LongPath(prefs).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return {};
  std::string content((size_t)size, '\0');
  DWORD got = 0;
  if (size > 0 && !ReadFile(h.get(), content.data(), (DWORD)size, &got, nullptr)) return {};
  content.resize(got);
  return ParseFireFoxCacheParentFromPrefs(content);
}

void TInternetCleaner2::Search(TVirtualNode* /*RootNode*/, TBrowserType Browser, TObjectType ObjectType) {
  searchSpelling_.clear();
  static const TObjectType kKinds[] = {bo_Cache, bo_Cookie, bo_Session, bo_Other};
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
  if (R.empty()) return;
  if (kind == bo_Other) AddTarget(R + L"Mozilla\\Firefox\\Crash Reports\\pending\\", L"*.*", bt_FireFox, bo_Other, false, false);
  if (FireFox_ProfileDirs.empty()) return;
  bool running = (kind == bo_Cache || kind == bo_Cookie) && is_Browser_running(bt_FireFox);
  if (running) return;
  for (const auto& profile : FireFox_ProfileDirs) {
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
            if (u.rfind(L"HTTP", 0) != 0 || u.find(L"ADDONS.") != std::wstring::npos) continue;
            Stat_ScannedFolders.fetch_add(1);
            std::wstring folder = storage + site + L"\\";
            std::wstring host = Get_Final_Cookie(bt_FireFox, bo_CookieHTML5, folder);
            if (FLAG_TRUST_WEBSITEDATA && is_TrustedCookie(host)) continue;
            int added = 0;
            ListDir(folder, L"*.*", root, bt_FireFox, bo_CookieHTML5, true, false, added, host, MakeTarget(folder));
          }
        }
        break;
      }
      case bo_Session:
        AddSingleFile(D + L"\\sessionstore.js", bt_FireFox, bo_Session);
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
  std::wstring B = ChromiumBase(FUserDataPath_Local, b);
  if (B.empty()) return;
  const std::wstring UD = B + L"User Data\\";
  const std::wstring DEF = UD + L"Default\\";
  switch (kind) {
    case bo_Cache: {
      if (is_Browser_running(b)) return;
      struct Entry {
        std::wstring dir;
        const wchar_t* mask;
      };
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
      for (auto& x : ext) AddTarget(DEF + L"Storage\\ext\\" + x + L"\\def\\GPUCache\\", L"*.*", b, bo_Cache, true, false);
      AddTarget(UD + L"Nurturing\\", L"*-journal", b, bo_Cache, true, false);
      break;
    }
    case bo_Cookie: {
      if (is_Browser_running(b)) return;
      TVirtualNode* root = Find_RootNode_ForBrowser(b, bo_Cookie);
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
      for (const wchar_t* f : {L"\\Current Session", L"\\Last Session", L"\\session.db", L"\\session.dbak"})
        AddSingleFile(P + f, b, bo_Session);
      for (const wchar_t* f : {L"\\Session Storage\\", L"\\Extension State\\", L"\\Sessions\\"})
        AddTarget(P + f, L"*.*", b, bo_Session, false, true);
      break;
    }
    case bo_Other:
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
  if (!db.Open(dbFile, TSQLiteDatabase::Mode::ReadOnly)) {
    Log(L"** IC: cannot open " + dbFile + L": " + db.LastError());
    return;
  }
  bool error = false;
  if (!db.TableExists(table, error)) {
    if (error) Log(L"** IC: cannot read " + dbFile + L": " + db.LastError());
    return;
  }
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
    if (!host.empty() && host[0] == L'.') host.erase(0, 1);
    std::wstring cookieHost = Get_Final_Cookie(Browser, bo_Cookie, host);
    ++Stat_ScannedDBEntries;
    if (is_TrustedCookie(cookieHost)) continue;
    TCleanerNode d;
    d.Browser = Browser;
    d.ObjectType = bo_Cookie;
    d.Deleted = false;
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
  if (st.Failed()) Log(L"** IC: reading stopped early in " + dbFile + L": " + db.LastError());
}

// ---------------------------------------------------------------------------------------------
bool TInternetCleaner2::is_Browser_running(TBrowserType BrowserTyp) {
  if (FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN) return false;
  switch (BrowserTyp) {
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
namespace {
// A path that lexical resolution would leave as it is: no "." or ".." component and no forward
// slash (a name that merely starts with a dot also takes the resolving route, which keeps it).
bool IsPlainPath(std::wstring_view p) {
  return p.find(L"\\.") == std::wstring_view::npos && p.find(L'/') == std::wstring_view::npos;
}

// Whether two paths name the same file-system object (links not followed).
bool SameObject(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  for (auto [path, info] : {std::pair{&a, &ia}, std::pair{&b, &ib}}) {
    UniqueKernelHandle h(CreateFileW(str::LongPath(*path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h || !GetFileInformationByHandle(h.get(), info)) return false;
  }
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}
}  // namespace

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
        bool same = pass_.targetPlain && listed != listedSpelling_.end() && SameObject(*target, listed->second.second);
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

const std::wstring& TInternetCleaner2::DiskSpelling(const std::wstring& folder, TSpellings& known) {
  auto it = known.find(folder);
  if (it != known.end()) return it->second;
  // Folder by folder from the drive root: each name as its directory entry spells it, taken only
  // when it differs from the text in case alone and names the very same folder (a case-sensitive
  // folder may hold both spellings). Anything else keeps the text as it is.
  std::wstring spelled = folder;
  const size_t k = folder.rfind(L'\\');
  const bool drive = folder.size() > 3 && folder[1] == L':' && folder[2] == L'\\';
  if (drive && k != std::wstring::npos && k >= 2 && k + 1 < folder.size()) {
    std::wstring parent = k == 2 ? folder.substr(0, 3) : DiskSpelling(folder.substr(0, k), known);
    std::wstring name = folder.substr(k + 1);
    std::wstring asText = parent + (parent.back() == L'\\' ? L"" : L"\\") + name;
    if (name.find_first_of(L"*?") == std::wstring::npos) {
      WIN32_FIND_DATAW fd;
      UniqueFindHandle h(FindFirstFileExW(str::LongPath(asText).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                          nullptr, 0));
      if (h && name != fd.cFileName &&
          CompareStringOrdinal(fd.cFileName, -1, name.c_str(), (int)name.size(), TRUE) == CSTR_EQUAL) {
        std::wstring onDisk = asText.substr(0, asText.size() - name.size()) + fd.cFileName;
        if (SameObject(asText, onDisk)) asText = std::move(onDisk);
      }
    }
    spelled = std::move(asText);
  }
  return known.emplace(folder, std::move(spelled)).first->second;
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

int TInternetCleaner2::Count_Objects(TVirtualNode* StartNode, TBrowserType Browser, TObjectType ObjectType,
                                     int& CheckedCount, int64_t& CheckedMB) {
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
  if (StartNode) {
    for (TVirtualNode* n = StartNode->FirstChild; n; n = n->NextSibling) visit(n);
  } else {
    fTree->ForEach(visit);
  }
  return count;
}

void TInternetCleaner2::Add_Images_To_ImagelistInternal_afterSearch() {
  if (!fTree) return;
  if (FImageList_internal) ImageList_RemoveAll(FImageList_internal);
  std::map<std::wstring, int> byExt;
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    TCleanerNode* d = Data(n);
    if (!d) continue;
    d->ImageIndex = -1;
    if (d->IsGroup) continue;
    bool wants = (d->Browser == bt_ie && d->ObjectType != bo_Session && d->ObjectType != bo_Other) ||
                 d->Browser == bt_opera || d->Browser == bt_Edge || d->Browser == bt_EdgeChrome;
    size_t dot = d->Name.rfind(L'.');
    if (!wants || dot == std::wstring::npos) continue;
    std::wstring ext = str::Upper(d->Name.substr(dot + 1));
    auto it = byExt.find(ext);
    if (it == byExt.end()) {
      int index = -1;
      SHFILEINFOW sfi{};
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

int TInternetCleaner2::DefaultEvent_CompareNodes(TVirtualDrawTree& tree, TVirtualNode* a, TVirtualNode* b, int column) {
  TCleanerNode* x = tree.GetNodeData<TCleanerNode>(a);
  TCleanerNode* y = tree.GetNodeData<TCleanerNode>(b);
  if (!x || !y) return 0;
  auto cmp = [](const std::wstring& s, const std::wstring& t) {
    int c = str::Upper(s).compare(str::Upper(t));
    return c == 0 ? 0 : c < 0 ? -1 : 1;
  };
  switch (column) {
    case 0: return cmp(x->Name, y->Name);
    case 1: return cmp(x->Location, y->Location);
    case 2: return CompareInt64(x->Size, y->Size);
    default: return 0;
  }
}

void TInternetCleaner2::DefaultEvent_DrawNode(TVirtualDrawTree& tree, const TVTPaintInfo& info) {
  TCleanerNode* d = tree.GetNodeData<TCleanerNode>(info.Node);
  if (!d || d->IsGroup) return;  // the view paints the group headers
  switch (info.Column) {
    case 0: {
      // The browser's icon from the view's list; for Internet Explorer the row's file-type icon.
      TCellIcon icon = TCellIcon::FromImageList(ImageList_FixedIcons, -1);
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
    case 2: PaintResultCell(info, str::IntToStr(d->Size)); break;
    default: break;
  }
}
