// FAT12/16/32: walks the folders from the root, lists entries marked deleted (0xE5) and the
// folders that hold them, descends into deleted folders, and rates each file by the free state
// of the clusters it is assumed to occupy (deleted files lose their cluster chain, so their
// clusters are taken as contiguous from the first one).
#include "Fat.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_set>

namespace undel::fat {

namespace {
bool IsPowerOfTwo(uint64_t v) { return v && !(v & (v - 1)); }

char16_t OemChar(uint8_t c) {
  // Code page 437, upper half: what DOS short names were written in.
  static const char16_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  return c < 0x80 ? (char16_t)c : kHigh[c - 0x80];
}

std::u16string ShortName(const uint8_t* e, bool deleted) {
  uint8_t nt = e[12];
  auto part = [&](int from, int len, bool lower) {
    std::u16string s;
    for (int i = from; i < from + len; ++i) {
      uint8_t c = e[i];
      if (i == 0 && deleted) c = '_';  // the first letter was overwritten by the deletion mark
      else if (i == 0 && c == 0x05) c = 0xE5;
      char16_t w = OemChar(c);
      if (lower && w >= u'A' && w <= u'Z') w = (char16_t)(w + 32);
      s += w;
    }
    while (!s.empty() && s.back() == u' ') s.pop_back();
    return s;
  };
  std::u16string base = part(0, 8, nt & 0x08), ext = part(8, 3, nt & 0x10);
  return ext.empty() ? base : base + u"." + ext;
}
}  // namespace

bool ParseBoot(const uint8_t* p, size_t size, Boot& boot) {
  if (size < 512) return false;
  if (p[0] != 0xEB && p[0] != 0xE9) return false;
  Boot b;
  b.bytesPerSector = Le16(p + 11);
  uint32_t spc = p[13];
  uint32_t reserved = Le16(p + 14);
  b.fatCount = p[16];
  b.rootEntries = Le16(p + 17);
  uint32_t total16 = Le16(p + 19);
  uint32_t fat16 = Le16(p + 22);
  uint32_t total32 = Le32(p + 32);
  if (b.bytesPerSector < 512 || b.bytesPerSector > 4096 || !IsPowerOfTwo(b.bytesPerSector)) return false;
  if (!IsPowerOfTwo(spc) || spc > 128 || reserved == 0 || b.fatCount == 0 || b.fatCount > 4) return false;
  uint64_t fatSectors = fat16 ? fat16 : Le32(p + 36);
  b.totalSectors = total16 ? total16 : total32;
  if (!fatSectors || !b.totalSectors) return false;
  b.clusterSize = b.bytesPerSector * spc;
  if (b.clusterSize > (256u << 10)) return false;
  uint64_t rootSectors = ((uint64_t)b.rootEntries * 32 + b.bytesPerSector - 1) / b.bytesPerSector;
  uint64_t firstData = reserved + (uint64_t)b.fatCount * fatSectors + rootSectors;
  if (firstData >= b.totalSectors) return false;
  uint64_t clusters = (b.totalSectors - firstData) / spc;
  b.type = clusters < 4085 ? FsType::Fat12 : clusters < 65525 ? FsType::Fat16 : FsType::Fat32;
  if (b.type == FsType::Fat32) {
    if (fat16 != 0 || b.rootEntries != 0) return false;
    b.rootCluster = Le32(p + 44);
    if (b.rootCluster < 2 || b.rootCluster >= clusters + 2) return false;
  } else if (b.rootEntries == 0) {
    return false;
  }
  b.fatOffset = (uint64_t)reserved * b.bytesPerSector;
  b.fatBytes = fatSectors * b.bytesPerSector;
  b.rootOffset = b.fatOffset + (uint64_t)b.fatCount * b.fatBytes;
  b.rootBytes = (uint64_t)b.rootEntries * 32;
  b.dataOffset = firstData * b.bytesPerSector;
  b.clusterCount = (uint32_t)std::min<uint64_t>(clusters, 0x0FFFFFF5);
  // The table must describe every cluster.
  uint64_t need = b.type == FsType::Fat12 ? (b.clusterCount + 2) * 3 / 2 + 1 : (uint64_t)(b.clusterCount + 2) * (b.type == FsType::Fat16 ? 2 : 4);
  if (need > b.fatBytes) b.clusterCount = (uint32_t)std::min<uint64_t>(b.clusterCount, b.type == FsType::Fat12 ? b.fatBytes * 2 / 3 - 2 : b.fatBytes / (b.type == FsType::Fat16 ? 2 : 4) - 2);
  boot = b;
  return true;
}

uint8_t ShortNameChecksum(const uint8_t* name) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = (uint8_t)(((sum & 1) << 7) + (sum >> 1) + name[i]);
  return sum;
}

