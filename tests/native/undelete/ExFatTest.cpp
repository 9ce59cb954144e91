// exFAT: a volume written by our own writer (no mount is possible here) with live and deleted
// files and folders. The deleted entries the core lists must be those The Sleuth Kit lists
// (`fls -f exfat -rd -p`), good files must restore byte-identical to their content and to what
// `icat` extracts, and damaged or hostile volumes must end cleanly.
//
// Documented differences from The Sleuth Kit:
//  - A deleted file written with a cluster chain keeps that chain in the table (deleting only
//    clears the bitmap); the core follows it when it still fits the file exactly, icat takes
//    every deleted file as contiguous. Such a file restores to its original content here and to
//    other clusters' bytes there, so it is not compared with icat.
//  - Past a file's valid data length the bytes read as zeros here; icat gives what lies on disk.
//  - Time stamps are shifted to UTC by the entry's UTC offset; The Sleuth Kit shows local time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ExFat.h"
#include "ExFatImageWriter.h"
#include "FileSource.h"
#include "Model.h"
#include "TestText.h"

using namespace undel;
namespace xw = exfatwriter;

namespace {

// Deterministic content per file.
std::vector<uint8_t> Content(const std::string& seed, size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 2166136261u;
  for (char c : seed) x = (x ^ (uint8_t)c) * 16777619u;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = (uint8_t)(x >> 16);
  }
  return v;
}

enum class Want { Good, Fair, Lost };

struct Expected {
  std::vector<uint8_t> content;  // what a restore must give (zeros past the valid length)
  Want want;
  bool icatDiffers;  // a surviving chain or a short valid length (see above)
};

// The sample volume: one of each case, deleted the way drivers delete.
struct Sample {
  xw::Image img;
  std::map<std::string, Expected> expected;  // deleted files by path
  std::set<std::string> deletedFolders;
  int docs = 0, old = 0, chainedFolder = 0;
  uint32_t partlyCluster = 0;

  Sample() {
    const uint32_t cs = img.ClusterSize();
    const int root = xw::Image::kRoot;
    std::vector<std::pair<int, std::string>> doomed;
    auto file = [&](int parent, const std::u16string& name, size_t size, Want want, xw::FileOptions o = {}) {
      auto data = Content(U8(name), size);
      int n = img.AddFile(parent, name, data, o);
      std::string path = parent == root ? U8(name) : U8(img.At(parent).name) + "/" + U8(name);
      if (parent != root && img.At(parent).parent != root) path = U8(img.At(img.At(parent).parent).name) + "/" + path;
      if (o.validLength < data.size()) std::fill(data.begin() + (long)o.validLength, data.end(), 0);
      expected[path] = {data, want, (!o.noFatChain && size > cs) || o.validLength < size};
      doomed.push_back({n, path});
      return n;
    };
    img.AddFile(root, u"live.txt", Content("live", 100));
    xw::FileOptions liveFrag;
    liveFrag.noFatChain = false;
    liveFrag.clusters = {340, 338};
    img.AddFile(root, u"live-fragmented.bin", Content("live-fragmented", 2 * cs), liveFrag);
    file(root, u"Deleted report.txt", 3 * cs + 17, Want::Good);
    file(root, u"\u00dcbersicht_\u6570\u636e_\U0001F600.bin", 5000, Want::Good);
    file(root, u"A long name that needs several name entries in its set, well over sixty characters.txt", 100, Want::Good);
    file(root, u"empty.dat", 0, Want::Good);
    xw::FileOptions frag;
    frag.noFatChain = false;
    frag.clusters = {300, 302, 301, 310};
    file(root, u"fragmented.bin", 4 * cs - 5, Want::Good, frag);
    xw::FileOptions shortValid;
    shortValid.validLength = 700;
    file(root, u"preallocated.log", 2 * cs, Want::Good, shortValid);
    int partly = file(root, u"partly.bin", 4 * cs, Want::Fair);
    int over = file(root, u"overwritten.bin", 2 * cs, Want::Lost);
    docs = img.AddFolder(root, u"Docs", 1, true);  // contiguous, no chain
    file(docs, u"draft.txt", 1000, Want::Good);
    // A live folder whose second cluster lies elsewhere: its entries there are found through the chain.
    chainedFolder = img.AddFolder(root, u"Chained", 2, false, {330, 320});
    for (int i = 0; i < 50; ++i) img.AddFile(chainedFolder, u"filler-" + std::u16string(1, (char16_t)(u'A' + i % 26)) + std::u16string(1, (char16_t)(u'a' + i / 26)), {});
    file(chainedFolder, u"late.txt", 10, Want::Good);
    old = img.AddFolder(root, u"OldProject", 1);
    file(old, u"notes.txt", 2000, Want::Good);
    int src = img.AddFolder(old, u"src", 1);
    file(src, u"main.c", 300, Want::Good);
    for (auto& [n, path] : doomed) img.Delete(n);
    img.Delete(old);
    deletedFolders = {"OldProject", "OldProject/src"};
    // Newer files take one of four clusters of one deleted file and all of another's.
    partlyCluster = img.At(partly).clusters[3];
    xw::FileOptions one;
    one.clusters = {partlyCluster};
    img.AddFile(root, u"newer.bin", Content("newer", 100), one);
    xw::FileOptions all;
    all.clusters = img.At(over).clusters;
    img.AddFile(root, u"reuser.bin", Content("reuser", 2 * cs), all);
  }
};

