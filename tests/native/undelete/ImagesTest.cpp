// The generated images (fixtures/volumes/make_undelete_images.py and make_layout_images.py):
// the deleted entries the core lists must be those The Sleuth Kit lists (`fls -rd -p`, per
// partition on disk images, whose tables must be those `mmls` reads), and every file expected
// in good condition must restore byte-identical to its original content and to what `icat`
// extracts.
//
// Documented differences from fls:
//  - fls lists NTFS records 16-23 (reserved, never named) as $OrphanFiles/OrphanFile-N; they
//    have no name and no data, and are not listed here.
//  - Entries whose parent is gone are listed below our lost folder, fls's are below $OrphanFiles.
//  - FAT folder clusters no entry leads to any more (a deleted folder that grew while its files
//    were written went on after their data): fls names the entries it finds there by their
//    short names, with '_' for the deletion mark and '^' for bytes outside ASCII; the core keeps
//    the long name where all its parts lie in that cluster. They are compared by fls's name;
//    the generator's fifth column says which name the core must show.
//  - A deleted folder whose clusters are still marked in use (inuse.img): fls lists the folder
//    but not what its entries describe; the core lists those files, rated by their clusters
//    (in use: lost), the rule it follows on FAT and exFAT alike. They are the rows "inuse".
//  - FAT32 with few clusters or sectors over 512 bytes, and clusters over 64 KiB: fls does not
//    read them (it cannot determine the file system); the expected files are checked alone.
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
#include "Partitions.h"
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
  ISource* source;
  std::string icat;  // the icat command line of the entry's file system, without the inode
};

struct ImageCase {
  const char* name;
  bool disk;       // a partition table first
  bool flsReads;   // The Sleuth Kit reads the file system(s)
};

const ImageCase kImages[] = {
    {"fat12.img", false, true},       {"fat16.img", false, true},       {"fat32.img", false, true},
    {"ntfs.img", false, true},        {"moved.img", false, true},       {"neighbours.img", false, true},
    {"inuse.img", false, true},       {"interleaved32.img", false, true}, {"interleaved16.img", false, true},
    {"fat32-2k.img", false, false},   {"fat32-512k.img", false, false},
    {"ntfs-512k.img", false, false},  {"mbr.img", true, true},          {"gpt.img", true, true},
};

std::string Dir() {
  const char* dir = getenv("LUMENTRA_UNDELETE_IMAGES");
  return dir ? dir : "";
}

// How fls names a deleted FAT entry it found without its folder: by the short name, the first
// letter taken by the deletion mark, bytes outside ASCII as '^'.
std::string FlsOrphanName(const Entry& e) {
  std::u16string_view name = e.shortName.empty() ? e.name : e.shortName;
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) out += i == 0 ? '_' : name[i] < 0x80 ? (char)name[i] : '^';
  return out;
}

// The deleted entries (and their named streams) of one scanned file system, by path.
void AddDeleted(const Volume& v, const std::string& prefix, ISource& src, const std::string& icat, std::map<std::string, Listed>& ours) {
  const std::string lost = U8(kLostFolderName);
  const bool fat = v.type == FsType::Fat12 || v.type == FsType::Fat16 || v.type == FsType::Fat32;
  for (uint32_t i = 1; i < v.entries.size(); ++i) {
    const Entry& e = v.entries[i];
    if (!e.deleted) continue;
    std::string path = U8(EntryPath(v, i));
    if (path.rfind(lost + "/", 0) == 0) {
      path = path.substr(lost.size() + 1);
      if (fat) {
        // The step right below the lost folder goes by fls's name; below it, names are alike.
        uint32_t top = i;
        while (v.entries[top].parent < v.entries.size() && v.entries[v.entries[top].parent].id != UINT64_MAX)
          top = v.entries[top].parent;
        const size_t slash = path.find('/');
        path = FlsOrphanName(v.entries[top]) + (slash == std::string::npos ? "" : path.substr(slash));
      }
      path = "$OrphanFiles/" + path;
    }
    EXPECT_TRUE(ours.insert({prefix + path, {&e, -1, &src, icat}}).second) << "listed twice: " << prefix + path;
    for (size_t s = 0; s < e.streams.size(); ++s)
      if (!e.streams[s].name.empty()) ours[prefix + path + ":" + U8(e.streams[s].name)] = {&e, (int)s, &src, icat};
  }
}

