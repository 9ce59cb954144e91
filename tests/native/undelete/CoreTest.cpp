// Parsers and the scan of crafted volumes: fixups, run lists, long names of deleted FAT
// entries, path rebuilding with deleted and missing parents, condition rating, damage.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Fat.h"
#include "Model.h"
#include "TestText.h"
#include "Ntfs.h"
#include "NtfsImageWriter.h"

using namespace undel;
namespace nw = ntfswriter;

namespace {

std::map<std::string, const Entry*> ByPath(const Volume& v) {
  std::map<std::string, const Entry*> m;
  for (uint32_t i = 1; i < v.entries.size(); ++i) m[U8(EntryPath(v, i))] = &v.entries[i];
  return m;
}

}  // namespace

TEST(NtfsRecord, FixupsRestoreSectorEndsAndRejectTornSectors) {
  nw::RecordBuilder b(1024);
  b.Header(30, 1, 1);
  std::vector<uint8_t> value(600, 0xAB);  // reaches over the first sector end
  ASSERT_TRUE(b.Resident(0x80, u"", value.data(), (uint32_t)value.size()));
  std::vector<uint8_t> rec = b.Finish();
  EXPECT_NE(rec[510], 0xAB);  // the check value sits there on disk
  ASSERT_TRUE(ntfs::ApplyFixups(rec.data(), rec.size()));
  ntfs::RecordHeader h;
  ASSERT_TRUE(ntfs::ParseRecordHeader(rec.data(), rec.size(), h));
  bool seen = false;
  ntfs::ForEachAttribute(rec.data(), rec.size(), h, [&](const ntfs::Attribute& a) {
    seen = a.type == 0x80 && a.valueLength == 600 && std::vector<uint8_t>(a.value, a.value + 600) == value;
    return true;
  });
  EXPECT_TRUE(seen);

  nw::RecordBuilder t(1024);
  t.Header(31, 1, 1);
  std::vector<uint8_t> torn = t.Finish(true);
  EXPECT_FALSE(ntfs::ApplyFixups(torn.data(), torn.size()));
  // A count that claims more sectors than the record has.
  std::vector<uint8_t> bad = b.Finish();
  nw::Put16(&bad[6], 9);
  EXPECT_FALSE(ntfs::ApplyFixups(bad.data(), bad.size()));
}

TEST(NtfsRecord, RunlistsDecodeSignedOffsetsSparseRunsAndRefuseDamage) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
    std::vector<ntfs::Run> runs;
  };
  const Case cases[] = {
      {{0x21, 0x10, 0x00, 0x01, 0x00}, true, {{0, 256, 16, false}}},
      // second run goes back 128 clusters (negative delta)
      {{0x21, 0x10, 0x00, 0x01, 0x11, 0x08, 0x80, 0x00}, true, {{0, 256, 16, false}, {16, 128, 8, false}}},
      // sparse run in between keeps the previous position
      {{0x11, 0x04, 0x20, 0x01, 0x06, 0x11, 0x02, 0x10, 0x00}, true, {{0, 32, 4, false}, {4, 0, 6, true}, {10, 48, 2, false}}},
      {{0x09, 0x01}, false, {}},                          // nine length bytes
      {{0x11, 0x04}, false, {}},                          // pair cut short
      {{0x11, 0x04, 0x20}, false, {{0, 32, 4, false}}},   // no terminator
      {{0x11, 0x04, 0xF0, 0x00}, false, {}},              // before cluster 0
      {{0x01, 0x00, 0x00}, false, {}},                    // zero length
  };
  for (const Case& c : cases) {
    std::vector<ntfs::Run> runs;
    EXPECT_EQ(ntfs::DecodeRunlist(c.bytes.data(), c.bytes.size(), 0, runs), c.ok);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].vcn, c.runs[i].vcn);
      EXPECT_EQ(runs[i].count, c.runs[i].count);
      EXPECT_EQ(runs[i].sparse, c.runs[i].sparse);
      if (!runs[i].sparse) EXPECT_EQ(runs[i].lcn, c.runs[i].lcn);
    }
  }
}

TEST(NtfsRecord, AttributeWalkStopsAtLengthsThatLeaveTheRecord) {
  nw::RecordBuilder b(1024);
  b.Header(40, 1, 1);
  uint8_t v[8] = {};
  b.Resident(0x80, u"", v, 8);
  std::vector<uint8_t> rec = b.Finish();
  ASSERT_TRUE(ntfs::ApplyFixups(rec.data(), rec.size()));
  ntfs::RecordHeader h;
  ASSERT_TRUE(ntfs::ParseRecordHeader(rec.data(), rec.size(), h));
  nw::Put32(&rec[h.firstAttribute + 4], 0x7FFFFFF0);  // length beyond the record
  int visits = 0;
  EXPECT_FALSE(ntfs::ForEachAttribute(rec.data(), rec.size(), h, [&](const ntfs::Attribute&) { return ++visits, true; }));
  EXPECT_EQ(visits, 0);
  nw::Put32(&rec[h.firstAttribute + 4], 24);
  nw::Put32(&rec[h.firstAttribute + 16], 4000);  // value longer than the attribute
  EXPECT_FALSE(ntfs::ForEachAttribute(rec.data(), rec.size(), h, [&](const ntfs::Attribute&) { return ++visits, true; }));
  EXPECT_EQ(visits, 0);
}

