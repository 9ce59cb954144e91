#pragma once
// Fixture generator for the browser-data tests and benchmarks: empty databases with the schemas
// the browsers write (current and older variants), row helpers, logins.json texts with random
// secrets, and the folder layout of user profiles. Secrets are always random bytes.
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace fixtures {

enum class Schema {
  ChromiumHistory,            // current Chrome/Edge "History"
  ChromiumHistoryNoOpener,    // before visits.opener_visit existed
  ChromiumWebData,            // "Web Data" with autofill and the profile tables
  EdgeWebData,                // the same plus Edge's autofill_edge_extended
  ChromiumLoginData,          // "Login Data"
  FirefoxPlaces,              // places.sqlite (WAL, like the browser leaves it)
  FirefoxPlacesNoSource,      // moz_historyvisits before the source column
  FirefoxFormHistory,         // formhistory.sqlite with sources
};

// Creates (replacing) a database file with that schema. False on any SQLite error.
bool CreateDatabase(const std::wstring& path, Schema schema);
// Runs SQL on an existing database (test-owned text only). False on error.
bool Exec(const std::wstring& path, const std::string& sql);
// Single value of a query ("" when none); for checks in tests.
std::string QueryText(const std::wstring& path, const std::string& sql);
int64_t QueryInt(const std::wstring& path, const std::string& sql);

// An open database for bulk filling (benchmarks).
class TFixtureDb {
 public:
  explicit TFixtureDb(const std::wstring& path);
  ~TFixtureDb();
  bool ok() const { return db_ != nullptr; }
  bool Exec(const std::string& sql);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Chrome times (µs since 1601) and Firefox times (µs since 1970) of a UTC calendar moment.
int64_t ChromeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
int64_t FirefoxTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// A saved Firefox log-in entry; the encrypted fields get random base64 text.
struct TFxLogin {
  int64_t id = 0;
  std::string hostname;
  int64_t timesUsed = 0;
  int64_t timeLastUsedMs = 0;  // milliseconds since 1970 as Firefox writes them
};
// The file as Firefox writes it (one line, entries in order).
std::string LoginsJson(const std::vector<TFxLogin>& logins);
std::string RandomBase64(size_t bytes);

// Folders of one account below a users folder (or the running user's own folders when the
// account is empty), and the browser files inside them. Folders are created on demand.
struct TProfileLayout {
  std::wstring Local;    // ...\AppData\Local\   (trailing backslash)
  std::wstring Roaming;  // ...\AppData\Roaming\ (trailing backslash)
  std::wstring ChromeFile(const std::wstring& name) const;   // Local\Google\Chrome\User Data\Default\name
  std::wstring EdgeFile(const std::wstring& name) const;     // Local\Microsoft\Edge\User Data\Default\name
  std::wstring FirefoxProfile(const std::wstring& profile) const;  // Roaming\Mozilla\Firefox\Profiles\profile\ (created)
};
TProfileLayout LayoutFor(const std::wstring& usersFolder, const std::wstring& account);
TProfileLayout LayoutForFolders(const std::wstring& local, const std::wstring& roaming);
bool MakeDirs(const std::wstring& folder);

}  // namespace fixtures
