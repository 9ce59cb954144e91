// Browser readers against bare SQLite: a generated Chrome history and a Firefox places.sqlite of
// 200,000 URLs and 1,000,000 visits each. For the compact web-sites read and the sessions tree it
// prints the time of the reader divided by the time of a bare scan of the same SELECT statements
// in the same process (best of three each), and the peak memory of that process.
//
//   bench_browserdata.exe [URLS VISITS]     (defaults 200000 1000000)
//
// Each measurement runs in a child process of its own, so each peak is its own.
#include <windows.h>
#include <psapi.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/AppContext.h"
#include "app/Str.h"
#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_WebSites.h"
#include "browserdata/nogui_WebVisit.h"
#include "gen_browser_fixtures.h"
#include "i18n/Messages.h"

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart / (double)f.QuadPart;
}

// The thread's processor time in seconds: the machine is shared, and what a user waits for on an
// idle machine is the time this thread computed (the databases are in the file cache after the
// first round). Coarse (the system tick), fine for runs of a few hundred milliseconds.
double CpuNow() {
  FILETIME c, e, k, u;
  GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
  auto s = [](const FILETIME& f) {
    // FILETIME counts 100-nanosecond units in two 32-bit halves, so the joined 64-bit value
    // divided by 1e7 is seconds. Kernel plus user time is all the processor time of the thread.
    return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
  };
  return s(k) + s(u);
}