namespace {

// A crafted NTFS volume with every case the path rebuilding and the rating must handle.
struct CraftedNtfs {
  std::vector<uint8_t> image;
  std::vector<uint8_t> content;  // of "Old/a.txt"
  CraftedNtfs() {
    nw::VolumeSpec desc;
    desc.clusterSize = 4096;
    desc.recordCount = 64;
    desc.clusterCount = 2048;
    image.assign(desc.clusterCount * desc.clusterSize, 0);
    nw::VolumeWriter probe(desc, nullptr);
    const uint64_t d = probe.FirstDataLcn();
    desc.usedClusters = {{d + 10, 1}, {d + 21, 1}};  // reused clusters
    content.resize(6000);
    for (size_t i = 0; i < content.size(); ++i) content[i] = (uint8_t)(i * 7 + 3);
    std::memcpy(&image[(d + 0) * 4096], content.data(), 4096);
    std::memcpy(&image[(d + 5) * 4096], content.data() + 4096, content.size() - 4096);  // fragmented
    nw::VolumeWriter w(desc, [&](uint64_t off, const uint8_t* p, size_t n) { std::memcpy(&image[off], p, n); });
    w.Write([&](uint64_t no, nw::RecordSpec& r) {
      auto file = [&](uint64_t parent, uint16_t parentSeq, const char16_t* name) {
        r.inUse = false;
        r.parent = parent;
        r.parentSequence = parentSeq;
        r.name = name;
      };
      switch (no) {
        case 16: r.isDir = true; r.name = u"Docs"; r.sequence = 3; return true;
        case 17: r.isDir = true; r.inUse = false; r.sequence = 2; r.name = u"Old"; return true;
        case 18:
          file(17, 1, u"a.txt");
          r.data.push_back({u"", false, {}, 6000, {{d + 0, 1}, {d + 5, 1}}});
          return true;
        case 19: file(16, 3, u"b.txt"); r.data.push_back({u"", true, {'h', 'e', 'l', 'l', 'o'}, 0, {}, 0}); return true;
        case 20: file(16, 3, u"reused.bin"); r.data.push_back({u"", false, {}, 4096, {{d + 10, 1}}}); return true;
        case 21: file(16, 3, u"half.bin"); r.data.push_back({u"", false, {}, 16384, {{d + 20, 4}}}); return true;
        case 22: file(40, 1, u"orphan.txt"); return true;
        case 23: r.isDir = true; r.inUse = false; r.name = u"loopA"; r.parent = 24; r.parentSequence = 0; return true;
        case 24: r.isDir = true; r.inUse = false; r.name = u"loopB"; r.parent = 23; r.parentSequence = 0; return true;
        case 25: file(23, 0, u"in loop.txt"); return true;
        case 26: file(16, 3, u"torn.txt"); r.tornSector = true; return true;
        case 27:
          file(16, 3, u"streams.txt");
          r.data.push_back({u"", false, {}, 100, {{d + 30, 1}}});
          r.data.push_back({u"ads", true, {'s', 'i', 'd', 'e'}, 0, {}, 0});
          return true;
        case 28: file(16, 3, u"outside.bin"); r.data.push_back({u"", false, {}, 8192, {{5000, 2}}}); return true;
        case 29: file(16, 9, u"stale parent.txt"); return true;
        case 30: r.name = u"live.txt"; r.parent = 16; r.parentSequence = 3; return true;
        default: return false;
      }
    });
  }
};

}  // namespace

TEST(NtfsScan, RebuildsPathsRatesConditionsAndReadsStreams) {
  CraftedNtfs img;
  MemorySource src(img.image.data(), img.image.size());
  Volume v;
  int last = -1;
  ASSERT_EQ(Scan(src, v, {[&](int p) { last = p; return true; }}), ScanStatus::Ok);
  EXPECT_EQ(last, 1000);
  EXPECT_EQ(v.type, FsType::Ntfs);
  EXPECT_EQ(v.corruptRecords, 1u);  // the torn record
  auto m = ByPath(v);
  const std::string lost = U8(kLostFolderName);
  for (const char* p : {"Old", "Old/a.txt", "Docs/b.txt", "Docs/reused.bin", "Docs/half.bin", "Docs/streams.txt",
                        "Docs/outside.bin"})
    EXPECT_TRUE(m.count(p)) << p;
  EXPECT_FALSE(m.count("Docs/torn.txt"));
  EXPECT_FALSE(m.count("Docs/live.txt"));
  EXPECT_TRUE(m.count(lost + "/orphan.txt"));
  EXPECT_TRUE(m.count(lost + "/stale parent.txt"));
  // The loop of two deleted folders is cut and hung below the lost folder.
  bool loopFound = false;
  for (auto& [path, e] : m) loopFound = loopFound || (path.find("in loop.txt") != std::string::npos && path.rfind(lost, 0) == 0);
  EXPECT_TRUE(loopFound);

  const Entry* a = m["Old/a.txt"];
  EXPECT_EQ(a->condition, kConditionGood);
  EXPECT_FALSE(a->lost);
  ASSERT_EQ(a->streams.size(), 1u);
  std::vector<uint8_t> got(6000);
  ASSERT_TRUE(ReadStream(src, a->streams[0], 0, got.data(), got.size()));
  EXPECT_EQ(got, img.content);
  EXPECT_TRUE(m["Docs/reused.bin"]->lost);
  EXPECT_EQ(m["Docs/half.bin"]->condition, kConditionFair);
  EXPECT_FALSE(m["Docs/half.bin"]->lost);
  EXPECT_TRUE(m["Docs/outside.bin"]->lost);
  const Entry* s = m["Docs/streams.txt"];
  ASSERT_EQ(s->streams.size(), 2u);
  EXPECT_TRUE(s->streams[0].name.empty());
  EXPECT_EQ(s->streams[1].name, u"ads");
  char side[4];
  ASSERT_TRUE(ReadStream(src, s->streams[1], 0, side, 4));
  EXPECT_EQ(std::string(side, 4), "side");
  const Entry* b = m["Docs/b.txt"];
  ASSERT_TRUE(b->streams[0].resident);
  EXPECT_EQ(b->condition, kConditionGood);
}

