// Partition tables built in memory, each damaged one way: the reader must keep what can be
// trusted, say what it left out, and never read outside the disk (the sanitizers watch). The
// tables of real layout (written by the generator, read by mmls too) are in ImagesTest.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Partitions.h"

using namespace undel;

namespace {

// Little-endian writers: Put16(p, 0x1234) stores p[0] = 0x34 and p[1] = 0x12. Put32 and Put64
// build on it the same way, with the low half at the lower address, which is the byte order of
// every MBR and GPT field.
void Put16(uint8_t* p, uint16_t v) { p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, (uint16_t)v), Put16(p + 2, (uint16_t)(v >> 16)); }
void Put64(uint8_t* p, uint64_t v) { Put32(p, (uint32_t)v), Put32(p + 4, (uint32_t)(v >> 32)); }

// An in-memory disk image of `sectors` sectors of `ss` bytes each, all zero at first. Cases write
// boot records and GPT structures into it, then hand its bytes to a MemorySource.
struct Disk {
  explicit Disk(uint64_t sectors, uint32_t ss = 512) : ss(ss), bytes(sectors * ss, 0) {}
  // Callers keep lba below the sector count; the pointer addresses that sector's ss bytes inside
  // `bytes`.
  uint8_t* Sector(uint64_t lba) { return &bytes[lba * ss]; }
  // Writes a boot record at lba: 16-byte entries from offset 446, with type at byte 4, first
  // sector at 8 and sector count at 12, then the 0x55 0xAA signature at 510. Other entry bytes,
  // the status byte included, keep their old value (zero on a fresh disk). An empty list still
  // writes the signature, so one case gets a signature with no entry.
  void BootRecord(uint64_t lba, std::initializer_list<std::tuple<uint8_t, uint32_t, uint32_t>> entries) {
    uint8_t* s = Sector(lba);
    int i = 0;
    for (auto [type, first, count] : entries) {
      uint8_t* e = s + 446 + 16 * i++;
      e[4] = type;
      Put32(e + 8, first);
      Put32(e + 12, count);
    }
    s[510] = 0x55, s[511] = 0xAA;
  }
  // A GPT with `parts` (first, last LBA) of the basic data type; primary at LBA 1 and 2, backup
  // array and header at the end.
  void Gpt(const std::vector<std::pair<uint64_t, uint64_t>>& parts, uint32_t count = 4) {
    // Index of the last sector, where the backup header goes: 4095 for Disk(4096).
    const uint64_t last = bytes.size() / ss - 1;
    // Entry array size in sectors, rounded up: 4 entries × 128 bytes is 512 bytes, so 1 sector
    // with 512-byte sectors and also 1 with 4096-byte sectors.
    const uint64_t arraySectors = (count * 128 + ss - 1) / ss;
    // Protective MBR: a single 0xEE entry from sector 1 with `last` sectors, so it ends exactly at
    // the disk's last sector (1..4095 on a 4096-sector disk).
    BootRecord(0, {{0xEE, 1, (uint32_t)last}});
    std::vector<uint8_t> array(count * 128, 0);
    static const uint8_t kBasicData[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44, 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
    for (size_t i = 0; i < parts.size(); ++i) {
      uint8_t* e = &array[i * 128];
      std::memcpy(e, kBasicData, 16);
      // Only the first byte of each entry's unique GUID is set, to i+1, so the entries differ.
      e[16] = (uint8_t)(i + 1);
      Put64(e + 32, parts[i].first);
      Put64(e + 40, parts[i].second);
      // UTF-16LE names "P0", "P1", … at offset 56. The rest of the name field stays zero, which
      // ends the name.
      Put16(e + 56, u'P'), Put16(e + 58, (uint16_t)(u'0' + i));
    }
    // Primary array at LBA 2, right after the primary header. The backup array sits just before
    // the backup header: LBA 4094 on a 4096-sector disk with a one-sector array.
    std::memcpy(Sector(2), array.data(), array.size());
    std::memcpy(Sector(last - arraySectors), array.data(), array.size());
    // Both headers carry the same array CRC. Each names its own LBA, the other header as
    // alternate, and its own array copy.
    Header(1, last, 2, count, part::Crc32(array.data(), array.size()));
    Header(last, 1, last - arraySectors, count, part::Crc32(array.data(), array.size()));
  }
  // Fills the fields the reader checks: signature, revision, header size 92, own and alternate
  // LBA, array LBA, entry count, entry size 128 and array CRC. The usable range and disk GUID stay
  // zero. Reseal then gives the header its own CRC.
  void Header(uint64_t at, uint64_t alternate, uint64_t entries, uint32_t count, uint32_t crc) {
    uint8_t* h = Sector(at);
    std::memcpy(h, "EFI PART", 8);
    Put32(h + 8, 0x00010000);
    Put32(h + 12, 92);
    Put64(h + 24, at);
    Put64(h + 32, alternate);
    Put64(h + 72, entries);
    Put32(h + 80, count);
    Put32(h + 84, 128);
    Put32(h + 88, crc);
    Reseal(at);
  }
  // Recomputes the header CRC over 92 bytes with the CRC field zeroed first, as GPT defines it.
  // Cases that edit a header field call this, so only that field is wrong and the header CRC still
  // matches.
  void Reseal(uint64_t at) {
    uint8_t* h = Sector(at);
    Put32(h + 16, 0);
    Put32(h + 16, part::Crc32(h, 92));
  }
  uint32_t ss;
  std::vector<uint8_t> bytes;
};

// Renders "number@firstSector+sectorCount " for each partition, trailing space included, e.g.
// "1@64+100 2@200+300 ". One string comparison then checks numbering, places and sizes.
std::string Layout(const part::Table& t) {
  std::string s;
  for (const part::Partition& p : t.partitions)
    s += std::to_string(p.number) + "@" + std::to_string(p.offset / t.sectorSize) + "+" + std::to_string(p.length / t.sectorSize) + " ";
  return s;
}

}  // namespace