class TempImage {
 public:
  explicit TempImage(const std::vector<uint8_t>& bytes) {
    char name[] = "/tmp/lm-exfat-XXXXXX";
    int fd = mkstemp(name);
    path_ = name;
    if (fd >= 0) {
      ok_ = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
      close(fd);
    }
  }
  ~TempImage() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

std::map<std::string, const Entry*> Deleted(const Volume& v) {
  std::map<std::string, const Entry*> m;
  for (uint32_t i = 1; i < v.entries.size(); ++i)
    if (v.entries[i].deleted) m[U8(EntryPath(v, i))] = &v.entries[i];
  return m;
}

std::string Read(ISource& src, const Entry& e) {
  if (e.streams.empty()) return "<no stream>";
  std::string data(e.streams[0].size, '\0');
  if (!data.empty() && !ReadStream(src, e.streams[0], 0, data.data(), data.size())) return "<unreadable>";
  return data;
}

}  // namespace

TEST(ExFatScan, ListsWhatSleuthKitListsAndRestoresGoodFilesExactly) {
  Sample s;
  TempImage file(s.img.Finish());
  ASSERT_TRUE(file.ok());
  FileSource src(file.path());
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  EXPECT_EQ(v.type, FsType::ExFat);
  EXPECT_STREQ(FsTypeName(v.type), "exFAT");
  const auto ours = Deleted(v);

  std::map<std::string, std::string> theirs;  // path -> inode address
  std::istringstream fls(Shell("fls -f exfat -rd -p '" + file.path() + "' 2>&1"));
  std::regex line(R"(^(\S+) \* (\S+?)(\(realloc\))?:\t(.*)$)");
  std::string l;
  while (std::getline(fls, l)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << "unexpected fls output: " << l;
    theirs[m[4].str()] = m[2].str();
  }
  ASSERT_FALSE(theirs.empty());
  for (auto& [path, inode] : theirs) EXPECT_TRUE(ours.count(path)) << "fls lists, we do not: " << path;
  for (auto& [path, e] : ours) EXPECT_TRUE(theirs.count(path)) << "we list, fls does not: " << path;

  for (auto& [path, want] : s.expected) {
    auto it = ours.find(path);
    ASSERT_NE(it, ours.end()) << "expected deleted file not listed: " << path;
    const Entry& e = *it->second;
    EXPECT_FALSE(e.isDir) << path;
    ASSERT_EQ(e.streams.size(), 1u) << path;
    EXPECT_EQ(e.streams[0].size, want.content.size()) << path;
    switch (want.want) {
      case Want::Good: {
        EXPECT_EQ(e.condition, kConditionGood) << path;
        EXPECT_FALSE(e.lost) << path;
        const std::string data = Read(src, e);
        EXPECT_TRUE(data == std::string(want.content.begin(), want.content.end())) << "content differs from the original: " << path;
        if (!want.icatDiffers)
          EXPECT_TRUE(Shell("icat -f exfat '" + file.path() + "' " + theirs[path]) == data) << "content differs from icat: " << path;
        break;
      }
      case Want::Fair: EXPECT_EQ(std::make_pair(e.condition, e.lost), std::make_pair((uint8_t)kConditionFair, false)) << path; break;
      case Want::Lost: EXPECT_EQ(std::make_pair(e.condition, e.lost), std::make_pair((uint8_t)kConditionPoor, true)) << path; break;
    }
  }
  for (const std::string& path : s.deletedFolders) {
    ASSERT_TRUE(ours.count(path)) << path;
    EXPECT_TRUE(ours.at(path)->isDir && !ours.at(path)->lost) << path;
  }
  // Local 07:08:10.55 one hour east of UTC: 06:08:10.55 UTC.
  const Entry& report = *ours.at("Deleted report.txt");
  EXPECT_EQ(report.modified, exfat::TimestampToFileTime((44u << 25) | (5u << 21) | (6u << 16) | (6u << 11) | (8u << 5) | 5u, 55, 0));
  EXPECT_EQ(report.attributes, 0x20u);
}