TEST(NtfsScan, StopsWhenAskedAndSurvivesEveryTruncation) {
  CraftedNtfs img;
  MemorySource src(img.image.data(), img.image.size());
  Volume v;
  EXPECT_EQ(Scan(src, v, {[](int) { return false; }}), ScanStatus::Cancelled);
  Volume full;
  ASSERT_EQ(Scan(src, full), ScanStatus::Ok);
  // Cut before the table: nothing to scan. Cut inside it: the missing records are counted as
  // damaged and the rest is still listed. Cut after it: the same result as the whole image.
  for (size_t cut : {size_t(0), size_t(100), size_t(512), size_t(16 * 4096 + 3000), size_t(16 * 4096 + 20 * 1024),
                     img.image.size() / 2}) {
    MemorySource part(img.image.data(), cut);
    Volume pv;
    ScanStatus st = Scan(part, pv);
    if (cut <= 16 * 4096) EXPECT_NE(st, ScanStatus::Ok) << cut;
    else if (cut < img.image.size() / 2) EXPECT_TRUE(st != ScanStatus::Ok || pv.corruptRecords > full.corruptRecords) << cut;
    else EXPECT_EQ(pv.entries.size(), full.entries.size());
  }
}

// Sets the real size of the first non-resident $DATA attribute of the record at `rec` (1024
// bytes, update sequence applied again afterwards); false when the record has none.
bool PatchDataSize(uint8_t* rec, uint64_t size) {
  if (!ntfs::ApplyFixups(rec, 1024)) return false;
  bool patched = false;
  for (uint32_t off = Le16(rec + 0x14); off + 64 <= 1024 && Le32(rec + off) != 0xFFFFFFFFu; off += Le32(rec + off + 4)) {
    if (Le32(rec + off) == ntfs::kAttrData && rec[off + 8]) {
      nw::Put64(rec + off + 48, size);  // real size
      patched = true;
      break;
    }
    if (Le32(rec + off + 4) == 0) break;
  }
  for (uint32_t i = 1; i <= 2; ++i) {  // the update sequence again
    std::memcpy(rec + 0x30 + 2 * i, rec + i * 512 - 2, 2);
    std::memcpy(rec + i * 512 - 2, rec + 0x30, 2);
  }
  return patched;
}

TEST(NtfsScan, TableClaimingAnAbsurdSizeListsWhatItHolds) {
  // The table's own record says it is 2^50 (or 2^63 - 1) bytes long; beyond its real clusters
  // it is sparse. The scan must neither size anything by that claim nor walk the empty part,
  // and it lists what the real clusters hold.
  CraftedNtfs img;
  Volume expected;
  {
    MemorySource src(img.image.data(), img.image.size());
    ASSERT_EQ(Scan(src, expected), ScanStatus::Ok);
  }
  for (uint64_t claimed : {uint64_t(1) << 50, uint64_t(INT64_MAX)}) {
    std::vector<uint8_t> image = img.image;
    ASSERT_TRUE(PatchDataSize(&image[16 * 4096], claimed));  // record 0 of the table
    MemorySource src(image.data(), image.size());
    Volume v;
    ASSERT_EQ(Scan(src, v), ScanStatus::Ok) << claimed;
    EXPECT_EQ(ByPath(v).size(), ByPath(expected).size()) << claimed;
    EXPECT_EQ(ByPath(v).count("Old/a.txt"), 1u) << claimed;
  }
}

TEST(NtfsScan, BootSectorClaimingAHugeVolumeIsHeldToTheImage) {
  // The boot sector claims 2^45 sectors and the allocation bitmap as many bits: the bitmap would
  // take 512 GB. Clusters beyond the image cannot hold data; the scan rates against the part
  // of the bitmap that covers the image.
  CraftedNtfs img;
  Volume expected;
  {
    MemorySource src(img.image.data(), img.image.size());
    ASSERT_EQ(Scan(src, expected), ScanStatus::Ok);
  }
  std::vector<uint8_t> image = img.image;
  nw::Put64(&image[0x28], uint64_t(1) << 45);
  ASSERT_TRUE(PatchDataSize(&image[16 * 4096 + 6 * 1024], (uint64_t(1) << 42) / 8));  // $Bitmap
  MemorySource src(image.data(), image.size());
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  auto got = ByPath(v), want = ByPath(expected);
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [path, e] : want) {
    ASSERT_TRUE(got.count(path)) << path;
    EXPECT_EQ(got[path]->condition, e->condition) << path;
    EXPECT_EQ(got[path]->lost, e->lost) << path;
  }
}

