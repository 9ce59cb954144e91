// The generated images: the deleted entries the core lists must be those The Sleuth Kit lists
// (`fls -rd -p`), and every file expected in good condition must restore byte-identical to its
// original content and to what `icat` extracts.
//
// Documented differences from fls:
//  - fls lists NTFS records 16-23 (reserved, never named) as $OrphanFiles/OrphanFile-N; they
//    have no name and no data, and are not listed here.
//  - Entries whose parent is gone are listed below our lost folder, fls's are below $OrphanFiles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <tuple>

#include "FileSource.h"
#include "Model.h"
#include "TestText.h"

using namespace undel;

namespace {

std::string Sha256(const std::string& bytes) {
  char name[] = "/tmp/lm-undelete-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return "";
  bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
  close(fd);
  std::string out = ok ? Shell(std::string("sha256sum '") + name + "'") : "";
  unlink(name);
  return out.substr(0, 64);
}

struct Listed {
  const Entry* entry;
  int stream;  // -1: the entry itself
};

const char* kImages[] = {"fat12.img", "fat16.img", "fat32.img", "ntfs.img"};

class ImageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ImageTest, ListsWhatSleuthKitListsAndRestoresGoodFilesExactly) {
  const char* dir = getenv("LUMENTRA_UNDELETE_IMAGES");
  ASSERT_NE(dir, nullptr) << "LUMENTRA_UNDELETE_IMAGES not set";
  std::string img = std::string(dir) + "/" + GetParam();
  // An image that could not be made: skipped when its package is missing, a failure when the
  // package is installed (see the generator).
  std::ifstream failed(img + ".failed");
  if (failed) FAIL() << std::string((std::istreambuf_iterator<char>(failed)), {});
  std::ifstream skip(img + ".skip");
  if (skip) GTEST_SKIP() << std::string((std::istreambuf_iterator<char>(skip)), {});
  FileSource src(img);
  ASSERT_TRUE(src.ok()) << img;
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  {
    // The file read in blocks instead of mapped: the same entries, field by field.
    FileSource blocks(img);
    blocks.DisableViews();
    Volume w;
    ASSERT_EQ(Scan(blocks, w), ScanStatus::Ok);
    ASSERT_EQ(w.entries.size(), v.entries.size());
    for (size_t i = 0; i < v.entries.size(); ++i) {
      const Entry &a = v.entries[i], &b = w.entries[i];
      EXPECT_EQ(EntryPath(v, (uint32_t)i), EntryPath(w, (uint32_t)i));
      EXPECT_EQ(std::make_tuple(a.id, a.deleted, a.lost, a.condition, a.attributes, a.modified, a.streams.size()),
                std::make_tuple(b.id, b.deleted, b.lost, b.condition, b.attributes, b.modified, b.streams.size()))
          << U8(EntryPath(v, (uint32_t)i));
      for (size_t k = 0; k < a.streams.size() && k < b.streams.size(); ++k) {
        EXPECT_EQ(a.streams[k].size, b.streams[k].size);
        EXPECT_EQ(a.streams[k].name, b.streams[k].name);
      }
    }
  }

  const std::string lost = U8(kLostFolderName);
  std::map<std::string, Listed> ours;
  for (uint32_t i = 1; i < v.entries.size(); ++i) {
    const Entry& e = v.entries[i];
    if (!e.deleted) continue;
    std::string path = U8(EntryPath(v, i));
    if (path.rfind(lost + "/", 0) == 0) path = "$OrphanFiles/" + path.substr(lost.size() + 1);
    ours[path] = {&e, -1};
    for (size_t s = 0; s < e.streams.size(); ++s)
      if (!e.streams[s].name.empty()) ours[path + ":" + U8(e.streams[s].name)] = {&e, (int)s};
  }

  std::map<std::string, std::string> theirs;  // path -> inode address
  std::istringstream fls(Shell("fls -rd -p '" + img + "' 2>&1"));
  std::regex line(R"(^(\S+) \* (\S+?)(\(realloc\))?:\t(.*)$)");
  std::regex unnamed(R"(^\$OrphanFiles/OrphanFile-\d+$)");
  std::string l;
  int flsLines = 0;
  while (std::getline(fls, l)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << "unexpected fls output: " << l;
    ++flsLines;
    if (std::regex_match(m[4].str(), unnamed)) continue;
    theirs[m[4].str()] = m[2].str();
  }
  ASSERT_GT(flsLines, 0);
  for (auto& [path, inode] : theirs) EXPECT_TRUE(ours.count(path)) << "fls lists, we do not: " << path;
  for (auto& [path, item] : ours) EXPECT_TRUE(theirs.count(path)) << "we list, fls does not: " << path;

  std::ifstream expected(img + ".expected.tsv");
  ASSERT_TRUE(expected) << "no expected results beside " << img;
  int checked = 0;
  while (std::getline(expected, l)) {
    std::istringstream row(l);
    std::string path, size, sha, want;
    std::getline(row, path, '\t');
    std::getline(row, size, '\t');
    std::getline(row, sha, '\t');
    std::getline(row, want, '\t');
    auto it = ours.find(path);
    if (it == ours.end()) {
      ADD_FAILURE() << "expected deleted file not listed: " << path;
      continue;
    }
    const Entry& e = *it->second.entry;
    const Stream* st = nullptr;
    if (it->second.stream >= 0) st = &e.streams[(size_t)it->second.stream];
    else
      for (const Stream& s : e.streams)
        if (s.name.empty()) st = &s;
    uint64_t bytes = st ? st->size : 0;
    EXPECT_EQ(std::to_string(bytes), size) << path;
    if (want == "good") {
      EXPECT_EQ(e.condition, kConditionGood) << path;
      EXPECT_FALSE(e.lost) << path;
      std::string data(bytes, '\0');
      if (bytes) ASSERT_TRUE(ReadStream(src, *st, 0, data.data(), data.size())) << path;
      EXPECT_EQ(Sha256(data), sha) << "content differs from the original: " << path;
      std::string icat = Shell("icat '" + img + "' " + theirs[path]);
      EXPECT_TRUE(icat == data) << "content differs from icat: " << path;
      ++checked;
    } else if (want == "damaged") {
      EXPECT_TRUE(e.lost || e.condition == kConditionFair || e.condition == kConditionPoor) << path;
    }
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageTest, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