TEST(ExFatScan, RatesByTheShareOfReusedClustersAcrossBitmapBlocks) {
  // A deleted file of 20 clusters whose bitmap bits straddle the 4096-cluster block the scan
  // sums by; newer files take `reused` of its clusters, every other one from its start.
  struct Case {
    uint32_t reused;
    uint8_t condition;
    bool lost;
  } cases[] = {{0, kConditionGood, false}, {1, kConditionFair, false}, {9, kConditionFair, false},
               {10, kConditionPoor, false}, {20, kConditionPoor, true}};
  for (const Case& c : cases) {
    xw::Params p;
    p.clusterShift = 0;
    p.clusterCount = 8192;
    xw::Image img(p);
    xw::FileOptions at;
    for (uint32_t k = 0; k < 20; ++k) at.clusters.push_back(4088 + k);
    int victim = img.AddFile(xw::Image::kRoot, u"victim.bin", Content("victim", 20 * img.ClusterSize()), at);
    img.Delete(victim);
    xw::FileOptions newer;
    newer.noFatChain = false;
    for (uint32_t k = 0; k < c.reused; ++k) newer.clusters.push_back(4088 + (c.reused <= 10 ? 2 * k : k));
    if (c.reused) img.AddFile(xw::Image::kRoot, u"newer.bin", Content("newer", c.reused * img.ClusterSize()), newer);
    auto& bytes = img.Finish();
    MemorySource src(bytes.data(), bytes.size());
    Volume v;
    ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
    const Entry* e = Deleted(v).at("victim.bin");
    EXPECT_EQ(std::make_pair(e->condition, e->lost), std::make_pair(c.condition, c.lost)) << c.reused;
  }
}

TEST(ExFatTime, StampsIncrementsAndUtcOffsets) {
  // 2020-02-29 13:45:30 local
  const uint32_t stamp = ((2020u - 1980) << 25) | (2u << 21) | (29u << 16) | (13u << 11) | (45u << 5) | 15u;
  const uint64_t local = 132274575300000000ull;
  const uint64_t quarter = 15ull * 60 * 10000000;
  struct Case {
    uint8_t increment, offset;
    uint64_t want;
  } cases[] = {
      {0, 0x00, local},                               // no valid offset: local taken as UTC
      {199, 0x00, local + 199 * 100000ull},           // 1.99 s more
      {0, 0x80 | 8, local - 8 * quarter},             // UTC+2
      {0, 0x80 | 0x7C, local + 4 * quarter},          // UTC-1
      {0, 0x04, local},                               // offset given but not marked valid
      {250, 0x00, local},                             // an increment out of range is dropped
  };
  for (const Case& c : cases) EXPECT_EQ(exfat::TimestampToFileTime(stamp, c.increment, c.offset), c.want) << (int)c.offset;
  EXPECT_EQ(exfat::TimestampToFileTime(0, 0, 0x80), 0u);
}