TEST(NtfsScan, AttributeListsBringInDataFromExtensionRecords) {
  // A deleted file whose $DATA lives in extension record 21, named by the attribute list of its
  // base record 20; and record 22, whose list names an extension that now belongs to another
  // file (23), so its data is not taken from there.
  nw::VolumeSpec desc;
  desc.clusterSize = 4096;
  desc.recordCount = 32;
  desc.clusterCount = 1024;
  std::vector<uint8_t> image(desc.clusterCount * desc.clusterSize, 0);
  nw::VolumeWriter probe(desc, nullptr);
  const uint64_t d = probe.FirstDataLcn();
  std::vector<uint8_t> content(5000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = (uint8_t)(i * 11 + 1);
  std::memcpy(&image[(d + 3) * 4096], content.data(), 4096);
  std::memcpy(&image[(d + 9) * 4096], content.data() + 4096, content.size() - 4096);
  auto listEntry = [](uint32_t type, uint64_t ref) {
    std::vector<uint8_t> e(32, 0);
    nw::Put32(&e[0], type);
    nw::Put16(&e[4], 32);
    e[7] = 26;
    nw::Put64(&e[16], ref);
    return e;
  };
  auto base = [&](uint64_t no, uint64_t ext, const char16_t* name) {
    nw::RecordBuilder b(1024);
    b.Header(no, 2, 0);
    auto si = nw::StandardInformation(0x20);
    b.Resident(0x10, u"", si.data(), (uint32_t)si.size());
    std::vector<uint8_t> list = listEntry(0x10, no | (2ull << 48));
    auto more = listEntry(0x30, no | (2ull << 48));
    list.insert(list.end(), more.begin(), more.end());
    more = listEntry(0x80, ext | (1ull << 48));
    list.insert(list.end(), more.begin(), more.end());
    b.Resident(0x20, u"", list.data(), (uint32_t)list.size());
    auto fn = nw::FileNameValue(5 | (5ull << 48), name, 0x20, 5000);
    b.Resident(0x30, u"", fn.data(), (uint32_t)fn.size());
    return b.Finish();
  };
  auto extension = [&](uint64_t no, uint64_t owner) {
    nw::RecordBuilder b(1024);
    b.clusterSize = 4096;
    b.Header(no, 1, 0);
    b.BaseRecord(owner | (2ull << 48));
    b.NonResident(0x80, u"", 5000, {{d + 3, 1}, {d + 9, 1}});
    return b.Finish();
  };
  nw::VolumeWriter w(desc, [&](uint64_t off, const uint8_t* p, size_t n) { std::memcpy(&image[off], p, n); });
  w.Write([&](uint64_t no, nw::RecordSpec& r) {
    r.inUse = false;
    switch (no) {
      case 20: r.raw = base(20, 21, u"listed.bin"); return true;
      case 21: r.raw = extension(21, 20); return true;
      case 22: r.raw = base(22, 24, u"stolen.bin"); return true;
      case 24: r.raw = extension(24, 23); return true;
      default: return false;
    }
  });
  MemorySource src(image.data(), image.size());
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  auto m = ByPath(v);
  ASSERT_TRUE(m.count("listed.bin"));
  const Entry* e = m["listed.bin"];
  ASSERT_EQ(e->streams.size(), 1u);
  EXPECT_EQ(e->streams[0].size, 5000u);
  EXPECT_EQ(e->condition, kConditionGood);
  std::vector<uint8_t> got(5000);
  ASSERT_TRUE(ReadStream(src, e->streams[0], 0, got.data(), got.size()));
  EXPECT_EQ(got, content);
  ASSERT_TRUE(m.count("stolen.bin"));
  EXPECT_TRUE(m["stolen.bin"]->streams.empty());
  EXPECT_TRUE(m["stolen.bin"]->lost);
  EXPECT_FALSE(m.count("")) << "extension records are not files of their own";
}

TEST(NtfsScan, CompressedStreamsAreDecodedUnitByUnit) {
  // 64 KiB unit 0 compressed into one cluster (16 chunks of "abc" repeated), unit 1 stored raw.
  nw::VolumeSpec desc;
  desc.clusterSize = 4096;
  desc.recordCount = 32;
  desc.clusterCount = 1024;
  std::vector<uint8_t> image(desc.clusterCount * desc.clusterSize, 0);
  nw::VolumeWriter probe(desc, nullptr);
  const uint64_t d = probe.FirstDataLcn();
  std::vector<uint8_t> packed;
  for (int chunk = 0; chunk < 16; ++chunk) {
    const uint16_t token = (uint16_t)(((3 - 1) << 12) | (4093 - 3));
    const uint8_t c[] = {0x05, 0xB0, 0x08, 'a', 'b', 'c', (uint8_t)token, (uint8_t)(token >> 8)};
    packed.insert(packed.end(), c, c + sizeof c);
  }
  std::memcpy(&image[(d + 40) * 4096], packed.data(), packed.size());
  std::vector<uint8_t> expected(65536 + 10000);
  for (size_t i = 0; i < 65536; ++i) expected[i] = (uint8_t)("abc"[(i % 4096) % 3]);
  for (size_t i = 65536; i < expected.size(); ++i) expected[i] = (uint8_t)(i * 31 + 7);
  std::memcpy(&image[(d + 50) * 4096], expected.data() + 65536, 10000);
  nw::VolumeWriter w(desc, [&](uint64_t off, const uint8_t* p, size_t n) { std::memcpy(&image[off], p, n); });
  w.Write([&](uint64_t no, nw::RecordSpec& r) {
    if (no != 20) return false;
    r.inUse = false;
    r.name = u"packed.txt";
    r.attributes = 0x820;
    r.data.push_back({u"", false, {}, expected.size(), {{d + 40, 1}, {0, 15, true}, {d + 50, 16}}, 0x0001, 4});
    return true;
  });
  MemorySource src(image.data(), image.size());
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  auto m = ByPath(v);
  ASSERT_TRUE(m.count("packed.txt"));
  const Entry* e = m["packed.txt"];
  EXPECT_FALSE(e->lost);
  EXPECT_EQ(e->condition, kConditionGood);
  std::vector<uint8_t> got(expected.size());
  ASSERT_TRUE(ReadStream(src, e->streams[0], 0, got.data(), got.size()));
  EXPECT_TRUE(got == expected);
  // Reads that start inside a unit, as the engine's cluster reader makes them.
  std::vector<uint8_t> part(8192);
  ASSERT_TRUE(ReadStream(src, e->streams[0], 61440, part.data(), part.size()));
  EXPECT_TRUE(std::equal(part.begin(), part.end(), expected.begin() + 61440));
  // Damaged compressed data: a back reference before the start of the chunk.
  const uint8_t bad[] = {0x02, 0xB0, 0x01, 0x00, 0x70};
  std::vector<uint8_t> out(4096);
  EXPECT_FALSE(DecompressLznt1(bad, sizeof bad, out.data(), out.size()));
}

TEST(FatDirectory, DeletedLongNamesAreReassembledAndTheFirstLetterRecovered) {
  // "Long File Name.txt" with short name LONGFI~1.TXT, both deleted; before it the remains of
  // another deleted long name that belongs to nothing.
  const std::u16string lfn = u"Long File Name.txt";
  uint8_t sfn[11];
  std::memcpy(sfn, "LONGFI~1TXT", 11);
  uint8_t sum = fat::ShortNameChecksum(sfn);
  std::vector<uint8_t> dir;
  auto lfnEntry = [&](int ord, bool last, uint8_t checksum, const std::u16string& text) {
    uint8_t e[32] = {};
    e[0] = 0xE5;
    (void)last;
    (void)ord;
    e[11] = 0x0F;
    e[13] = checksum;
    static const int kOff[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int k = 0; k < 13; ++k) {
      size_t i = (size_t)(ord - 1) * 13 + k;
      uint16_t c = i < text.size() ? text[i] : (i == text.size() ? 0 : 0xFFFF);
      nw::Put16(e + kOff[k], c);
    }
    dir.insert(dir.end(), e, e + 32);
  };
  lfnEntry(1, true, (uint8_t)(sum + 1), u"stale");
  lfnEntry(2, true, sum, lfn);
  lfnEntry(1, false, sum, lfn);
  uint8_t s[32] = {};
  std::memcpy(s, sfn, 11);
  s[0] = 0xE5;
  s[11] = 0x20;
  nw::Put16(s + 26, 5);
  nw::Put32(s + 28, 1234);
  dir.insert(dir.end(), s, s + 32);
  // A live entry whose long-name part has a wrong checksum keeps its short name.
  lfnEntry(1, true, 0x00, u"ignored");
  dir[dir.size() - 32] = 0x41;
  uint8_t live[32] = {};
  std::memcpy(live, "KEEP    TXT", 11);
  live[11] = 0x20;
  dir.insert(dir.end(), live, live + 32);
  dir.insert(dir.end(), 32, 0);

  std::vector<fat::DirEntry> out;
  EXPECT_TRUE(fat::ParseDirectory(dir.data(), dir.size(), false, false, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].deleted);
  EXPECT_EQ(out[0].name, lfn);
  EXPECT_EQ(out[0].shortName, u"LONGFI~1.TXT");
  EXPECT_EQ(out[0].firstCluster, 5u);
  EXPECT_EQ(out[0].size, 1234u);
  EXPECT_FALSE(out[1].deleted);
  EXPECT_EQ(out[1].name, u"KEEP.TXT");
}

TEST(FatTime, DosDatesBecomeFileTimes) {
  // 2020-02-29 13:45:30 -> seconds since 1601
  uint16_t date = (uint16_t)(((2020 - 1980) << 9) | (2 << 5) | 29);
  uint16_t time = (uint16_t)((13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(fat::DosTimeToFileTime(date, time), 132274575300000000ull);
  EXPECT_EQ(fat::DosTimeToFileTime(0, 0), 0u);
}

TEST(Scan, GarbageIsNotRecognisedAndNeverReadOutOfBounds) {
  std::vector<uint8_t> junk(64 * 1024);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = (uint8_t)(i * 131 + (i >> 7));
  MemorySource src(junk.data(), junk.size());
  Volume v;
  EXPECT_EQ(Scan(src, v), ScanStatus::NotRecognised);
  uint8_t small[10] = {};
  MemorySource tiny(small, sizeof small);
  EXPECT_EQ(Scan(tiny, v), ScanStatus::IoError);
}

// A FAT16 volume built by hand: 2 KiB clusters, clusters 2..3001 chained one after another (so
// every folder starting there runs on to cluster 3001), the rest free.
TEST(FatScan, ChainsRunningIntoEachOtherAndHugeDeletedFilesStayCheap) {
  const uint32_t clusters = 5000, fatSectors = 20, rootEntries = 512;
  const uint32_t totalSectors = 1 + fatSectors + 32 + clusters * 4;
  std::vector<uint8_t> image((size_t)totalSectors * 512, 0);
  uint8_t* b = image.data();
  b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
  auto put16 = [](uint8_t* p, uint32_t v) { p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8); };
  auto put32 = [&](uint8_t* p, uint32_t v) { put16(p, v), put16(p + 2, v >> 16); };
  put16(b + 11, 512);
  b[13] = 4;
  put16(b + 14, 1);
  b[16] = 1;
  put16(b + 17, rootEntries);
  put16(b + 19, totalSectors);
  b[21] = 0xF8;
  put16(b + 22, fatSectors);
  b[510] = 0x55, b[511] = 0xAA;
  uint8_t* fat = b + 512;
  put16(fat, 0xFFF8), put16(fat + 2, 0xFFFF);
  for (uint32_t c = 2; c < 3001; ++c) put16(fat + 2 * c, c + 1);
  put16(fat + 2 * 3001, 0xFFFF);
  uint8_t* root = b + 512 * (1 + fatSectors);
  auto entry = [&](size_t i, const char* name11, uint8_t attr, uint32_t first, uint32_t size, bool deleted) {
    uint8_t* e = root + 32 * i;
    std::memcpy(e, name11, 11);
    if (deleted) e[0] = 0xE5;
    e[11] = attr;
    put16(e + 26, first);
    put32(e + 28, size);
  };
  // 400 live folders, each reading on through the shared chain.
  for (size_t i = 0; i < 400; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "D%07zu   ", i);
    entry(i, name, 0x10, (uint32_t)(2 + i), 0, false);
  }
  // Deleted files of thousands of clusters over free, partly reused and reused clusters.
  const struct {
    const char* name;
    uint32_t first, clusterCount;
    uint8_t condition;
    bool lost;
  } files[] = {
      {"FREE    BIN", 3002, 1998, kConditionGood, false},  // all free
      {"EDGE    BIN", 2900, 1000, kConditionFair, false},  // 102 of 1000 reused
      {"HALF    BIN", 2000, 1500, kConditionPoor, false},  // 1002 of 1500 reused
      {"GONE    BIN", 2, 3000, kConditionPoor, true},      // all reused
  };
  for (size_t i = 0; i < 4; ++i) entry(400 + i, files[i].name, 0x20, files[i].first, files[i].clusterCount * 2048, true);
  // A deleted file Windows had encrypted (the mark in the byte after the attributes).
  entry(404, "SECRET  PFI", 0x20, 4000, 1000, true);
  root[32 * 404 + 12] = 0x01;

  struct CountingSource : MemorySource {
    using MemorySource::MemorySource;
    bool Read(uint64_t offset, void* buffer, size_t length) override {
      read += length;
      return MemorySource::Read(offset, buffer, length);
    }
    uint64_t read = 0;
  } src(image.data(), image.size());
  Volume v;
  ASSERT_EQ(Scan(src, v), ScanStatus::Ok);
  // Each folder alone could read most of the volume; together they read little more than it.
  EXPECT_LE(src.read, 4 * image.size() + (8u << 20));
  bool encryptedSeen = false;
  for (const Entry& x : v.entries)
    if (x.deleted && !x.streams.empty() && x.streams[0].size == 1000) encryptedSeen = (x.attributes & 0x4000) != 0;
  EXPECT_TRUE(encryptedSeen);
  for (const auto& f : files) {
    const Entry* e = nullptr;  // found by its size, as the first letter of a deleted name is gone
    for (const Entry& x : v.entries)
      if (x.deleted && !x.streams.empty() && x.streams[0].size == f.clusterCount * 2048ull) e = &x;
    ASSERT_NE(e, nullptr) << f.name;
    EXPECT_EQ(e->condition, f.condition) << f.name;
    EXPECT_EQ(e->lost, f.lost) << f.name;
  }
}

TEST(FatDirectory, WindowsEncryptionMarkFlagsTheEntry) {
  // The byte after the attributes: 0x01 encrypted (EFS on FAT), 0x08 and 0x10 the lower-case
  // short name parts, which say nothing of encryption.
  const struct {
    uint8_t ntByte;
    bool encrypted;
  } cases[] = {{0x00, false}, {0x01, true}, {0x03, true}, {0x08, false}, {0x18, false}, {0x19, true}};
  for (const auto& c : cases) {
    uint8_t dir[64] = {};
    std::memcpy(dir, "\xE5" "ECRET  TXT", 11);
    dir[11] = 0x20;
    dir[12] = c.ntByte;
    std::vector<fat::DirEntry> out;
    fat::ParseDirectory(dir, sizeof dir, false, false, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].encrypted, c.encrypted) << (int)c.ntByte;
  }
}