uint64_t DosTimeToFileTime(uint16_t date, uint16_t time, uint8_t tenths) {
  int day = date & 31, month = (date >> 5) & 15, year = 1980 + (date >> 9);
  if (day < 1 || month < 1 || month > 12) return 0;
  int hour = time >> 11, minute = (time >> 5) & 63, second = (time & 31) * 2;
  if (hour > 23 || minute > 59 || second > 59) return 0;
  // Days since 1970-01-01 from the civil date, then the FILETIME epoch of 1601.
  int y = year - (month <= 2);
  int era = y / 400;
  int yoe = y - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = (int64_t)era * 146097 + doe - 719468;
  int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
  return (uint64_t)secs * 10000000ull + 116444736000000000ull + (uint64_t)(tenths % 200) * 100000ull;
}

bool ParseDirectory(const uint8_t* p, size_t size, bool fat32, bool allDeleted, std::vector<DirEntry>& out) {
  std::vector<const uint8_t*> longParts;  // in disk order: last part first
  for (size_t off = 0; off + 32 <= size; off += 32) {
    const uint8_t* e = p + off;
    if (e[0] == 0x00) return true;
    bool deleted = e[0] == 0xE5;
    uint8_t attr = e[11];
    if ((attr & 0x3F) == 0x0F) {
      if (!deleted && (e[0] & 0x40)) longParts.clear();  // a new name begins
      if (longParts.size() < 20) longParts.push_back(e);
      continue;
    }
    std::vector<const uint8_t*> parts;
    parts.swap(longParts);
    if (attr & 0x08) continue;  // volume label
    if (e[0] == '.' && (e[1] == ' ' || (e[1] == '.' && e[2] == ' '))) continue;
    DirEntry d;
    d.deleted = deleted || allDeleted;
    d.attributes = attr;
    d.position = off;
    d.shortName = ShortName(e, deleted);
    d.name = d.shortName;
    d.firstCluster = Le16(e + 26) | (fat32 ? ((uint32_t)Le16(e + 20) << 16) : 0);
    d.size = Le32(e + 28);
    d.created = DosTimeToFileTime(Le16(e + 16), Le16(e + 14), e[13]);
    d.modified = DosTimeToFileTime(Le16(e + 24), Le16(e + 22));
    d.accessed = DosTimeToFileTime(Le16(e + 18), 0);
    if (!parts.empty()) {
      uint8_t want = parts.back()[13];
      // Deleted parts of an older name may precede this one's; only the trailing run counts.
      while (deleted && parts.front()[13] != want) parts.erase(parts.begin());
      bool consistent = true;
      for (const uint8_t* part : parts) consistent = consistent && part[13] == want && (part[0] == 0xE5) == deleted;
      // A deleted short name lost its first letter; the checksum of the long name tells it.
      uint8_t name[11];
      std::memcpy(name, e, 11);
      bool match = false;
      if (deleted) {
        for (int c = 0x20; c < 0x100 && !match; ++c) {
          name[0] = (uint8_t)c;
          match = ShortNameChecksum(name) == want;
        }
        if (match && name[0] != 0xE5) d.shortName[0] = OemChar(name[0]);
      } else {
        match = ShortNameChecksum(name) == want;
        for (size_t i = 0; i < parts.size() && match; ++i)
          match = (parts[i][0] & 0x1F) == parts.size() - i;
      }
      if (consistent && match) {
        std::u16string lfn;
        bool done = false;
        for (auto it = parts.rbegin(); it != parts.rend() && !done; ++it) {
          static const int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
          for (int k = 0; k < 13; ++k) {
            char16_t c = (char16_t)Le16(*it + kOffsets[k]);
            if (c == 0) { done = true; break; }
            lfn += c;
          }
        }
        while (!lfn.empty() && lfn.back() == 0xFFFF) lfn.pop_back();
        if (!lfn.empty()) d.name = lfn;
      }
    }
    out.push_back(std::move(d));
  }
  return false;
}

