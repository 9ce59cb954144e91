/*
 * Creates browser-shaped test data: SQLite databases in the layouts Chromium, Edge and Firefox
 * use, Firefox logins.json text, browser timestamps, and the AppData folder tree of one account.
 * TFixtureDb owns one sqlite3 connection. CreateDatabase first removes any earlier database and
 * its -wal/-shm files, then runs the scripts for the chosen Schema. Exec, QueryText and QueryInt
 * each open their own short-lived connection, so they can be called in any order after the file
 * exists. TProfileLayout keeps the Local and Roaming folders with a trailing backslash, and its
 * file helpers create the browser's profile folder before returning a path, so callers can write
 * to it at once.
 */
#include "gen_browser_fixtures.h"

#include <windows.h>

#include <random>
#include <sqlite3.h>

namespace fixtures {
namespace {

// Converts in two calls: the first, given a null buffer, returns the UTF-8 byte count; the second
// fills a string of that size. Passing size() rather than -1 leaves no terminating null inside the
// result. The early return matters because the API rejects a zero length. A failed conversion
// yields n = 0 and thus an empty string.
std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), s.data(), n, nullptr, nullptr);
  return s;
}

// Schemas as the browsers create them (columns, order and types as in their own CREATE texts).
const char kChromiumHistoryCommon[] =
    "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
    "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,"
    "visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,"
    "last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);"
    "CREATE TABLE keyword_search_terms (keyword_id INTEGER NOT NULL,url_id INTEGER NOT NULL,"
    "term LONGVARCHAR NOT NULL,normalized_term LONGVARCHAR NOT NULL);"
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY,guid VARCHAR NOT NULL,current_path LONGVARCHAR NOT NULL,"
    "target_path LONGVARCHAR NOT NULL,start_time INTEGER NOT NULL,received_bytes INTEGER NOT NULL,"
    "total_bytes INTEGER NOT NULL,state INTEGER NOT NULL,danger_type INTEGER NOT NULL,"
    "interrupt_reason INTEGER NOT NULL,hash BLOB NOT NULL,end_time INTEGER NOT NULL,opened INTEGER NOT NULL,"
    "last_access_time INTEGER NOT NULL,transient INTEGER NOT NULL,referrer VARCHAR NOT NULL,"
    "site_url VARCHAR NOT NULL,embedder_download_data VARCHAR NOT NULL,tab_url VARCHAR NOT NULL,"
    "tab_referrer_url VARCHAR NOT NULL,http_method VARCHAR NOT NULL,by_ext_id VARCHAR NOT NULL,"
    "by_ext_name VARCHAR NOT NULL,by_web_app_id VARCHAR NOT NULL,etag VARCHAR NOT NULL,"
    "last_modified VARCHAR NOT NULL,mime_type VARCHAR(255) NOT NULL,original_mime_type VARCHAR(255) NOT NULL);"
    "CREATE TABLE downloads_url_chains (id INTEGER NOT NULL,chain_index INTEGER NOT NULL,url LONGVARCHAR NOT NULL,"
    " PRIMARY KEY (id, chain_index) );"
    "CREATE TABLE segments (id INTEGER PRIMARY KEY,name VARCHAR,url_id INTEGER NON NULL);"
    "CREATE INDEX urls_url_index ON urls (url);"
    "CREATE INDEX keyword_search_terms_index1 ON keyword_search_terms (keyword_id, normalized_term);"
    "CREATE INDEX keyword_search_terms_index2 ON keyword_search_terms (url_id);"
    "CREATE INDEX keyword_search_terms_index3 ON keyword_search_terms (term);"
    "INSERT INTO meta VALUES('version','70'),('last_compatible_version','16');";

// The current Chromium visits table, which has opener_visit, the originator_* columns,
// external_referrer_url and an AUTOINCREMENT id. It is combined with kChromiumHistoryCommon for
// Schema::ChromiumHistory.
const char kChromiumVisitsCurrent[] =
    "CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,"
    "from_visit INTEGER,external_referrer_url TEXT,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,"
    "visit_duration INTEGER DEFAULT 0 NOT NULL,incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL,"
    "opener_visit INTEGER,originator_cache_guid TEXT,originator_visit_id INTEGER,originator_from_visit INTEGER,"
    "originator_opener_visit INTEGER,is_known_to_sync BOOLEAN DEFAULT FALSE NOT NULL,"
    "consider_for_ntp_most_visited BOOLEAN DEFAULT FALSE NOT NULL,visited_link_id INTEGER DEFAULT 0 NOT NULL,"
    "app_id TEXT);"
    "CREATE INDEX visits_url_index ON visits (url);CREATE INDEX visits_from_index ON visits (from_visit);"
    "CREATE INDEX visits_time_index ON visits (visit_time);";