namespace {

// Folder entries and a FAT16 volume of 512-byte clusters built by hand.
constexpr uint16_t kStampDate = ((2024 - 1980) << 9) | (5 << 5) | 6, kStampTime = (7 << 11) | (8 << 5) | 5;

void ShortSlot(uint8_t* e, const char* name11, uint8_t attr, uint32_t first, uint32_t size, bool deleted = true) {
  std::memset(e, 0, 32);
  std::memcpy(e, name11, 11);
  if (deleted) e[0] = 0xE5;
  e[11] = attr;
  nw::Put16(e + 14, kStampTime);
  nw::Put16(e + 16, kStampDate);
  nw::Put16(e + 18, kStampDate);
  nw::Put16(e + 20, (uint16_t)(first >> 16));
  nw::Put16(e + 22, kStampTime);
  nw::Put16(e + 24, kStampDate);
  nw::Put16(e + 26, (uint16_t)first);
  nw::Put32(e + 28, size);
}

// The long-name parts of `name` for the short name `name11`, in disk order, at `e` (one slot
// each); returns the number of slots written.
size_t LongSlots(uint8_t* e, const std::u16string& name, const char* name11, bool deleted = true) {
  static const int kOff[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  const size_t parts = (name.size() + 12) / 13;
  const uint8_t sum = fat::ShortNameChecksum(reinterpret_cast<const uint8_t*>(name11));
  for (size_t k = 0; k < parts; ++k) {
    uint8_t* s = e + 32 * k;
    const size_t ord = parts - k;
    std::memset(s, 0, 32);
    s[0] = deleted ? 0xE5 : (uint8_t)(ord | (k == 0 ? 0x40 : 0));
    s[11] = 0x0F;
    s[13] = sum;
    for (int j = 0; j < 13; ++j) {
      const size_t i = (ord - 1) * 13 + j;
      nw::Put16(s + kOff[j], i < name.size() ? name[i] : i == name.size() ? 0 : 0xFFFF);
    }
  }
  return parts;
}

// The same bytes without views, read in blocks as a drive is; reads touching [badFrom, badTo)
// fail as an unreadable sector does.
class BlockSource : public MemorySource {
 public:
  BlockSource(const uint8_t* data, size_t size, uint64_t badFrom, uint64_t badTo)
      : MemorySource(data, size), badFrom_(badFrom), badTo_(badTo) {}
  bool Read(uint64_t offset, void* buffer, size_t length) override {
    ++reads;
    if (offset < badTo_ && offset + length > badFrom_) return false;
    return MemorySource::Read(offset, buffer, length);
  }
  const uint8_t* View(uint64_t, size_t) override { return nullptr; }
  size_t reads = 0;

 private:
  uint64_t badFrom_, badTo_;
};

struct Fat16Volume {
  static constexpr uint32_t kClusters = 5000, kFatSectors = 20, kRootEntries = 512;
  std::vector<uint8_t> bytes;
  Fat16Volume() : bytes((size_t)(1 + kFatSectors + kRootEntries / 16 + kClusters) * 512, 0) {
    uint8_t* b = bytes.data();
    b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
    nw::Put16(b + 11, 512);
    b[13] = 1;
    nw::Put16(b + 14, 1);
    b[16] = 1;
    nw::Put16(b + 17, kRootEntries);
    nw::Put16(b + 19, (uint16_t)(bytes.size() / 512));
    b[21] = 0xF8;
    nw::Put16(b + 22, kFatSectors);
    b[510] = 0x55, b[511] = 0xAA;
    nw::Put16(b + 512, 0xFFF8), nw::Put16(b + 514, 0xFFFF);
  }
  uint8_t* Root() { return bytes.data() + 512 * (1 + kFatSectors); }
  uint8_t* Cluster(uint32_t c) { return Root() + kRootEntries * 32 + (size_t)(c - 2) * 512; }
  void Use(uint32_t c) { nw::Put16(bytes.data() + 512 + 2 * c, 0xFFFF); }
  fat::FolderLimits Limits() const { return {false, kClusters, 512}; }
};

}  // namespace

TEST(FatDirectory, ClustersCountAsFolderEntriesOnlyWhenEverySlotIsPlausible) {
  // A folder's first cluster (cluster 40): ".", "..", a live long name with its short entry, a
  // deleted long name, a deleted 8.3 name, then free slots.
  Fat16Volume v;
  uint8_t base[512] = {};
  ShortSlot(base, ".          ", 0x10, 40, 0, false);
  ShortSlot(base + 32, "..         ", 0x10, 0, 0, false);
  size_t at = 64;
  at += 32 * LongSlots(base + at, u"Bericht über alles.docx", "BERICH~1DOC", false);
  ShortSlot(base + at, "BERICH~1DOC", 0x20, 50, 3000, false);
  at += 32;
  at += 32 * LongSlots(base + at, u"Alte Notiz.txt", "ALTENO~1TXT");
  ShortSlot(base + at, "ALTENO~1TXT", 0x20, 60, 700);
  at += 32;
  ShortSlot(base + at, "PLAIN   TXT", 0x20, 70, 10);
  const size_t lastEntry = at;
  const size_t lfnLive = 64, shortLive = 64 + 64;

  struct Case {
    const char* what;
    std::function<void(uint8_t*)> change;
    fat::FolderLook look;
  };
  const Case cases[] = {
      {"as written", [](uint8_t*) {}, fat::FolderLook::Entries},
      {"all zero", [](uint8_t* p) { std::memset(p, 0, 512); }, fat::FolderLook::Empty},
      {"unused slots filled with 0xE5", [&](uint8_t* p) { std::memset(p + lastEntry + 32, 0xE5, 512 - lastEntry - 32); },
       fat::FolderLook::Entries},
      {"encryption mark", [&](uint8_t* p) { p[lastEntry + 12] = 0x01; }, fat::FolderLook::Entries},
      {"a newer name over a deleted one's first part", [&](uint8_t* p) { p[lfnLive + 64 + 13] ^= 0x55; },
       fat::FolderLook::Entries},
      {"lower case in a short name", [&](uint8_t* p) { p[lastEntry + 2] = 'l'; }, fat::FolderLook::NotFolder},
      {"blank inside a short name", [&](uint8_t* p) { p[lastEntry + 2] = ' '; }, fat::FolderLook::NotFolder},
      {"reserved attribute bit", [&](uint8_t* p) { p[lastEntry + 11] = 0x60; }, fat::FolderLook::NotFolder},
      {"undefined bit after the attributes", [&](uint8_t* p) { p[lastEntry + 12] = 0x80; }, fat::FolderLook::NotFolder},
      {"first cluster past the volume", [&](uint8_t* p) { nw::Put16(p + lastEntry + 26, 5002); }, fat::FolderLook::NotFolder},
      {"size past the volume", [&](uint8_t* p) { nw::Put32(p + lastEntry + 28, 5000 * 512); }, fat::FolderLook::NotFolder},
      {"month 13", [&](uint8_t* p) { nw::Put16(p + lastEntry + 24, (uint16_t)((44 << 9) | (13 << 5) | 1)); },
       fat::FolderLook::NotFolder},
      {"minute 60", [&](uint8_t* p) { nw::Put16(p + lastEntry + 22, (uint16_t)(60 << 5)); }, fat::FolderLook::NotFolder},
      {"folder with a size", [&](uint8_t* p) { p[lastEntry + 11] = 0x10; }, fat::FolderLook::NotFolder},
      {"live long name, wrong checksum", [&](uint8_t* p) { p[shortLive + 3] = 'X'; }, fat::FolderLook::NotFolder},
      {"live long name without its first part", [&](uint8_t* p) { p[lfnLive] = 0xE5; }, fat::FolderLook::NotFolder},
      {"control character in a long name", [&](uint8_t* p) { nw::Put16(p + lfnLive + 1, 7); }, fat::FolderLook::NotFolder},
      {"bytes after the end mark", [&](uint8_t* p) { p[lastEntry + 32 + 40] = 1; }, fat::FolderLook::NotFolder},
      {"\".\" inside the cluster", [&](uint8_t* p) { ShortSlot(p + lastEntry + 32, ".          ", 0x10, 40, 0, false); },
       fat::FolderLook::NotFolder},
      {"\".\" naming another cluster", [](uint8_t* p) { nw::Put16(p + 26, 41); }, fat::FolderLook::NotFolder},
      {"text", [](uint8_t* p) {
         const char* t = "Sehr geehrte Damen und Herren, anbei die Unterlagen zum Vorgang 4711.\r\n";
         for (size_t i = 0; i < 512; ++i) p[i] = (uint8_t)t[i % std::strlen(t)];
       }, fat::FolderLook::NotFolder},
  };
  for (const Case& c : cases) {
    uint8_t p[512];
    std::memcpy(p, base, sizeof p);
    c.change(p);
    size_t deleted = 99;
    EXPECT_EQ(fat::LookAsFolder(p, sizeof p, v.Limits(), 40, &deleted), c.look) << c.what;
    if (c.look == fat::FolderLook::Entries && std::string(c.what) == "as written") EXPECT_EQ(deleted, 2u);
  }
  // Bytes of compressed or random data never pass.
  uint8_t noise[512];
  uint32_t x = 12345;
  for (int round = 0; round < 200; ++round) {
    for (uint8_t& b : noise) b = (uint8_t)((x = x * 1103515245 + 12345) >> 16);
    EXPECT_EQ(fat::LookAsFolder(noise, sizeof noise, v.Limits(), 0), fat::FolderLook::NotFolder) << round;
  }
}

TEST(FatDirectory, DeletedLongNameCutAtTheBytesStartKeepsTheShortName) {
  // Read on its own, a cluster may begin with the later parts of a name whose first parts lie
  // in a cluster before: without an end mark in the first part, the short name stands. A
  // folder's own start (a root folder has no "." entry) cuts no name.
  struct Case {
    std::u16string name;
    size_t skip;  // parts of the name left out at the start
    bool midFolder;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"Datei 4 mit langem Namen.txt", 0, true, u"Datei 4 mit langem Namen.txt"},
      {u"Datei 4 mit langem Namen.txt", 1, true, u"_ATEI4~1.TXT"},
      {u"Datei 4 mit langem Namen.txt", 2, true, u"_ATEI4~1.TXT"},
      {u"Dreizehn Zei", 0, true, u"Dreizehn Zei"},             // 12 characters: the end mark fits
      {u"Dreizehn Zeic", 0, true, u"_ATEI4~1.TXT"},            // 13: no room for one
      {u"Dreizehn Zeic", 0, false, u"Dreizehn Zeic"},
  };
  for (const Case& c : cases) {
    uint8_t all[256] = {}, dir[256] = {};
    const size_t parts = LongSlots(all, c.name, "DATEI4~1TXT");
    ShortSlot(all + 32 * parts, "DATEI4~1TXT", 0x20, 9, 700);
    std::memcpy(dir, all + 32 * c.skip, sizeof all - 32 * c.skip);
    std::vector<fat::DirEntry> out;
    fat::ParseDirectory(dir, sizeof dir, false, false, out, c.midFolder);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, c.shown) << U8(c.name) << " " << c.skip;
    EXPECT_EQ(out[0].shortName, u"DATEI4~1.TXT") << c.skip;
  }
}