// ------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kMaxDeletedFolderClusters = 64;

class Scanner {
 public:
  Scanner(ISource& src, Volume& vol, const ScanOptions& opt) : src_(src), vol_(vol), opt_(opt) {}
  ScanStatus Execute();

 private:
  uint32_t Next(uint32_t cluster) const;
  bool Free(uint32_t cluster) const { return Next(cluster) == 0; }
  uint64_t ClusterOffset(uint32_t cluster) const { return boot_.dataOffset + (uint64_t)(cluster - 2) * boot_.clusterSize; }
  bool ValidCluster(uint32_t c) const { return c >= 2 && c < boot_.clusterCount + 2; }
  bool ReadFolder(uint32_t index, uint32_t firstCluster, bool deleted, std::vector<uint8_t>& bytes);
  bool TakeFromBudget(uint64_t bytes);
  uint64_t CountUsed(uint32_t first, uint64_t count);
  void Rate(const DirEntry& d, Entry& e);

  ISource& src_;
  Volume& vol_;
  const ScanOptions& opt_;
  Boot boot_;
  std::vector<uint8_t> fat_;
  // Folder bytes still to be read. Folders whose chains run into one another, or deleted ones
  // laid over each other, could otherwise make a small image read without end; real folders
  // together take a small part of the volume.
  uint64_t folderBudget_ = 0;
  // Used clusters before each block of kBlockClusters, counted on first need: deleted files
  // claiming huge sizes then cost a few steps each instead of one per cluster.
  static constexpr uint32_t kBlockClusters = 64;
  std::vector<uint32_t> usedBefore_;
};

bool Scanner::TakeFromBudget(uint64_t bytes) {
  if (folderBudget_ < bytes) return false;
  folderBudget_ -= bytes;
  return true;
}

uint64_t Scanner::CountUsed(uint32_t first, uint64_t count) {
  uint64_t used = 0;
  if (count <= 4 * kBlockClusters) {
    for (uint64_t i = 0; i < count; ++i) used += !Free((uint32_t)(first + i));
    return used;
  }
  if (usedBefore_.empty()) {
    usedBefore_.resize(boot_.clusterCount / kBlockClusters + 2);
    uint32_t total = 0;
    for (uint32_t b = 0; b + 1 < usedBefore_.size(); ++b) {
      usedBefore_[b] = total;
      for (uint32_t i = 0; i < kBlockClusters && b * kBlockClusters + i < boot_.clusterCount; ++i)
        total += !Free(2 + b * kBlockClusters + i);
    }
    usedBefore_.back() = total;
  }
  // Clusters by their index from cluster 2; whole blocks from the counts, the ends one by one.
  const uint64_t from = first - 2, to = from + count;
  const uint64_t blockFrom = (from + kBlockClusters - 1) / kBlockClusters, blockTo = to / kBlockClusters;
  for (uint64_t i = from; i < blockFrom * kBlockClusters; ++i) used += !Free((uint32_t)(i + 2));
  used += usedBefore_[(size_t)blockTo] - usedBefore_[(size_t)blockFrom];
  for (uint64_t i = blockTo * kBlockClusters; i < to; ++i) used += !Free((uint32_t)(i + 2));
  return used;
}

