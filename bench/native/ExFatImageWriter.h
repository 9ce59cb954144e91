/*
 * Builds a whole exFAT volume in memory in `bytes_`. The constructor lays out the geometry and
 * reserves clusters for the bitmap, the up-case table and the root folder. `AddFolder` and
 * `AddFile` allocate clusters through `Allocate`, write the data and append an entry set into the
 * parent's next free slots. `Delete` clears in-use bits and frees clusters in `used_` only.
 * `Finish` must come last: it writes the system entries, the reserved table entries, the bitmap
 * built from `used_` and both boot regions, and returns the image.
 */
#pragma once
// A small writer of exFAT volumes for tests and fuzz seeds, since no volume can be mounted here:
// boot region with its checksum sector and backup, one cluster table, allocation bitmap, up-case
// table, volume label, and folders and files as the caller adds them. Deleting behaves like the
// common drivers: the entry set's in-use bits and the bitmap bits are cleared, the table stays.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace exfatwriter {

// Little-endian stores into the image.
inline void Put16(uint8_t* p, uint16_t v) { p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); }
inline void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i)); }
inline void Put64(uint8_t* p, uint64_t v) { for (int i = 0; i < 8; ++i) p[i] = (uint8_t)(v >> (8 * i)); }

// Rotates the sum right by one, then adds each byte. Passing an earlier sum continues it across
// calls, which is how `WriteBootRegion` sums byte by byte.
inline uint32_t Checksum32(uint32_t sum, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + p[i];
  return sum;
}

// Only ASCII a–z change, matching the up-case table `WriteSystemEntries` writes.
inline char16_t Upcase(char16_t c) { return c >= u'a' && c <= u'z' ? (char16_t)(c - 32) : c; }

// With these defaults, clusters are 4096 bytes (512 bytes × 8 sectors).
struct Params {
  unsigned sectorShift = 9;     // 512-byte sectors
  unsigned clusterShift = 3;    // sectors per cluster, as a shift
  // Cluster numbers start at 2, so the valid range is 2 to clusterCount+1.
  uint32_t clusterCount = 1024;
  uint32_t rootClusters = 2;
};

struct FileOptions {
  // Contiguous files are marked so and get no chain in the table (as drivers write them);
  // otherwise the table holds their chain.
  bool noFatChain = true;
  // A given list must have exactly the needed count, and each cluster must be free and in range,
  // or `Allocate` throws.
  std::vector<uint32_t> clusters;       // where the data goes; empty: the lowest free run
  // `AddFile` clamps this to the data size.
  uint64_t validLength = UINT64_MAX;    // default: the whole size
  uint16_t attributes = 0x20;
};

// A node's index in `nodes_` is its handle, and the root is index 0. Deleted nodes stay in the
// vector, so handles never shift.
struct Node {
  int parent = -1;
  bool isDir = false;
  bool deleted = false;
  std::u16string name;
  std::vector<uint32_t> clusters;
  uint64_t size = 0;
  uint64_t entryOffset = 0;  // byte offset of the File entry
  int entries = 0;           // entries in its set
  // This only grows, so slots of deleted entries are not reused.
  uint32_t nextSlot = 0;     // folders: next free entry
  std::vector<int> children;
};

class Image {
 public:
  static constexpr int kRoot = 0;

  // With the defaults: bps 512, cs 4096, fatLength ceil(1026×4/512) = 9 sectors, heapOffset rounds
  // 41 up to 48, and the volume is 48 + 1024×8 = 8240 sectors. The bitmap then takes cluster 2,
  // the up-case table cluster 3, and the root clusters 4–5.
  explicit Image(Params p = {}) : p_(p) {
    bps_ = 1u << p.sectorShift;
    cs_ = bps_ << p.clusterShift;
    fatOffset_ = 32;
    fatLength_ = (uint32_t)(((uint64_t)(p.clusterCount + 2) * 4 + bps_ - 1) / bps_);
    const uint32_t spc = 1u << p.clusterShift;
    heapOffset_ = (fatOffset_ + fatLength_ + spc - 1) / spc * spc;
    volumeSectors_ = heapOffset_ + (uint64_t)p.clusterCount * spc;
    bytes_.assign((size_t)(volumeSectors_ * bps_), 0);
    // Indexed by cluster number. Entries 0 and 1 stay unused.
    used_.assign(p.clusterCount + 2, false);
    bitmapClusters_ = Allocate((uint32_t)(((p.clusterCount + 7) / 8 + cs_ - 1) / cs_), {}, true);
    upcaseClusters_ = Allocate(1, {}, true);
    Node root;
    root.isDir = true;
    root.clusters = Allocate(p.rootClusters, {}, true);
    // Slots 0–2 are left for `WriteSystemEntries`.
    root.nextSlot = 3;  // label, bitmap, up-case table
    nodes_.push_back(root);
  }

