/*
 * Builds a fake user account on disk for the cleaner: the AppData folders, a browser profile with
 * a cookie database in one layout, and one or two profiles with a cookie database in another
 * layout, all chosen by TFixtureOptions. BuildAccount lays out the root, Roaming and Local paths,
 * then calls BuildFireFox and BuildChromium, which fill folders through MakeFile, MakeFileText and
 * MakeFolders. Contents come from one random engine shared across the process, so names from Hex,
 * file bytes and some sizes differ from run to run. The returned TAccountFixture holds the paths
 * and cookie lists that were written. The builders ignore failures of the file and database
 * helpers.
 */
#include "CleanerFixture.h"

#include <windows.h>

#include <random>

#include "app/Str.h"
#include "browserdata/SQLiteDb.h"

namespace cleaner_fixture {

namespace {
// One engine per process, seeded from std::random_device on first use, so fixture contents cannot
// be reproduced from run to run.
std::mt19937& Rng() {
  static std::mt19937 rng(std::random_device{}());
  return rng;
}

// Returns n digits from 0-9 and uppercase A-F, one draw each, such as a 40-digit name for a cache
// entry.
std::wstring Hex(size_t n) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring s;
  for (size_t i = 0; i < n; ++i) s += kDigits[Rng()() % 16];
  return s;
}

// Each byte is the low 8 bits of one draw; n of 0 gives an empty string.
std::string RandomBytes(size_t n) {
  std::string s(n, '\0');
  for (auto& c : s) c = (char)(Rng()() & 0xFF);
  return s;
}

// Creates the parent folders, removes any old file and writes an empty one, then returns whether
// the read-write open succeeded, so the schema is always built on an empty database.
bool NewDatabase(const std::wstring& file, TSQLiteDatabase& db) {
  MakeFolders(str::ExtractFileDir(file));
  DeleteFileW(file.c_str());
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return db.Open(file, TSQLiteDatabase::Mode::ReadWrite);
}
}  // namespace