// A deleted folder is taken to go on in the clusters after its first only where they read as
// folder entries and no deleted file's entry claims them for its data; the folder clusters no
// entry leads to are found among the free clusters and listed below the lost folder.
TEST(FatScan, GuessedFolderContinuationsStopAtFileDataAndLostFolderClustersAreFound) {
  Fat16Volume v;
  auto fill = [&](uint32_t cluster, const char* prefix, uint32_t firstData) {
    // "." and ".." and 14 deleted files: a full cluster, no end mark in it.
    uint8_t* p = v.Cluster(cluster);
    ShortSlot(p, ".          ", 0x10, cluster, 0, false);
    ShortSlot(p + 32, "..         ", 0x10, 0, 0, false);
    for (int i = 0; i < 14; ++i) {
      char name[12];
      std::snprintf(name, sizeof name, "%s%02d    TXT", prefix, i);
      ShortSlot(p + 64 + 32 * i, name, 0x20, firstData + (uint32_t)i, 100);
    }
  };
  // ONE at 10: the cluster after it holds folder entries, but a deleted file's entry says its
  // data lies there (a disk image kept in a file holds such bytes). Its first cluster is before
  // ONE's: the entry is older than the folder, and nothing tells which of the two is right.
  ShortSlot(v.Root(), "ONE        ", 0x10, 10, 0);
  fill(10, "AA", 500);
  ShortSlot(v.Root() + 128, "COPY    IMG", 0x20, 9, 4 * 512);
  ShortSlot(v.Cluster(11), "FAKE    TXT", 0x20, 30, 10);
  // TWO at 100: the cluster after it holds data; the folder went on at 103, in a cluster that
  // begins with the last part of a long name and holds a whole one after it.
  ShortSlot(v.Root() + 32, "TWO        ", 0x10, 100, 0);
  fill(100, "BB", 200);
  for (size_t i = 0; i < 512; ++i) v.Cluster(101)[i] = (uint8_t)(i * 7 + 3);
  {
    uint8_t* p = v.Cluster(103);
    uint8_t parts[96];
    LongSlots(parts, u"Fortsetzung über die Grenze.txt", "FORTSE~1TXT");
    std::memcpy(p, parts + 64, 32);  // the name's first part only
    ShortSlot(p + 32, "FORTSE~1TXT", 0x20, 300, 100);
    const size_t n = LongSlots(p + 64, u"Ganz im Cluster.txt", "GANZIM~1TXT");
    ShortSlot(p + 64 + 32 * n, "GANZIM~1TXT", 0x20, 301, 100);
  }
  // THREE at 150 goes on at 151, a cluster of folder entries nothing claims.
  ShortSlot(v.Root() + 64, "THREE      ", 0x10, 150, 0);
  fill(150, "CC", 400);
  ShortSlot(v.Cluster(151), "CCNEXT  TXT", 0x20, 450, 100);
  // A live file over cluster 104: not a place to look.
  ShortSlot(v.Root() + 96, "LIVE    BIN", 0x20, 104, 10, false);
  v.Use(104);

  // Mapped as an image is, and read in blocks as a drive is, once with cluster 102 (free, looked
  // at by the search for lost folder clusters only) unreadable.
  const uint64_t bad = (uint64_t)(v.Cluster(102) - v.bytes.data());
  struct Way {
    const char* what;
    bool blocks;
    uint64_t badFrom, badTo;
  };
  for (const Way& way : {Way{"mapped", false, 0, 0}, Way{"blocks", true, 0, 0}, Way{"bad sector", true, bad, bad + 512}}) {
    SCOPED_TRACE(way.what);
    MemorySource mapped(v.bytes.data(), v.bytes.size());
    BlockSource blocks(v.bytes.data(), v.bytes.size(), way.badFrom, way.badTo);
    Volume vol;
    ASSERT_EQ(Scan(way.blocks ? static_cast<ISource&>(blocks) : mapped, vol), ScanStatus::Ok);
    const auto paths = ByPath(vol);
    const std::string lost = U8(kLostFolderName);
    for (const char* want : {"_NE/_A00.TXT", "_NE/_A13.TXT", "_WO/_B13.TXT", "_HREE/_C13.TXT", "_HREE/_CNEXT.TXT"})
      EXPECT_TRUE(paths.count(want)) << want;
    // The claimed cluster is not taken as ONE's, the data cluster is nobody's; both clusters of
    // folder entries are found without a folder.
    for (const auto& [path, e] : paths) {
      EXPECT_EQ(path.find("FAKE"), std::string::npos) << path;
      if (path.rfind("_NE/", 0) == 0 || path.rfind("_WO/", 0) == 0) EXPECT_EQ(path.size(), 12u) << path;
    }
    EXPECT_TRUE(paths.count(lost + "/_AKE.TXT"));
    EXPECT_TRUE(paths.count(lost + "/_ORTSE~1.TXT"));
    EXPECT_TRUE(paths.count(lost + "/Ganz im Cluster.txt"));
    // The folders, their files, THREE's next, COPY.IMG, the lost folder and what it holds.
    EXPECT_EQ(paths.size(), 3u + 14 * 3 + 1 + 1 + 1 + 3);
    // Hundreds of free clusters are looked at: in blocks, many at a time (a drive answers each
    // read slowly), not one read each.
    if (way.blocks && !way.badTo) EXPECT_LT(blocks.reads, 100u);
  }
}
