/*
 * Tests the hosts-file functions. They cover detection of button states, adding the block of
 * telemetry host names between marker lines and removing the last marked block. They also cover
 * restoring the copy taken before the first add, keeping the file's encoding and line ends, and
 * locating the hosts file. Each HostsWorld uses a scratch etc folder and program folder, and the
 * backup copy's path is derived from that environment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "PrivacyTestSupport.h"
#include "privacy/HostsFile.h"

using namespace privacy_test;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

// The expected block text: an empty line, the begin marker, one loopback line per host name in
// list order and the end marker, each ending in CRLF.
std::string BlockLines() {
  std::string s = "\r\n# added by Kavrello (begin)\r\n";
  for (const auto& h : Hosts_TelemetryHostNames()) s += "127.0.0.1 " + str::WideToUtf8(h) + "\r\n";
  return s + "# added by Kavrello (end)\r\n";
}

struct HostsWorld {
  ScratchDir dir;
  THostsEnvironment env;
  // Creates both folders but not the hosts file, so each test writes the file it needs or, in
  // MissingOrEmptyFile, leaves it absent.
  HostsWorld() {
    CreateDirectoryW((dir / L"etc").c_str(), nullptr);
    env.HostsFile = dir / L"etc\\hosts";
    env.ProgramFolder = dir / L"prog";
    CreateDirectoryW(env.ProgramFolder.c_str(), nullptr);
  }
  std::string Hosts() { return ReadFileBytes(env.HostsFile); }
  THostsButtons Buttons() {
    THostsButtons b;
    b.SetEnabled = false;  // detection must set every button
    b.RemoveEnabled = true;
    b.BackupEnabled = true;
    Hosts_Detect(b, env);
    return b;
  }
};

TEST(Hosts, HostNamesAreOneSortedList) {
  const auto& names = Hosts_TelemetryHostNames();
  // Exactly 26 names, sorted, with no duplicates, since the set of them is as large as the list.
  EXPECT_EQ(names.size(), 26u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()).size(), names.size());
}

TEST(Hosts, AddAfterLocalhostLineThenRestore) {
  HostsWorld w;
  const std::string original = "# hosts\r\n127.0.0.1 localhost";  // no line end after the last line
  ASSERT_TRUE(WriteFileBytes(w.env.HostsFile, original));
  THostsButtons b = w.Buttons();
  EXPECT_TRUE(b.SetEnabled);
  EXPECT_FALSE(b.RemoveEnabled);
  EXPECT_FALSE(b.BackupEnabled);

  // The file starts as the original with no line end, so detection enables only Set.
  ASSERT_EQ(Hosts_AddBlock(w.env), THostsOutcome::Done);
  // The unterminated last line gets a CRLF before the block.
  EXPECT_EQ(w.Hosts(), original + "\r\n" + BlockLines());
  // The copy holds the file exactly as it was before the add.
  EXPECT_EQ(ReadFileBytes(Hosts_BackupPath(w.env)), original);
  b = w.Buttons();
  EXPECT_FALSE(b.SetEnabled);
  EXPECT_TRUE(b.RemoveEnabled);
  EXPECT_TRUE(b.BackupEnabled);
  // No temporary .lmtmp file is left in the etc folder.
  EXPECT_TRUE(FilesIn(w.dir / L"etc", L"*.lmtmp").empty());

  // Restoring puts back the original bytes and deletes the copy; a second restore finds no copy.
  ASSERT_EQ(Hosts_RestoreBackup(w.env), THostsOutcome::Done);
  EXPECT_EQ(w.Hosts(), original);
  EXPECT_FALSE(testing_support::FileExists(Hosts_BackupPath(w.env)));
  b = w.Buttons();
  EXPECT_TRUE(b.SetEnabled);
  EXPECT_FALSE(b.RemoveEnabled);
  EXPECT_FALSE(b.BackupEnabled);
  EXPECT_EQ(Hosts_RestoreBackup(w.env), THostsOutcome::NoBackup);
}

// Each add and remove cycle leaves one more CRLF, so after cycle 3 the file ends with three.
TEST(Hosts, EachAddRemoveCycleLeavesOneEmptyLine) {
  HostsWorld w;
  ASSERT_TRUE(WriteFileBytes(w.env.HostsFile, "127.0.0.1 localhost\r\n"));
  for (int cycle = 1; cycle <= 3; ++cycle) {
    ASSERT_EQ(Hosts_AddBlock(w.env), THostsOutcome::Done);
    ASSERT_EQ(Hosts_RemoveBlock(w.env), THostsOutcome::Done);
    std::string emptyLines;
    for (int i = 0; i < cycle; ++i) emptyLines += "\r\n";
    EXPECT_EQ(w.Hosts(), "127.0.0.1 localhost\r\n" + emptyLines);
  }
  // Later adds do not replace the copy taken at the first add.
  EXPECT_EQ(ReadFileBytes(Hosts_BackupPath(w.env)), "127.0.0.1 localhost\r\n") << "the first copy is kept";
}

// The markers match case-insensitively but only as whole lines. A remove takes the last
// begin-to-end pair. An end before any begin is detected but removes nothing, and a file with no
// block keeps its LF line ends.
TEST(Hosts, MarkerMatchingAndRemoval) {
  const std::string begin = "# added by Kavrello (begin)\r\n", end = "# added by Kavrello (end)\r\n";
  struct Case {
    const char* what;
    std::string content;
    bool detected;
    std::string afterRemove;  // empty: unchanged
  } cases[] = {
      {"lower-case marker counts", "a\r\n# added by kavrello (begin)\r\nx\r\n# ADDED BY KAVRELLO (END)\r\nb\r\n", true,
       "a\r\nb\r\n"},
      {"trailing space does not", "a\r\n# added by Kavrello (begin) \r\nx\r\n" + end, false, ""},
      {"two blocks: the last goes", "a\r\n" + begin + "x\r\n" + end + "b\r\n" + begin + "y\r\n" + end + "c\r\n", true,
       "a\r\n" + begin + "x\r\n" + end + "b\r\nc\r\n"},
      {"end without begin", "a\r\n" + end, false, ""},
      {"end before begin", "a\r\n" + end + "b\r\n" + begin, true, ""},
      {"LF line ends kept when nothing to remove", "a\nb\n", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostsWorld w;
    ASSERT_TRUE(WriteFileBytes(w.env.HostsFile, c.content));
    EXPECT_EQ(w.Buttons().RemoveEnabled, c.detected);
    // RemoveBlock reports Done even when no block was removed.
    ASSERT_EQ(Hosts_RemoveBlock(w.env), THostsOutcome::Done);
    EXPECT_EQ(w.Hosts(), c.afterRemove.empty() ? c.content : c.afterRemove);
  }
}

// The block is written in the file's encoding, and the bytes before it stay as they were.
TEST(Hosts, EncodingIsKept) {
  struct Case {
    const char* what;
    std::string content;
    std::string block;  // how the block's begin marker must look in the file
  } cases[] = {
      {"UTF-16LE", std::string("\xFF\xFE" "a\0\r\0\n\0", 8), std::string("#\0 \0a\0d\0d\0", 10)},
      {"UTF-8 BOM", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", "# added by Kavrello (begin)\r\n"},
      {"ANSI keeps unknown bytes", "caf\xE9 \x81\r\n", "# added by Kavrello (begin)\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostsWorld w;
    ASSERT_TRUE(WriteFileBytes(w.env.HostsFile, c.content));
    ASSERT_EQ(Hosts_AddBlock(w.env), THostsOutcome::Done);
    std::string after = w.Hosts();
    EXPECT_EQ(after.compare(0, c.content.size(), c.content), 0) << "earlier bytes unchanged";
    // The expected begin-marker bytes differ by encoding, and both checks go by bytes.
    EXPECT_NE(after.find(c.block), std::string::npos);
    EXPECT_FALSE(w.Buttons().SetEnabled);
    ASSERT_EQ(Hosts_RemoveBlock(w.env), THostsOutcome::Done);
    EXPECT_TRUE(w.Buttons().SetEnabled);
  }
}

// Without a hosts file, detection leaves the buttons as they were, and add and remove report
// NoHostsFile.
TEST(Hosts, MissingOrEmptyFile) {
  HostsWorld w;
  THostsButtons b;
  b.SetEnabled = false;
  Hosts_Detect(b, w.env);
  EXPECT_FALSE(b.SetEnabled) << "no hosts file: buttons keep their states";
  EXPECT_EQ(Hosts_AddBlock(w.env), THostsOutcome::NoHostsFile);
  EXPECT_EQ(Hosts_RemoveBlock(w.env), THostsOutcome::NoHostsFile);
  ASSERT_TRUE(WriteFileBytes(w.env.HostsFile, ""));
  // An empty file counts as Done, but it stays empty and no copy is made.
  EXPECT_EQ(Hosts_AddBlock(w.env), THostsOutcome::Done);
  EXPECT_EQ(w.Hosts(), "");
  EXPECT_FALSE(testing_support::FileExists(Hosts_BackupPath(w.env)));

  // The copy cannot be made (its folder is a file): the hosts file stays as it was.
  ASSERT_TRUE(WriteFileBytes(w.env.HostsFile, "x\r\n"));
  // A file named data takes the place of the folder that holds the copy, so the copy fails and the
  // hosts file is not touched.
  ASSERT_TRUE(WriteFileBytes(w.env.ProgramFolder + L"\\data", "file"));
  EXPECT_EQ(Hosts_AddBlock(w.env), THostsOutcome::CopyFailed);
  EXPECT_EQ(w.Hosts(), "x\r\n");
}

TEST(Hosts, SystemPathRule) {
  ScratchDir dir;
  // With a scratch context, the path comes from the prefix's own registry.
  ContextScope ctx(dir.path());
  // The prefix's own Tcpip DataBasePath points at the system's etc folder.
  std::wstring path = Hosts_FilePath();
  // The prefix's hosts file is found from the 32-bit process (drivers\etc is not redirected).
  EXPECT_TRUE(str::EndsWithNoCase(path, L"\\drivers\\etc\\hosts")) << str::WideToUtf8(path);
  // The copy lives in the program folder's data subfolder.
  EXPECT_EQ(Hosts_BackupPath(), dir.path() + L"\\data\\hostsfile-backup");
  THostsEnvironment missing;
  missing.HostsFile = dir / L"nothing";
  // A hosts file that does not exist gives an empty path.
  EXPECT_EQ(Hosts_FilePath(missing), L"");
}

}  // namespace
