// The console commands "jumplists" and "appid", run as the shipped lumentra-cli.exe.
#include "JumpListTestSupport.h"

using namespace jltest;
using testing_support::Quote;

namespace {

// Runs the console tool from the distribution folder with the given arguments and a 60-second
// limit. The executable path is quoted so that a folder name with spaces stays one argument.
testing_support::ProcessResult Cli(const std::wstring& arguments) {
  return testing_support::RunProcess(Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") + L" " + arguments, 60000);
}

// Splits the tool's output into lines at '\n'. A trailing '\r' from CRLF endings is dropped, and
// empty lines are skipped, so a final newline adds no entry. Example: "a\r\n\r\nb\n" gives {"a",
// "b"}.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    // Stepping past the '\n' also ends the loop when the last line had none, because end was set
    // to out.size().
    start = end + 1;
  }
  return lines;
}

}  // namespace

TEST(JumpListsCommand, ListsOneFileNewestFirstWithItsApplication) {
  ScratchAccount acc;
  // The file is named with a 15-digit identifier. The JSON "appid" below expects its 16-digit form
  // with a leading zero, which is also the form the application name is looked up under.
  std::wstring file = acc.ListFile(L"12dc1ea8e34b5a6");
  ASSERT_TRUE(jlfix::WriteJumpListFile(
      file, jlfix::BuildDestList(5, {{L"C:\\Pictures\\old.png", 3, 0, jlfix::FileTimeOf(2024, 1, 2, 3, 4, 6)},
                                     {L"C:\\Pictures\\new.png", 12, 0, jlfix::FileTimeOf(2026, 5, 6, 7, 8, 10)},
                                     {L"C:\\Pictures", 1, 0, 0}})));
  auto r = Cli(L"jumplists --file " + Quote(file));
  ASSERT_TRUE(r.started);
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_NE(lines[0].find("\"opened_object\":\"C:\\\\Pictures\\\\new.png\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"opened_with\":\"Microsoft Paint\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"calls\":12"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"last_used\":\"2026-05-06T07:08:10"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"appid\":\"012dc1ea8e34b5a6\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("old.png"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("\"last_used\":\"\""), std::string::npos) << lines[2];

  // Folders left out by the flag.
  r = Cli(L"jumplists --no-folders --file " + Quote(file));
  // The two file entries remain and the folder entry is gone.
  EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
}

// Exit code 2 is expected for arguments that conflict, lack a value or confirmation, or are
// unknown. Exit code 1 is expected for a well-formed request whose file does not exist.
TEST(JumpListsCommand, RefusesContradictoryOrUnconfirmedRequests) {
  struct Case {
    const wchar_t* args;
    DWORD exitCode;
  } cases[] = {
      {L"jumplists --file x.lnk --user bob", 2},
      {L"jumplists --user bob --all-users", 2},
      {L"jumplists --delete", 2},
      {L"jumplists --user ..\\bob", 2},
      {L"jumplists --bogus", 2},
      {L"jumplists --file C:\\does\\not\\exist.automaticDestinations-ms", 1},
      {L"appid", 2},
  };
  for (const auto& c : cases) {
    auto r = Cli(c.args);
    // The arguments are printed with each failure, so a failing case can be told apart inside the
    // loop.
    EXPECT_EQ(r.exitCode, c.exitCode) << str::WideToUtf8(c.args) << "\n" << r.err;
  }
}

TEST(AppIdCommand, PrintsTheNormalisedPathAndTheIdentifier) {
  EnsureEnvironment();
  auto r = Cli(L"appid --path " + Quote(AppContext().SystemFolder + L"\\notepad.exe"));
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  // The system folder is expected to print as a bracketed GUID prefix with the file name in upper
  // case. Backslashes appear doubled because the output is JSON.
  EXPECT_NE(r.out.find("\"normalized_path\":\"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\\\NOTEPAD.EXE\""), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"appid\":\"9b9cdc69c1c24e2b\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"known_name\":\"Notepad (64-bit)\""), std::string::npos) << r.out;

  r = Cli(L"appid --path " + Quote(AppContext().SystemFolder + L"\\mspaint.exe"));
  // The list file name keeps the 15-digit form without a leading zero, unlike the padded appid
  // field.
  EXPECT_NE(r.out.find("\"jumplist_file\":\"12dc1ea8e34b5a6.automaticDestinations-ms\""), std::string::npos) << r.out;
}