// fls's deleted entries of the file system `flsArgs` names, by path: the inode address.
void AddFls(const std::string& flsArgs, const std::string& prefix, std::map<std::string, std::string>& theirs) {
  std::istringstream fls(Shell("fls -rd -p " + flsArgs + " 2>&1"));
  std::regex line(R"(^(\S+) \* (\S+?)(\(realloc\))?:\t(.*)$)");
  std::regex unnamed(R"(^\$OrphanFiles/OrphanFile-\d+$)");
  std::string l;
  while (std::getline(fls, l)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << "unexpected fls output: " << l;
    if (std::regex_match(m[4].str(), unnamed)) continue;
    theirs[prefix + m[4].str()] = m[2].str();
  }
}

struct ExpectedRow {
  std::string path, size, sha, want, shown;  // shown: the name the entry must show, if given
};

std::vector<ExpectedRow> ExpectedRows(const std::string& img) {
  std::vector<ExpectedRow> rows;
  std::ifstream expected(img + ".expected.tsv");
  EXPECT_TRUE(expected) << "no expected results beside " << img;
  std::string l;
  while (std::getline(expected, l)) {
    std::istringstream row(l);
    ExpectedRow r;
    std::getline(row, r.path, '\t');
    std::getline(row, r.size, '\t');
    std::getline(row, r.sha, '\t');
    std::getline(row, r.want, '\t');
    std::getline(row, r.shown, '\t');
    rows.push_back(r);
  }
  return rows;
}

class ImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageTest, ListsWhatSleuthKitListsAndRestoresGoodFilesExactly) {
  const ImageCase c = GetParam();
  ASSERT_FALSE(Dir().empty()) << "LUMENTRA_UNDELETE_IMAGES not set";
  const std::string img = Dir() + "/" + c.name;
  // An image that could not be made: skipped when its package is missing, a failure when the
  // package is installed (see the generator).
  std::ifstream failed(img + ".failed");
  if (failed) FAIL() << std::string((std::istreambuf_iterator<char>(failed)), {});
  std::ifstream skip(img + ".skip");
  if (skip) GTEST_SKIP() << std::string((std::istreambuf_iterator<char>(skip)), {});
  FileSource src(img);
  ASSERT_TRUE(src.ok()) << img;

  // The file systems to scan: the image itself, or each partition the table names.
  struct Fs {
    std::unique_ptr<ISource> source;  // null: the image itself
    uint64_t offset;
    std::string prefix, flsArgs, icat;
    Volume volume;
  };
  std::vector<Fs> systems;
  if (!c.disk) {
    systems.push_back({nullptr, 0, "", "'" + img + "'", "icat '" + img + "' ", {}});
  } else {
    part::Table table;
    ASSERT_TRUE(part::ReadTable(src, table));
    EXPECT_EQ(table.problems, "");
    // The table as the generator wrote it and as mmls reads it.
    std::ifstream listed(img + ".partitions");
    std::string want, l;
    while (std::getline(listed, l)) want += l + "\n";
    std::string got;
    for (const part::Partition& p : table.partitions) {
      uint8_t boot[512];
      FileSystemInfo info;
      ASSERT_TRUE(src.Read(p.offset, boot, sizeof boot));
      ASSERT_TRUE(DetectFileSystem(boot, sizeof boot, info)) << p.number;
      got += std::to_string(p.number) + "\t" + std::to_string(p.offset) + "\t" + FsTypeName(info.type) + "\n";
      const std::string sector = std::to_string(p.offset / 512);
      EXPECT_NE(Shell("mmls '" + img + "'").find(" " + std::string(10 - sector.size(), '0') + sector + "   "), std::string::npos)
          << "mmls does not list a partition at sector " << sector;
      systems.push_back({std::make_unique<OffsetSource>(src, p.offset, p.length), p.offset,
                         "Partition " + std::to_string(p.number) + " (" + FsTypeName(info.type) + ")/",
                         "-o " + sector + " '" + img + "'", "icat -o " + sector + " '" + img + "' ", {}});
    }
    EXPECT_EQ(got, want);
  }