TEST(ExFatScan, StopsWhenAskedAndReportsProgressToTheEnd) {
  Sample s;
  auto& bytes = s.img.Finish();
  MemorySource src(bytes.data(), bytes.size());
  Volume v;
  EXPECT_EQ(Scan(src, v, {[](int) { return false; }}), ScanStatus::Cancelled);
  int last = -1;
  bool monotonic = true;
  ASSERT_EQ(Scan(src, v, {[&](int p) {
                   monotonic = monotonic && p >= last;
                   last = p;
                   return true;
                 }}),
            ScanStatus::Ok);
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(last, 1000);
}

// Each variant damages the sample volume one way; the scan must end, read nothing out of bounds
// (the sanitizers watch) and show the damage where it lies instead of inventing data.
TEST(ExFatScan, HostileVolumesEndCleanly) {
  Sample base;
  base.img.Finish();
  const std::vector<uint8_t> good = base.img.Bytes();
  const uint32_t cs = base.img.ClusterSize();
  const uint32_t rootCluster = base.img.At(xw::Image::kRoot).clusters[0];
  const auto entryOf = [&](int node) { return (size_t)base.img.At(node).entryOffset; };
  // The Stream Extension of the set that names "Deleted report.txt" (the first file deleted).
  size_t reportStream = 0;
  for (size_t at = 0; at + 64 <= good.size() && !reportStream; at += 32)
    if (good[at] == 0x05 && good[at + 64] == 0x41 && good[at + 66] == 'D') reportStream = at + 32;
  ASSERT_NE(reportStream, 0u);
  using Patch = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    Patch patch;
    std::function<void(ScanStatus, const Volume&)> check;
  };
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { xw::Put32(&b[at], v); };
  auto put64 = [](std::vector<uint8_t>& b, size_t at, uint64_t v) { xw::Put64(&b[at], v); };
  const size_t fullCount = Deleted([&] {
                             MemorySource m(good.data(), good.size());
                             Volume v;
                             Scan(m, v);
                             return v;
                           }()).size();
  Case cases[] = {
      {"root chain loops onto itself",
       [&](auto& b) { put32(b, (size_t)base.img.FatEntryOffset(rootCluster + 1), rootCluster); },
       [&](ScanStatus st, const Volume& v) { EXPECT_EQ(st, ScanStatus::Ok); EXPECT_EQ(Deleted(v).size(), fullCount); }},
      {"folder chain loops back to its first cluster",
       [&](auto& b) {
         const auto& c = base.img.At(base.chainedFolder).clusters;
         put32(b, (size_t)base.img.FatEntryOffset(c.back()), c.front());
       },
       [&](ScanStatus st, const Volume&) { EXPECT_EQ(st, ScanStatus::Ok); }},
      {"deleted file claims 2^63 bytes",
       [&](auto& b) { put64(b, reportStream + 24, 1ull << 63); put64(b, reportStream + 8, 1ull << 63); },
       [&](ScanStatus st, const Volume& v) {
         EXPECT_EQ(st, ScanStatus::Ok);
         const Entry* e = Deleted(v).at("Deleted report.txt");
         EXPECT_TRUE(e->lost);
       }},
      {"deleted file's first cluster lies past the heap",
       [&](auto& b) { put32(b, reportStream + 20, 0xFFFFFF00u); },
       [&](ScanStatus, const Volume& v) { EXPECT_TRUE(Deleted(v).at("Deleted report.txt")->lost); }},
      {"deleted folder claims 2^40 bytes",
       [&](auto& b) { put64(b, entryOf(base.old) + 32 + 24, 1ull << 40); },
       [&](ScanStatus st, const Volume& v) { EXPECT_EQ(st, ScanStatus::Ok); EXPECT_TRUE(Deleted(v).count("OldProject/notes.txt")); }},
      {"deleted folder's cluster still marked taken: its entries are listed all the same",
       [&](auto& b) {
         const uint32_t c = base.img.At(base.old).clusters[0];
         b[(size_t)base.img.ClusterOffset(2) + (c - 2) / 8] |= (uint8_t)(1u << ((c - 2) % 8));
       },
       [&](ScanStatus, const Volume& v) {
         auto d = Deleted(v);
         EXPECT_FALSE(d.at("OldProject")->lost);
         ASSERT_TRUE(d.count("OldProject/notes.txt"));
         EXPECT_EQ(d.at("OldProject/notes.txt")->condition, kConditionGood);
       }},
      {"deleted folder's cluster taken and overwritten by a newer file",
       [&](auto& b) {
         const uint32_t c = base.img.At(base.old).clusters[0];
         b[(size_t)base.img.ClusterOffset(2) + (c - 2) / 8] |= (uint8_t)(1u << ((c - 2) % 8));
         std::fill_n(b.begin() + (long)base.img.ClusterOffset(c), cs, (uint8_t)0xAB);
       },
       [&](ScanStatus, const Volume& v) {
         auto d = Deleted(v);
         EXPECT_TRUE(d.at("OldProject")->lost);
         EXPECT_FALSE(d.count("OldProject/notes.txt"));
       }},
      {"a deleted set's name slots taken by a newer live set",
       [&](auto& b) { b[reportStream + 32] = 0x85; },
       [&](ScanStatus, const Volume& v) { EXPECT_FALSE(Deleted(v).count("Deleted report.txt")); }},
      {"secondary count and name length at their maximum",
       [&](auto& b) { b[reportStream - 32 + 1] = 255; b[reportStream + 3] = 255; },
       [&](ScanStatus st, const Volume&) { EXPECT_EQ(st, ScanStatus::Ok); }},
      {"no allocation bitmap entry: conditions unknown",
       [&](auto& b) { b[(size_t)base.img.ClusterOffset(rootCluster) + 32] = 0x01; },
       [&](ScanStatus st, const Volume& v) {
         EXPECT_EQ(st, ScanStatus::Ok);
         EXPECT_EQ(Deleted(v).at("partly.bin")->condition, kConditionUnknown);
       }},
      {"bitmap claims 2^62 bytes",
       [&](auto& b) { put64(b, (size_t)base.img.ClusterOffset(rootCluster) + 32 + 24, 1ull << 62); },
       [&](ScanStatus st, const Volume& v) { EXPECT_EQ(st, ScanStatus::Ok); EXPECT_EQ(Deleted(v).at("partly.bin")->condition, kConditionFair); }},
      {"cluster count beyond the table and the volume",
       [&](auto& b) { put32(b, 92, 0xFFFFFFF0u); },
       [&](ScanStatus st, const Volume& v) { EXPECT_EQ(st, ScanStatus::Ok); EXPECT_LE(v.clusterCount, good.size() / cs); }},
      {"root cluster past the heap", [&](auto& b) { put32(b, 96, 0x7FFFFFFFu); },
       [&](ScanStatus st, const Volume&) { EXPECT_EQ(st, ScanStatus::NotRecognised); }},
      {"sector shift out of range", [&](auto& b) { b[108] = 13; },
       [&](ScanStatus st, const Volume&) { EXPECT_EQ(st, ScanStatus::NotRecognised); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.patch(bytes);
    MemorySource src(bytes.data(), bytes.size());
    Volume v;
    ScanStatus st = Scan(src, v);
    SCOPED_TRACE(c.what);
    c.check(st, v);
    std::vector<uint8_t> buf(4096);
    for (const Entry& e : v.entries)
      for (const Stream& s : e.streams) ReadStream(src, s, 0, buf.data(), buf.size());
  }
  // Cut anywhere: before the heap nothing is recognised, past the root the rest is listed or
  // marked, and the whole volume gives the full list.
  for (size_t cut : {size_t(100), size_t(600), (size_t)base.img.ClusterOffset(rootCluster) + 100,
                     (size_t)base.img.ClusterOffset(300), good.size() - 1, good.size()}) {
    MemorySource part(good.data(), cut);
    Volume v;
    ScanStatus st = Scan(part, v);
    SCOPED_TRACE(cut);
    if (cut < (size_t)base.img.ClusterOffset(rootCluster) + cs) EXPECT_NE(st, ScanStatus::Ok);
    else if (cut == good.size()) EXPECT_EQ(Deleted(v).size(), fullCount);
    else EXPECT_EQ(st, ScanStatus::Ok);
  }
}

// A folder moved into another one leaves its old entry set behind, deleted, naming the live
// folder's clusters: that is no deleted folder, and the live files below it are not deleted. A
// folder deleted without its clusters being freed still lists what its entries describe, rated by
// its files' clusters (taken: lost), as on FAT.
TEST(ExFatScan, MovedAndInUseFoldersListOnlyWhatIsDeleted) {
  xw::Image img;
  const int root = xw::Image::kRoot;
  const int archive = img.AddFolder(root, u"Archiv", 1);
  img.AddFile(archive, u"a.txt", Content("a", 900));
  img.AddFile(archive, u"b.txt", Content("b", 1900));
  const std::vector<uint8_t> gone = Content("gone", 3000), later = Content("later", 500);
  const int goneFile = img.AddFile(archive, u"gone.txt", gone);
  const int target = img.AddFolder(root, u"Neu", 1);
  const int moved = img.Move(archive, target);
  const int laterFile = img.AddFile(moved, u"later.txt", later);
  const int kept = img.AddFolder(root, u"Kept", 1);
  const std::vector<uint8_t> k1 = Content("k1", 5000), k2 = Content("k2", 100);
  img.AddFile(kept, u"k1.bin", k1);
  img.AddFile(kept, u"k2.bin", k2);
  // Deleted last, so that nothing takes their clusters.
  img.Delete(goneFile);
  img.Delete(laterFile);
  img.Delete(kept, false);
  TempImage file(img.Finish());
  ASSERT_TRUE(file.ok());
  FileSource src(file.path());
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  const auto ours = Deleted(v);
  std::set<std::string> paths;
  for (auto& [path, e] : ours) paths.insert(path);
  EXPECT_EQ(paths, (std::set<std::string>{"Archiv", "Neu/Archiv/gone.txt", "Neu/Archiv/later.txt", "Kept", "Kept/k1.bin", "Kept/k2.bin"}));
  EXPECT_FALSE(ours.at("Archiv")->lost);
  EXPECT_TRUE(Read(src, *ours.at("Neu/Archiv/gone.txt")) == std::string(gone.begin(), gone.end()));
  EXPECT_EQ(ours.at("Neu/Archiv/gone.txt")->condition, kConditionGood);
  EXPECT_FALSE(ours.at("Kept")->lost);
  for (const char* p : {"Kept/k1.bin", "Kept/k2.bin"}) EXPECT_TRUE(ours.at(p)->lost) << p;
  EXPECT_TRUE(Read(src, *ours.at("Kept/k1.bin")) == std::string(k1.begin(), k1.end()));

  // fls lists the same, and besides the deleted entries of the moved folder a second time, below
  // the old entry ("Archiv/gone.txt"): one entry listed twice, which the core does not.
  std::set<std::string> theirs;
  std::istringstream fls(Shell("fls -f exfat -rd -p '" + file.path() + "' 2>&1"));
  std::regex line(R"(^(\S+) \* (\S+?)(\(realloc\))?:\t(.*)$)");
  std::string l;
  while (std::getline(fls, l)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << "unexpected fls output: " << l;
    theirs.insert(m[4].str());
  }
  paths.insert({"Archiv/gone.txt", "Archiv/later.txt"});
  EXPECT_EQ(theirs, paths);
}

// Windows marks the files it encrypts on exFAT in the entry's reserved fields (see
// MarkedEncrypted); ordinary names and stray values in one field alone are no such mark.
TEST(ExFatScan, EncryptedEntriesAreFlagged) {
  struct Case {
    const char16_t* name;
    uint16_t attributes, reserved;
    bool encrypted;
  } cases[] = {
      {u"system attribute.txt", 0x4020, 0x0000, true},
      {u"secret.docx.PFILE", 0x0020, 0x0001, true},
      {u"reserved bits.bin", 0x0060, 0x0003, true},
      {u"named so by its owner.PFILE", 0x0020, 0x0000, false},
      {u"stray value.bin", 0x0020, 0x0005, false},
      {u"plain.txt", 0x0020, 0x0000, false},
  };
  xw::Image img;
  for (const Case& c : cases) {
    xw::FileOptions o;
    o.attributes = c.attributes;
    o.reserved = c.reserved;
    img.Delete(img.AddFile(xw::Image::kRoot, c.name, Content(U8(c.name), 700), o));
  }
  auto& bytes = img.Finish();
  MemorySource src(bytes.data(), bytes.size());
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  const auto ours = Deleted(v);
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name));
    ASSERT_TRUE(ours.count(U8(c.name)));
    const uint32_t attributes = ours.at(U8(c.name))->attributes;
    EXPECT_EQ((attributes & 0x4000) != 0, c.encrypted);
    if (!c.encrypted) EXPECT_EQ(attributes, c.attributes);
  }
}

