/*
 * Checks the start-up rules by feeding fixed inputs to the functions that decide them:
 * command-line parsing into a start mode, Windows version flags set on a fresh context, the
 * temporary-folder path rule, and the log lines version detection writes. The last test runs the
 * administrator checks for real under the test account. Each table-driven test labels its cases
 * with SCOPED_TRACE so that a failure names the row.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/Environment.h"
#include "app/Startup.h"

namespace {

// Only the first argument decides the mode. "-NOVERSION" followed by "-SAVE" stays Normal, and
// "-x" followed by "-SAVE" is Other. Letter case does not matter ("-save" and "-SAVE" are both
// Save), but any extra character does: " -SAVE" and "-SAVEX" fall to Other. In this table the
// start page opens only in Normal mode.
TEST(CommandLine, OnlyTheFirstArgumentInUpperCaseCounts) {
  struct Case {
    std::vector<std::wstring> args;
    TStartMode mode;
    bool startPage;
  } cases[] = {
      {{}, TStartMode::Normal, true},
      {{L"-NOVERSION"}, TStartMode::Normal, true},
      {{L"-ShowAllProblems"}, TStartMode::Normal, true},
      {{L"-save"}, TStartMode::Save, false},
      {{L"-SAVE"}, TStartMode::Save, false},
      {{L" -SAVE"}, TStartMode::Other, false},
      {{L"-SAVEX"}, TStartMode::Other, false},
      {{L"-task"}, TStartMode::Task, false},
      {{L"-ContextUndeleteRecycle"}, TStartMode::ContextUndeleteRecycle, false},
      {{L"whatever"}, TStartMode::Other, false},
      {{L"-NOVERSION", L"-SAVE"}, TStartMode::Normal, true},
      {{L"-x", L"-SAVE"}, TStartMode::Other, false},
  };
  for (const auto& c : cases) {
    TCommandLine cl = ParseCommandLine(c.args);
    // The first argument is narrowed one wchar_t at a time, which is enough for the ASCII
    // arguments in this table.
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : std::string(c.args[0].begin(), c.args[0].end()));
    EXPECT_EQ(cl.Mode, c.mode);
    EXPECT_EQ(cl.OpensStartPage(), c.startPage);
  }
}

// Per the table, a true version of 10 with build 22000 or more sets all three flags, even when the
// reported version is 6.2 (build 22631). Build 19045 under the same report leaves only the Windows
// 8 flag set. A product name naming Windows 10 or 11 lifts a 6.4 or 6.5 report.
TEST(Environment, WindowsVersionFlags) {
  struct Case {
    const char* what;
    TVersionFacts v;
    bool win8, win10, win11;
  } cases[] = {
      {"XP", {5, 1, 5, 1, 2600, L"Microsoft Windows XP"}, false, false, false},
      {"Vista", {6, 0, 6, 0, 6002, L"Windows Vista (TM) Business"}, false, false, false},
      {"7", {6, 1, 6, 1, 7601, L"Windows 7 Professional"}, false, false, false},
      {"8", {6, 2, 6, 2, 9200, L"Windows 8"}, true, false, false},
      {"8.1", {6, 3, 6, 3, 9600, L"Windows 8.1"}, true, false, false},
      {"10 reported as 6.4 with product name", {6, 4, 10, 0, 10240, L"  windows 10 pro "}, true, true, false},
      {"10", {10, 0, 10, 0, 19045, L"Windows 10 Pro"}, true, true, false},
      {"11 build 22000", {10, 0, 10, 0, 22000, L"Windows 10 Pro"}, true, true, true},
      {"11 seen by true version only", {6, 2, 10, 0, 22631, L"Windows 10 Pro"}, true, true, true},
      {"10 seen by true version only stays 8", {6, 2, 10, 0, 19045, L"Windows 10 Pro"}, true, false, false},
      {"reported 11", {11, 0, 11, 0, 30000, L""}, true, true, true},
      {"6.5 naming Windows 11", {6, 5, 6, 5, 100, L"Windows 11 Home"}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A capture and a context are made inside the loop, one per case, so no flag or log line from
    // an earlier case reaches this one.
    testing_support::LogCapture log;
    TAppContext ctx;
    ApplyWindowsVersionFlags(c.v, ctx);
    EXPECT_EQ(ctx.IsWindows8OrLater, c.win8);
    EXPECT_EQ(ctx.IsWindows10, c.win10);
    EXPECT_EQ(ctx.IsWindows11, c.win11);
    // The "Windows 11 detected" log line must appear exactly when the Windows 11 flag is set.
    EXPECT_EQ(log.Contains(L"Windows 11 detected"), c.win11);
  }
}

// Major version 10 puts "Temp" under the local AppData folder. Major version 5 replaces the last
// segment ("Application Data") with "TEMP". An empty folder gives an empty result.
TEST(Environment, UserTempFolderRule) {
  EXPECT_EQ(UserTempFolderFrom(L"C:\\Users\\anna\\AppData\\Local", 10), L"C:\\Users\\anna\\AppData\\Local\\Temp");
  EXPECT_EQ(UserTempFolderFrom(L"C:\\Documents and Settings\\anna\\Local Settings\\Application Data", 5),
            L"C:\\Documents and Settings\\anna\\Local Settings\\TEMP");
  EXPECT_EQ(UserTempFolderFrom(L"", 10), L"");
}

// Reads the real machine, so only a lower bound on the major version and the three log prefixes
// are checked.
TEST(Environment, DetectionLogsTheVersionLines) {
  testing_support::LogCapture log;
  TVersionFacts v = ReadVersionFacts();
  EXPECT_GE(v.ReportedMajor, 5u);
  EXPECT_TRUE(log.ContainsPart(L"WindowsVersion="));
  EXPECT_TRUE(log.ContainsPart(L"RTL WindowsVersion="));
  EXPECT_TRUE(log.ContainsPart(L"RTL WindowsVersion Build="));
}

TEST(Startup, AdministratorChecksPassUnderTheTestAccount) {
  // Wine runs as an elevated administrator: both checks pass, and the proof leaves no value.
  EXPECT_TRUE(TokenHasAdministratorsGroup());
  EXPECT_TRUE(ProveAdminRightsByWriting());
}

}  // namespace
