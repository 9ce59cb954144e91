// An exFAT image through the engine DLL, as the console companion sees it: the volume is
// recognised, its deleted files are listed with their condition, and restored byte-identical
// (the engine numbers exFAT clusters from the start of the cluster heap).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExFatImageWriter.h"
#include "TestSupport.h"

using namespace testing_support;

// A freshly built exFAT image goes through the console program: one file whose clusters are still
// free, one file inside a deleted folder, and one file whose clusters a newer file has taken. Only
// the first two must come back through the `*.txt` restore, byte for byte.
TEST(ExFatConsole, ScansAndRestoresDeletedFiles) {
  namespace xw = exfatwriter;
  xw::Image img;
  const uint32_t cs = img.ClusterSize();
  // The report spans two whole clusters plus 300 bytes. The scan row below expects a size of 8492,
  // which holds for 4096-byte clusters: 2 × 4096 + 300 = 8492.
  std::vector<uint8_t> report(2 * cs + 300), note(700), other(cs);
  for (size_t i = 0; i < report.size(); ++i) report[i] = (uint8_t)(i * 31 + 7);
  for (size_t i = 0; i < note.size(); ++i) note[i] = (uint8_t)(i * 17 + 1);
  int a = img.AddFile(xw::Image::kRoot, u"report.txt", report);
  int old = img.AddFolder(xw::Image::kRoot, u"Old");
  img.AddFile(old, u"note.txt", note);
  int b = img.AddFile(xw::Image::kRoot, u"gone.bin", other);
  // The folder is deleted with its file still inside, so the scan has to name that file through
  // the deleted folder, as `Old\note.txt`.
  img.Delete(a);
  img.Delete(old);
  img.Delete(b);
  // `newer.bin` is given exactly the clusters `gone.bin` had. Its content then sits where
  // `gone.bin`'s data was, which is why the scan must list `gone.bin` as lost.
  xw::FileOptions over;
  over.clusters = img.At(b).clusters;
  img.AddFile(xw::Image::kRoot, u"newer.bin", other, over);
  const auto& bytes = img.Finish();

  ScratchDir dir;
  const std::wstring image = dir / L"exfat.img";
  ASSERT_TRUE(WriteFileBytes(image, std::string(bytes.begin(), bytes.end())));
  const std::wstring cli = Quote(DistDir() + L"\\lumentra-cli.exe");
  ProcessResult scan = RunProcess(cli + L" undelete --scan " + Quote(image), 60000);
  ASSERT_TRUE(scan.started);
  ASSERT_EQ(scan.exitCode, 0u) << scan.err;
  // These rows are fragments of the scan's JSON output. The backslash in `Old\note.txt` arrives
  // JSON-escaped, so the C++ literal needs four backslashes for it.
  for (const std::string& row : {std::string("\"path\":\"report.txt\",\"name\":\"report.txt\",\"size\":8492,\"condition\":\"good\",\"lost\":false"),
                                 std::string("\"path\":\"Old\\\\note.txt\",\"name\":\"note.txt\",\"size\":700,\"condition\":\"good\",\"lost\":false"),
                                 std::string("\"path\":\"gone.bin\",\"name\":\"gone.bin\",\"size\":4096,\"condition\":\"lost\",\"lost\":true")})
    EXPECT_NE(scan.out.find(row), std::string::npos) << row << "\n" << scan.out;

  // `--match *.txt` picks the two text files and leaves out the lost `gone.bin`. `--yes` stands in
  // for the confirmation the console would otherwise ask for.
  ProcessResult done = RunProcess(cli + L" undelete --restore " + Quote(image) + L" --to " + Quote(dir / L"out") + L" --match *.txt --yes", 60000);
  EXPECT_EQ(done.exitCode, 0u) << done.err;
  EXPECT_TRUE(ReadFileBytes(dir / L"out\\report.txt") == std::string(report.begin(), report.end()));
  EXPECT_TRUE(ReadFileBytes(dir / L"out\\Old\\note.txt") == std::string(note.begin(), note.end()));
}
