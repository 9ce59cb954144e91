// exFAT: walks the folders from the root, lists the entry sets marked deleted (in-use bit clear)
// and the folders that hold them, descends into deleted folders that still lie where their
// entries say, and rates each file by the allocation bitmap. Deleting a file clears its
// clusters in the bitmap; the cluster table is left as it was, so a chained file's chain
// usually survives and is followed when it still fits the file exactly; otherwise the clusters
// are taken as contiguous from the first one.
#include "ExFat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <unordered_set>

#include "Fat.h"

namespace undel::exfat {

namespace {
constexpr size_t kEntry = 32;
constexpr uint32_t kEndOfChain = 0xFFFFFFF8;  // and above; 0xFFFFFFF7 marks a bad cluster
}  // namespace

bool ParseBoot(const uint8_t* p, size_t size, Boot& boot) {
  if (size < 512 || std::memcmp(p + 3, "EXFAT   ", 8) != 0) return false;
  // The field block that FAT volumes use for their parameters must be zero here.
  for (int i = 11; i < 64; ++i)
    if (p[i]) return false;
  const uint64_t volumeSectors = Le64(p + 72);
  const uint32_t fatOffset = Le32(p + 80), fatLength = Le32(p + 84);
  const uint32_t heapOffset = Le32(p + 88), clusterCount = Le32(p + 92);
  const uint32_t root = Le32(p + 96);
  const uint16_t flags = Le16(p + 106);
  const unsigned sectorShift = p[108], clusterShift = p[109], fats = p[110];
  if (sectorShift < 9 || sectorShift > 12 || clusterShift > 25 - sectorShift) return false;
  if (fats < 1 || fats > 2 || fatOffset < 24 || fatLength == 0 || clusterCount == 0) return false;
  if ((uint64_t)heapOffset < (uint64_t)fatOffset + (uint64_t)fatLength * fats) return false;
  if (volumeSectors <= heapOffset || volumeSectors > (UINT64_MAX >> 13)) return false;
  Boot b;
  b.bytesPerSector = 1u << sectorShift;
  b.clusterSize = 1u << (sectorShift + clusterShift);
  b.volumeBytes = volumeSectors << sectorShift;
  b.activeFat = (fats == 2 && (flags & 1)) ? 1 : 0;
  b.fatBytes = (uint64_t)fatLength << sectorShift;
  b.fatOffset = ((uint64_t)fatOffset << sectorShift) + b.activeFat * b.fatBytes;
  b.heapOffset = (uint64_t)heapOffset << sectorShift;
  // Only clusters that lie inside the volume and that the table has room for count.
  uint64_t clusters = std::min<uint64_t>(clusterCount, 0xFFFFFFF5u);
  clusters = std::min<uint64_t>(clusters, ((volumeSectors - heapOffset) << sectorShift) >> (sectorShift + clusterShift));
  clusters = std::min<uint64_t>(clusters, b.fatBytes / 4 >= 2 ? b.fatBytes / 4 - 2 : 0);
  if (clusters == 0) return false;
  b.clusterCount = (uint32_t)clusters;
  if (root < 2 || root >= b.clusterCount + 2ull) return false;
  b.rootCluster = root;
  boot = b;
  return true;
}

uint64_t TimestampToFileTime(uint32_t stamp, uint8_t increment10ms, uint8_t utcOffset) {
  if (increment10ms > 199) increment10ms = 0;
  uint64_t t = fat::DosTimeToFileTime((uint16_t)(stamp >> 16), (uint16_t)stamp, increment10ms);
  if (!t || !(utcOffset & 0x80)) return t;
  // Seven-bit signed count of 15-minute steps east of UTC; the stamp is local time there.
  int steps = utcOffset & 0x7F;
  if (steps & 0x40) steps -= 0x80;
  return (uint64_t)((int64_t)t - (int64_t)steps * 15 * 60 * 10000000ll);
}

// Windows encrypts files on exFAT volumes too (EFS, since Windows 10): the clusters then hold the
// encryption header and the encrypted bytes, and the name on disk ends in ".PFILE". What marks
// such an entry is not in the published format, which keeps the attribute bits above the
// archive bit and the 16-bit field after the attributes reserved (zero). Taken as encrypted:
// the system's own encrypted attribute in the attribute word, or a non-zero reserved field
// together with a reserved attribute bit or the ".PFILE" name.
bool MarkedEncrypted(const DirEntry& d) {
  if (d.attributes & kAttrEncrypted) return true;
  if (d.reserved == 0) return false;
  if (d.attributes & ~kAttrDefined) return true;
  static const char16_t kSuffix[] = u".PFILE";
  const size_t n = 6;
  if (d.name.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = d.name[d.name.size() - n + i];
    if (c >= u'a' && c <= u'z') c = (char16_t)(c - 32);
    if (c != kSuffix[i]) return false;
  }
  return true;
}

uint16_t SetChecksum(const uint8_t* set, size_t entries) {
  uint16_t sum = 0;
  for (size_t i = 0; i < entries * kEntry; ++i) {
    if (i == 2 || i == 3) continue;
    sum = (uint16_t)(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + set[i]);
  }
  return sum;
}

namespace {
// The checksum of the set at `e` as it was written, in-use marks included.
bool SetChecksumHolds(const uint8_t* e, size_t secondaries) {
  uint8_t set[19 * 32];
  std::memcpy(set, e, (secondaries + 1) * 32);
  for (size_t k = 0; k <= secondaries; ++k) set[k * 32] |= kInUse;
  return SetChecksum(set, secondaries + 1) == Le16(set + 2);
}
}  // namespace

bool ParseDirectory(const uint8_t* p, size_t size, bool allDeleted, std::vector<DirEntry>& out,
                    std::vector<BitmapRef>* bitmaps, bool checkSums) {
  const size_t count = size / kEntry;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = p + i * kEntry;
    const uint8_t type = e[0];
    if (type == 0x00) return true;
    if (type == kTypeBitmap && bitmaps) {
      bitmaps->push_back({(uint8_t)(e[1] & 1), Le32(e + 20), Le64(e + 24)});
      continue;
    }
    if ((type | kInUse) != kTypeFile) continue;
    const uint8_t inUse = type & kInUse;
    const size_t secondaries = e[1];
    // A set is a File entry, its Stream Extension, then its File Name entries, all deleted or
    // all in use; a deleted set whose slots were partly taken by a newer one fails this.
    if (secondaries < 2 || secondaries > 18 || secondaries > count - 1 - i) continue;
    const uint8_t* s = e + kEntry;
    if (s[0] != ((kTypeStream & ~kInUse) | inUse)) continue;
    const size_t nameLength = s[3];
    const size_t nameEntries = (nameLength + 14) / 15;
    if (nameLength == 0 || nameEntries > secondaries - 1) continue;
    bool fits = true;
    for (size_t k = 0; k < secondaries - 1 && fits; ++k) {
      const uint8_t t = s[(k + 1) * kEntry];
      // Past the name only benign secondary entries of the same state may follow.
      fits = k < nameEntries ? t == ((kTypeName & ~kInUse) | inUse) : (t & 0xC0) == (0x40 | inUse);
    }
    if (!fits || (checkSums && !SetChecksumHolds(e, secondaries))) continue;
    DirEntry d;
    d.deleted = !inUse || allDeleted;
    d.attributes = Le16(e + 4);
    d.reserved = Le16(e + 6);
    d.created = TimestampToFileTime(Le32(e + 8), e[20], e[22]);
    d.modified = TimestampToFileTime(Le32(e + 12), e[21], e[23]);
    d.accessed = TimestampToFileTime(Le32(e + 16), 0, e[24]);
    d.noFatChain = (s[1] & 0x02) != 0;
    d.validLength = Le64(s + 8);
    d.firstCluster = Le32(s + 20);
    d.dataLength = Le64(s + 24);
    d.position = i * kEntry;
    d.name.reserve(nameLength);
    for (size_t k = 0; k < nameLength; ++k) {
      const char16_t c = (char16_t)Le16(s + (1 + k / 15) * kEntry + 2 + 2 * (k % 15));
      if (c == 0) break;
      d.name += c;
    }
    if (d.name.empty()) continue;
    d.encrypted = MarkedEncrypted(d);
    out.push_back(std::move(d));
    i += secondaries;
  }
  return false;
}

