// Partition tables of whole-disk images (see Partitions.h). Layouts as UEFI and the PC
// master boot record define them:
//  MBR (sector 0): four 16-byte entries at 446 (status, CHS start, type, CHS end, first LBA,
//    sector count), signature 55 AA at 510. An extended partition (type 05, 0F or 85) holds a
//    chain of extended boot records of the same layout: entry 1 the logical partition,
//    relative to that record; entry 2 the next record, relative to the extended partition.
//  GPT (LBA 1, and a backup in the last LBA): "EFI PART", revision, header size, header CRC-32
//    (computed with the field zeroed), reserved, my LBA, alternate LBA, first and last usable
//    LBA, disk GUID, entry array LBA, entry count, entry size, entry array CRC-32. Entries: type
//    GUID, unique GUID, first and last LBA (inclusive), attributes, name (36 UTF-16 units).
#include "Partitions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "ExFat.h"
#include "Fat.h"
#include "Ntfs.h"

namespace undel {

bool DetectFileSystem(const uint8_t* boot, size_t size, FileSystemInfo& info) {
  ntfs::Boot nb;
  exfat::Boot xb;
  fat::Boot fb;
  if (ntfs::ParseBoot(boot, size, nb)) {
    info = {FsType::Ntfs, nb.clusterSize, 0};
  } else if (exfat::ParseBoot(boot, size, xb)) {
    info = {FsType::ExFat, xb.clusterSize, xb.heapOffset};
  } else if (fat::ParseBoot(boot, size, fb)) {
    info = {fb.type, fb.clusterSize, fb.dataOffset};
  } else {
    return false;
  }
  return true;
}

namespace part {

namespace {

constexpr size_t kMbrEntries = 446;
constexpr uint32_t kMaxLogical = 128;         // links followed in an extended partition's chain
constexpr uint32_t kMaxGptEntries = 16384;    // entries in a GPT array
constexpr uint64_t kMaxGptArray = 4u << 20;   // bytes of a GPT array
constexpr uint8_t kTypeGpt = 0xEE;

bool IsExtended(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

void Note(Table& t, const std::string& text) {
  if (!t.problems.empty()) t.problems += "; ";
  t.problems += text;
}

// A partition of `sectors` sectors from `lba`, or false when it does not start inside the disk;
// its length is held to the disk's end.
bool Place(uint64_t lba, uint64_t sectors, uint32_t sectorSize, uint64_t diskSize, Partition& p) {
  if (sectors == 0 || lba == 0 || lba > diskSize / sectorSize) return false;
  p.offset = lba * sectorSize;
  if (p.offset >= diskSize) return false;
  p.length = std::min<uint64_t>(sectors, (diskSize - p.offset) / sectorSize) * sectorSize;
  return p.length > 0;
}

// How many of the MBR's partitions hold a file system we know when its sectors are `ss` bytes.
int Recognised(ISource& disk, const MbrEntry (&e)[4], uint32_t ss) {
  int n = 0;
  for (const MbrEntry& m : e) {
    if (!m.type || IsExtended(m.type) || m.type == kTypeGpt || !m.firstLba) continue;
    uint8_t boot[512];
    FileSystemInfo info;
    if ((uint64_t)m.firstLba * ss + sizeof boot <= disk.Size() && disk.Read((uint64_t)m.firstLba * ss, boot, sizeof boot) &&
        DetectFileSystem(boot, sizeof boot, info))
      ++n;
  }
  return n;
}

void ReadLogical(ISource& disk, const MbrEntry& extended, uint32_t ss, Table& t) {
  const uint64_t size = disk.Size();
  const uint64_t extStart = extended.firstLba, extEnd = extStart + extended.sectors;  // in sectors
  std::set<uint64_t> seen;
  uint64_t record = extStart;
  std::vector<uint8_t> sector(ss);
  for (uint32_t link = 0;; ++link) {
    if (link == kMaxLogical) {
      Note(t, "extended partition chain longer than " + std::to_string(kMaxLogical) + " links, rest left out");
      return;
    }
    if (!seen.insert(record).second) {
      Note(t, "extended partition chain loops");
      return;
    }
    MbrEntry e[4];
    if (record >= extEnd || record * ss + ss > size || !disk.Read(record * ss, sector.data(), ss) ||
        !ParseMbr(sector.data(), sector.size(), e)) {
      Note(t, "extended boot record at sector " + std::to_string(record) + " unreadable");
      return;
    }
    if (e[0].type && !IsExtended(e[0].type) && e[0].sectors) {
      Partition p;
      p.number = 5 + (uint32_t)std::count_if(t.partitions.begin(), t.partitions.end(), [](const Partition& q) { return q.number >= 5; });
      p.mbrType = e[0].type;
      // A logical partition must lie inside its extended partition.
      const uint64_t first = record + e[0].firstLba;
      if (e[0].firstLba && first + e[0].sectors <= extEnd && Place(first, e[0].sectors, ss, size, p))
        t.partitions.push_back(p);
      else
        Note(t, "logical partition " + std::to_string(p.number) + " outside its extended partition");
    }
    if (!IsExtended(e[1].type) || !e[1].firstLba || !e[1].sectors) return;
    record = extStart + e[1].firstLba;
  }
}

bool ReadGptAt(ISource& disk, uint32_t ss, uint64_t lba, Table& t, const char* which) {
  const uint64_t size = disk.Size();
  if (lba > size / ss || lba * ss + ss > size) return false;
  std::vector<uint8_t> sector(ss);
  GptHeader h;
  if (!disk.Read(lba * ss, sector.data(), ss) || !ParseGptHeader(sector.data(), sector.size(), h)) return false;
  if (h.myLba != lba) {
    Note(t, std::string(which) + " GPT header names another sector as its own");
    return false;
  }
  const uint64_t bytes = (uint64_t)h.entryCount * h.entrySize;
  if (h.entriesLba > size / ss || h.entriesLba * ss > size || bytes > size - h.entriesLba * ss) {
    Note(t, std::string(which) + " GPT entry array outside the disk");
    return false;
  }
  std::vector<uint8_t> array((size_t)bytes);
  if (!disk.Read(h.entriesLba * ss, array.data(), array.size())) return false;
  if (Crc32(array.data(), array.size()) != h.entriesCrc) {
    Note(t, std::string(which) + " GPT entry array CRC mismatch");
    return false;
  }
  t.scheme = Scheme::Gpt;
  t.sectorSize = ss;
  t.partitions.clear();
  for (uint32_t i = 0; i < h.entryCount; ++i) {
    const uint8_t* e = array.data() + (size_t)i * h.entrySize;
    static const uint8_t kUnused[16] = {};
    if (std::memcmp(e, kUnused, 16) == 0) continue;
    const uint64_t first = Le64(e + 32), last = Le64(e + 40);
    Partition p;
    p.number = i + 1;
    std::memcpy(p.typeGuid, e, 16);
    for (size_t k = 0; k < 36; ++k) {
      const char16_t c = (char16_t)Le16(e + 56 + 2 * k);
      if (!c) break;
      p.name += c;
    }
    if (last < first || !Place(first, last - first + 1, ss, size, p)) {
      Note(t, "GPT partition " + std::to_string(p.number) + " outside the disk");
      continue;
    }
    t.partitions.push_back(p);
  }
  return true;
}

// The primary header and array, else the backup ones (where the primary header says, or in the
// disk's last sector).
bool ReadGpt(ISource& disk, uint32_t ss, Table& t) {
  const uint64_t size = disk.Size();
  std::vector<uint8_t> sector(ss);
  GptHeader primary;
  const bool primaryParsed = size >= 2ull * ss && disk.Read(ss, sector.data(), ss) && ParseGptHeader(sector.data(), ss, primary);
  if (!primaryParsed && (size < 2ull * ss || std::memcmp(sector.data(), "EFI PART", 8) != 0)) {
    // No header here at all: perhaps another sector size. A damaged one is reported below.
    const uint64_t lastLba = size / ss - 1;
    Table probe;
    if (!ReadGptAt(disk, ss, lastLba, probe, "backup")) return false;
    Note(t, "GPT primary header missing, backup used");
    const std::string problems = t.problems;
    t = probe;
    t.problems = problems;
    return true;
  }
  if (primaryParsed && ReadGptAt(disk, ss, 1, t, "primary")) return true;
  if (!primaryParsed) Note(t, "GPT primary header damaged");
  const uint64_t lastLba = size / ss - 1;
  const uint64_t backup = primaryParsed && primary.alternateLba && primary.alternateLba <= lastLba ? primary.alternateLba : lastLba;
  if (ReadGptAt(disk, ss, backup, t, "backup")) {
    Note(t, "backup GPT used");
    return true;
  }
  return false;
}

}  // namespace

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

bool ParseMbr(const uint8_t* p, size_t size, MbrEntry (&entries)[4]) {
  if (size < 512 || p[510] != 0x55 || p[511] != 0xAA) return false;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = p + kMbrEntries + 16 * i;
    if (e[0] != 0x00 && e[0] != 0x80) return false;
    entries[i] = {e[0], e[4], Le32(e + 8), Le32(e + 12)};
  }
  return true;
}

bool ParseGptHeader(const uint8_t* p, size_t size, GptHeader& h) {
  if (size < 92 || std::memcmp(p, "EFI PART", 8) != 0) return false;
  const uint32_t headerSize = Le32(p + 12);
  if (headerSize < 92 || headerSize > size) return false;
  std::vector<uint8_t> copy(p, p + headerSize);
  std::memset(copy.data() + 16, 0, 4);
  if (Crc32(copy.data(), copy.size()) != Le32(p + 16)) return false;
  GptHeader g;
  g.myLba = Le64(p + 24);
  g.alternateLba = Le64(p + 32);
  g.firstUsableLba = Le64(p + 40);
  g.lastUsableLba = Le64(p + 48);
  g.entriesLba = Le64(p + 72);
  g.entryCount = Le32(p + 80);
  g.entrySize = Le32(p + 84);
  g.entriesCrc = Le32(p + 88);
  // Entries are 128 bytes times a power of two; the array is bounded so that no claim makes a
  // large read.
  if (g.entrySize < 128 || g.entrySize > 4096 || (g.entrySize & (g.entrySize - 1))) return false;
  if (g.entryCount == 0 || g.entryCount > kMaxGptEntries || (uint64_t)g.entryCount * g.entrySize > kMaxGptArray) return false;
  if (g.myLba == 0 || g.entriesLba == 0) return false;
  h = g;
  return true;
}

bool ReadTable(ISource& disk, Table& t) {
  t = Table{};
  const uint64_t size = disk.Size();
  if (size < 1024) return false;
  uint8_t mbr[512];
  if (!disk.Read(0, mbr, sizeof mbr)) return false;
  MbrEntry e[4];
  const bool haveMbr = ParseMbr(mbr, sizeof mbr, e);
  const bool protective = haveMbr && std::any_of(std::begin(e), std::end(e), [](const MbrEntry& m) { return m.type == kTypeGpt; });
  if (protective || !haveMbr) {
    for (uint32_t ss : {512u, 4096u, 1024u, 2048u})
      if (ReadGpt(disk, ss, t)) return true;
    if (!haveMbr) return false;
    Note(t, "protective MBR without a readable GPT");
  }
  t.scheme = Scheme::Mbr;
  // Logical sectors are 512 bytes but on disks of 4096-byte sectors; the file systems the
  // entries point at tell which.
  t.sectorSize = Recognised(disk, e, 4096) > Recognised(disk, e, 512) ? 4096 : 512;
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    if (!e[i].type || !e[i].sectors) continue;
    any = true;
    if (e[i].type == kTypeGpt) continue;
    if (IsExtended(e[i].type)) {
      ReadLogical(disk, e[i], t.sectorSize, t);
      continue;
    }
    Partition p;
    p.number = (uint32_t)i + 1;
    p.mbrType = e[i].type;
    if (Place(e[i].firstLba, e[i].sectors, t.sectorSize, size, p)) t.partitions.push_back(p);
    else Note(t, "partition " + std::to_string(p.number) + " outside the disk");
  }
  // Logical partitions were numbered in chain order; the table lists primaries first.
  std::stable_sort(t.partitions.begin(), t.partitions.end(), [](const Partition& a, const Partition& b) { return a.number < b.number; });
  return any;
}

const char* SchemeName(Scheme s) {
  switch (s) {
    case Scheme::Mbr: return "MBR";
    case Scheme::Gpt: return "GPT";
    default: return "none";
  }
}

std::string TypeName(const Partition& p) {
  char buf[64];
  static const uint8_t kZero[16] = {};
  if (std::memcmp(p.typeGuid, kZero, 16) != 0) {
    // Mixed-endian on disk: the first three fields little-endian.
    const uint8_t* g = p.typeGuid;
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", (unsigned)Le32(g), (unsigned)Le16(g + 4),
                  (unsigned)Le16(g + 6), g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    static const struct {
      const char* guid;
      const char* name;
    } kKnown[] = {
        {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "EFI system"},
        {"E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "Microsoft reserved"},
        {"EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "basic data"},
        {"DE94BBA4-06D1-4D40-A16A-BFD50179D6AC", "Windows recovery"},
        {"0FC63DAF-8483-4772-8E79-3D69D8477DE4", "Linux filesystem"},
        {"0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "Linux swap"},
        {"E6D6D379-F507-44C2-A23C-238F2A3DF928", "Linux LVM"},
        {"48465300-0000-11AA-AA11-00306543ECAC", "Apple HFS+"},
        {"7C3457EF-0000-11AA-AA11-00306543ECAC", "Apple APFS"},
    };
    for (const auto& k : kKnown)
      if (std::strcmp(k.guid, buf) == 0) return k.name;
    return std::string("type ") + buf;
  }
  static const struct {
    uint8_t type;
    const char* name;
  } kKnown[] = {{0x01, "FAT12"}, {0x04, "FAT16"}, {0x06, "FAT16"}, {0x07, "NTFS or exFAT"}, {0x0B, "FAT32"}, {0x0C, "FAT32"},
                {0x0E, "FAT16"}, {0x27, "Windows recovery"}, {0x82, "Linux swap"}, {0x83, "Linux"}, {0x8E, "Linux LVM"},
                {0xA5, "FreeBSD"}, {0xAF, "Apple HFS+"}, {0xEF, "EFI system"}};
  for (const auto& k : kKnown)
    if (k.type == p.mbrType) {
      std::snprintf(buf, sizeof buf, "%s (type 0x%02X)", k.name, p.mbrType);
      return buf;
    }
  std::snprintf(buf, sizeof buf, "type 0x%02X", p.mbrType);
  return buf;
}

}  // namespace part
}  // namespace undel
