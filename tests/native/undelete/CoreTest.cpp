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
