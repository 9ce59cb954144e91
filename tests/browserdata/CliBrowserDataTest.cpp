/*
 * Runs the console companion as a child process against fixture databases and checks its
 * one-JSON-object-per-line output, its exit codes and what it changes on disk. The fixture class
 * adds a runner with a 60-second limit and a line splitter. The tests cover view options on one
 * file, a delete pass with backups, parallel runs against a held database with cleanup of
 * temporary copies, and refusal to delete while a process named firefox.exe runs. Accounts made
 * under C:\Users are removed with rd at the end of their test.
 */
#include <cstring>
#include <set>
#include <thread>

#include "BrowserTestEnv.h"
#include "app/Str.h"

using fixtures::Schema;
using testing_support::Quote;

namespace {

class CliBrowserDataTest : public BrowserTestEnv {
 protected:
  testing_support::ProcessResult Cli(const std::wstring& args) {
    return testing_support::RunProcess(Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") + L" " + args, 60000);
  }
  // Splits at each '\n'. Text after the last newline is dropped, and empty output gives zero
  // lines.
  static std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t p; (p = out.find('\n', start)) != std::string::npos; start = p + 1) lines.push_back(out.substr(start, p - start));
    return lines;
  }
};

TEST_F(CliBrowserDataTest, ReadsOneFileWithTheViewsOptions) {
  std::wstring db = scratch_ / L"History";
  ASSERT_TRUE(fixtures::CreateDatabase(db, Schema::ChromiumHistory));
  Sql(db, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES"
          "(1,'https://example.org/a','A \xC3\xA9',2,13300000000000000),(2,'https://www.example.org/b','B',1,0),"
          "(3,'file:///C:/x.html','L',1,0);"
          "INSERT INTO visits(id,url,visit_time,from_visit,transition,visit_duration,opener_visit) VALUES"
          "(1,1,13300000000000000,0,1,2500,0),(2,2,13300000001000000,1,0,0,0);");
  auto r = Cli(L"sites --file " + Quote(db) + L" --browser chrome");
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0],
            "{\"Browser\":3,\"BrowserName\":\"chrome\",\"Id\":1,\"Url\":\"www.example.org\",\"Host\":\"www.example.org\","
            "\"UserName\":\"\",\"Title\":\"B\",\"Visits\":3,\"IsFireFoxBookmark\":false,"
            "\"LastVisit\":\"2022-06-18T04:26:40.000Z\"}");
  // --no-compact --show-local prints every URL. A last_visit_time of 0 prints an empty LastVisit.
  r = Cli(L"sites --file " + Quote(db) + L" --browser chrome --no-compact --show-local");
  EXPECT_EQ(Lines(r.out).size(), 3u);
  EXPECT_NE(r.out.find("\"Title\":\"A \xC3\xA9\""), std::string::npos) << "UTF-8 output";
  EXPECT_NE(r.out.find("\"LastVisit\":\"\""), std::string::npos) << "no time: empty";
  // Visit 2 has from_visit 1, so the tree puts it at level 1 under parent 1. Visit 1's duration of
  // 2500 is shown as "2 ms".
  r = Cli(L"visits --tree --file " + Quote(db) + L" --browser chrome");
  lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_NE(lines[1].find("\"Level\":1,\"ParentId\":1"), std::string::npos) << lines[1];
  EXPECT_NE(lines[0].find("\"Line2\":\"Typed ; 2 ms duration ; Titel=A \xC3\xA9\""), std::string::npos) << lines[0];

  // Rejected argument combinations exit with 2. A run that fails on a missing file exits with 1.
  struct Bad {
    const wchar_t* args;
    DWORD code;
  } bad[] = {{L"sites --file x", 2},          {L"sites --user a --all-users", 2}, {L"sites --browser opera", 2},
             {L"sites --delete", 2},          {L"sites --user ..\\x", 2},         {L"visits --bogus", 2},
             {L"logins --file nothere.json --browser firefox", 1}};
  for (auto& b : bad) EXPECT_EQ(Cli(b.args).exitCode, b.code) << str::WideToUtf8(b.args);
}

