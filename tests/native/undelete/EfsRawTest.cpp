// The raw backup form of deleted encrypted files: built from the file's $EFS metadata and its
// stored clusters, read back by an independent reader that checks every length and signature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "EfsRaw.h"
#include "EfsRawReader.h"
#include "Model.h"
#include "NtfsImageWriter.h"

using namespace undel;
namespace nw = ntfswriter;

namespace {

struct EncryptedVolume {
  std::vector<uint8_t> image;
  std::vector<uint8_t> efs, cipher, named;
  uint64_t lcn = 0;
};

// A deleted encrypted file of 150,000 bytes in two fragments with a named stream of 700 bytes
// and 400 bytes of metadata; `change` may alter the record before it is written.
EncryptedVolume MakeVolume(const std::function<void(nw::RecordSpec&, uint64_t lcn)>& change = nullptr) {
  EncryptedVolume v;
  nw::VolumeSpec desc;
  desc.clusterSize = 4096;
  desc.recordCount = 32;
  desc.clusterCount = 1024;
  v.image.assign(desc.clusterCount * desc.clusterSize, 0);
  nw::VolumeWriter probe(desc, nullptr);
  v.lcn = probe.FirstDataLcn();
  std::mt19937 rng(7);
  auto fill = [&](uint64_t lcn, uint64_t clusters) {
    for (uint64_t i = 0; i < clusters * 4096; ++i) v.image[lcn * 4096 + i] = (uint8_t)rng();
  };
  fill(v.lcn + 10, 20);
  fill(v.lcn + 40, 17);
  fill(v.lcn + 80, 1);
  v.efs.resize(400);
  for (auto& b : v.efs) b = (uint8_t)rng();
  // The stored bytes as the disk holds them, whole encryption blocks.
  v.cipher.assign(v.image.begin() + (v.lcn + 10) * 4096, v.image.begin() + (v.lcn + 30) * 4096);
  v.cipher.insert(v.cipher.end(), v.image.begin() + (v.lcn + 40) * 4096, v.image.begin() + (v.lcn + 57) * 4096);
  v.cipher.resize(150016);
  v.named.assign(v.image.begin() + (v.lcn + 80) * 4096, v.image.begin() + (v.lcn + 80) * 4096 + 1024);
  nw::VolumeWriter w(desc, [&](uint64_t off, const uint8_t* p, size_t n) { std::memcpy(&v.image[off], p, n); });
  const uint64_t lcn = v.lcn;
  w.Write([&](uint64_t no, nw::RecordSpec& r) {
    if (no != 20) return false;
    r.inUse = false;
    r.name = u"secret.doc";
    r.attributes = 0x4020;
    r.data.push_back({u"", false, {}, 150000, {{lcn + 10, 20}, {lcn + 40, 17}}, 0x4000});
    r.data.push_back({u"notes", false, {}, 700, {{lcn + 80, 1}}, 0x4000});
    r.data.push_back({u"$EFS", true, v.efs, 0, {}, 0, 0, 0x100});
    if (change) change(r, lcn);
    return true;
  });
  return v;
}

const Entry* Find(const Volume& vol, std::u16string_view name) {
  for (const Entry& e : vol.entries)
    if (e.name == name) return &e;
  return nullptr;
}

}  // namespace