// Clusters of 512 KiB: files of several clusters, contiguous and chained, restore exactly.
TEST(ExFatScan, LargeClustersAreRead) {
  xw::Params p;
  p.clusterShift = 10;  // 512-byte sectors, 1024 to the cluster
  p.clusterCount = 40;
  xw::Image img(p);
  ASSERT_EQ(img.ClusterSize(), 512u * 1024);
  const std::vector<uint8_t> big = Content("big", 3 * img.ClusterSize() / 2 + 99), chained = Content("chained", 2 * img.ClusterSize() + 1);
  img.Delete(img.AddFile(xw::Image::kRoot, u"big.bin", big));
  xw::FileOptions o;
  o.noFatChain = false;
  o.clusters = {30, 25, 27};
  img.Delete(img.AddFile(xw::Image::kRoot, u"chained.bin", chained, o));
  TempImage file(img.Finish());
  ASSERT_TRUE(file.ok());
  FileSource src(file.path());
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  const auto ours = Deleted(v);
  ASSERT_TRUE(ours.count("big.bin") && ours.count("chained.bin"));
  EXPECT_TRUE(Read(src, *ours.at("big.bin")) == std::string(big.begin(), big.end()));
  EXPECT_TRUE(Read(src, *ours.at("chained.bin")) == std::string(chained.begin(), chained.end()));
  EXPECT_EQ(ours.at("big.bin")->condition, kConditionGood);
}