// An older visits layout without the opener, originator and referrer columns and with a plain
// INTEGER PRIMARY KEY. It is used for Schema::ChromiumHistoryNoOpener, so code reading history can
// be tested against a database that lacks those columns.
const char kChromiumVisitsOld[] =
    "CREATE TABLE visits(id INTEGER PRIMARY KEY,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,"
    "from_visit INTEGER,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,"
    "visit_duration INTEGER DEFAULT 0 NOT NULL,incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL);"
    "CREATE INDEX visits_url_index ON visits (url);CREATE INDEX visits_from_index ON visits (from_visit);"
    "CREATE INDEX visits_time_index ON visits (visit_time);";

// Web Data: autofill entries, the split autofill profile tables, credit_cards and keywords, with
// meta version 122. It is run alone for Chromium and followed by kEdgeExtended for Edge.
const char kChromiumWebData[] =
    "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
    "CREATE TABLE autofill (name VARCHAR, value VARCHAR, value_lower VARCHAR, date_created INTEGER DEFAULT 0,"
    " date_last_used INTEGER DEFAULT 0, count INTEGER DEFAULT 1, PRIMARY KEY (name, value));"
    "CREATE INDEX autofill_name ON autofill (name);CREATE INDEX autofill_name_value_lower ON autofill (name, value_lower);"
    "CREATE TABLE autofill_profile_names ( guid VARCHAR, first_name VARCHAR, middle_name VARCHAR, last_name VARCHAR,"
    " full_name VARCHAR, honorific_prefix VARCHAR, first_last_name VARCHAR, conjunction_last_name VARCHAR,"
    " second_last_name VARCHAR, honorific_prefix_status INTEGER DEFAULT 0, first_name_status INTEGER DEFAULT 0,"
    " middle_name_status INTEGER DEFAULT 0, last_name_status INTEGER DEFAULT 0, full_name_status INTEGER DEFAULT 0);"
    "CREATE TABLE autofill_profile_emails ( guid VARCHAR, email VARCHAR);"
    "CREATE TABLE autofill_profile_phones ( guid VARCHAR, number VARCHAR);"
    "CREATE TABLE autofill_profile_addresses ( guid VARCHAR, street_address VARCHAR, street_name VARCHAR,"
    " dependent_street_name VARCHAR, house_number VARCHAR, subpremise VARCHAR, premise_name VARCHAR,"
    " dependent_locality VARCHAR, city VARCHAR, state VARCHAR, zip_code VARCHAR, sorting_code VARCHAR,"
    " country_code VARCHAR, street_address_status INTEGER DEFAULT 0, city_status INTEGER DEFAULT 0,"
    " zip_code_status INTEGER DEFAULT 0);"
    "CREATE TABLE credit_cards ( guid VARCHAR PRIMARY KEY, name_on_card VARCHAR, expiration_month INTEGER,"
    " expiration_year INTEGER, card_number_encrypted BLOB, date_modified INTEGER NOT NULL DEFAULT 0,"
    " origin VARCHAR DEFAULT '', use_count INTEGER NOT NULL DEFAULT 0, use_date INTEGER NOT NULL DEFAULT 0,"
    " billing_address_id VARCHAR, nickname VARCHAR);"
    "CREATE TABLE keywords (id INTEGER PRIMARY KEY,short_name VARCHAR NOT NULL,keyword VARCHAR NOT NULL,"
    "favicon_url VARCHAR NOT NULL,url VARCHAR NOT NULL);"
    "INSERT INTO meta VALUES('version','122'),('last_compatible_version','122');";

// An extra Edge autofill table. Its primary key adds url_domain, so the same name/value pair may
// appear once per domain.
const char kEdgeExtended[] =
    "CREATE TABLE autofill_edge_extended (name VARCHAR, value VARCHAR, value_lower VARCHAR, url_domain VARCHAR,"
    " date_last_used INTEGER DEFAULT 0, count INTEGER DEFAULT 1, field_type INTEGER DEFAULT 0,"
    " PRIMARY KEY (name, value, url_domain));";