TEST(PartitionTable, Crc32IsTheOneGptUses) {
  const char* check = "123456789";
  EXPECT_EQ(part::Crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
}

TEST(PartitionTable, DamagedTablesKeepWhatCanBeTrusted) {
  struct Case {
    const char* what;
    std::function<Disk()> make;
    bool table;
    part::Scheme scheme;
    std::string layout;
    const char* problem;  // a part of Table::problems, or "" for none
  };
  const Case cases[] = {
      {"MBR with two primaries", [] { Disk d(4096); d.BootRecord(0, {{0x07, 64, 100}, {0x0C, 200, 300}}); return d; },
       true, part::Scheme::Mbr, "1@64+100 2@200+300 ", ""},
      {"a partition past the disk's end is left out, one reaching over it is held to it",
       [] { Disk d(1000); d.BootRecord(0, {{0x07, 5000, 10}, {0x07, 900, 500}}); return d; },
       true, part::Scheme::Mbr, "2@900+100 ", "partition 1 outside the disk"},
      {"extended chain of two logical partitions",
       [] {
         Disk d(4096);
         d.BootRecord(0, {{0x0F, 1000, 2000}});
         // A logical entry's start is relative to its own record: 1000+10 = 1010. The 0x05 link is
         // relative to the extended partition: 1000+200 = 1200, and that record's partition starts
         // at 1210. Logical partitions are numbered from 5.
         d.BootRecord(1000, {{0x07, 10, 100}, {0x05, 200, 300}});
         d.BootRecord(1200, {{0x0B, 10, 50}});
         return d;
       },
       true, part::Scheme::Mbr, "5@1010+100 6@1210+50 ", ""},
      {"extended chain that loops back to its first record",
       [] {
         Disk d(4096);
         d.BootRecord(0, {{0x0F, 1000, 2000}});
         d.BootRecord(1000, {{0x07, 10, 100}, {0x05, 200, 300}});
         d.BootRecord(1200, {{0x07, 10, 50}, {0x05, 200, 300}});  // next: this record again
         return d;
       },
       true, part::Scheme::Mbr, "5@1010+100 6@1210+50 ", "loops"},
      {"a logical partition reaching out of its extended partition",
       [] {
         Disk d(4096);
         // The extended partition spans 1000..1099, but its logical one runs 1010..1509, so the
         // expected layout is empty.
         d.BootRecord(0, {{0x0F, 1000, 100}});
         d.BootRecord(1000, {{0x07, 10, 500}});
         return d;
       },
       true, part::Scheme::Mbr, "", "outside its extended partition"},
      {"GPT", [] { Disk d(4096); d.Gpt({{100, 199}, {300, 999}}); return d; }, true, part::Scheme::Gpt, "1@100+100 2@300+700 ", ""},
      {"GPT on 4096-byte sectors",
       [] { Disk d(600, 4096); d.Gpt({{10, 19}, {40, 99}}); return d; }, true, part::Scheme::Gpt, "1@10+10 2@40+60 ", ""},
      {"GPT primary header damaged: the backup",
       [] { Disk d(4096); d.Gpt({{100, 199}}); d.Sector(1)[40] ^= 1; return d; }, true, part::Scheme::Gpt, "1@100+100 ",
       "primary header damaged"},
      {"GPT primary array damaged: the backup",
       [] { Disk d(4096); d.Gpt({{100, 199}}); d.Sector(2)[40] ^= 1; return d; }, true, part::Scheme::Gpt, "1@100+100 ",
       "entry array CRC mismatch"},
      {"GPT both copies damaged: nothing trusted",
       [] {
         Disk d(4096);
         d.Gpt({{100, 199}});
         d.Sector(2)[40] ^= 1;
         // 4095 - 1 is the backup array's sector (arraySectors is 1). Both array copies fail their
         // CRC while both headers stay sealed and valid.
         d.Sector(4095 - 1)[40] ^= 1;
         return d;
       },
       true, part::Scheme::Mbr, "", "protective MBR without a readable GPT"},
      {"GPT entry size and count claiming gigabytes",
       [] {
         Disk d(4096);
         d.Gpt({{100, 199}});
         for (uint64_t at : {uint64_t(1), uint64_t(4095)}) {
           // Claims 0x7FFFFFFF entries of 1 GiB each in both headers. Resealing keeps the header
           // CRCs right, so only the sizes are at fault, and the reader must reject them rather
           // than read them.
           Put32(d.Sector(at) + 80, 0x7FFFFFFF);
           Put32(d.Sector(at) + 84, 1u << 30);
           d.Reseal(at);
         }
         return d;
       },
       true, part::Scheme::Mbr, "", "protective MBR without a readable GPT"},
      {"GPT entry array past the disk's end",
       [] {
         Disk d(4096);
         d.Gpt({{100, 199}});
         for (uint64_t at : {uint64_t(1), uint64_t(4095)}) {
           // Both headers point their arrays at LBA 5000, beyond a 4096-sector disk.
           Put64(d.Sector(at) + 72, 5000);
           d.Reseal(at);
         }
         return d;
       },
       true, part::Scheme::Mbr, "", "entry array outside the disk"},
      {"GPT partition ending before it starts",
       [] { Disk d(4096); d.Gpt({{300, 100}, {400, 499}}); return d; }, true, part::Scheme::Gpt, "2@400+100 ",
       "GPT partition 1 outside the disk"},
      {"boot signature without any entry: no table", [] { Disk d(64); d.BootRecord(0, {}); return d; }, false,
       part::Scheme::None, "", ""},
      {"a status byte no boot record has: no table",
       [] { Disk d(4096); d.BootRecord(0, {{0x07, 64, 100}}); d.Sector(0)[446] = 0x12; return d; }, false,
       part::Scheme::None, "", ""},
  };
  // Each case builds its disk fresh and reads it through a MemorySource over its bytes. Cases
  // expecting no table stop after the return value; the rest check scheme, layout and problems.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk d = c.make();
    MemorySource src(d.bytes.data(), d.bytes.size());
    part::Table t;
    ASSERT_EQ(part::ReadTable(src, t), c.table);
    if (!c.table) continue;
    EXPECT_EQ(t.scheme, c.scheme);
    EXPECT_EQ(Layout(t), c.layout);
    // An expected problem only has to appear somewhere in t.problems. An empty one requires
    // problems to be empty.
    if (*c.problem) EXPECT_NE(t.problems.find(c.problem), std::string::npos) << t.problems;
    else EXPECT_EQ(t.problems, "");
    // Whatever the damage, every kept partition must end inside the image.
    for (const part::Partition& p : t.partitions) EXPECT_LE(p.offset + p.length, d.bytes.size());
  }
}

TEST(PartitionTable, NamesAndTypesForMessages) {
  Disk d(4096);
  d.Gpt({{100, 199}});
  MemorySource src(d.bytes.data(), d.bytes.size());
  part::Table t;
  ASSERT_TRUE(part::ReadTable(src, t));
  ASSERT_EQ(t.partitions.size(), 1u);
  EXPECT_EQ(t.partitions[0].name, u"P0");
  EXPECT_EQ(part::TypeName(t.partitions[0]), "basic data");
  part::Partition other;
  // By the expected strings, 0x83 is a type TypeName has a name for, while 0x42 gets only its
  // number.
  other.mbrType = 0x83;
  EXPECT_EQ(part::TypeName(other), "Linux (type 0x83)");
  other.mbrType = 0x42;
  EXPECT_EQ(part::TypeName(other), "type 0x42");
}