// Creates the folder and its missing parents, for example C:\a\b creates C:\a first and then
// C:\a\b. A trailing backslash is ignored. An existing path returns true only if it is a
// directory. The recursion stops at a parent of two characters or fewer, such as a drive "C:", or
// at one that equals the path itself. A parent's failure is not checked; the final
// CreateDirectoryW decides the result.
bool MakeFolders(const std::wstring& path) {
  std::wstring p = str::ExcludeTrailingBackslash(path);
  if (p.empty()) return false;
  DWORD a = GetFileAttributesW(str::LongPath(p).c_str());
  if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  std::wstring parent = str::ExtractFileDir(p);
  if (!parent.empty() && parent != p && parent.size() > 2) MakeFolders(parent);
  return CreateDirectoryW(str::LongPath(p).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Creates the file, truncating any older one, after making its folder. Empty content skips
// WriteFile, so written stays 0 and the call succeeds. Otherwise it succeeds only if one WriteFile
// wrote every byte.
bool MakeFileText(const std::wstring& path, const std::string& content) {
  MakeFolders(str::ExtractFileDir(path));
  HANDLE h = CreateFileW(str::LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = content.empty() || WriteFile(h, content.data(), (DWORD)content.size(), &written, nullptr);
  CloseHandle(h);
  return ok && written == content.size();
}

// A size of 0 gives an empty file; any other size gives random bytes of that size.
bool MakeFile(const std::wstring& path, size_t size) { return MakeFileText(path, RandomBytes(size)); }

// The first field becomes the row id in MakeFireFoxCookies, and creation and access times are
// derived from it.
std::vector<TFixtureCookie> DefaultFireFoxCookies() {
  return {{1, L".example.com", L"_ga", L"GA1.2.1234567890.1700000000"},
          {2, L"www.example.com", L"session", L"a81f0c"},
          {3, L"news.example.org", L"consent", L"yes"},
          {4, L".safe-bank.test", L"auth", L"t0k3n"},
          {5, L"ads.tracker.test", L"uid", L"9f8e7d6c5b4a"}};
}

// The first field is used as creation_utc, and last access and last update times are derived from
// it. The values are empty because MakeChromiumCookies writes random bytes to encrypted_value.
std::vector<TFixtureCookie> DefaultChromiumCookies() {
  return {{13350000000000001LL, L".example.com", L"_ga", L""},
          {13350000000000002LL, L"www.example.com", L"session", L""},
          {13350000000000003LL, L"news.example.org", L"consent", L""},
          {13350000000000004LL, L".safe-bank.test", L"auth", L""},
          {13350000000000005LL, L"ads.tracker.test", L"uid", L""}};
}

// Returns false at the first failing statement and leaves a partly filled database. The unique
// constraint on (name, host, path, originAttributes) makes two cookies with the same name and host
// fail, because path and originAttributes are fixed.
bool MakeFireFoxCookies(const std::wstring& file, const std::vector<TFixtureCookie>& cookies) {
  TSQLiteDatabase db;
  if (!NewDatabase(file, db)) return false;
  // The layout of current Firefox releases (schema 14), kept in write-ahead-log mode as Firefox does.
  if (!db.Exec(L"PRAGMA journal_mode=WAL; PRAGMA user_version=14;"
               L"CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '', "
               L"name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, "
               L"creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0, "
               L"sameSite INTEGER DEFAULT 0, rawSameSite INTEGER DEFAULT 0, schemeMap INTEGER DEFAULT 0, "
               L"isPartitionedAttributeSet INTEGER DEFAULT 0, "
               L"CONSTRAINT moz_uniqueid UNIQUE (name, host, path, originAttributes))"))
    return false;
  for (const auto& c : cookies) {
    TSQLiteStatement st(db, L"INSERT INTO moz_cookies (id, originAttributes, name, value, host, path, expiry, "
                            L"lastAccessed, creationTime, isSecure, isHttpOnly, inBrowserElement, sameSite, "
                            L"rawSameSite, schemeMap) VALUES (?, '', ?, ?, ?, '/', 1790000000, ?, ?, 1, 0, 0, 0, 0, 2)");
    // The five placeholders take id, name, value, host, and a time used for both lastAccessed and
    // creationTime. The time is 1700000000000000 plus the key, so key 3 gives 1700000000000003.
    st.Bind(1, c.Key).Bind(2, c.Name).Bind(3, c.Value).Bind(4, c.Host).Bind(5, (int64_t)1700000000000000LL + c.Key)
        .Bind(6, (int64_t)1700000000000000LL + c.Key);
    if (!st.Execute()) return false;
  }
  return true;
}

// Writes the meta rows and then one row per cookie. The unique index makes a repeated host and
// name fail the insert and return false, because every row has the same path, site key, scheme,
// port and ancestor flag.
bool MakeChromiumCookies(const std::wstring& file, const std::vector<TFixtureCookie>& cookies) {
  TSQLiteDatabase db;
  if (!NewDatabase(file, db)) return false;
  // The layout of current Chrome and Edge releases (cookie database version 24).
  if (!db.Exec(L"CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
               L"INSERT INTO meta VALUES('mmap_status','-1'),('version','24'),('last_compatible_version','24');"
               L"CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,"
               L"top_frame_site_key TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,"
               L"encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,"
               L"is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,"
               L"has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,"
               L"samesite INTEGER NOT NULL,source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,"
               L"last_update_utc INTEGER NOT NULL,source_type INTEGER NOT NULL,"
               L"has_cross_site_ancestor INTEGER NOT NULL);"
               L"CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, top_frame_site_key, "
               L"has_cross_site_ancestor, name, path, source_scheme, source_port);"))
    return false;
  for (const auto& c : cookies) {
    // Current releases keep the value encrypted ("v10" + AES-GCM); random bytes stand in for it.
    std::string enc = "v10" + RandomBytes(12 + 16 + 8 + (size_t)(Rng()() % 24));
    TSQLiteStatement st(db, L"INSERT INTO cookies VALUES (?, ?, '', ?, ?, ?, '/', 13400000000000000, 1, 0, ?, 1, 1, "
                            L"1, 0, 2, 443, ?, 0, 0)");
    // Seven placeholders fill creation_utc, host_key, name, value, encrypted_value,
    // last_access_utc and last_update_utc, and the literals fill the other thirteen of the twenty
    // columns. Key 13350000000000001 gives a last access of 13350000000000001 + 1000 =
    // 13350000000001001 and a last update of 13350000000002001.
    st.Bind(1, c.Key).Bind(2, c.Host).Bind(3, c.Name).Bind(4, c.Value).BindBlob(5, enc.data(), (int)enc.size())
        .Bind(6, c.Key + 1000).Bind(7, c.Key + 2000);
    if (!st.Execute()) return false;
  }
  return true;
}

// The profile folder name appears twice, as the Roaming and Local profile paths and as the
// relative Path in profiles.ini, so both must change together.
static void BuildFireFox(TAccountFixture& f, const TFixtureOptions& o) {
  f.FireFoxProfileName = L"k3x9f2ab.default-release";
  f.FireFoxProfile = f.Roaming + L"Mozilla\\Firefox\\Profiles\\" + f.FireFoxProfileName;
  f.FireFoxLocalProfile = f.Local + L"Mozilla\\Firefox\\Profiles\\" + f.FireFoxProfileName;
  const std::wstring& D = f.FireFoxProfile;
  const std::wstring& DL = f.FireFoxLocalProfile;
  MakeFileText(f.Roaming + L"Mozilla\\Firefox\\profiles.ini",
               "[Profile0]\r\nName=default-release\r\nIsRelative=1\r\nPath=Profiles/k3x9f2ab.default-release\r\n");
  f.FireFoxCookies = DefaultFireFoxCookies();
  MakeFireFoxCookies(D + L"\\cookies.sqlite", f.FireFoxCookies);
  std::string prefs = "// Mozilla User Preferences\r\n\r\nuser_pref(\"browser.startup.page\", 3);\r\n";
  // With a moved cache parent, prefs.js names the parent_directory preference twice, first an old
  // folder and then the given one. Backslashes are doubled for the quoted string, so D:\Cache is
  // written as D:\\Cache. The six entries made there have sizes 200, 237, 274, 311, 348 and 385.
  if (!o.MovedCacheParent.empty()) {
    prefs += "user_pref(\"browser.cache.disk.parent_directory\", \"C:\\\\Old\\\\Place\");\r\n";
    prefs += "user_pref(\"browser.cache.disk.parent_directory\", \"" +
             str::WideToUtf8(str::ReplaceAll(o.MovedCacheParent, L"\\", L"\\\\")) + "\");\r\n";
    for (int i = 0; i < 6; ++i) MakeFile(o.MovedCacheParent + L"\\Cache\\entries\\" + Hex(40), 200 + i * 37);
    MakeFile(o.MovedCacheParent + L"\\Cache\\index", 4096);
  }
  // Appended after the cache lines, so prefs.js always ends with this preference.
  prefs += "user_pref(\"privacy.sanitize.pending\", \"[]\");\r\n";
  MakeFileText(D + L"\\prefs.js", prefs);
  MakeFile(D + L"\\places.sqlite", 4096);  // never a cleaner target
  MakeFile(D + L"\\sessionstore.js", 5200);
  MakeFile(D + L"\\sessionstore.bak-20240101", 4100);
  MakeFile(D + L"\\sessionCheckpoints.json", 288);
  MakeFile(D + L"\\sessionstore-backups\\recovery.jsonlz4", 9000);
  MakeFile(D + L"\\sessionstore-backups\\recovery.baklz4", 8800);
  MakeFile(D + L"\\sessionstore-backups\\previous.jsonlz4", 7000);
  MakeFile(D + L"\\SiteSecurityServiceState.txt", 640);
  // Site data: origins with an http(s) scheme are listed; extension and addons. origins never.
  MakeFile(D + L"\\storage\\default\\https+++www.example.com\\ls\\data.sqlite", 6144);
  MakeFile(D + L"\\storage\\default\\https+++www.example.com\\ls\\usage", 12);
  MakeFile(D + L"\\storage\\default\\https+++www.example.com\\idb\\3870112724rsegmnoittet-es.sqlite", 49152);
  MakeFile(D + L"\\storage\\default\\https+++www.example.com\\.metadata-v2", 64);
  MakeFile(D + L"\\storage\\default\\https+++safe-bank.test\\ls\\data.sqlite", 6144);
  MakeFile(D + L"\\storage\\default\\https+++addons.mozilla.org\\ls\\data.sqlite", 6144);
  MakeFile(D + L"\\storage\\default\\moz-extension+++0b1c2d3e-4f50-4a6b-8c7d-9e0f1a2b3c4d\\idb\\x.sqlite", 8192);
  MakeFile(D + L"\\storage\\temporary\\http+++shop.test\\cache\\morgue\\1\\{a1b2c3}.final", 3000);
  MakeFile(D + L"\\storage\\permanent\\chrome\\idb\\2918063365piupsah.sqlite", 8192);
  // Local profile: the disk cache and its neighbours.
  for (int i = 0; i < o.CacheFiles; ++i) MakeFile(DL + L"\\cache2\\entries\\" + Hex(40), 150 + (size_t)(Rng()() % 4000));
  MakeFile(DL + L"\\cache2\\index", 2048);
  MakeFolders(DL + L"\\cache2\\doomed");
  MakeFile(DL + L"\\startupCache\\startupCache.8.little", 30000);
  MakeFile(DL + L"\\startupCache\\scriptCache-current.bin", 20000);
  MakeFile(DL + L"\\jumpListCache\\a1B2c3D4e5.ico", 1150);
  MakeFile(DL + L"\\jumpListCache\\f6G7h8I9j0.ico", 1150);
  MakeFile(DL + L"\\jumpListCache\\readme.txt", 10);
  MakeFile(DL + L"\\OfflineCache\\index.sqlite", 4096);
  MakeFile(DL + L"\\OfflineCache\\1\\2\\A1B2C3D4E5-0", 512);
  MakeFile(f.Roaming + L"Mozilla\\Firefox\\Crash Reports\\pending\\3f1e0c4a-6b2d-4f7e-9a1c-5d8e7f6a4b3c.dmp", 180000);
  MakeFile(f.Roaming + L"Mozilla\\Firefox\\Crash Reports\\pending\\3f1e0c4a-6b2d-4f7e-9a1c-5d8e7f6a4b3c.extra", 2500);
  MakeFile(f.Roaming + L"Mozilla\\Firefox\\Crash Reports\\InstallTime20240101000000", 10);
}

// Builds the same layout below any base; BuildAccount calls it once for each of two bases under
// Local. Each call sets f.ChromiumCookies again to the same default list. Local State lists a
// single profile, Default, which is where every profile file goes.
static void BuildChromium(TAccountFixture& f, const std::wstring& base, const TFixtureOptions& o) {
  const std::wstring UD = base + L"User Data\\";
  const std::wstring DEF = UD + L"Default\\";
  MakeFileText(UD + L"Local State", "{\"profile\":{\"info_cache\":{\"Default\":{}}}}");
  MakeFileText(UD + L"Last Version", "120.0.6099.130");
  MakeFile(DEF + L"Cache\\Cache_Data\\index", 24);
  for (int i = 0; i < 4; ++i) MakeFile(DEF + L"Cache\\Cache_Data\\data_" + std::to_wstring(i), 8192);
  // Names are f_ followed by six lowercase hex digits, counted from 1; i = 26 gives f_00001a.
  // Sizes run from 100 to 5099 bytes.
  for (int i = 1; i <= o.CacheFiles; ++i) {
    wchar_t name[32];
    swprintf(name, 32, L"f_%06x", i);
    MakeFile(DEF + L"Cache\\Cache_Data\\" + name, 100 + (size_t)(Rng()() % 5000));
  }
  MakeFile(DEF + L"Code Cache\\js\\index", 24);  // not a target
  MakeFile(DEF + L"GPUCache\\index", 24);
  MakeFile(DEF + L"GPUCache\\data_0", 8192);
  MakeFile(DEF + L"GPUCache\\data_1", 270336);
  f.ChromiumCookies = DefaultChromiumCookies();
  MakeChromiumCookies(DEF + L"Network\\Cookies", f.ChromiumCookies);
  // The journal files are empty, as MakeFile with size 0 writes them.
  MakeFile(DEF + L"Network\\Cookies-journal", 0);
  MakeFile(DEF + L"History", 4096);  // not a target
  MakeFile(DEF + L"History-journal", 0);
  MakeFile(DEF + L"Local Storage\\leveldb\\000003.log", 1200);
  MakeFileText(DEF + L"Local Storage\\leveldb\\CURRENT", "MANIFEST-000001\n");
  MakeFile(DEF + L"Local Storage\\https_www.example.com_0.localstorage", 3072);
  MakeFile(DEF + L"Local Storage\\https_www.example.com_0.localstorage-journal", 512);
  // Four site folders, each holding the same five database files. Two of the names have an
  // extension scheme, in different letter case.
  for (const wchar_t* site : {L"https_www.example.com_0.indexeddb.leveldb", L"https_safe-bank.test_0.indexeddb.leveldb",
                              L"chrome-extension_nmmhkkegccagdldgiimedpiccmgmieda_0.indexeddb.leveldb",
                              L"Chrome-Extension_ghbmnnjooekpmoecnnnilnnbdlolhkhi_0.indexeddb.leveldb"}) {
    std::wstring d = DEF + L"IndexedDB\\" + site + L"\\";
    MakeFile(d + L"000003.log", 800);
    MakeFileText(d + L"CURRENT", "MANIFEST-000001\n");
    MakeFile(d + L"LOCK", 0);
    MakeFile(d + L"LOG", 300);
    MakeFile(d + L"MANIFEST-000001", 41);
  }
  MakeFile(DEF + L"IndexedDB\\https_www.example.com_0.indexeddb.blob\\1\\00\\3", 2000);
  MakeFile(DEF + L"Sessions\\Session_13350000000000000", 12000);
  MakeFile(DEF + L"Sessions\\Tabs_13350000000000000", 3000);
  for (const wchar_t* n : {L"000003.log", L"LOG", L"MANIFEST-000001"}) {
    MakeFile(DEF + L"Session Storage\\" + n, 300);
    MakeFile(DEF + L"Extension State\\" + n, 200);
  }
  MakeFile(DEF + L"Current Session", 1500);
  MakeFile(DEF + L"Last Session", 1400);
  MakeFile(DEF + L"Service Worker\\CacheStorage\\" + Hex(40) + L"\\index.txt", 300);
  MakeFile(DEF + L"Service Worker\\ScriptCache\\index", 24);
  MakeFile(DEF + L"Service Worker\\Database\\000003.log", 700);
  MakeFile(DEF + L"File System\\Origins\\000003.log", 100);
  MakeFile(DEF + L"Jump List Icons\\JLI1A2B.tmp", 1150);
  MakeFile(DEF + L"Storage\\ext\\nmmhkkegccagdldgiimedpiccmgmieda\\def\\GPUCache\\data_0", 8192);
  MakeFile(UD + L"ShaderCache\\GPUCache\\data_0", 8192);
  MakeFile(UD + L"GrShaderCache\\GPUCache\\data_0", 8192);
  MakeFile(UD + L"GrShaderCache\\GPUCache\\index", 24);
  MakeFile(UD + L"Nurturing\\campaign_history-journal", 0);
  MakeFile(UD + L"BrowserMetrics\\BrowserMetrics-6560A1B2-1F3C.pma", 65536);
  MakeFile(UD + L"BrowserMetrics-spare.pma", 65536);
  MakeFile(UD + L"Crashpad\\reports\\" + Hex(8) + L".dmp", 5000);  // not a target
}

// Root is usersRoot without its trailing backslash plus account. Roaming and Local end with a
// backslash because the builders append names to them directly. ChromeUserData and EdgeUserData
// are set even when those profiles are not built. The profile and cookie fields of the other
// layout are filled only when o.Firefox is set.
TAccountFixture BuildAccount(const std::wstring& usersRoot, const std::wstring& account, const TFixtureOptions& o) {
  TAccountFixture f;
  f.Root = str::ExcludeTrailingBackslash(usersRoot) + L"\\" + account;
  f.Roaming = f.Root + L"\\AppData\\Roaming\\";
  f.Local = f.Root + L"\\AppData\\Local\\";
  MakeFolders(f.Roaming);
  MakeFolders(f.Local);
  MakeFolders(f.Root + L"\\AppData\\LocalLow");
  if (o.Firefox) BuildFireFox(f, o);
  f.ChromeUserData = f.Local + L"Google\\Chrome\\User Data\\";
  f.EdgeUserData = f.Local + L"Microsoft\\Edge\\User Data\\";
  if (o.Chrome) BuildChromium(f, f.Local + L"Google\\Chrome\\", o);
  if (o.Edge) BuildChromium(f, f.Local + L"Microsoft\\Edge\\", o);
  return f;
}

}  // namespace cleaner_fixture