TEST_F(CliBrowserDataTest, DeletePassOnAnAccountReportsBackups) {
  // An account folder of its own in the test prefix's users folder.
  std::wstring account = L"lmtest" + std::to_wstring(GetTickCount() % 100000);
  // The account is built under the real C:\Users, since the child process finds the users folder
  // itself. The tick-count suffix keeps repeated runs from reusing a name.
  auto acc = fixtures::LayoutFor(L"C:\\Users", account);
  std::wstring db = acc.ChromeFile(L"history");
  ASSERT_TRUE(fixtures::CreateDatabase(db, Schema::ChromiumHistory));
  Sql(db, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES(1,'https://a.example/','A',1,0);"
          "INSERT INTO keyword_search_terms VALUES(1,1,'cats','cats');");
  auto r = Cli(L"searches --user " + account);
  EXPECT_EQ(Lines(r.out).size(), 1u) << r.out << r.err;
  // Without --yes the delete pass is refused with exit code 2.
  EXPECT_EQ(Cli(L"searches --delete --user " + account).exitCode, 2u) << "--yes is required";
  r = Cli(L"searches --delete --yes --user " + account);
  EXPECT_EQ(r.exitCode, 0u) << r.err;
  EXPECT_NE(r.out.find("\"deleted\":true,\"refused\":[],\"backups\":["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("history-LM"), std::string::npos) << r.out;
  // Only the search terms go; the urls row stays, and a second listing prints nothing.
  EXPECT_EQ(fixtures::QueryInt(db, "SELECT count(*) FROM keyword_search_terms"), 0);
  EXPECT_EQ(fixtures::QueryInt(db, "SELECT count(*) FROM urls"), 1);
  r = Cli(L"searches --user " + account);
  EXPECT_EQ(r.out, "");
  // Removes the account folder. An ASSERT failing earlier in the test skips this line.
  testing_support::RunProcess(L"cmd /c rd /s /q " + Quote(L"C:\\Users\\" + account), 20000);
}

}  // namespace

namespace {

// Copies of databases in a folder, by name.
std::set<std::wstring> TemporaryCopiesIn(const std::wstring& folder) {
  // A missing folder gives an empty set. IsTemporaryDbCopyName alone decides what counts as a
  // copy.
  std::set<std::wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (IsTemporaryDbCopyName(fd.cFileName)) out.insert(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

// Console runs at the same time on one database that a browser holds, as when a script runs the
// companion while the program reads: each run prints every row, no copy stays behind, and copies
// an earlier run left are removed. A database that cannot be copied fails the run with the reason.
TEST_F(CliBrowserDataTest, ParallelRunsOnAHeldDatabase) {
  std::wstring db = scratch_ / L"History";
  // The rows are inserted inside one BEGIN/COMMIT, so they are written in a single transaction.
  const int kRows = 2000;
  ASSERT_TRUE(fixtures::CreateDatabase(db, Schema::ChromiumHistory));
  {
    fixtures::TFixtureDb f(db);
    std::string title(200, 't');
    f.Exec("BEGIN");
    for (int i = 1; i <= kRows; ++i)
      f.Exec("INSERT INTO urls(url,title,visit_count,last_visit_time) VALUES('https://h" + std::to_string(i) +
             ".example/','" + title + "',1,13300000000000000)");
    f.Exec("COMMIT");
  }
  // Wine starts its desktop process when a process first needs it, and that process keeps the
  // output pipes of the one that caused it open: it is started from here, before any pipe exists.
  GetDesktopWindow();
  // The companion's temporary folder, as it detects it.
  std::string env = Cli(L"env").out;
  // The "env" output is JSON: the value is taken up to the next quote, and its doubled backslashes
  // are turned back into single ones.
  size_t at = env.find("\"UserTempFolder\":\"");
  ASSERT_NE(at, std::string::npos) << env;
  at += strlen("\"UserTempFolder\":\"");
  std::wstring temp = str::ReplaceAll(str::Utf8ToWide(env.substr(at, env.find('"', at) - at)), L"\\\\", L"\\");
  ASSERT_FALSE(temp.empty()) << env;
  // This snapshot is compared at the end, so copies that were already present before the test do
  // not count.
  std::set<std::wstring> before = TemporaryCopiesIn(temp);
  // A copy that a run cut off two days ago left behind: the next run removes it.
  CreateDirectoryW(temp.c_str(), nullptr);
  std::wstring stale = temp + L"\\LM_Tempfile-" + std::to_wstring(GetCurrentProcessId()) + L"-1-00000000.db";
  ASSERT_TRUE(testing_support::WriteFileBytes(stale, "left behind"));
  {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100-nanosecond ticks, so two days is 2 × 86400 × 10^7 = 1,728,000,000,000
    // ticks subtracted from now. All three file times are set to that value.
    uint64_t t = (((uint64_t)now.dwHighDateTime << 32) | now.dwLowDateTime) - 2ULL * 86400 * 10000000;
    FILETIME old{(DWORD)t, (DWORD)(t >> 32)};
    HANDLE f = CreateFileW(stale.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    SetFileTime(f, &old, &old, &old);
    CloseHandle(f);
  }

  std::wstring ready = scratch_ / L"ready";
  testing_support::ChildProcess holder;
  ASSERT_TRUE(holder.Start(Quote(testing_support::TestExeDir() + L"\\bd_lock_holder.exe") + L" " + Quote(db) + L" " +
                           Quote(ready)));
  std::string why;
  // The holder creates the ready file once it holds the database, and IsFileLocked then confirms
  // that the hold is in place.
  ASSERT_TRUE(holder.WaitReady([&] { return testing_support::FileExists(ready); }, 120000, &why)) << why;
  ASSERT_TRUE(IsFileLocked(db));

  // Four threads run two rounds each, eight runs in all. Each run writes only slot t*kRounds+i of
  // the presized vector, so the threads never share a slot and the vector never reallocates.
  const int kRuns = 4, kRounds = 2;
  std::vector<testing_support::ProcessResult> results(kRuns * kRounds);
  std::vector<std::thread> runs;
  for (int t = 0; t < kRuns; ++t)
    runs.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i)
        results[t * kRounds + i] = Cli(L"sites --no-compact --file " + Quote(db) + L" --browser chrome");
    });
  for (auto& t : runs) t.join();
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].exitCode, 0u) << "run " << i << ": " << results[i].err;
    // With --no-compact and 2000 distinct hosts, each run must print exactly kRows lines.
    EXPECT_EQ(Lines(results[i].out).size(), (size_t)kRows) << "run " << i << ": " << results[i].err;
  }
  EXPECT_FALSE(testing_support::FileExists(stale)) << "the stale copy went";
  EXPECT_EQ(TemporaryCopiesIn(temp), before) << "no copy stays behind";
  // The holder is ended before the exclusive open below, which would otherwise conflict with its
  // hold.
  holder.Kill();
  holder.WaitExit(5000);

  // Held without any sharing: no copy can be made.
  HANDLE h = CreateFileW(db.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  auto r = Cli(L"sites --file " + Quote(db) + L" --browser chrome");
  CloseHandle(h);
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot read the locked database " + str::WideToUtf8(db)), std::string::npos) << r.err;
  EXPECT_EQ(TemporaryCopiesIn(temp), before);
}