uint32_t Scanner::Next(uint32_t c) const {
  switch (boot_.type) {
    case FsType::Fat12: {
      size_t off = (size_t)c + c / 2;
      if (off + 1 >= fat_.size()) return 0x0FFFFFFF;
      uint16_t v = Le16(&fat_[off]);
      return (c & 1) ? v >> 4 : v & 0x0FFF;
    }
    case FsType::Fat16: {
      size_t off = (size_t)c * 2;
      if (off + 2 > fat_.size()) return 0x0FFFFFFF;
      return Le16(&fat_[off]);
    }
    default: {
      size_t off = (size_t)c * 4;
      if (off + 4 > fat_.size()) return 0x0FFFFFFF;
      return Le32(&fat_[off]) & 0x0FFFFFFF;
    }
  }
}

bool Scanner::ReadFolder(uint32_t index, uint32_t first, bool deleted, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (index == 0 && boot_.type != FsType::Fat32) {
    bytes.resize((size_t)boot_.rootBytes);
    return src_.Read(boot_.rootOffset, bytes.data(), bytes.size());
  }
  const uint32_t cs = boot_.clusterSize;
  if (!ValidCluster(first)) return false;
  if (deleted) {
    // The chain is gone: read on from the first cluster while the clusters stay free and the
    // folder has not ended.
    for (uint32_t c = first, n = 0; ValidCluster(c) && n < kMaxDeletedFolderClusters; ++c, ++n) {
      if (n > 0 && !Free(c)) break;
      if (!TakeFromBudget(cs)) break;
      size_t at = bytes.size();
      bytes.resize(at + cs);
      if (!src_.Read(ClusterOffset(c), bytes.data() + at, cs)) {
        bytes.resize(at);
        break;
      }
      if (n == 0 && !(bytes[0] == '.' && bytes[1] == ' ' && (bytes[11] & 0x10))) return false;  // reused since
      bool ended = false;
      for (size_t off = at; off < bytes.size(); off += 32) ended = ended || bytes[off] == 0;
      if (ended) break;
    }
    return !bytes.empty();
  }
  uint32_t c = first;
  for (uint32_t steps = 0; ValidCluster(c) && steps <= boot_.clusterCount; ++steps) {
    if (!TakeFromBudget(cs)) return !bytes.empty();
    size_t at = bytes.size();
    bytes.resize(at + cs);
    if (!src_.Read(ClusterOffset(c), bytes.data() + at, cs)) return false;
    c = Next(c);
    if (bytes.size() >= (64u << 20)) break;  // a folder has at most 65536 entries (2 MB)
  }
  return true;
}

void Scanner::Rate(const DirEntry& d, Entry& e) {
  Stream& s = *vol_.arena.Allocate<Stream>(1);
  e.streams = std::span<const Stream>(&s, 1);
  s.size = s.initialized = d.size;
  const uint64_t cs = boot_.clusterSize;
  uint64_t clusters = (d.size + cs - 1) / cs;
  e.condition = kConditionGood;
  if (clusters == 0) {
    return;
  }
  if (!ValidCluster(d.firstCluster) || clusters > (uint64_t)boot_.clusterCount + 2 - d.firstCluster) {
    e.lost = true;
    e.condition = kConditionPoor;
    return;
  }
  const uint64_t used = CountUsed(d.firstCluster, clusters);
  const Extent extent{ClusterOffset(d.firstCluster), clusters * cs, false};
  s.extents = vol_.arena.Copy<Extent>(std::span<const Extent>(&extent, 1));
  if (used == clusters) {
    e.lost = true;
    e.condition = kConditionPoor;
  } else if (used) {
    e.condition = used * 2 < clusters ? kConditionFair : kConditionPoor;
  }
}