  uint32_t ClusterSize() const { return cs_; }
  // Cluster 2 is the first in the heap. With the defaults it sits at byte 48×512 = 24576.
  uint64_t ClusterOffset(uint32_t c) const { return (uint64_t)heapOffset_ * bps_ + (uint64_t)(c - 2) * cs_; }
  uint64_t FatEntryOffset(uint32_t c) const { return (uint64_t)fatOffset_ * bps_ + (uint64_t)c * 4; }
  const Node& At(int node) const { return nodes_.at((size_t)node); }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  bool Used(uint32_t c) const { return used_.at(c); }

  // Folders are chained in the table unless `contiguous`; `at` places their clusters.
  int AddFolder(int parent, const std::u16string& name, uint32_t clusters = 1, bool contiguous = false,
                const std::vector<uint32_t>& at = {}) {
    Node n;
    n.isDir = true;
    n.parent = parent;
    n.name = name;
    n.clusters = Allocate(clusters, at, !contiguous);
    // A folder's size and valid length both cover all of its clusters.
    n.size = (uint64_t)clusters * cs_;
    return AddNode(n, 0x10, !contiguous ? 0x01 : 0x03, n.size);
  }

  int AddFile(int parent, const std::u16string& name, const std::vector<uint8_t>& data, FileOptions o = {}) {
    Node n;
    n.parent = parent;
    n.name = name;
    n.size = data.size();
    // Empty data gets no clusters, a first cluster of 0, and no contiguous flag.
    const uint32_t count = (uint32_t)((data.size() + cs_ - 1) / cs_);
    if (count) n.clusters = Allocate(count, o.clusters, !o.noFatChain);
    for (size_t i = 0; i < n.clusters.size(); ++i) {
      // The last cluster is padded with zeros. For example, 5000 bytes fill cluster one, and
      // cluster two gets 904 bytes plus 3192 zeros.
      const size_t at = i * cs_, len = std::min<size_t>(cs_, data.size() - at);
      std::memcpy(&bytes_[(size_t)ClusterOffset(n.clusters[i])], data.data() + at, len);
      std::memset(&bytes_[(size_t)ClusterOffset(n.clusters[i]) + len], 0, cs_ - len);
    }
    const uint8_t flags = (uint8_t)(0x01 | (o.noFatChain && count ? 0x02 : 0));
    return AddNode(n, o.attributes, flags, std::min<uint64_t>(o.validLength, data.size()));
  }

  // The node and everything below it, children first (a folder must be empty to go).
  void Delete(int node) {
    Node& n = nodes_.at((size_t)node);
    // Children are deleted recursively first. Those already deleted are skipped.
    for (int c : n.children)
      if (!nodes_[(size_t)c].deleted) Delete(c);
    // Clearing the high bit of each entry's type byte marks it unused. The table chain and the
    // data bytes are left as they were.
    for (int k = 0; k < n.entries; ++k) bytes_[(size_t)n.entryOffset + 32 * k] &= 0x7F;
    for (uint32_t c : n.clusters) used_[c] = false;
    n.deleted = true;
  }

  std::vector<uint8_t>& Finish() {
    WriteSystemEntries();
    // The table: media and reserved entries, then the chains already written.
    Put32(&bytes_[(size_t)FatEntryOffset(0)], 0xFFFFFFF8u);
    Put32(&bytes_[(size_t)FatEntryOffset(1)], 0xFFFFFFFFu);
    std::vector<uint8_t> bitmap(bitmapClusters_.size() * cs_, 0);
    // One bit per cluster, counted from cluster 2. For example, cluster 13 sets byte 1, bit 3.
    for (uint32_t c = 2; c < p_.clusterCount + 2; ++c)
      if (used_[c]) bitmap[(c - 2) / 8] |= (uint8_t)(1u << ((c - 2) % 8));
    for (size_t i = 0; i < bitmapClusters_.size(); ++i)
      std::memcpy(&bytes_[(size_t)ClusterOffset(bitmapClusters_[i])], &bitmap[i * cs_], cs_);
    // The main boot region is at sector 0 and its backup at sector 12.
    WriteBootRegion(0);
    WriteBootRegion(12);
    return bytes_;
  }