// Login Data with the full logins column list and its UNIQUE constraint, plus stats and meta
// version 41.
const char kChromiumLoginData[] =
    "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
    "CREATE TABLE logins (origin_url VARCHAR NOT NULL, action_url VARCHAR, username_element VARCHAR,"
    " username_value VARCHAR, password_element VARCHAR, password_value BLOB, submit_element VARCHAR,"
    " signon_realm VARCHAR NOT NULL, date_created INTEGER NOT NULL, blacklisted_by_user INTEGER NOT NULL,"
    " scheme INTEGER NOT NULL, password_type INTEGER, times_used INTEGER, form_data BLOB, display_name VARCHAR,"
    " icon_url VARCHAR, federation_url VARCHAR, skip_zero_click INTEGER, generation_upload_status INTEGER,"
    " possible_username_pairs BLOB, id INTEGER PRIMARY KEY AUTOINCREMENT, date_last_used INTEGER NOT NULL DEFAULT 0,"
    " moving_blocked_for BLOB, date_password_modified INTEGER NOT NULL DEFAULT 0, sender_email VARCHAR,"
    " sender_name VARCHAR, date_received INTEGER, sharing_notification_displayed INTEGER NOT NULL DEFAULT 0,"
    " keychain_identifier BLOB, sender_profile_image_url VARCHAR, date_last_filled INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE (origin_url, username_element, username_value, password_element, signon_realm));"
    "CREATE INDEX logins_signon ON logins (signon_realm);"
    "CREATE TABLE stats (origin_domain VARCHAR NOT NULL, username_value VARCHAR, dismissal_count INTEGER,"
    " update_time INTEGER NOT NULL, UNIQUE(origin_domain, username_value));"
    "INSERT INTO meta VALUES('version','41'),('last_compatible_version','40');";

// places.sqlite tables without moz_historyvisits, which comes from one of the two visit scripts
// below. It seeds anno attributes 1 and 2 and the root, menu and toolbar bookmark folders, then
// sets user_version to 77. sqlite3_exec runs these statements in order and stops at the first one
// that fails.
const char kFirefoxPlacesCommon[] =
    "CREATE TABLE moz_origins ( id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL,"
    " frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER,"
    " recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, UNIQUE (prefix, host) );"
    "CREATE TABLE moz_places ( id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR,"
    " visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL,"
    " frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT,"
    " foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL , description TEXT,"
    " preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id),"
    " recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE moz_inputhistory (place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL, use_count INTEGER,"
    " PRIMARY KEY (place_id, input));"
    "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER,"
    " position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER,"
    " lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0,"
    " syncChangeCounter INTEGER NOT NULL DEFAULT 1);"
    "CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);"
    "CREATE TABLE moz_annos (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id INTEGER,"
    " content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0,"
    " dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);"
    "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE, place_id INTEGER,"
    " post_data TEXT);"
    "CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);"
    "CREATE INDEX moz_places_hostindex ON moz_places (rev_host);"
    "CREATE INDEX moz_places_lastvisitdateindex ON moz_places (last_visit_date);"
    "CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid);"
    "CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type);"
    "CREATE UNIQUE INDEX moz_annos_placeattributeindex ON moz_annos (place_id, anno_attribute_id);"
    "INSERT INTO moz_anno_attributes(id,name) VALUES(1,'downloads/destinationFileURI'),(2,'downloads/metaData');"
    "INSERT INTO moz_bookmarks(id,type,fk,parent,position,title,guid) VALUES"
    "(1,2,NULL,0,0,'','root________'),(2,2,NULL,1,0,'menu','menu________'),(3,2,NULL,1,1,'toolbar','toolbar_____');"
    "PRAGMA user_version=77;";

// The current visits table, with source and triggeringPlaceId and three indexes, paired with the
// common places script for Schema::FirefoxPlaces.
const char kFirefoxVisitsCurrent[] =
    "CREATE TABLE moz_historyvisits ( id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
    " visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL,"
    " triggeringPlaceId INTEGER);"
    "CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);"
    "CREATE INDEX moz_historyvisits_fromindex ON moz_historyvisits (from_visit);"
    "CREATE INDEX moz_historyvisits_dateindex ON moz_historyvisits (visit_date);";