ScanStatus Scanner::Execute() {
  uint8_t bootSector[512];
  if (!src_.Read(0, bootSector, sizeof bootSector)) return ScanStatus::IoError;
  if (!ParseBoot(bootSector, sizeof bootSector, boot_)) return ScanStatus::NotRecognised;
  if (src_.Size() && src_.Size() < boot_.dataOffset) return ScanStatus::NotRecognised;
  if (src_.Size()) {
    uint64_t fit = (src_.Size() - boot_.dataOffset) / boot_.clusterSize;
    if (fit < boot_.clusterCount) boot_.clusterCount = (uint32_t)fit;
  }
  vol_.type = boot_.type;
  vol_.clusterSize = boot_.clusterSize;
  vol_.clusterCount = boot_.clusterCount;
  vol_.dataOffset = boot_.dataOffset;
  folderBudget_ = 2 * (uint64_t)boot_.clusterCount * boot_.clusterSize + (4u << 20);
  fat_.resize((size_t)std::min<uint64_t>(boot_.fatBytes, 512ull << 20));
  if (!src_.Read(boot_.fatOffset, fat_.data(), fat_.size())) return ScanStatus::IoError;

  std::vector<Entry> raw(1);
  raw[0].isDir = true;
  raw[0].attributes = 0x10;
  struct Pending {
    uint32_t index;
    uint32_t cluster;
    bool deleted;
  };
  std::deque<Pending> queue{{0, boot_.rootCluster, false}};
  std::unordered_set<uint32_t> seenFolders;
  if (boot_.type == FsType::Fat32) seenFolders.insert(boot_.rootCluster);
  std::vector<uint8_t> bytes;
  std::vector<DirEntry> items;
  size_t done = 0;
  int lastPermille = 0;
  ScanStatus status = ScanStatus::Ok;
  while (!queue.empty()) {
    Pending f = queue.front();
    queue.pop_front();
    ++done;
    if (!ReadFolder(f.index, f.cluster, f.deleted, bytes)) {
      if (f.deleted) raw[f.index].lost = true;
      else ++vol_.corruptRecords;
      continue;
    }
    items.clear();
    ParseDirectory(bytes.data(), bytes.size(), boot_.type == FsType::Fat32, f.deleted, items);
    for (DirEntry& d : items) {
      bool isDir = (d.attributes & 0x10) != 0;
      if (!d.deleted && !isDir) continue;
      Entry e;
      e.id = (f.index == 0 && boot_.type != FsType::Fat32 ? boot_.rootOffset : ClusterOffset(f.cluster)) + d.position;
      e.parent = f.index;
      e.name = vol_.arena.Keep(d.name);
      if (d.shortName != d.name) e.shortName = vol_.arena.Keep(d.shortName);
      e.isDir = isDir;
      e.deleted = d.deleted;
      e.attributes = d.attributes;
      e.created = d.created;
      e.modified = d.modified;
      e.accessed = d.accessed;
      if (!isDir) Rate(d, e);
      uint32_t index = (uint32_t)raw.size();
      raw.push_back(e);
      if (isDir && ValidCluster(d.firstCluster) && seenFolders.insert(d.firstCluster).second)
        queue.push_back({index, d.firstCluster, d.deleted});
      else if (isDir && d.deleted && !ValidCluster(d.firstCluster))
        raw[index].lost = true;
    }
    vol_.recordsScanned += items.size();
    if (!detail::ReportFolderProgress(opt_, done, queue.size(), lastPermille)) {
      status = ScanStatus::Cancelled;
      break;
    }
  }
  detail::FinishTree(raw, vol_);
  if (opt_.progress && status == ScanStatus::Ok) opt_.progress(1000);
  return status;
}

}  // namespace
}  // namespace undel::fat

namespace undel {
ScanStatus ScanFat(ISource& source, Volume& volume, const ScanOptions& options) {
  fat::Scanner s(source, volume, options);
  return s.Execute();
}
}  // namespace undel