 private:
  // First fit: the lowest run of `count` contiguous free clusters, unless `at` names them. When
  // `chain` is set, each table entry points to the next cluster and the last one holds end of
  // chain.
  std::vector<uint32_t> Allocate(uint32_t count, const std::vector<uint32_t>& at, bool chain) {
    std::vector<uint32_t> got = at;
    if (got.empty()) {
      for (uint32_t c = 2; c + count <= p_.clusterCount + 2 && got.empty(); ++c) {
        uint32_t k = 0;
        while (k < count && !used_[c + k]) ++k;
        if (k == count)
          for (k = 0; k < count; ++k) got.push_back(c + k);
      }
    }
    if (got.size() != count) throw std::runtime_error("exfat writer: no room");
    for (uint32_t c : got) {
      if (c < 2 || c >= p_.clusterCount + 2 || used_[c]) throw std::runtime_error("exfat writer: cluster taken");
      used_[c] = true;
    }
    if (chain)
      for (size_t i = 0; i < got.size(); ++i)
        Put32(&bytes_[(size_t)FatEntryOffset(got[i])], i + 1 < got.size() ? got[i + 1] : 0xFFFFFFFFu);
    return got;
  }

  // Entries are 32 bytes and run through the folder's clusters in order. For example, slot 130 is
  // byte 4160, which is offset 64 in its second cluster.
  uint64_t SlotOffset(const Node& folder, uint32_t slot) const {
    const uint64_t at = (uint64_t)slot * 32;
    if (at / cs_ >= folder.clusters.size()) throw std::runtime_error("exfat writer: folder full");
    return ClusterOffset(folder.clusters[(size_t)(at / cs_)]) + at % cs_;
  }

  int AddNode(Node n, uint16_t attributes, uint8_t streamFlags, uint64_t validLength) {
    // One entry per 15 name characters. A 20-character name gives 2 name entries, so the set is 4
    // entries (128 bytes) and f[1] holds 3.
    const size_t nameEntries = (n.name.size() + 14) / 15;
    if (n.name.empty() || n.name.size() > 255) throw std::runtime_error("exfat writer: bad name");
    std::vector<uint8_t> set((2 + nameEntries) * 32, 0);
    uint8_t* f = set.data();
    f[0] = 0x85;
    f[1] = (uint8_t)(1 + nameEntries);
    Put16(f + 4, attributes);
    // 2024-05-06 07:08:10.55 local time, one hour east of UTC; accessed without increment.
    const uint32_t stamp = (44u << 25) | (5u << 21) | (6u << 16) | (7u << 11) | (8u << 5) | 5u;
    Put32(f + 8, stamp);
    Put32(f + 12, stamp);
    Put32(f + 16, stamp);
    f[20] = 55;
    f[21] = 55;
    f[22] = f[23] = f[24] = 0x80 | 4;
    uint8_t* s = f + 32;
    s[0] = 0xC0;
    s[1] = streamFlags;
    s[3] = (uint8_t)n.name.size();
    // The name hash is the same rotate-and-add, in 16 bits, over the up-cased name's UTF-16LE
    // bytes.
    uint16_t hash = 0;
    for (char16_t c : n.name) {
      const char16_t u = Upcase(c);
      for (uint8_t b : {(uint8_t)u, (uint8_t)(u >> 8)}) hash = (uint16_t)(((hash & 1) ? 0x8000 : 0) + (hash >> 1) + b);
    }
    Put16(s + 4, hash);
    Put64(s + 8, validLength);
    Put32(s + 20, n.clusters.empty() ? 0 : n.clusters[0]);
    Put64(s + 24, n.size);
    for (size_t k = 0; k < n.name.size(); ++k) {
      uint8_t* e = f + 64 + (k / 15) * 32;
      e[0] = 0xC1;
      Put16(e + 2 + 2 * (k % 15), n.name[k]);
    }
    // Runs after every other field is written, and skips bytes 2–3 where the sum itself goes.
    uint16_t sum = 0;
    for (size_t i = 0; i < set.size(); ++i)
      if (i != 2 && i != 3) sum = (uint16_t)(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + set[i]);
    Put16(f + 2, sum);
    // Children is updated before `nodes_.push_back`, since growing `nodes_` can invalidate this
    // reference.
    Node& parent = nodes_.at((size_t)n.parent);
    n.entries = (int)(set.size() / 32);
    n.entryOffset = SlotOffset(parent, parent.nextSlot);
    // Writes slot by slot because a set may cross into a non-adjacent cluster.
    for (int k = 0; k < n.entries; ++k)
      std::memcpy(&bytes_[(size_t)SlotOffset(parent, parent.nextSlot + k)], &set[(size_t)k * 32], 32);
    parent.nextSlot += (uint32_t)n.entries;
    const int index = (int)nodes_.size();
    parent.children.push_back(index);
    nodes_.push_back(n);
    return index;
  }