// An older visits table without source or triggeringPlaceId and with only the place/date index,
// used for Schema::FirefoxPlacesNoSource.
const char kFirefoxVisitsOld[] =
    "CREATE TABLE moz_historyvisits ( id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
    " visit_date INTEGER, visit_type INTEGER, session INTEGER);"
    "CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);";

// formhistory.sqlite. moz_history_to_sources is a WITHOUT ROWID table whose cascading foreign keys
// take effect only when a connection enables foreign_keys. user_version is 6.
const char kFirefoxFormHistory[] =
    "CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, fieldname TEXT NOT NULL, value TEXT NOT NULL,"
    " timesUsed INTEGER, firstUsed INTEGER, lastUsed INTEGER, guid TEXT);"
    "CREATE TABLE moz_deleted_formhistory (id INTEGER PRIMARY KEY, timeDeleted INTEGER, guid TEXT);"
    "CREATE TABLE moz_sources (id INTEGER PRIMARY KEY, source TEXT NOT NULL);"
    "CREATE TABLE moz_history_to_sources (history_id INTEGER, source_id INTEGER,"
    " PRIMARY KEY (history_id, source_id),"
    " FOREIGN KEY (history_id) REFERENCES moz_formhistory(id) ON DELETE CASCADE,"
    " FOREIGN KEY (source_id) REFERENCES moz_sources(id) ON DELETE CASCADE) WITHOUT ROWID;"
    "CREATE INDEX moz_formhistory_index ON moz_formhistory (fieldname);"
    "CREATE INDEX moz_formhistory_lastused_index ON moz_formhistory (lastUsed);"
    "CREATE INDEX moz_formhistory_guid_index ON moz_formhistory (guid);"
    "PRAGMA user_version=6;";

}  // namespace