// ------------------------------------------------------------------------------------------

namespace {

// exFAT folders hold at most 256 MB of entries.
constexpr uint64_t kMaxFolderBytes = 256ull << 20;

struct Run {
  uint32_t first = 0;
  uint32_t count = 0;
};

class Scanner {
 public:
  Scanner(ISource& src, Volume& vol, const ScanOptions& opt) : src_(src), vol_(vol), opt_(opt) {}
  ScanStatus Execute();

 private:
  bool ValidCluster(uint64_t c) const { return c >= 2 && c < boot_.clusterCount + 2ull; }
  uint64_t ClusterOffset(uint32_t c) const { return boot_.heapOffset + (uint64_t)(c - 2) * boot_.clusterSize; }
  uint32_t Next(uint32_t cluster);
  uint64_t FollowChain(uint32_t first, uint64_t limit, std::vector<Run>& runs, bool& ended);
  bool DeletedRuns(uint32_t first, uint64_t clusters, bool noFatChain, std::vector<Run>& runs, bool* guessed = nullptr);
  bool Allocated(uint32_t c) const;
  uint64_t CountAllocated(const Run& r) const;
  uint64_t AllocatedBefore(uint64_t bits) const;
  // How far a folder's runs are read: a live folder whole; a deleted one not into a live
  // folder's clusters nor into clusters read for another folder, and, when it was freed, not
  // into clusters taken since.
  enum class Stop { Never, AtOthers, AtOthersOrTaken };
  bool ReadRuns(const std::vector<Run>& runs, uint64_t maxBytes, bool folder, Stop stop, std::vector<uint8_t>& bytes);
  bool HoldsEntrySets(const uint8_t* p, size_t size) const;
  uint64_t DiskOffset(size_t position) const;
  bool LoadBitmap(const std::vector<BitmapRef>& refs);
  void Rate(const DirEntry& d, Entry& e);