  // Fills the three root slots reserved by the constructor. The bitmap entry records its first
  // cluster and its length in bytes, which is 128 for 1024 clusters.
  void WriteSystemEntries() {
    const Node& root = nodes_[0];
    uint8_t* label = &bytes_[(size_t)SlotOffset(root, 0)];
    label[0] = 0x83;
    const std::u16string name = u"LMTEST";
    label[1] = (uint8_t)name.size();
    for (size_t i = 0; i < name.size(); ++i) Put16(label + 2 + 2 * i, name[i]);
    uint8_t* bitmap = &bytes_[(size_t)SlotOffset(root, 1)];
    bitmap[0] = 0x81;
    Put32(bitmap + 20, bitmapClusters_[0]);
    Put64(bitmap + 24, (p_.clusterCount + 7) / 8);
    // Up-case table: the first 128 characters, a-z mapped to A-Z; the rest map to themselves.
    uint8_t table[256];
    for (uint16_t c = 0; c < 128; ++c) Put16(table + 2 * c, Upcase(c));
    std::memcpy(&bytes_[(size_t)ClusterOffset(upcaseClusters_[0])], table, sizeof table);
    uint8_t* upcase = &bytes_[(size_t)SlotOffset(root, 2)];
    upcase[0] = 0x82;
    Put32(upcase + 4, Checksum32(0, table, sizeof table));
    Put32(upcase + 20, upcaseClusters_[0]);
    Put64(upcase + 24, sizeof table);
  }

  // Twelve sectors: the boot sector, eight sectors ending in the signature, two left zero, and
  // sector 11, which holds the checksum of the first eleven sectors repeated 128 times. The sum
  // skips bytes 106, 107 and 112.
  void WriteBootRegion(uint32_t firstSector) {
    uint8_t* b = &bytes_[(size_t)firstSector * bps_];
    std::memset(b, 0, (size_t)12 * bps_);
    b[0] = 0xEB;
    b[1] = 0x76;
    b[2] = 0x90;
    std::memcpy(b + 3, "EXFAT   ", 8);
    Put64(b + 72, volumeSectors_);
    Put32(b + 80, fatOffset_);
    Put32(b + 84, fatLength_);
    Put32(b + 88, heapOffset_);
    Put32(b + 92, p_.clusterCount);
    Put32(b + 96, nodes_[0].clusters[0]);
    Put32(b + 100, 0x1A2B3C4Du);
    Put16(b + 104, 0x0100);
    b[108] = (uint8_t)p_.sectorShift;
    b[109] = (uint8_t)p_.clusterShift;
    b[110] = 1;
    b[111] = 0x80;
    b[112] = 0xFF;
    b[510] = 0x55;
    b[511] = 0xAA;
    for (int s = 1; s <= 8; ++s) {
      b[(size_t)s * bps_ + bps_ - 2] = 0x55;
      b[(size_t)s * bps_ + bps_ - 1] = 0xAA;
    }
    uint32_t sum = 0;
    for (size_t i = 0; i < (size_t)11 * bps_; ++i)
      if (i != 106 && i != 107 && i != 112) sum = Checksum32(sum, b + i, 1);
    for (size_t i = 0; i < bps_; i += 4) Put32(b + (size_t)11 * bps_ + i, sum);
  }

  Params p_;
  // Offsets and lengths are in sectors; `cs_` is bytes per cluster.
  uint32_t bps_ = 0, cs_ = 0, fatOffset_ = 0, fatLength_ = 0, heapOffset_ = 0;
  uint64_t volumeSectors_ = 0;
  std::vector<uint8_t> bytes_;
  std::vector<bool> used_;
  std::vector<uint32_t> bitmapClusters_, upcaseClusters_;
  std::vector<Node> nodes_;
};

}  // namespace exfatwriter