// sqlite3_open_v2 can hand back a connection even when it fails, and that connection must still be
// closed. Nulling db_ afterwards makes Exec return false rather than use a broken handle. The file
// is created if it is missing.
TFixtureDb::TFixtureDb(const std::wstring& path) {
  if (sqlite3_open_v2(Utf8(path).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}
// The object owns the connection and closes it exactly once here.
TFixtureDb::~TFixtureDb() {
  if (db_) sqlite3_close(db_);
}
// Runs a whole script of statements separated by semicolons. Because the connection is in
// autocommit mode, statements that ran before a failing one stay applied.
bool TFixtureDb::Exec(const std::string& sql) {
  return db_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Deleting the file and its -wal/-shm companions first makes the CREATE TABLE statements run on an
// empty database; on a leftover file they would fail with "table already exists". Failures from
// DeleteFileW, such as a file that is not there, are ignored. The && chains stop at the first
// failing script and return false.
bool CreateDatabase(const std::wstring& path, Schema schema) {
  DeleteFileW(path.c_str());
  DeleteFileW((path + L"-wal").c_str());
  DeleteFileW((path + L"-shm").c_str());
  TFixtureDb db(path);
  if (!db.ok()) return false;
  switch (schema) {
    case Schema::ChromiumHistory: return db.Exec(kChromiumHistoryCommon) && db.Exec(kChromiumVisitsCurrent);
    case Schema::ChromiumHistoryNoOpener: return db.Exec(kChromiumHistoryCommon) && db.Exec(kChromiumVisitsOld);
    case Schema::ChromiumWebData: return db.Exec(kChromiumWebData);
    case Schema::EdgeWebData: return db.Exec(kChromiumWebData) && db.Exec(kEdgeExtended);
    case Schema::ChromiumLoginData: return db.Exec(kChromiumLoginData);
    case Schema::FirefoxPlaces:
      // journal_mode=WAL is stored in the database file. Later connections therefore open it in
      // WAL mode and create -wal/-shm files beside it, as the browser does. The NoSource variant
      // keeps the default rollback journal.
      return db.Exec("PRAGMA journal_mode=WAL;") && db.Exec(kFirefoxPlacesCommon) && db.Exec(kFirefoxVisitsCurrent);
    case Schema::FirefoxPlacesNoSource: return db.Exec(kFirefoxPlacesCommon) && db.Exec(kFirefoxVisitsOld);
    case Schema::FirefoxFormHistory: return db.Exec(kFirefoxFormHistory);
  }
  // Reached only for a Schema value that no case above handles.
  return false;
}

// Opens a new connection for each call and closes it on return. A path that does not exist yet
// becomes a new, empty database.
bool Exec(const std::wstring& path, const std::string& sql) {
  TFixtureDb db(path);
  return db.Exec(sql);
}

// Returns column 0 of the first row as text. The string is empty when opening, preparing or
// stepping fails, when there is no row, or when the value is NULL. sqlite3_finalize accepts a null
// statement, so the failure paths need no separate check. Example: "SELECT count(*) FROM urls" on
// a new history file returns "0".
std::string QueryText(const std::wstring& path, const std::string& sql) {
  TFixtureDb db(path);
  std::string out;
  sqlite3_stmt* st = nullptr;
  if (db.ok() && sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    if (t) out = (const char*)t;
  }
  sqlite3_finalize(st);
  return out;
}

// An empty result (no row, NULL, an empty value or an error) maps to -1. Any other text goes to
// std::stoll, which throws on non-numeric text. Example: "12" gives 12.
int64_t QueryInt(const std::wstring& path, const std::string& sql) {
  std::string t = QueryText(path, sql);
  return t.empty() ? -1 : std::stoll(t);
}

// SystemTimeToFileTime applies no time-zone shift, so the fields are taken as UTC; the day of week
// (0 here) is ignored. FILETIME counts 100 ns ticks since 1601-01-01: dividing by 10^7 gives
// seconds, and subtracting the 11644473600 s between 1601 and 1970 gives Unix time. Example:
// 1970-01-01 00:00:00 gives 116444736000000000 ticks, which is 11644473600 s, which is 0.
static int64_t UnixSeconds(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME st{(WORD)y, (WORD)mo, 0, (WORD)d, (WORD)h, (WORD)mi, (WORD)s, 0};
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  int64_t t = ((int64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  return t / 10000000 - 11644473600LL;
}

// Chromium stores microseconds since 1601, so the 1601 offset is added back before scaling.
// Example: 1970-01-01 00:00:00 gives 11644473600000000.
int64_t ChromeTime(int y, int mo, int d, int h, int mi, int s) {
  return (UnixSeconds(y, mo, d, h, mi, s) + 11644473600LL) * 1000000LL;
}
// Firefox stores microseconds since 1970. Example: 1970-01-01 00:00:01 gives 1000000.
int64_t FirefoxTime(int y, int mo, int d, int h, int mi, int s) { return UnixSeconds(y, mo, d, h, mi, s) * 1000000LL; }

// Standard base64, with '=' padding, of `bytes` random bytes. The generator is static and seeded
// once per process from random_device, so values differ between runs. The output length is 4 *
// ceil(bytes / 3): 66 bytes give 88 characters, 54 give 72, and 0 gives an empty string.
std::string RandomBase64(size_t bytes) {
  static std::mt19937 rng(std::random_device{}());
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string raw(bytes, '\0');
  for (auto& c : raw) c = (char)(rng() & 0xFF);
  std::string out;
  // Each group of three bytes is packed high byte first into 24 bits and split into four 6-bit
  // indexes. A short final group pads with '='. Example: bytes 0x4D 0x61 give v = 0x4D6100,
  // indexes 19, 22 and 4, and the output "TWE=".
  for (size_t i = 0; i < raw.size(); i += 3) {
    uint32_t v = (uint8_t)raw[i] << 16;
    if (i + 1 < raw.size()) v |= (uint8_t)raw[i + 1] << 8;
    if (i + 2 < raw.size()) v |= (uint8_t)raw[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < raw.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < raw.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// Builds logins.json text. nextId is one past the largest id, and 1 for an empty list; ids 3 and 7
// give 8. Every entry uses timeLastUsedMs as its created, last-used and password-changed time, and
// its hostname as formSubmitURL. The encrypted fields are random base64 rather than data encrypted
// with any key. The guid combines 8 random base64 characters, a fixed middle and 1000 + id, so id
// 5 ends in "-1005}".
std::string LoginsJson(const std::vector<TFxLogin>& logins) {
  int64_t next = 1;
  std::string s = "{\"nextId\":";
  std::string items;
  for (size_t i = 0; i < logins.size(); ++i) {
    const TFxLogin& l = logins[i];
    if (l.id >= next) next = l.id + 1;
    if (i) items += ",";
    std::string t = std::to_string(l.timeLastUsedMs);
    items += "{\"id\":" + std::to_string(l.id) + ",\"hostname\":\"" + l.hostname +
             "\",\"httpRealm\":null,\"formSubmitURL\":\"" + l.hostname +
             "\",\"usernameField\":\"username\",\"passwordField\":\"password\",\"encryptedUsername\":\"" +
             RandomBase64(66) + "\",\"encryptedPassword\":\"" + RandomBase64(54) + "\",\"guid\":\"{" +
             RandomBase64(12).substr(0, 8) + "-4c1e-9a2b-" + std::to_string(1000 + l.id) +
             "}\",\"encType\":1,\"timeCreated\":" + t + ",\"timeLastUsed\":" + t +
             ",\"timePasswordChanged\":" + t + ",\"timesUsed\":" + std::to_string(l.timesUsed) +
             ",\"syncCounter\":0,\"everSynced\":false,\"encryptedUnknownFields\":\"" + RandomBase64(30) + "\"}";
  }
  // The list is built first because nextId is known only after all ids have been seen, yet it must
  // come first in the text.
  s += std::to_string(next) + ",\"logins\":[" + items +
       "],\"potentiallyVulnerablePasswords\":[],\"dismissedBreachAlertsByLoginGUID\":{},\"version\":3}";
  return s;
}

// Trailing separators are stripped, so "C:\a\b\" and "C:\a\b" behave the same. An existing path
// returns true only if it is a folder. Parents are created first by recursion, which stops once
// the separator is at index 2 or earlier, so a drive root is never created. Example: "C:\a\b"
// creates "C:\a" and then "C:\a\b". The parent's result is ignored; a failure surfaces at
// CreateDirectoryW. ERROR_ALREADY_EXISTS counts as success.
bool MakeDirs(const std::wstring& folder) {
  std::wstring f = folder;
  while (!f.empty() && (f.back() == L'\\' || f.back() == L'/')) f.pop_back();
  if (f.empty()) return false;
  DWORD a = GetFileAttributesW(f.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  size_t p = f.find_last_of(L"\\/");
  if (p != std::wstring::npos && p > 2) MakeDirs(f.substr(0, p));
  return CreateDirectoryW(f.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Only a backslash counts as a separator here, so a path ending in '/' still gets one appended. An
// empty string stays empty.
static std::wstring WithSlash(std::wstring s) {
  if (!s.empty() && s.back() != L'\\') s += L'\\';
  return s;
}

// Points at Chrome's Default profile below Local, which must end in '\' as LayoutForFolders
// ensures. The folder is created on each call, so the returned path can be written at once. The
// result of MakeDirs is not checked.
std::wstring TProfileLayout::ChromeFile(const std::wstring& name) const {
  std::wstring dir = Local + L"Google\\Chrome\\User Data\\Default\\";
  MakeDirs(dir);
  return dir + name;
}
// Same as ChromeFile, below Edge's User Data folder.
std::wstring TProfileLayout::EdgeFile(const std::wstring& name) const {
  std::wstring dir = Local + L"Microsoft\\Edge\\User Data\\Default\\";
  MakeDirs(dir);
  return dir + name;
}
// Returns the profile folder below Roaming, created and ending in '\'. The profile name is used as
// given.
std::wstring TProfileLayout::FirefoxProfile(const std::wstring& profile) const {
  std::wstring dir = Roaming + L"Mozilla\\Firefox\\Profiles\\" + profile + L"\\";
  MakeDirs(dir);
  return dir;
}

// Example: "D:\Users" and "test" give Local "D:\Users\test\AppData\Local\" and Roaming
// "D:\Users\test\AppData\Roaming\".
TProfileLayout LayoutFor(const std::wstring& usersFolder, const std::wstring& account) {
  std::wstring base = WithSlash(usersFolder) + account + L"\\AppData\\";
  return LayoutForFolders(base + L"Local\\", base + L"Roaming\\");
}

// Both folders get a trailing backslash, which the file helpers above rely on when they append
// subpaths, and both are created on disk.
TProfileLayout LayoutForFolders(const std::wstring& local, const std::wstring& roaming) {
  TProfileLayout l;
  l.Local = WithSlash(local);
  l.Roaming = WithSlash(roaming);
  MakeDirs(l.Local);
  MakeDirs(l.Roaming);
  return l;
}

}  // namespace fixtures