  std::map<std::string, Listed> ours;
  std::map<std::string, std::string> theirs;  // path -> inode address
  for (Fs& fs : systems) {
    ISource& s = fs.source ? *fs.source : static_cast<ISource&>(src);
    ASSERT_EQ(Scan(s, fs.volume), ScanStatus::Ok) << fs.prefix;
    {
      // The bytes read in blocks instead of mapped: the same entries, field by field.
      FileSource blocks(img);
      blocks.DisableViews();
      OffsetSource part(blocks, fs.offset, fs.source ? fs.source->Size() : blocks.Size());
      Volume w;
      ISource& b = fs.source ? static_cast<ISource&>(part) : static_cast<ISource&>(blocks);
      ASSERT_EQ(Scan(b, w), ScanStatus::Ok);
      ASSERT_EQ(w.entries.size(), fs.volume.entries.size());
      for (size_t i = 0; i < w.entries.size(); ++i) {
        const Entry &a = fs.volume.entries[i], &e = w.entries[i];
        EXPECT_EQ(EntryPath(fs.volume, (uint32_t)i), EntryPath(w, (uint32_t)i));
        EXPECT_EQ(std::make_tuple(a.id, a.deleted, a.lost, a.condition, a.attributes, a.modified, a.streams.size()),
                  std::make_tuple(e.id, e.deleted, e.lost, e.condition, e.attributes, e.modified, e.streams.size()))
            << U8(EntryPath(fs.volume, (uint32_t)i));
      }
    }
    AddDeleted(fs.volume, fs.prefix, s, fs.icat, ours);
    if (c.flsReads) AddFls(fs.flsArgs, fs.prefix, theirs);
  }

  const std::vector<ExpectedRow> rows = ExpectedRows(img);
  std::set<std::string> inuse;
  for (const ExpectedRow& r : rows)
    if (r.want == "inuse") inuse.insert(r.path);
  if (c.flsReads) {
    ASSERT_FALSE(theirs.empty());
    for (auto& [path, inode] : theirs) EXPECT_TRUE(ours.count(path)) << "fls lists, we do not: " << path;
    for (auto& [path, item] : ours) EXPECT_TRUE(theirs.count(path) || inuse.count(path)) << "we list, fls does not: " << path;
  }

  int checked = 0;
  for (const ExpectedRow& r : rows) {
    auto it = ours.find(r.path);
    if (it == ours.end()) {
      ADD_FAILURE() << "expected deleted file not listed: " << r.path;
      continue;
    }
    const Entry& e = *it->second.entry;
    if (!r.shown.empty()) EXPECT_EQ(U8(e.name), r.shown) << r.path;
    const Stream* st = nullptr;
    if (it->second.stream >= 0) st = &e.streams[(size_t)it->second.stream];
    else
      for (const Stream& s : e.streams)
        if (s.name.empty()) st = &s;
    uint64_t bytes = st ? st->size : 0;
    EXPECT_EQ(std::to_string(bytes), r.size) << r.path;
    if (r.want == "good" || r.want == "inuse") {
      if (r.want == "good") {
        EXPECT_EQ(e.condition, kConditionGood) << r.path;
        EXPECT_FALSE(e.lost) << r.path;
      } else {
        EXPECT_TRUE(e.lost || e.condition == kConditionPoor) << r.path;
      }
      std::string data(bytes, '\0');
      if (bytes) ASSERT_TRUE(ReadStream(*it->second.source, *st, 0, data.data(), data.size())) << r.path;
      EXPECT_EQ(Sha256(data), r.sha) << "content differs from the original: " << r.path;
      if (c.flsReads && theirs.count(r.path))
        EXPECT_TRUE(Shell(it->second.icat + theirs[r.path]) == data) << "content differs from icat: " << r.path;
      ++checked;
    } else if (r.want == "damaged") {
      EXPECT_TRUE(e.lost || e.condition == kConditionFair || e.condition == kConditionPoor) << r.path;
    }
  }
  EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageTest, ::testing::ValuesIn(kImages), [](const ::testing::TestParamInfo<ImageCase>& info) {
  std::string n = info.param.name;
  n = n.substr(0, n.find('.'));
  for (char& ch : n)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return n;
});

}  // namespace
