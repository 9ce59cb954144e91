// FAT12/16/32: walks the folders from the root, lists entries marked deleted (0xE5) and the
// folders that hold them, descends into deleted folders that still lie where their entries say,
// and rates each file by the free state of the clusters it is assumed to occupy (deleted files
// lose their cluster chain, so their clusters are taken as contiguous from the first one).
#include "Fat.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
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

// Bits of the byte after the attributes that Windows sets on files it encrypts (EFS on FAT
// volumes, since Windows 10): the data clusters then hold the encryption header and the
// encrypted bytes, and the name on disk ends in ".PFILE".
constexpr uint8_t kNtByteEncrypted = 0x01;

// Where the 13 UTF-16 characters of a long-name part lie.
constexpr int kNameOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// Whether a long-name part holds the name's end (a NUL after the last character).
bool PartHasEnd(const uint8_t* e) {
  for (int k = 0; k < 13; ++k)
    if (Le16(e + kNameOffsets[k]) == 0) return true;
  return false;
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

// The kind of table goes by the boot sector's own layout, as the system's driver takes it: a
// FAT32 sector has no 16-bit table size (and no fixed root folder), whatever its cluster count;
// otherwise FAT12 or FAT16 by the count. Small FAT32 volumes (few clusters, large sectors) are
// valid and common on removable media.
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
  const bool fat32 = fat16 == 0;
  uint64_t fatSectors = fat32 ? Le32(p + 36) : fat16;
  b.totalSectors = total16 ? total16 : total32;
  if (!fatSectors || !b.totalSectors) return false;
  // At most 128 sectors of 4096 bytes: 512 KiB.
  b.clusterSize = b.bytesPerSector * spc;
  uint64_t rootSectors = ((uint64_t)b.rootEntries * 32 + b.bytesPerSector - 1) / b.bytesPerSector;
  uint64_t firstData = reserved + (uint64_t)b.fatCount * fatSectors + rootSectors;
  if (firstData >= b.totalSectors) return false;
  uint64_t clusters = (b.totalSectors - firstData) / spc;
  if (clusters == 0) return false;
  if (fat32) {
    if (b.rootEntries != 0) return false;
    b.type = FsType::Fat32;
    b.rootCluster = Le32(p + 44);
    if (b.rootCluster < 2 || b.rootCluster >= clusters + 2) return false;
  } else {
    // A 16-bit table cannot number more clusters than this.
    if (b.rootEntries == 0 || clusters >= 65525) return false;
    b.type = clusters < 4085 ? FsType::Fat12 : FsType::Fat16;
  }
  b.fatOffset = (uint64_t)reserved * b.bytesPerSector;
  b.fatBytes = fatSectors * b.bytesPerSector;
  b.rootOffset = b.fatOffset + (uint64_t)b.fatCount * b.fatBytes;
  b.rootBytes = (uint64_t)b.rootEntries * 32;
  b.dataOffset = firstData * b.bytesPerSector;
  b.clusterCount = (uint32_t)std::min<uint64_t>(clusters, 0x0FFFFFF5);
  // The table must describe every cluster.
  uint64_t need = b.type == FsType::Fat12 ? (b.clusterCount + 2) * 3 / 2 + 1 : (uint64_t)(b.clusterCount + 2) * (b.type == FsType::Fat16 ? 2 : 4);
  if (need > b.fatBytes) {
    const uint64_t described = b.type == FsType::Fat12 ? b.fatBytes * 2 / 3 : b.fatBytes / (b.type == FsType::Fat16 ? 2 : 4);
    if (described <= 2) return false;
    b.clusterCount = (uint32_t)std::min<uint64_t>(b.clusterCount, described - 2);
  }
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

bool ParseDirectory(const uint8_t* p, size_t size, bool fat32, bool allDeleted, std::vector<DirEntry>& out, bool midFolder) {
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
    d.encrypted = (e[12] & kNtByteEncrypted) != 0;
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
      // A deleted name lost its parts' numbers. When its parts begin where the bytes of a
      // cluster read on its own begin and the last part has no end mark, earlier parts may lie
      // in the cluster before: the name would be cut, so the short name stands.
      if (deleted && midFolder && parts.front() == p && !PartHasEnd(parts.front())) consistent = false;
      if (consistent && match) {
        std::u16string lfn;
        bool done = false;
        for (auto it = parts.rbegin(); it != parts.rend() && !done; ++it) {
          for (int k = 0; k < 13; ++k) {
            char16_t c = (char16_t)Le16(*it + kNameOffsets[k]);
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

namespace {

// Bytes a short name may hold. Drivers write short names in upper case (the case of a name
// that fits goes into the byte after the attributes), so lower-case letters mark other data.
bool ShortNameByte(uint8_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 'a' && c <= 'z')) return false;
  switch (c) {
    case '"': case '*': case '+': case ',': case '.': case '/': case ':': case ';':
    case '<': case '=': case '>': case '?': case '[': case '\\': case ']': case '|':
      return false;
    default:
      return true;
  }
}

// One part of a short name (base or extension): allowed bytes, blanks only at its end.
bool PlausibleNamePart(const uint8_t* p, int length) {
  bool blank = false;
  for (int i = 0; i < length; ++i) {
    if (p[i] == ' ') {
      blank = true;
    } else if (blank || !ShortNameByte(p[i])) {
      return false;
    }
  }
  return true;
}

// DOS dates and times; a date of 0 means "not set" (older systems leave creation and access
// dates empty).
bool PlausibleDate(uint16_t d) {
  if (d == 0) return true;
  const int day = d & 31, month = (d >> 5) & 15;
  return day >= 1 && month >= 1 && month <= 12;
}
bool PlausibleTime(uint16_t t) { return (t >> 11) <= 23 && ((t >> 5) & 63) <= 59 && (t & 31) <= 29; }

bool DotName(const uint8_t* e, bool twoDots) {
  return std::memcmp(e, twoDots ? "..         " : ".          ", 11) == 0;
}

uint32_t SlotCluster(const uint8_t* e, bool fat32) {
  // FAT32 numbers clusters with 28 bits; on FAT12/16 the high word is an extended-attribute
  // handle (OS/2, Windows NT), not part of the number.
  return fat32 ? (((uint32_t)Le16(e + 20) << 16) | Le16(e + 26)) : Le16(e + 26);
}

bool PlausibleShortEntry(const uint8_t* e, const FolderLimits& g) {
  uint8_t name[11];
  std::memcpy(name, e, 11);
  if (name[0] == 0xE5 || name[0] == 0x05) name[0] = 'A';  // deletion mark, or a name starting with 0xE5
  if (name[0] == ' ' || !PlausibleNamePart(name, 8) || !PlausibleNamePart(name + 8, 3)) return false;
  const uint8_t attr = e[11];
  if (attr & 0xC8) return false;  // reserved bits; volume labels live in the root folder only
  if (e[12] & ~0x1B) return false;  // only the case bits and the encryption marks are defined
  const uint32_t first = SlotCluster(e, g.fat32);
  if (first != 0 && (first < 2 || first - 2 >= g.clusterCount)) return false;
  const uint32_t size = Le32(e + 28);
  if (attr & 0x10) {
    if (size != 0) return false;
  } else if (size != 0 && g.clusterSize) {
    const uint64_t clusters = ((uint64_t)size + g.clusterSize - 1) / g.clusterSize;
    if (clusters > (first ? (uint64_t)g.clusterCount + 2 - first : g.clusterCount)) return false;
  }
  return PlausibleTime(Le16(e + 14)) && PlausibleDate(Le16(e + 16)) && PlausibleDate(Le16(e + 18)) &&
         PlausibleTime(Le16(e + 22)) && PlausibleDate(Le16(e + 24));
}

// A long-name part: its fixed fields, a sequence number of 1 to 20 where the deletion mark has
// not overwritten it, and characters up to an end mark, then padding.
bool PlausibleLongNamePart(const uint8_t* e) {
  if (e[11] != 0x0F || e[12] != 0 || Le16(e + 26) != 0) return false;
  if (e[0] != 0xE5 && ((e[0] & 0xA0) || (e[0] & 0x1F) == 0 || (e[0] & 0x1F) > 20)) return false;
  bool ended = false;
  for (int k = 0; k < 13; ++k) {
    const uint16_t c = Le16(e + kNameOffsets[k]);
    if (ended) {
      if (c != 0xFFFF && c != 0) return false;
    } else if (c == 0) {
      if (k == 0) return false;  // only a part with characters in it is written
      ended = true;
    } else if (c < 0x20 || c == 0xFFFF) {
      return false;
    }
  }
  return true;
}

bool AllBytes(const uint8_t* e, uint8_t v) {
  for (int i = 0; i < 32; ++i)
    if (e[i] != v) return false;
  return true;
}

}  // namespace

// Every slot is checked on its own (fields in range, as a driver writes them), and the parts of
// a live long name must count down to a short entry with their checksum; deleted parts lost
// their numbers, and a newer name may have taken some of an older one's slots, so those are
// checked one by one only. A folder's free slots are zero from the end mark on (new folder
// clusters are cleared); some formatters fill unused space with 0xE5.
FolderLook LookAsFolder(const uint8_t* p, size_t size, const FolderLimits& g, uint32_t self, size_t* deletedEntries) {
  size_t deleted = 0;
  bool any = false, ended = false;
  int liveNext = -1;  // the sequence number the next live long-name part must carry; 0: its short entry
  uint8_t liveSum = 0;
  const size_t slots = size / 32;
  for (size_t i = 0; i < slots; ++i) {
    const uint8_t* e = p + 32 * i;
    if (e[0] == 0 || ended) {
      if (!AllBytes(e, 0) && !AllBytes(e, 0xE5)) return FolderLook::NotFolder;
      if (liveNext >= 0) return FolderLook::NotFolder;  // a live name without its short entry
      ended = true;
      continue;
    }
    if (AllBytes(e, 0xE5)) {
      if (liveNext >= 0) return FolderLook::NotFolder;
      continue;
    }
    if ((e[11] & 0x3F) == 0x0F) {
      if (!PlausibleLongNamePart(e)) return FolderLook::NotFolder;
      if (e[0] == 0xE5) {
        if (liveNext >= 0) return FolderLook::NotFolder;
      } else {
        const int seq = e[0] & 0x1F;
        if (liveNext > 0) {
          if ((e[0] & 0x40) || seq != liveNext || e[13] != liveSum) return FolderLook::NotFolder;
        } else if (liveNext == 0 || (!(e[0] & 0x40) && i != 0)) {
          // A new name begins with its last part; a cluster may begin inside one.
          return FolderLook::NotFolder;
        }
        liveNext = seq - 1;
        liveSum = e[13];
      }
      any = true;
      continue;
    }
    if (DotName(e, false) || DotName(e, true)) {
      // Only a folder's first cluster begins with "." and "..", the first naming the cluster.
      const bool two = e[1] == '.';
      if (i != (two ? 1u : 0u) || !(e[11] & 0x10) || (e[11] & 0xC8) || liveNext >= 0) return FolderLook::NotFolder;
      if (!two && self && SlotCluster(e, g.fat32) != self) return FolderLook::NotFolder;
      continue;
    }
    if (!PlausibleShortEntry(e, g)) return FolderLook::NotFolder;
    if (liveNext >= 0) {
      if (liveNext != 0 || e[0] == 0xE5 || ShortNameChecksum(e) != liveSum) return FolderLook::NotFolder;
      liveNext = -1;
    }
    deleted += e[0] == 0xE5;
    any = true;
  }
  if (deletedEntries) *deletedEntries = deleted;
  return any ? FolderLook::Entries : FolderLook::Empty;
}

// ------------------------------------------------------------------------------------------

namespace {

// A guessed continuation of a deleted folder goes no further than this; a deleted folder whose
// chain survived is read along it up to the most a folder holds (65536 entries).
constexpr uint32_t kMaxDeletedFolderClusters = 64;
constexpr uint64_t kMaxFolderEntryBytes = 65536 * 32;
// The pass over free clusters for folder clusters no entry leads to: how many clusters it looks
// at (at least), and how far past the highest cluster known to be used.
constexpr uint64_t kOrphanProbes = 1u << 20;
constexpr uint32_t kOrphanSlackClusters = 256;
constexpr uint64_t kOrphanBatchBytes = 1u << 20;
constexpr uint32_t kOrphanBatchClusterBytes = 8192;  // up to this cluster size, read in batches

// The first entry of a folder's first cluster is "." (attribute folder). Where it names the
// cluster it lies in, the cluster still holds that folder.
bool IsDotEntry(const uint8_t* e) { return e[0] == '.' && e[1] == ' ' && (e[11] & 0x10) && (e[11] & 0x0F) != 0x0F; }
uint32_t EntryCluster(const uint8_t* e, bool fat32) { return Le16(e + 26) | (fat32 ? ((uint32_t)Le16(e + 20) << 16) : 0); }

class Scanner {
 public:
  Scanner(ISource& src, Volume& vol, const ScanOptions& opt) : src_(src), vol_(vol), opt_(opt) {}
  ScanStatus Execute();

 private:
  struct Folder {
    uint32_t index;  // in the raw entries
    uint32_t cluster;
  };
  enum class DeletedRead { Read, Reused, Live, Walked };

  uint32_t Next(uint32_t cluster) const;
  bool Free(uint32_t cluster) const { return Next(cluster) == 0; }
  bool Fat32() const { return boot_.type == FsType::Fat32; }
  uint64_t ClusterOffset(uint32_t cluster) const { return boot_.dataOffset + (uint64_t)(cluster - 2) * boot_.clusterSize; }
  bool ValidCluster(uint32_t c) const { return c >= 2 && c < boot_.clusterCount + 2; }
  bool ReadLiveFolder(uint32_t index, uint32_t firstCluster);
  DeletedRead ReadDeletedFolder(uint32_t firstCluster);
  void NoteClaims(const uint8_t* p, size_t size);
  void ClaimData(uint32_t first, uint32_t size);
  bool ListOrphanClusters(std::vector<Entry>& raw, std::deque<Folder>& live, std::deque<Folder>& gone, int permille);
  void ListOrphanFolderStarts(std::vector<Entry>& raw, std::deque<Folder>& live, std::deque<Folder>& gone);
  bool AppendCluster(uint32_t cluster);
  uint64_t DiskOffset(size_t position) const;
  void ListEntries(const Folder& f, bool deleted, std::vector<Entry>& raw, std::deque<Folder>& live, std::deque<Folder>& gone);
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
  // The folder being listed: its bytes and the clusters they came from (none: the fixed root).
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> clusters_;
  // What the walk has seen of the clusters: those of live folders, those read for any folder,
  // and the first clusters that entries name. A deleted folder is never taken from a live
  // folder's clusters, and a guessed continuation stops at any of them. A bit per cluster each
  // (the table itself takes 32 of them).
  class ClusterSet {
   public:
    void Size(uint32_t clusters) { bits_.assign((size_t)clusters + 2, false); }
    void insert(uint32_t c) {
      if (c >= bits_.size()) return;
      bits_[c] = true;
      top_ = std::max(top_, c + 1);
    }
    bool count(uint32_t c) const { return c < bits_.size() && bits_[c]; }
    uint32_t Top() const { return top_; }  // past the highest cluster in the set

   private:
    std::vector<bool> bits_;
    uint32_t top_ = 0;
  };
  ClusterSet liveFolderClusters_, readForFolder_, claimed_;
  // The clusters deleted files' entries say their data takes (first cluster and size; their
  // chains are gone): a guessed continuation of a deleted folder stops there.
  class RangeSet {
   public:
    void Add(uint32_t from, uint32_t to) {
      if (from >= to) return;
      auto it = ranges_.upper_bound(from);
      if (it != ranges_.begin() && std::prev(it)->second >= from) {
        --it;
        from = it->first;
        to = std::max(to, it->second);
        it = ranges_.erase(it);
      }
      while (it != ranges_.end() && it->first <= to) {
        to = std::max(to, it->second);
        it = ranges_.erase(it);
      }
      ranges_.emplace(from, to);
      top_ = std::max(top_, to);
    }
    bool Contains(uint32_t c) const {
      auto it = ranges_.upper_bound(c);
      return it != ranges_.begin() && std::prev(it)->second > c;
    }
    uint32_t Top() const { return top_; }  // past the highest cluster claimed

   private:
    std::map<uint32_t, uint32_t> ranges_;  // from -> to, disjoint and apart
    uint32_t top_ = 0;
  };
  RangeSet dataClaims_;
  FolderLimits limits_;
  // Clusters found by the pass over free clusters that begin a folder ("." names them) which no
  // entry led to: listed last, below the lost folder.
  std::vector<uint32_t> orphanStarts_;
  // Where each listed entry lies on the volume: folders laid over one another list it once.
  std::unordered_set<uint64_t> listed_;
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

// One more cluster of the folder being read; false when the budget is spent or it cannot be read.
bool Scanner::AppendCluster(uint32_t c) {
  const uint32_t cs = boot_.clusterSize;
  if (!TakeFromBudget(cs)) return false;
  const size_t at = bytes_.size();
  bytes_.resize(at + cs);
  if (!src_.Read(ClusterOffset(c), bytes_.data() + at, cs)) {
    bytes_.resize(at);
    return false;
  }
  clusters_.push_back(c);
  return true;
}

bool Scanner::ReadLiveFolder(uint32_t index, uint32_t first) {
  bytes_.clear();
  clusters_.clear();
  if (index == 0 && !Fat32()) {
    bytes_.resize((size_t)boot_.rootBytes);
    return src_.Read(boot_.rootOffset, bytes_.data(), bytes_.size());
  }
  uint32_t c = first;
  for (uint32_t steps = 0; ValidCluster(c) && steps <= boot_.clusterCount; ++steps) {
    if (folderBudget_ < boot_.clusterSize) return !bytes_.empty();
    if (!AppendCluster(c)) return false;
    liveFolderClusters_.insert(c);
    readForFolder_.insert(c);
    c = Next(c);
    if (bytes_.size() >= (64u << 20)) break;  // far beyond the most a folder holds
  }
  return !bytes_.empty();
}

// A deleted folder's first cluster must still hold it: its "." entry names the cluster, and no
// live folder has it (a folder moved elsewhere leaves its old entry behind, deleted, pointing at
// the live folder). Where the table still chains the folder (its clusters were never freed) the
// chain is followed. Otherwise the folder is taken to go on in the clusters after the first for
// as long as they are free, start no folder of their own, are no entry's first cluster, hold no
// deleted file's data as far as the entries read so far tell (the folder's own included), were
// not read for another folder and read as folder entries, up to the cluster where its entries
// end. A folder that grew after its files were written goes on elsewhere; those clusters are
// found by the pass over free clusters.
Scanner::DeletedRead Scanner::ReadDeletedFolder(uint32_t first) {
  bytes_.clear();
  clusters_.clear();
  if (liveFolderClusters_.count(first)) return DeletedRead::Live;
  if (readForFolder_.count(first)) return DeletedRead::Walked;
  if (!AppendCluster(first)) return DeletedRead::Reused;
  if (!IsDotEntry(bytes_.data()) || EntryCluster(bytes_.data(), Fat32()) != first) return DeletedRead::Reused;
  readForFolder_.insert(first);
  const uint32_t cs = boot_.clusterSize;
  const bool chained = !Free(first);
  NoteClaims(bytes_.data(), cs);
  const size_t most = chained ? (size_t)std::max<uint64_t>(1, kMaxFolderEntryBytes / cs) : kMaxDeletedFolderClusters;
  auto ended = [&](size_t from) {
    for (size_t off = from; off < bytes_.size(); off += 32)
      if (bytes_[off] == 0) return true;
    return false;
  };
  uint32_t c = first;
  while (clusters_.size() < most && !ended(bytes_.size() - cs)) {
    if (chained) {
      c = Next(c);
      if (!ValidCluster(c)) break;
    } else {
      ++c;
      if (!ValidCluster(c) || !Free(c)) break;
    }
    if (liveFolderClusters_.count(c) || readForFolder_.count(c) || claimed_.count(c)) break;
    if (!chained && dataClaims_.Contains(c)) break;
    const size_t at = bytes_.size();
    if (!AppendCluster(c)) break;
    // Another folder begins here, or (guessing) the bytes are no folder entries: file data.
    if (IsDotEntry(bytes_.data() + at) || (!chained && LookAsFolder(bytes_.data() + at, cs, limits_, c) == FolderLook::NotFolder)) {
      bytes_.resize(at);
      clusters_.pop_back();
      break;
    }
    readForFolder_.insert(c);
    NoteClaims(bytes_.data() + at, cs);
  }
  return DeletedRead::Read;
}

void Scanner::ClaimData(uint32_t first, uint32_t size) {
  if (!size || !ValidCluster(first)) return;
  const uint64_t clusters = std::min<uint64_t>(((uint64_t)size + boot_.clusterSize - 1) / boot_.clusterSize,
                                               (uint64_t)boot_.clusterCount + 2 - first);
  dataClaims_.Add(first, (uint32_t)(first + clusters));
}

// What the short entries in one cluster of a deleted folder name, noted before the next cluster
// is guessed: their first clusters, and the clusters their files' data takes.
void Scanner::NoteClaims(const uint8_t* p, size_t size) {
  for (size_t off = 0; off + 32 <= size; off += 32) {
    const uint8_t* e = p + off;
    if (e[0] == 0) return;
    if ((e[11] & 0x3F) == 0x0F || (e[11] & 0x08) || e[0] == '.') continue;
    const uint32_t first = EntryCluster(e, Fat32());
    if (!ValidCluster(first)) continue;
    claimed_.insert(first);
    if (!(e[11] & 0x10)) ClaimData(first, Le32(e + 28));
  }
}

// Folder clusters that no entry leads to. A folder that grew after some of its files were
// written went on in a cluster after their data, and once the folder is deleted nothing links
// that cluster to it: its entries are listed below the lost folder, with their long names where
// all the parts lie in the cluster. The pass looks at the free clusters nothing was read from,
// up to the highest cluster the volume is known to have used (in use, read, or named by an
// entry) and a little past it; each find moves that limit by what its entries name. Most
// clusters are ruled out by their first sector (a folder cluster that begins with free slots
// holds no entries), and at most kOrphanProbes clusters, or an eighth of a larger volume's, are
// looked at. False when the caller asked to stop.
bool Scanner::ListOrphanClusters(std::vector<Entry>& raw, std::deque<Folder>& live, std::deque<Folder>& gone, int permille) {
  const uint32_t cs = boot_.clusterSize, end = boot_.clusterCount + 2;
  uint32_t used = 2;
  for (uint32_t c = end; c > 2; --c)
    if (!Free(c - 1)) {
      used = c;
      break;
    }
  auto limit = [&] {
    const uint64_t top = std::max({used, readForFolder_.Top(), claimed_.Top(), dataClaims_.Top()});
    return (uint32_t)std::min<uint64_t>(end, top + kOrphanSlackClusters);
  };
  uint64_t probes = std::max<uint64_t>(kOrphanProbes, boot_.clusterCount / 8);
  const size_t head = std::min<size_t>(cs, 512);
  std::vector<uint8_t> buffer(head), batch;
  uint64_t batchAt = 0, batchLength = 0, singlyUntil = 0;
  uint32_t stop = limit();
  // The first sector of cluster c. Without views (a drive is read in blocks), small clusters
  // are fetched many at a time: one read of up to kOrphanBatchBytes instead of one per cluster.
  auto look = [&](uint32_t c) -> const uint8_t* {
    const uint64_t at = ClusterOffset(c);
    if (const uint8_t* p = src_.View(at, head)) return p;
    if (at >= batchAt && at + head <= batchAt + batchLength) return batch.data() + (at - batchAt);
    if (cs <= kOrphanBatchClusterBytes && at >= singlyUntil) {
      const uint64_t want = std::min<uint64_t>(kOrphanBatchBytes, (uint64_t)(stop - c) * cs);
      batch.resize((size_t)want);
      if (src_.Read(at, batch.data(), (size_t)want)) {
        batchAt = at;
        batchLength = want;
        return batch.data();
      }
      // An unreadable sector or an early end somewhere in the batch: those clusters one by one.
      batchLength = 0;
      singlyUntil = at + want;
    }
    return src_.Read(at, buffer.data(), head) ? buffer.data() : nullptr;
  };
  for (uint32_t c = 2; c < stop && probes; ++c) {
    if (!Free(c) || readForFolder_.count(c) || liveFolderClusters_.count(c)) continue;
    if (--probes % 4096 == 0 && opt_.progress && !opt_.progress(permille)) return false;
    const uint8_t* p = look(c);
    if (!p) continue;
    if (LookAsFolder(p, head, limits_, c) != FolderLook::Entries) continue;
    bytes_.clear();
    clusters_.clear();
    if (!AppendCluster(c)) break;  // the folder budget is spent
    size_t deleted = 0;
    if (LookAsFolder(bytes_.data(), cs, limits_, c, &deleted) != FolderLook::Entries || !deleted) continue;
    if (IsDotEntry(bytes_.data())) {
      orphanStarts_.push_back(c);
      continue;
    }
    readForFolder_.insert(c);
    NoteClaims(bytes_.data(), cs);
    ListEntries({kNoParent, c}, true, raw, live, gone);
    stop = limit();
  }
  return true;
}

// Folders whose first cluster the pass over free clusters found and that no entry led to: read
// as deleted folders, their entries below the lost folder.
void Scanner::ListOrphanFolderStarts(std::vector<Entry>& raw, std::deque<Folder>& live, std::deque<Folder>& gone) {
  for (uint32_t c : orphanStarts_)
    if (ReadDeletedFolder(c) == DeletedRead::Read) ListEntries({kNoParent, c}, true, raw, live, gone);
  orphanStarts_.clear();
}

// Where a position in the folder's bytes lies on the volume.
uint64_t Scanner::DiskOffset(size_t position) const {
  if (clusters_.empty()) return boot_.rootOffset + position;
  const size_t k = position / boot_.clusterSize;
  return k < clusters_.size() ? ClusterOffset(clusters_[k]) + position % boot_.clusterSize : 0;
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

// Keeps the deleted entries of the folder in bytes_ and its live subfolders (for the walk); the
// folders among them go to `live` or `gone` to be walked in turn.
void Scanner::ListEntries(const Folder& f, bool deleted, std::vector<Entry>& raw, std::deque<Folder>& live,
                          std::deque<Folder>& gone) {
  std::vector<DirEntry> items;
  ParseDirectory(bytes_.data(), bytes_.size(), Fat32(), deleted, items, f.index == kNoParent);
  vol_.recordsScanned += items.size();
  for (DirEntry& d : items) {
    const bool isDir = (d.attributes & 0x10) != 0;
    if (ValidCluster(d.firstCluster)) claimed_.insert(d.firstCluster);
    if (!d.deleted && !isDir) continue;
    if (d.deleted && !isDir) ClaimData(d.firstCluster, d.size);
    const uint64_t at = DiskOffset(d.position);
    if (!listed_.insert(at).second) continue;
    Entry e;
    e.id = at;
    e.parent = f.index;
    e.name = vol_.arena.Keep(d.name);
    if (d.shortName != d.name) e.shortName = vol_.arena.Keep(d.shortName);
    e.isDir = isDir;
    e.deleted = d.deleted;
    e.attributes = d.attributes | (d.encrypted ? 0x4000u : 0u);
    e.created = d.created;
    e.modified = d.modified;
    e.accessed = d.accessed;
    if (!isDir) Rate(d, e);
    const uint32_t index = (uint32_t)raw.size();
    raw.push_back(e);
    if (!isDir) continue;
    if (!ValidCluster(d.firstCluster)) {
      if (d.deleted) raw[index].lost = true;
    } else if (d.deleted) {
      gone.push_back({index, d.firstCluster});
    } else if (!readForFolder_.count(d.firstCluster)) {
      live.push_back({index, d.firstCluster});
    }
  }
}

// Two passes: the live folders first, so that every cluster a live folder holds and every first
// cluster a live entry names is known before any deleted folder is read; then the deleted
// folders, each read once and only where it still lies. Then the free clusters that still hold
// folder entries no walk reached.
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
  limits_ = {Fat32(), boot_.clusterCount, boot_.clusterSize};
  liveFolderClusters_.Size(boot_.clusterCount);
  readForFolder_.Size(boot_.clusterCount);
  claimed_.Size(boot_.clusterCount);
  fat_.resize((size_t)std::min<uint64_t>(boot_.fatBytes, 512ull << 20));
  if (!src_.Read(boot_.fatOffset, fat_.data(), fat_.size())) return ScanStatus::IoError;

  std::vector<Entry> raw(1);
  raw[0].isDir = true;
  raw[0].attributes = 0x10;
  std::deque<Folder> live{{0, boot_.rootCluster}}, gone;
  size_t done = 0;
  int lastPermille = 0;
  ScanStatus status = ScanStatus::Ok;
  int phase = 0;  // 1: free clusters searched for folder clusters; 2: the folders begun there read
  while (status == ScanStatus::Ok) {
    if (live.empty() && gone.empty()) {
      if (phase == 0 && !ListOrphanClusters(raw, live, gone, lastPermille)) status = ScanStatus::Cancelled;
      else if (phase == 1) ListOrphanFolderStarts(raw, live, gone);
      else if (phase == 2) break;
      ++phase;
      continue;
    }
    const bool deleted = live.empty();
    const Folder f = deleted ? gone.front() : live.front();
    (deleted ? gone : live).pop_front();
    ++done;
    if (!deleted) {
      if (f.index != 0 && readForFolder_.count(f.cluster)) continue;  // reached by another entry already
      if (!ReadLiveFolder(f.index, f.cluster)) {
        ++vol_.corruptRecords;
        continue;
      }
      ListEntries(f, false, raw, live, gone);
    } else {
      switch (ReadDeletedFolder(f.cluster)) {
        case DeletedRead::Read: ListEntries(f, true, raw, live, gone); break;
        case DeletedRead::Reused: raw[f.index].lost = true; break;
        case DeletedRead::Live:    // the old entry of a folder that lives on elsewhere
        case DeletedRead::Walked:  // listed below another entry of the same folder
          break;
      }
    }
    if (!detail::ReportFolderProgress(opt_, done, live.size() + gone.size(), lastPermille)) status = ScanStatus::Cancelled;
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