TEST(EncryptedExport, CarriesTheMetadataAndEveryStreamsStoredBytes) {
  EncryptedVolume v = MakeVolume();
  MemorySource src(v.image.data(), v.image.size());
  Volume vol;
  ASSERT_EQ(Scan(src, vol), ScanStatus::Ok);
  const Entry* e = Find(vol, u"secret.doc");
  ASSERT_NE(e, nullptr);
  // The metadata is no data stream: a plain restore must not write it as one.
  ASSERT_EQ(e->streams.size(), 2u);
  EXPECT_TRUE(e->streams[0].name.empty());
  EXPECT_EQ(e->streams[1].name, u"notes");
  ASSERT_EQ(e->efs.size(), 1u);
  EXPECT_EQ(e->condition, kConditionGood);

  EncryptedExport x;
  ASSERT_TRUE(x.Start(*e, 4096));
  // Handed over in odd pieces, as the import's buffer may ask for them.
  std::vector<uint8_t> all, piece(777);
  uint64_t fileBytes = 0;
  for (;;) {
    size_t got = 0;
    uint64_t counted = 0;
    ASSERT_TRUE(x.Next(src, piece.data(), piece.size(), got, counted));
    if (!got) break;
    all.insert(all.end(), piece.begin(), piece.begin() + got);
    fileBytes += counted;
  }
  EXPECT_EQ(all.size(), x.TotalBytes());
  EXPECT_EQ(fileBytes, 150000u);

  efsraw::Parsed p = efsraw::Read(all);
  ASSERT_EQ(p.error, "");
  EXPECT_TRUE(p.metadata == v.efs);
  ASSERT_TRUE(p.streams.count(u"::$DATA"));
  EXPECT_TRUE(std::equal(p.streams[u"::$DATA"].begin(), p.streams[u"::$DATA"].end(), v.cipher.begin()));
  EXPECT_EQ(p.streams[u"::$DATA"].size(), 150000u);
  ASSERT_TRUE(p.streams.count(u":notes:$DATA"));
  EXPECT_TRUE(p.streams[u":notes:$DATA"] == std::vector<uint8_t>(v.named.begin(), v.named.begin() + 700));
  // Segments of 64 KiB; the last one stores whole encryption blocks past the size.
  const auto& seg = p.segments[u"::$DATA"];
  ASSERT_EQ(seg.size(), 3u);
  const uint32_t stored[] = {65536, 65536, 150016 - 131072}, within[] = {65536, 65536, 150000 - 131072};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seg[i].start, i * 65536u);
    EXPECT_EQ(seg[i].stored, stored[i]);
    EXPECT_EQ(seg[i].withinSize, within[i]);
    EXPECT_EQ(seg[i].withinValid, within[i]);
    EXPECT_EQ(seg[i].unitShift, 16);
    EXPECT_EQ(seg[i].chunkShift, 16);
    EXPECT_EQ(seg[i].clusterShift, 12);
    EXPECT_EQ(seg[i].blocks, std::vector<uint32_t>{stored[i]});
  }
  // The padding of the last encryption block comes from the disk too.
  EXPECT_NE(std::search(all.begin(), all.end(), v.cipher.end() - 512, v.cipher.end()), all.end());
}

TEST(EncryptedExport, RefusesWhatItCannotCarryFaithfully) {
  struct Case {
    const char* what;
    std::function<void(nw::RecordSpec&, uint64_t)> change;
  } cases[] = {
      {"no metadata", [](nw::RecordSpec& r, uint64_t) { r.data.pop_back(); }},
      {"a hole in the data", [](nw::RecordSpec& r, uint64_t lcn) { r.data[0].runs = {{lcn + 10, 20}, {0, 17, true}}; }},
      {"data beyond the stored clusters", [](nw::RecordSpec& r, uint64_t lcn) { r.data[0].runs = {{lcn + 10, 20}}; }},
      {"compressed data", [](nw::RecordSpec& r, uint64_t) { r.data[0].flags = 0x0001, r.data[0].compressionUnit = 4; }},
      {"data kept in the record", [](nw::RecordSpec& r, uint64_t) { r.data[1] = {u"notes", true, {1, 2, 3}, 0, {}, 0x4000}; }},
  };
  for (const Case& c : cases) {
    EncryptedVolume v = MakeVolume(c.change);
    MemorySource src(v.image.data(), v.image.size());
    Volume vol;
    ASSERT_EQ(Scan(src, vol), ScanStatus::Ok) << c.what;
    const Entry* e = Find(vol, u"secret.doc");
    ASSERT_NE(e, nullptr) << c.what;
    EncryptedExport x;
    EXPECT_FALSE(x.Start(*e, 4096)) << c.what;
  }
}