  ISource& src_;
  Volume& vol_;
  const ScanOptions& opt_;
  Boot boot_;
  std::vector<uint8_t> bitmap_;
  bool bitmapKnown_ = false;
  // Allocated clusters before each block of kPrefixBits clusters: a file's share of taken
  // clusters then costs the same however many clusters it claims.
  static constexpr uint64_t kPrefixBits = 4096;
  std::vector<uint64_t> prefix_;
  // Work that damaged tables could multiply (chains walked, folder bytes read), bounded by a
  // few times what the volume holds; past that, chains give way to the contiguous assumption
  // and folders are counted as unreadable.
  uint64_t chainSteps_ = 0, folderBytes_ = 0;
  // The clusters of the folder being parsed and where each run starts in its bytes.
  std::vector<Run> folderRuns_;
  std::vector<uint64_t> folderRunStarts_;
  // The table is read in pages as chains need it (most files are contiguous and need none),
  // kept in a small direct-mapped cache: a large volume's table is too big to read whole.
  static constexpr uint64_t kFatPage = 64 * 1024;
  static constexpr size_t kFatSlots = 64;
  struct FatSlot {
    uint64_t page = UINT64_MAX;
    std::vector<uint8_t> bytes;
  };
  std::vector<FatSlot> fatCache_ = std::vector<FatSlot>(kFatSlots);
  std::vector<Run> runs_;
  // The clusters of live folders, those read for any folder, and where each listed entry lies:
  // a deleted folder is never taken from a live folder's clusters, and an entry of folders
  // laid over one another is listed once.
  std::unordered_set<uint32_t> liveFolderClusters_, readForFolder_;
  std::unordered_set<uint64_t> listed_;
};

// 0 (free) when the entry cannot be read: no chain goes on through it.
uint32_t Scanner::Next(uint32_t c) {
  const uint64_t at = (uint64_t)c * 4;
  if (at + 4 > boot_.fatBytes) return 0;
  const uint64_t page = at / kFatPage;
  FatSlot& slot = fatCache_[(size_t)(page % kFatSlots)];
  if (slot.page != page) {
    const uint64_t start = page * kFatPage;
    const size_t len = (size_t)std::min<uint64_t>(kFatPage, boot_.fatBytes - start);
    slot.bytes.resize(len);
    if (!src_.Read(boot_.fatOffset + start, slot.bytes.data(), len)) {
      slot.page = UINT64_MAX;
      return 0;
    }
    slot.page = page;
  }
  const size_t off = (size_t)(at - page * kFatPage);
  return off + 4 <= slot.bytes.size() ? Le32(&slot.bytes[off]) : 0;
}

// Up to `limit` clusters of the chain from `first`, as runs. `ended` tells whether an end mark
// follows the last cluster taken. A chain that comes back on itself stops where the loop is seen.
uint64_t Scanner::FollowChain(uint32_t first, uint64_t limit, std::vector<Run>& runs, bool& ended) {
  runs.clear();
  ended = false;
  uint64_t taken = 0;
  uint32_t c = first;
  // Brent's cycle test: remember one cluster and compare against it, moving it at powers of two.
  uint32_t mark = 0;
  uint64_t power = 1, sinceMark = 0;
  while (ValidCluster(c) && taken < limit && chainSteps_ > 0) {
    --chainSteps_;
    if (!runs.empty() && runs.back().first + runs.back().count == c) ++runs.back().count;
    else runs.push_back({c, 1});
    ++taken;
    const uint32_t next = Next(c);
    if (next >= kEndOfChain) {
      ended = true;
      break;
    }
    if (next == mark) break;
    if (++sinceMark == power) {
      mark = c;
      power *= 2;
      sinceMark = 0;
    }
    c = next;
  }
  return taken;
}

// `guessed` tells whether the clusters are assumed: a chained object whose chain is gone.
bool Scanner::DeletedRuns(uint32_t first, uint64_t clusters, bool noFatChain, std::vector<Run>& runs, bool* guessed) {
  runs.clear();
  if (guessed) *guessed = false;
  if (!ValidCluster(first) || clusters == 0) return false;
  if (!noFatChain) {
    // A chain of exactly the file's length that ends with an end mark is still the file's own.
    // A cleared or reused table falls back to the contiguous assumption (as for FAT, whose
    // chains deletion does clear).
    bool ended = false;
    if (FollowChain(first, clusters, runs, ended) == clusters && ended) return true;
    runs.clear();
  }
  if (clusters > boot_.clusterCount + 2ull - first) return false;
  runs.push_back({first, (uint32_t)clusters});
  if (guessed) *guessed = !noFatChain && clusters > 1;
  return true;
}

// Without a bitmap nothing is known to be taken (the rating then says unknown); clusters past
// the end of a short bitmap count as taken, so the rating errs towards caution.
bool Scanner::Allocated(uint32_t c) const {
  if (!bitmapKnown_) return false;
  const uint64_t bit = (uint64_t)c - 2;
  if (bit / 8 >= bitmap_.size()) return true;
  return (bitmap_[(size_t)(bit / 8)] >> (bit % 8)) & 1;
}

// Taken clusters among the first `bits` of the heap; past the bitmap's end all count as taken.
uint64_t Scanner::AllocatedBefore(uint64_t bits) const {
  const uint64_t have = (uint64_t)bitmap_.size() * 8;
  if (bits > have) return AllocatedBefore(have) + (bits - have);
  const uint64_t block = bits / kPrefixBits;
  uint64_t n = prefix_[(size_t)block];
  const size_t end = (size_t)(bits / 8);
  for (size_t byte = (size_t)(block * kPrefixBits / 8); byte < end; ++byte) n += (uint64_t)std::popcount(bitmap_[byte]);
  if (bits % 8) n += (uint64_t)std::popcount((uint8_t)(bitmap_[end] & ((1u << (bits % 8)) - 1)));
  return n;
}

uint64_t Scanner::CountAllocated(const Run& r) const {
  if (!bitmapKnown_) return 0;
  return AllocatedBefore((uint64_t)r.first - 2 + r.count) - AllocatedBefore((uint64_t)r.first - 2);
}

// A folder is read up to the cluster that holds its end marker: nothing past it is in use, and
// a damaged length or chain then costs no more than the entries really there.
bool Scanner::ReadRuns(const std::vector<Run>& runs, uint64_t maxBytes, bool folder, Stop stop, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const uint32_t cs = boot_.clusterSize;
  for (const Run& r : runs) {
    for (uint32_t k = 0; k < r.count && bytes.size() < maxBytes; ++k) {
      const uint32_t c = r.first + k;
      if (stop != Stop::Never) {
        // A deleted folder's later clusters may belong to another file or folder by now.
        if (liveFolderClusters_.count(c) || readForFolder_.count(c)) return !bytes.empty();
        if (stop == Stop::AtOthersOrTaken && Allocated(c)) return !bytes.empty();
      }
      const size_t at = bytes.size();
      bytes.resize(at + cs);
      if (folder) {
        if (folderBytes_ < cs) return !bytes.empty();
        folderBytes_ -= cs;
      }
      if (!src_.Read(ClusterOffset(c), bytes.data() + at, cs)) {
        bytes.resize(at);
        return !bytes.empty();
      }
      if (folder) readForFolder_.insert(c);
      if (folder)
        for (size_t e = at; e < bytes.size(); e += kEntry)
          if (bytes[e] == 0x00) return true;
    }
  }
  return true;
}

// Whether a cluster still holds a folder's entries: its first entry set checks out (with the
// in-use marks the deletion cleared put back), or the folder is empty. Used where a deleted
// folder's first cluster is marked taken: then only this tells the folder from newer data.
bool Scanner::HoldsEntrySets(const uint8_t* p, size_t size) const {
  for (size_t i = 0; i + kEntry <= size; i += kEntry) {
    const uint8_t type = p[i];
    if (type == 0x00) return i == 0;
    if ((type | kInUse) != kTypeFile) {
      // Only benign entries (vendor extensions, padding) may come before the first set.
      if ((type & 0x20) == 0) return false;
      continue;
    }
    const size_t secondaries = p[i + 1];
    if (secondaries < 2 || secondaries > 18 || (secondaries + 1) * kEntry > size - i) return false;
    uint8_t set[19 * kEntry];
    std::memcpy(set, p + i, (secondaries + 1) * kEntry);
    for (size_t k = 0; k <= secondaries; ++k) set[k * kEntry] |= kInUse;
    return SetChecksum(set, secondaries + 1) == Le16(set + 2);
  }
  return false;
}

// Where a position in the folder's bytes lies on the volume.
uint64_t Scanner::DiskOffset(size_t position) const {
  const uint64_t cluster = position / boot_.clusterSize;
  auto it = std::upper_bound(folderRunStarts_.begin(), folderRunStarts_.end(), cluster);
  if (it == folderRunStarts_.begin()) return 0;
  const size_t k = (size_t)(it - folderRunStarts_.begin()) - 1;
  if (cluster - folderRunStarts_[k] >= folderRuns_[k].count) return 0;
  return ClusterOffset((uint32_t)(folderRuns_[k].first + (cluster - folderRunStarts_[k]))) + position % boot_.clusterSize;
}

bool Scanner::LoadBitmap(const std::vector<BitmapRef>& refs) {
  const BitmapRef* ref = nullptr;
  for (const BitmapRef& r : refs)
    if (!ref || r.which == boot_.activeFat) ref = &r;
  if (!ref || !ValidCluster(ref->firstCluster)) return false;
  const uint64_t want = std::min<uint64_t>(ref->length, (boot_.clusterCount + 7ull) / 8);
  const uint64_t clusters = (want + boot_.clusterSize - 1) / boot_.clusterSize;
  if (!clusters) return false;
  bool ended = false;
  std::vector<Run> runs;
  if (FollowChain(ref->firstCluster, clusters, runs, ended) < clusters) {
    if (clusters > boot_.clusterCount + 2ull - ref->firstCluster) return false;
    runs.assign(1, Run{ref->firstCluster, (uint32_t)clusters});
  }
  if (!ReadRuns(runs, want, false, Stop::Never, bitmap_) || bitmap_.size() < want) return false;
  bitmap_.resize((size_t)want);
  prefix_.assign((size_t)(want * 8 / kPrefixBits) + 1, 0);
  for (size_t k = 1; k < prefix_.size(); ++k) {
    uint64_t n = 0;
    for (size_t byte = (size_t)((k - 1) * kPrefixBits / 8); byte < k * kPrefixBits / 8; ++byte) n += (uint64_t)std::popcount(bitmap_[byte]);
    prefix_[k] = prefix_[k - 1] + n;
  }
  return true;
}

void Scanner::Rate(const DirEntry& d, Entry& e) {
  Stream& s = *vol_.arena.Allocate<Stream>(1);
  e.streams = std::span<const Stream>(&s, 1);
  s.size = d.dataLength;
  s.initialized = std::min(d.validLength, d.dataLength);
  const uint64_t cs = boot_.clusterSize;
  const uint64_t clusters = d.dataLength / cs + (d.dataLength % cs != 0);
  e.condition = kConditionGood;
  if (clusters == 0) return;
  if (!DeletedRuns(d.firstCluster, clusters, d.noFatChain, runs_)) {
    e.lost = true;
    e.condition = kConditionPoor;
    return;
  }
  uint64_t used = 0;
  Extent* extents = vol_.arena.Allocate<Extent>(runs_.size());
  for (size_t i = 0; i < runs_.size(); ++i) {
    extents[i] = {ClusterOffset(runs_[i].first), (uint64_t)runs_[i].count * cs, false};
    used += CountAllocated(runs_[i]);
  }
  s.extents = std::span<const Extent>(extents, runs_.size());
  if (!bitmapKnown_) {
    e.condition = kConditionUnknown;
  } else if (used == clusters) {
    e.lost = true;
    e.condition = kConditionPoor;
  } else if (used) {
    e.condition = used * 2 < clusters ? kConditionFair : kConditionPoor;
  }
}

// Two passes, as on FAT: the live folders first, so that every cluster a live folder holds is
// known before any deleted folder is read; then the deleted folders, each read once. A deleted
// folder is read wherever its first cluster still holds it, whether or not its clusters are
// marked taken (a folder deleted without freeing them); its files are rated by their own
// clusters as always.
ScanStatus Scanner::Execute() {
  uint8_t bootSector[512];
  if (!src_.Read(0, bootSector, sizeof bootSector)) return ScanStatus::IoError;
  if (!ParseBoot(bootSector, sizeof bootSector, boot_)) return ScanStatus::NotRecognised;
  if (src_.Size()) {
    if (src_.Size() <= boot_.heapOffset) return ScanStatus::NotRecognised;
    const uint64_t fit = (src_.Size() - boot_.heapOffset) / boot_.clusterSize;
    if (fit < boot_.clusterCount) boot_.clusterCount = (uint32_t)fit;
    if (!ValidCluster(boot_.rootCluster)) return ScanStatus::NotRecognised;
  }
  vol_.type = FsType::ExFat;
  vol_.clusterSize = boot_.clusterSize;
  vol_.clusterCount = boot_.clusterCount;
  vol_.dataOffset = boot_.heapOffset;
  chainSteps_ = 4ull * boot_.clusterCount + (1u << 20);
  folderBytes_ = 2ull * boot_.clusterCount * boot_.clusterSize + (64u << 20);

  std::vector<Entry> raw(1);
  raw[0].isDir = true;
  raw[0].attributes = 0x10;
  struct Pending {
    uint32_t index;
    uint32_t cluster;
    uint64_t length;  // 0: up to the end of the chain (the root)
    bool noFatChain;
  };
  std::deque<Pending> live{{0, boot_.rootCluster, 0, false}}, gone;
  std::vector<uint8_t> bytes, first;
  std::vector<DirEntry> items;
  std::vector<BitmapRef> bitmaps;
  std::vector<Run>& runs = folderRuns_;
  size_t done = 0;
  int lastPermille = 0;
  ScanStatus status = ScanStatus::Ok;
  while (status == ScanStatus::Ok && (!live.empty() || !gone.empty())) {
    const bool deleted = live.empty();
    const Pending f = deleted ? gone.front() : live.front();
    (deleted ? gone : live).pop_front();
    ++done;
    const uint64_t cs = boot_.clusterSize;
    const uint64_t want = f.length ? std::min(f.length, kMaxFolderBytes) : kMaxFolderBytes;
    // Folders are read no further than the heap goes (ValidCluster(f.cluster) holds here).
    const uint64_t clusters = std::min<uint64_t>(want / cs + (want % cs != 0), boot_.clusterCount + 2ull - f.cluster);
    bool readable, guessed = false;
    if (deleted) {
      // The old entry of a folder moved elsewhere points at the live folder: not a deleted
      // folder. A folder reached through another deleted entry is listed there.
      if (liveFolderClusters_.count(f.cluster) || readForFolder_.count(f.cluster)) continue;
      const bool taken = Allocated(f.cluster);
      readable = DeletedRuns(f.cluster, clusters, f.noFatChain, runs, &guessed);
      if (readable && taken) {
        const std::vector<Run> one{{f.cluster, 1}};
        readable = ReadRuns(one, cs, false, Stop::Never, first) && HoldsEntrySets(first.data(), first.size());
      }
      readable = readable && ReadRuns(runs, want, true, taken ? Stop::AtOthers : Stop::AtOthersOrTaken, bytes);
    } else {
      if (f.index != 0 && liveFolderClusters_.count(f.cluster)) continue;  // reached by another entry already
      if (f.noFatChain) {
        runs.assign(1, Run{f.cluster, (uint32_t)clusters});
      } else {
        bool ended = false;
        FollowChain(f.cluster, clusters, runs, ended);
      }
      for (const Run& r : runs)
        for (uint32_t k = 0; k < r.count; ++k) liveFolderClusters_.insert(r.first + k);
      readable = !runs.empty() && ReadRuns(runs, want, true, Stop::Never, bytes);
    }
    if (!readable) {
      if (deleted) raw[f.index].lost = true;
      else ++vol_.corruptRecords;
      if (f.index == 0) return ScanStatus::IoError;
      continue;
    }
    folderRunStarts_.resize(runs.size());
    for (size_t k = 0, at = 0; k < runs.size(); at += runs[k].count, ++k) folderRunStarts_[k] = at;
    items.clear();
    // A deleted folder whose chain is gone is taken to lie in one run: its later clusters may
    // hold other files' data by now, so only sets whose checksums hold are its entries.
    ParseDirectory(bytes.data(), bytes.size(), deleted, items, f.index == 0 ? &bitmaps : nullptr, guessed);
    if (f.index == 0) bitmapKnown_ = LoadBitmap(bitmaps);
    for (DirEntry& d : items) {
      const bool isDir = (d.attributes & 0x10) != 0;
      if (!d.deleted && !isDir) continue;
      Entry e;
      e.id = DiskOffset(d.position);
      if (!listed_.insert(e.id).second) continue;
      e.parent = f.index;
      e.name = vol_.arena.Keep(d.name);
      e.isDir = isDir;
      e.deleted = d.deleted;
      e.attributes = d.encrypted ? (d.attributes & kAttrDefined) | kAttrEncrypted : d.attributes;
      e.created = d.created;
      e.modified = d.modified;
      e.accessed = d.accessed;
      if (!isDir) Rate(d, e);
      const uint32_t index = (uint32_t)raw.size();
      raw.push_back(e);
      if (!isDir || d.dataLength == 0) continue;
      if (!ValidCluster(d.firstCluster)) {
        if (d.deleted) raw[index].lost = true;
      } else if (d.deleted) {
        gone.push_back({index, d.firstCluster, d.dataLength, d.noFatChain});
      } else if (!liveFolderClusters_.count(d.firstCluster)) {
        live.push_back({index, d.firstCluster, d.dataLength, d.noFatChain});
      }
    }
    vol_.recordsScanned += items.size();
    if (!detail::ReportFolderProgress(opt_, done, live.size() + gone.size(), lastPermille)) status = ScanStatus::Cancelled;
  }
  detail::FinishTree(raw, vol_);
  if (opt_.progress && status == ScanStatus::Ok) opt_.progress(1000);
  return status;
}

}  // namespace
}  // namespace undel::exfat

namespace undel {
ScanStatus ScanExFat(ISource& source, Volume& volume, const ScanOptions& options) {
  exfat::Scanner s(source, volume, options);
  return s.Execute();
}
}  // namespace undel