// A deleted chained folder whose chain no longer fits it (a later cluster went to a newer file)
// is taken to lie in one run from its first cluster. The cluster after its first then holds
// another file's data, which may look like an entry set: only sets whose checksums hold count.
TEST(ExFatScan, GuessedFolderClustersListOnlySetsWhoseChecksumsHold) {
  xw::Image img;
  const int root = xw::Image::kRoot;
  const int folder = img.AddFolder(root, u"Zerlegt", 2, false, {200, 210});
  const int real = img.AddFile(folder, u"echt.txt", Content("echt", 700));
  // Its first cluster full (128 entries, no end mark), so that the reading goes on after it.
  for (int i = 0; i < 40; ++i) img.AddFile(folder, u"leer-" + std::u16string(1, (char16_t)(u'A' + i % 26)) + std::u16string(1, (char16_t)(u'a' + i / 26)), {});
  img.AddFile(folder, u"ein Name, der fünf Einträge braucht.txt", {});
  // Bytes of a set in a file at 201, one letter of the name changed since it was written.
  std::vector<uint8_t> data(img.ClusterSize(), 0);
  const xw::Node& r = img.At(real);
  std::memcpy(data.data(), &img.Bytes()[(size_t)r.entryOffset], (size_t)r.entries * 32);
  data[64 + 2] = 'f';
  xw::FileOptions at201;
  at201.clusters = {201};
  const int copy = img.AddFile(root, u"kopie.bin", data, at201);
  img.Delete(copy);
  img.Delete(folder);
  xw::FileOptions chained;
  chained.clusters = {210, 211};
  chained.noFatChain = false;
  img.AddFile(root, u"neu.bin", Content("neu", 2 * img.ClusterSize()), chained);
  TempImage file(img.Finish());
  ASSERT_TRUE(file.ok());
  FileSource src(file.path());
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  std::set<std::string> paths;
  for (auto& [path, e] : Deleted(v)) paths.insert(path);
  EXPECT_TRUE(paths.count("Zerlegt/echt.txt") && paths.count("kopie.bin"));
  EXPECT_EQ(paths.count("Zerlegt/fcht.txt"), 0u);
  EXPECT_EQ(paths.size(), 3u + 41);
}