// Creates both schemas, then fills each database in one transaction. It returns false at the first
// failed step, and the caller then stops the whole benchmark.
bool Generate(const std::wstring& chrome, const std::wstring& firefox, int urls, int visits) {
  if (!fixtures::CreateDatabase(chrome, fixtures::Schema::ChromiumHistory) ||
      !fixtures::CreateDatabase(firefox, fixtures::Schema::FirefoxPlaces))
    return false;
  // Each URL and visit with id i is stamped base + i * 1,000,000 in its browser's own time unit,
  // so times rise strictly with the id in both databases.
  const int64_t base = fixtures::ChromeTime(2024, 1, 1);
  const int64_t fxBase = fixtures::FirefoxTime(2024, 1, 1);
  for (int which = 0; which < 2; ++which) {
    fixtures::TFixtureDb db(which == 0 ? chrome : firefox);
    // A negative cache_size is in KiB, so the cache is 262,144 KiB. Turning synchronous off and
    // using the single transaction begun here and committed at the end keep a million inserts from
    // each waiting on the disk.
    if (!db.ok() || !db.Exec("PRAGMA synchronous=OFF; PRAGMA cache_size=-262144; BEGIN")) return false;
    sqlite3_stmt *u = nullptr, *v = nullptr;
    const char* uSql = which == 0 ? "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES(?1,?2,?3,?4,?5)"
                                  : "INSERT INTO moz_places(id,url,title,visit_count,last_visit_date,guid) VALUES(?1,?2,?3,?4,?5,?6)";
    const char* vSql = which == 0
                           ? "INSERT INTO visits(id,url,visit_time,from_visit,transition,visit_duration,opener_visit) VALUES(?1,?2,?3,?4,?5,?6,?7)"
                           : "INSERT INTO moz_historyvisits(id,from_visit,place_id,visit_date,visit_type,source) VALUES(?1,?2,?3,?4,?5,0)";
    if (sqlite3_prepare_v2(db.handle(), uSql, -1, &u, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db.handle(), vSql, -1, &v, nullptr) != SQLITE_OK)
      return false;
    for (int i = 1; i <= urls; ++i) {
      // 5,000 sites with 40 pages each, about as many URLs per host as a real history has.
      std::string url = "https://" + std::string(i % 3 ? "www." : "") + "site" + std::to_string(i % 5000) +
                        ".example/articles/" + std::to_string(i) + "/index.html?ref=feed&id=" + std::to_string(i * 31);
      std::string title = "Article number " + std::to_string(i) + " - Site " + std::to_string(i % 5000);
      sqlite3_bind_int64(u, 1, i);
      sqlite3_bind_text(u, 2, url.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(u, 3, title.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(u, 4, 1 + i % 9);
      sqlite3_bind_int64(u, 5, (which == 0 ? base : fxBase) + (int64_t)i * 1000000);
      // The temporary guid string dies at the end of the statement, but SQLITE_TRANSIENT makes
      // SQLite copy it first. The "g" prefix plus the id keeps every guid distinct.
      if (which == 1) sqlite3_bind_text(u, 6, ("g" + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(u) != SQLITE_DONE) return false;
      sqlite3_reset(u);
    }
    for (int i = 1; i <= visits; ++i) {
      // Visit 10 starts a session (from 0), and 11 to 14 each point to the visit before. Visits 1
      // to 4 chain back to 0 to 3.
      int64_t from = i % 5 == 0 ? 0 : i - 1;  // sessions of five visits
      sqlite3_bind_int64(v, 1, i);
      if (which == 0) {
        // Multiplying by 7919 and taking the remainder scatters consecutive visits over URL ids
        // 1..urls. For example, i = 1 with 200,000 URLs gives URL 7920.
        sqlite3_bind_int64(v, 2, 1 + (int64_t)i * 7919 % urls);
        sqlite3_bind_int64(v, 3, base + (int64_t)i * 1000000);
        sqlite3_bind_int64(v, 4, from);
        // Every third visit gets core value 1 and the rest 0, each combined with the same fixed
        // high bits.
        sqlite3_bind_int64(v, 5, (i % 3 ? 0 : 1) | 0x30000000);
        sqlite3_bind_int64(v, 6, i % 10000);
        // Every eleventh visit after visit 20 names an opener twenty visits earlier, for example
        // 22 names 2. All others have no opener (0).
        sqlite3_bind_int64(v, 7, i % 11 == 0 && i > 20 ? i - 20 : 0);
      } else {
        sqlite3_bind_int64(v, 2, from);
        sqlite3_bind_int64(v, 3, 1 + (int64_t)i * 7919 % urls);
        sqlite3_bind_int64(v, 4, fxBase + (int64_t)i * 1000000);
        sqlite3_bind_int64(v, 5, 1 + i % 9);
      }
      if (sqlite3_step(v) != SQLITE_DONE) return false;
      sqlite3_reset(v);
    }
    sqlite3_finalize(u);
    sqlite3_finalize(v);
    // Every 200th place becomes a bookmark under parent 3, which is 1,000 bookmarks for 200,000
    // URLs. These give the Firefox sites reader its bookmark rows.
    if (which == 1 && !db.Exec("INSERT INTO moz_bookmarks(type,fk,parent,position,title) "
                               "SELECT 1, id, 3, id, title FROM moz_places WHERE id % 200 = 0"))
      return false;
    if (!db.Exec("COMMIT")) return false;
  }
  return true;
}

// Steps through every row and touches every column, as the bare cost of a SELECT.
size_t BareScan(const std::wstring& file, const std::vector<const char*>& selects) {
  sqlite3* db = nullptr;
  size_t sum = 0;
  if (sqlite3_open_v2(str::WideToUtf8(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
  for (const char* sql : selects) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) continue;
    int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < n; ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
          const unsigned char* t = sqlite3_column_text(st, c);
          // The text is fetched before its byte count, so the count is that of the UTF-8 text just
          // read. Adding the first byte makes the text's contents, not only its length, part of
          // the result.
          sum += (size_t)sqlite3_column_bytes(st, c) + (t ? t[0] : 0);
        } else {
          sum += (size_t)sqlite3_column_int64(st, c);
        }
      }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return sum;
}

// The same statements through the program's SQLite layer, texts converted to UTF-16: what any
// reader pays before it does its own work.
size_t ConvertScan(const std::wstring& file, const std::vector<const char*>& selects) {
  TSQLiteDatabase db;
  size_t sum = 0;
  if (!db.Open(file, TSQLiteDatabase::Mode::ReadOnly)) return 0;
  for (const char* sql : selects) {
    TSQLiteStatement st(db, str::Utf8ToWide(sql));
    int n = st.ColumnCount();
    while (st.Step())
      for (int c = 0; c < n; ++c) sum += st.IsNull(c) ? 0 : st.ColumnText(c).size();
  }
  return sum;
}

int RunOne(const std::wstring& scenario, const std::wstring& file) {
  // The scenario name picks everything: a name starting with "sites" means the web-sites reader,
  // and "firefox" anywhere in it means the places.sqlite statements and readers.
  bool firefox = scenario.find(L"firefox") != std::wstring::npos;
  bool sites = scenario.rfind(L"sites", 0) == 0;
  std::vector<const char*> selects;
  if (sites && !firefox) selects = {"SELECT ID, URL, TITLE, VISIT_COUNT, LAST_VISIT_TIME FROM urls"};
  if (sites && firefox) selects = {"SELECT ID, FK FROM moz_bookmarks", "SELECT ID, URL, TITLE, VISIT_COUNT, LAST_VISIT_DATE FROM moz_places"};
  if (!sites && !firefox)
    selects = {"SELECT ID, URL, TITLE FROM urls",
               "SELECT ID, URL, VISIT_TIME, FROM_VISIT, TRANSITION, VISIT_DURATION, OPENER_VISIT FROM visits ORDER BY VISIT_TIME"};
  if (!sites && firefox)
    selects = {"SELECT ID, URL, TITLE FROM moz_places",
               "SELECT ID, FROM_VISIT, PLACE_ID, VISIT_DATE, VISIT_TYPE, SOURCE FROM moz_historyvisits"};
  // The large start values make the first round's times the first minimums; each figure ends as
  // the best of three rounds.
  double bare = 1e9, reader = 1e9, convert = 1e9, bareCpu = 1e9, readerCpu = 1e9;
  // check gathers every scan's sum. Zero means every scan read nothing, for example because the
  // file did not open, and the output lines are then marked not valid.
  size_t nodes = 0, check = 0;
  for (int round = 0; round < 3; ++round) {
    double t0 = Now(), c0 = CpuNow();
    check += BareScan(file, selects);
    bare = std::min(bare, Now() - t0);
    bareCpu = std::min(bareCpu, CpuNow() - c0);
    t0 = Now();
    check += ConvertScan(file, selects);
    convert = std::min(convert, Now() - t0);
    // Fresh trees each round mean each reader starts empty. The previous round's trees are
    // destroyed after its timing ends.
    TVirtualDrawTree list, tree;
    t0 = Now();
    c0 = CpuNow();
    if (sites) {
      TWebSites r(&tree);
      if (firefox) r.Search_FireFoxFile(true, file, L"");
      else r.Search_ChromiumFile(true, file, browser_Chrome, L"");
    } else {
      TWebVisit r(&tree, &list);
      if (firefox) r.Search_FireFoxFile(true, file);
      else r.Search_ChromiumFile(true, file, browser_Chrome);
    }
    reader = std::min(reader, Now() - t0);
    readerCpu = std::min(readerCpu, CpuNow() - c0);
    // Only the last round's node count is printed.
    nodes = tree.TotalCount();
  }
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  // Peak commit and peak working set are both kept by the system per process, so this child's
  // figures cover only its own three rounds. The larger of the two, in MiB, is reported.
  double peak = (double)std::max(pmc.PeakPagefileUsage, pmc.PeakWorkingSetSize) / 1048576.0;
  printf("%-15ls bare %7.1f ms  reader %7.1f ms  ratio %5.2f  (thread CPU %5.2f)  peak %6.1f MB  nodes %7u  "
         "(scan with UTF-16 texts %7.1f ms)%s\n",
         scenario.c_str(), bare * 1000, reader * 1000, reader / bare, readerCpu / std::max(bareCpu, 1e-3), peak,
         (unsigned)nodes, convert * 1000, check ? "" : " (empty scan!)");
  // For example, "sites-chrome" becomes the figure name "browserdata_sites_chrome".
  std::wstring figure = L"browserdata_" + scenario;
  for (wchar_t& c : figure)
    if (c == L'-') c = L'_';
  printf("%ls ratio=%.3f target=<=%.1f peak_mb=%.1f%s\n", figure.c_str(), reader / bare, sites ? 1.3 : 1.5, peak,
         check ? "" : " (empty scan: not valid)");
  fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Child mode: "--run SCENARIO FILE" measures that one scenario and exits, which is how the loop
  // below calls this same program.
  if (argc == 4 && std::wstring(argv[1]) == L"--run") return RunOne(argv[2], argv[3]);
  // Counts come from the command line only when both are given. _wtoi returns 0 for text that is
  // not a number.
  int urls = argc >= 3 ? _wtoi(argv[1]) : 200000, visits = argc >= 3 ? _wtoi(argv[2]) : 1000000;
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring dir = std::wstring(tmp) + L"lm_bench_browserdata";
  CreateDirectoryW(dir.c_str(), nullptr);
  std::wstring chrome = dir + L"\\History", firefox = dir + L"\\places.sqlite";
  // LUMENTRA_BENCH_KEEP=1 keeps the generated databases for the next run and reuses them.
  const bool keep = _wgetenv(L"LUMENTRA_BENCH_KEEP") != nullptr;
  // The databases are reused only when keeping is asked for and both files exist; otherwise both
  // are generated again.
  if (keep && GetFileAttributesW(chrome.c_str()) != INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesW(firefox.c_str()) != INVALID_FILE_ATTRIBUTES) {
    printf("reusing the databases in %ls\n", dir.c_str());
  } else {
    printf("generating %d URLs and %d visits per browser...\n", urls, visits);
    fflush(stdout);
    double t0 = Now();
    if (!Generate(chrome, firefox, urls, visits)) {
      printf("generation failed\n");
      return 1;
    }
    printf("generated in %.1f s\n", Now() - t0);
  }
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  struct {
    const wchar_t* scenario;
    const std::wstring* file;
  } runs[] = {{L"sites-chrome", &chrome}, {L"sites-firefox", &firefox}, {L"visits-chrome", &chrome},
              {L"visits-firefox", &firefox}};
  for (auto& r : runs) {
    // The program path and the database path are quoted so that paths with spaces arrive as one
    // argument each.
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" --run " + r.scenario + L" \"" + *r.file + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // A child that fails to start is skipped without a message. The others still run.
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) continue;
    // Waiting for each child before starting the next keeps the four measurements from running at
    // the same time and competing for the machine.
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  printf("targets: sites ratio <= 1.3, visits ratio <= 1.5, peak < 400 MB\n");
  if (keep) return 0;
  // Besides the two databases, this removes the write-ahead-log and shared-memory side files
  // SQLite may leave next to places.sqlite. Deleting a file that does not exist fails harmlessly.
  for (const std::wstring& f : {chrome, firefox, firefox + L"-wal", firefox + L"-shm"}) DeleteFileW(f.c_str());
  RemoveDirectoryW(dir.c_str());
  return 0;
}