// A running Firefox (our helper started under that name) keeps its history; the console's
// --close-browsers ends it and the retried pass deletes.
TEST_F(CliBrowserDataTest, RunningFirefoxRefusesUntilClosed) {
  std::wstring account = L"lmfx" + std::to_wstring(GetTickCount() % 100000);
  auto acc = fixtures::LayoutFor(L"C:\\Users", account);
  std::wstring places = acc.FirefoxProfile(L"p") + L"places.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlaces));
  Sql(places, "INSERT INTO moz_places(id,url,title,visit_count,guid) VALUES(1,'https://a.example/','A',1,'a');"
              "INSERT INTO moz_historyvisits(id,from_visit,place_id,visit_date,visit_type) VALUES(1,0,1,1700000000000000,1);");
  std::wstring fakeFirefox = scratch_ / L"firefox.exe", other = scratch_ / L"other.sqlite";
  // A copy of the lock holder runs under the name firefox.exe and holds an unrelated database, so
  // only the process name makes the companion refuse.
  ASSERT_TRUE(CopyFileW((testing_support::TestExeDir() + L"\\bd_lock_holder.exe").c_str(), fakeFirefox.c_str(), FALSE));
  ASSERT_TRUE(fixtures::CreateDatabase(other, Schema::FirefoxFormHistory));
  testing_support::ChildProcess firefox;
  ASSERT_TRUE(firefox.Start(Quote(fakeFirefox) + L" " + Quote(other) + L" " + Quote(scratch_ / L"ready")));
  std::string why;
  ASSERT_TRUE(firefox.WaitReady([&] { return testing_support::FileExists(scratch_ / L"ready"); }, 120000, &why)) << why;
  ASSERT_GE(CountProcessesByName(L"firefox.exe"), 1);

  // The refusal exits with 1, lists "firefox", and leaves the row in place.
  auto r = Cli(L"sites --delete --yes --user " + account);
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_NE(r.out.find("\"deleted\":false,\"refused\":[\"firefox\"]"), std::string::npos) << r.out;
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_places"), 1);
  r = Cli(L"visits --delete --yes --user " + account);
  EXPECT_NE(r.out.find("\"refused\":[\"firefox\"]"), std::string::npos) << r.out;
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_historyvisits"), 1);

  // --close-browsers ends the process, after which the pass deletes the visits and leaves a
  // places-LM.sqlite backup.
  r = Cli(L"visits --delete --yes --close-browsers --user " + account);
  EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
  EXPECT_TRUE(firefox.WaitExit(5000)) << "the browser was ended";
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_historyvisits"), 0);
  EXPECT_TRUE(testing_support::FileExists(acc.FirefoxProfile(L"p") + L"places-LM.sqlite"));
  testing_support::RunProcess(L"cmd /c rd /s /q " + Quote(L"C:\\Users\\" + account), 20000);
}

}  // namespace
