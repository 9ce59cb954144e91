// NTFS: walks the master file table, keeps the folders and the records that are no longer in
// use, rebuilds their paths through the parent references and rates each file's clusters
// against the volume's allocation bitmap.
#include "Ntfs.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "Model.h"

namespace undel::ntfs {

namespace {

std::u16string ReadName(const uint8_t* p, size_t chars) {
  std::u16string s(chars, u'\0');
  for (size_t i = 0; i < chars; ++i) s[i] = (char16_t)Le16(p + 2 * i);
  return s;
}

bool IsPowerOfTwo(uint64_t v) { return v && !(v & (v - 1)); }

}  // namespace

bool ParseBoot(const uint8_t* p, size_t size, Boot& boot) {
  if (size < 512 || std::memcmp(p + 3, "NTFS    ", 8) != 0) return false;
  Boot b;
  b.bytesPerSector = Le16(p + 0x0B);
  if (b.bytesPerSector < 256 || b.bytesPerSector > 4096 || !IsPowerOfTwo(b.bytesPerSector)) return false;
  uint8_t spc = p[0x0D];
  uint64_t sectorsPerCluster = spc <= 0x80 ? spc : (spc >= 0xF4 ? (1ull << (256 - spc)) : 0);
  if (!sectorsPerCluster || !IsPowerOfTwo(sectorsPerCluster)) return false;
  uint64_t cluster = sectorsPerCluster * b.bytesPerSector;
  if (cluster > (2u << 20)) return false;
  b.clusterSize = (uint32_t)cluster;
  int8_t perRecord = (int8_t)p[0x40];
  uint64_t record = perRecord > 0 ? (uint64_t)perRecord * cluster : (perRecord < 0 && perRecord >= -20 ? (1ull << -perRecord) : 0);
  if (record < 512 || record > 65536 || !IsPowerOfTwo(record)) return false;
  b.recordSize = (uint32_t)record;
  b.totalSectors = Le64(p + 0x28);
  b.mftLcn = Le64(p + 0x30);
  b.clusterCount = b.totalSectors / sectorsPerCluster;
  if (!b.clusterCount || b.mftLcn >= b.clusterCount) return false;
  boot = b;
  return true;
}

bool ApplyFixups(uint8_t* record, size_t size, uint32_t stride);

bool ApplyFixups(uint8_t* record, size_t size) { return ApplyFixups(record, size, 512); }

bool ApplyFixups(uint8_t* record, size_t size, uint32_t stride) {
  if (size < 8) return false;
  uint16_t offset = Le16(record + 4);
  uint16_t count = Le16(record + 6);
  if (count < 2 || (size_t)(count - 1) * stride > size) return false;
  if (offset < 8 || offset > size || (size_t)count * 2 > size - offset) return false;
  const uint8_t* usa = record + offset;
  uint16_t check = Le16(usa);
  for (uint16_t i = 1; i < count; ++i) {
    size_t pos = (size_t)i * stride - 2;
    if (pos >= offset && pos < offset + (size_t)count * 2) return false;  // the array would overwrite itself
    if (Le16(record + pos) != check) return false;
    record[pos] = usa[2 * i];
    record[pos + 1] = usa[2 * i + 1];
  }
  return true;
}

bool ParseRecordHeader(const uint8_t* record, size_t size, RecordHeader& header) {
  if (size < 0x30 || std::memcmp(record, "FILE", 4) != 0) return false;
  RecordHeader h;
  h.sequence = Le16(record + 0x10);
  h.firstAttribute = Le16(record + 0x14);
  h.flags = Le16(record + 0x16);
  h.bytesUsed = Le32(record + 0x18);
  h.baseRecord = Le64(record + 0x20);
  if (h.bytesUsed > size || h.firstAttribute < 0x2A || h.firstAttribute >= h.bytesUsed) return false;
  header = h;
  return true;
}

bool ParseAttribute(const uint8_t* p, size_t room, Attribute& a, uint32_t& length) {
  if (room < 16) return false;
  length = Le32(p + 4);
  if (length < 16 || length > room) return false;
  a.type = Le32(p);
  a.nonResident = p[8] != 0;
  uint8_t nameLength = p[9];
  uint16_t nameOffset = Le16(p + 10);
  a.flags = Le16(p + 12);
  a.id = Le16(p + 14);
  if (nameLength) {
    if (nameOffset > length || (size_t)nameLength * 2 > length - nameOffset) return false;
    a.nameBytes = p + nameOffset;
    a.nameLength = nameLength;
  }
  if (!a.nonResident) {
    if (length < 24) return false;
    a.valueLength = Le32(p + 16);
    uint16_t valueOffset = Le16(p + 20);
    if (valueOffset > length || a.valueLength > length - valueOffset) return false;
    a.value = p + valueOffset;
  } else {
    if (length < 64) return false;
    a.startVcn = Le64(p + 16);
    a.lastVcn = Le64(p + 24);
    uint16_t runsOffset = Le16(p + 32);
    a.compressionUnit = Le16(p + 34);
    a.allocatedSize = Le64(p + 40);
    a.realSize = Le64(p + 48);
    a.initializedSize = Le64(p + 56);
    if (runsOffset < 64 || runsOffset > length) return false;
    a.runs = p + runsOffset;
    a.runsLength = length - runsOffset;
  }
  return true;
}

bool DecodeRunlist(const uint8_t* p, size_t size, uint64_t startVcn, std::vector<Run>& runs) {
  size_t pos = 0;
  uint64_t vcn = startVcn;
  int64_t lcn = 0;
  while (pos < size) {
    uint8_t head = p[pos];
    if (head == 0) return true;
    unsigned lengthBytes = head & 0x0F, offsetBytes = head >> 4;
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8) return false;
    if (lengthBytes + offsetBytes > size - pos - 1) return false;
    const uint8_t* q = p + pos + 1;
    uint64_t length = 0;
    for (unsigned i = 0; i < lengthBytes; ++i) length |= (uint64_t)q[i] << (8 * i);
    if (length == 0 || length > (1ull << 48)) return false;
    Run r;
    r.vcn = vcn;
    r.count = length;
    if (offsetBytes == 0) {
      r.sparse = true;
    } else {
      uint64_t delta = 0;
      for (unsigned i = 0; i < offsetBytes; ++i) delta |= (uint64_t)q[lengthBytes + i] << (8 * i);
      if (offsetBytes < 8 && (delta >> (8 * offsetBytes - 1)) & 1) delta |= ~0ull << (8 * offsetBytes);  // sign
      int64_t d = (int64_t)delta;
      if ((d > 0 && lcn > INT64_MAX - d) || (d < 0 && lcn < INT64_MIN - d)) return false;
      lcn += d;
      if (lcn < 0) return false;
      r.lcn = (uint64_t)lcn;
    }
    if (vcn > UINT64_MAX - length) return false;
    vcn += length;
    runs.push_back(r);
    pos += 1 + lengthBytes + offsetBytes;
  }
  return false;  // no terminating zero inside the attribute
}

bool ParseFileNameFields(const uint8_t* v, size_t size, FileNameFields& fn) {
  if (size < 66) return false;
  uint8_t chars = v[64];
  if ((size_t)chars * 2 > size - 66) return false;
  fn.parent = Le64(v);
  fn.created = Le64(v + 8);
  fn.modified = Le64(v + 16);
  fn.accessed = Le64(v + 32);
  fn.realSize = Le64(v + 48);
  fn.flags = Le32(v + 56);
  fn.nameSpace = v[65];
  fn.nameBytes = v + 66;
  fn.nameChars = chars;
  return true;
}

bool ParseFileName(const uint8_t* v, size_t size, FileName& fn) {
  FileName f;
  if (!ParseFileNameFields(v, size, f)) return false;
  f.name = ReadName(f.nameBytes, f.nameChars);
  fn = std::move(f);
  return true;
}

bool ParseAttributeList(const uint8_t* p, size_t size, std::vector<AttributeListEntry>& entries) {
  size_t pos = 0;
  while (pos < size) {
    if (size - pos < 26) return size - pos < 4 || Le32(p + pos) == 0;  // padding at the end is fine
    const uint8_t* q = p + pos;
    uint16_t length = Le16(q + 4);
    if (length < 26 || length > size - pos) return false;
    uint8_t nameLength = q[6], nameOffset = q[7];
    if (nameLength && (nameOffset > length || (size_t)nameLength * 2 > (size_t)length - nameOffset)) return false;
    AttributeListEntry e;
    e.type = Le32(q);
    e.startVcn = Le64(q + 8);
    e.reference = Le64(q + 16);
    e.id = Le16(q + 24);
    if (nameLength) e.name = ReadName(q + nameOffset, nameLength);
    entries.push_back(std::move(e));
    pos += length;
  }
  return true;
}

// ------------------------------------------------------------------------------------------
// The scanner.

namespace {

constexpr uint64_t kRootRecord = 5;
constexpr uint64_t kBitmapRecord = 6;
constexpr size_t kMaxAttributeListBytes = 1 << 20;
constexpr size_t kMaxExtensionRecords = 256;

// A $DATA attribute of the record being looked at. Its runs and resident bytes live in the
// scanner's pools (cleared per record), so a piece costs no allocation of its own.
struct DataPiece {
  size_t nameAt = 0, nameLength = 0;        // in Scanner::namePool_
  bool nonResident = false;
  uint16_t flags = 0;
  uint64_t startVcn = 0, realSize = 0, initializedSize = 0;
  uint16_t compressionUnit = 0;
  size_t residentAt = 0, residentSize = 0;  // in Scanner::bytePool_
  size_t firstRun = 0, runCount = 0;        // in Scanner::runPool_
  bool runsDamaged = false;
  bool efs = false;  // the $EFS utility stream, not data
};

// Names stay where the record holds them (FileName::nameBytes) until the entry is made; one
// taken from an extension record is copied first, as that record's buffer is reused.
struct RecordInfo {
  RecordHeader header;
  bool haveName = false;
  FileNameFields name;
  const uint8_t* dosBytes = nullptr;
  uint8_t dosChars = 0;
  std::vector<uint8_t> nameCopy, dosCopy;
  bool haveStandardInfo = false;
  uint32_t attributes = 0;
  uint64_t created = 0, modified = 0, accessed = 0;
  std::vector<DataPiece> data;
  std::vector<AttributeListEntry> list;
  bool haveList = false;

  // Back to the freshly made state, keeping the vectors' memory for the next record.
  void Reset() {
    header = RecordHeader{};
    haveName = false;
    name = FileNameFields{};
    dosBytes = nullptr;
    dosChars = 0;
    haveStandardInfo = false;
    attributes = 0;
    created = modified = accessed = 0;
    data.clear();
    list.clear();
    haveList = false;
  }
};

// Files in use matter to nobody here; only their folders do. Checked before the fixups, which
// never touch the header, and inline in the loop over the table: most records stop here.
inline bool WorthAdding(const uint8_t* rec) {
  if (std::memcmp(rec, "FILE", 4) != 0) return false;
  uint16_t flags = Le16(rec + 0x16);
  return !(flags & kRecordInUse) || (flags & kRecordIsDirectory);
}

// The utility stream that holds an encrypted file's keys.
bool IsEfsName(const Attribute& a) {
  static const char16_t kName[] = u"$EFS";
  if (a.nameLength != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (Le16(a.nameBytes + 2 * i) != kName[i]) return false;
  return true;
}

// Win32 names win over POSIX ones, and both over DOS short names.
int NameRank(uint8_t ns) { return ns == 1 || ns == 3 ? 3 : ns == 0 ? 2 : 1; }

class Scanner {
 public:
  Scanner(ISource& src, Volume& vol, const ScanOptions& opt) : src_(src), vol_(vol), opt_(opt) {}
  ScanStatus Execute();

 private:
  bool ReadRecord(uint64_t number, std::vector<uint8_t>& buf);
  void Collect(const uint8_t* rec, size_t size, const RecordHeader& h, RecordInfo& info, bool wantData);
  void CollectExtensions(uint64_t number, RecordInfo& info, bool wantData);
  bool BuildStreams(RecordInfo& info, Entry& e);
  uint64_t CountAllocated(uint64_t lcn, uint64_t count) const;
  bool LoadBitmap();
  bool LoadMft();
  void AddRecord(uint64_t number, uint8_t* rec);
  void ProcessRecords(uint64_t first, uint64_t n, std::vector<uint8_t>& chunk);

  ISource& src_;
  Volume& vol_;
  const ScanOptions& opt_;
  Boot boot_;
  Stream mft_;
  uint64_t recordCount_ = 0;
  std::vector<uint8_t> bitmap_;
  bool haveBitmap_ = false;
  std::vector<Entry> raw_;
  std::vector<uint64_t> parentRefs_;   // per raw entry
  std::vector<uint16_t> sequences_;    // per raw entry
  std::vector<uint8_t> kinds_;         // per raw entry: detail::kKindDir, kKindDeleted
  std::vector<uint64_t> ids_;          // per raw entry from 1 on: its record number, increasing
  bool rootAdded_ = false;             // raw entry 0 is the root folder's record
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> recordCopy_;  // a record of a mapped table, to apply its fixups to
  std::u16string_view KeepName(const uint8_t* bytes, size_t chars);
  std::vector<DataPiece*> pieceOrder_;  // BuildStreams' scratch
  std::vector<Extent> extents_;         // BuildStreams' scratch
  // Per record: the runs and resident bytes of its data pieces, and the record's details.
  std::vector<Run> runPool_;
  std::vector<uint8_t> bytePool_;
  std::vector<char16_t> namePool_;
  std::u16string_view PieceName(const DataPiece& d) const { return {namePool_.data() + d.nameAt, d.nameLength}; }
  RecordInfo info_;
};

bool Scanner::ReadRecord(uint64_t number, std::vector<uint8_t>& buf) {
  if (number >= recordCount_) return false;
  buf.resize(boot_.recordSize);
  if (!ReadStream(src_, mft_, number * boot_.recordSize, buf.data(), buf.size())) return false;
  return ApplyFixups(buf.data(), buf.size());
}

void Scanner::Collect(const uint8_t* rec, size_t size, const RecordHeader& h, RecordInfo& info, bool wantData) {
  // A record whose attributes end early keeps what was read before the damage.
  ForEachAttribute(rec, size, h, [&](const Attribute& a) {
    switch (a.type) {
      case kAttrStandardInformation:
        if (!a.nonResident && a.valueLength >= 36) {
          info.haveStandardInfo = true;
          info.created = Le64(a.value);
          info.modified = Le64(a.value + 8);
          info.accessed = Le64(a.value + 24);
          info.attributes = Le32(a.value + 32);
        }
        break;
      case kAttrFileName: {
        FileNameFields fn;
        if (!a.nonResident && ParseFileNameFields(a.value, a.valueLength, fn)) {
          if (fn.nameSpace == 2) {
            info.dosBytes = fn.nameBytes;
            info.dosChars = fn.nameChars;
          }
          if (!info.haveName || NameRank(fn.nameSpace) > NameRank(info.name.nameSpace)) {
            info.name = fn;
            info.haveName = true;
          }
        }
        break;
      }
      case kAttrAttributeList:
        if (!wantData || info.haveList) break;
        info.haveList = true;
        if (!a.nonResident) {
          ParseAttributeList(a.value, a.valueLength, info.list);
        } else if (a.realSize <= kMaxAttributeListBytes) {
          std::vector<Run> runs;
          DecodeRunlist(a.runs, a.runsLength, 0, runs);
          Stream s;
          s.size = s.initialized = a.realSize;
          std::vector<Extent> extents;
          for (const Run& r : runs) {
            if (r.sparse || r.lcn > boot_.clusterCount || r.count > boot_.clusterCount - r.lcn) break;
            extents.push_back({r.lcn * boot_.clusterSize, r.count * boot_.clusterSize, false});
          }
          s.extents = extents;
          std::vector<uint8_t> bytes((size_t)a.realSize);
          if (ReadStream(src_, s, 0, bytes.data(), bytes.size())) ParseAttributeList(bytes.data(), bytes.size(), info.list);
        }
        break;
      case kAttrLoggedUtilityStream:
      case kAttrData:
        if (a.type == kAttrLoggedUtilityStream && !IsEfsName(a)) break;
        if (wantData) {
          DataPiece d;
          d.efs = a.type == kAttrLoggedUtilityStream;
          d.nameAt = namePool_.size();
          d.nameLength = a.nameLength;
          for (size_t i = 0; i < a.nameLength; ++i) namePool_.push_back((char16_t)Le16(a.nameBytes + 2 * i));
          d.nonResident = a.nonResident;
          d.flags = a.flags;
          if (a.nonResident) {
            d.startVcn = a.startVcn;
            d.realSize = a.realSize;
            d.initializedSize = a.initializedSize;
            d.compressionUnit = a.compressionUnit;
            d.firstRun = runPool_.size();
            d.runsDamaged = !DecodeRunlist(a.runs, a.runsLength, a.startVcn, runPool_);
            d.runCount = runPool_.size() - d.firstRun;
          } else {
            d.realSize = d.initializedSize = a.valueLength;
            d.residentAt = bytePool_.size();
            d.residentSize = a.valueLength;
            bytePool_.insert(bytePool_.end(), a.value, a.value + a.valueLength);
          }
          info.data.push_back(std::move(d));
        }
        break;
      default:
        break;
    }
    return true;
  });
}

// Attributes that did not fit into the base record live in extension records named by the
// attribute list; each must point back to this base record, or it has been reused since.
void Scanner::CollectExtensions(uint64_t number, RecordInfo& info, bool wantData) {
  std::vector<uint64_t> seen;
  std::vector<uint8_t> buf;
  for (const AttributeListEntry& e : info.list) {
    uint64_t other = e.reference & kRefRecordMask;
    if (other == number || std::find(seen.begin(), seen.end(), other) != seen.end()) continue;
    if (seen.size() >= kMaxExtensionRecords) break;
    seen.push_back(other);
    RecordHeader h;
    if (!ReadRecord(other, buf) || !ParseRecordHeader(buf.data(), buf.size(), h)) continue;
    if ((h.baseRecord & kRefRecordMask) != number) continue;
    RecordInfo ext;
    ext.haveList = true;  // an extension record carries no list of its own
    Collect(buf.data(), buf.size(), h, ext, wantData);
    if (ext.haveName && (!info.haveName || NameRank(ext.name.nameSpace) > NameRank(info.name.nameSpace))) {
      info.name = ext.name;
      info.nameCopy.assign(ext.name.nameBytes, ext.name.nameBytes + 2 * (size_t)ext.name.nameChars);
      info.name.nameBytes = info.nameCopy.data();
      info.haveName = true;
    }
    if (info.dosChars == 0 && ext.dosChars != 0) {
      info.dosCopy.assign(ext.dosBytes, ext.dosBytes + 2 * (size_t)ext.dosChars);
      info.dosBytes = info.dosCopy.data();
      info.dosChars = ext.dosChars;
    }
    for (DataPiece& d : ext.data) info.data.push_back(std::move(d));
  }
}

std::u16string_view Scanner::KeepName(const uint8_t* bytes, size_t chars) {
  if (!chars) return {};
  char16_t* out = vol_.arena.Characters(chars);
  for (size_t i = 0; i < chars; ++i) out[i] = (char16_t)Le16(bytes + 2 * i);
  return {out, chars};
}

uint64_t Scanner::CountAllocated(uint64_t lcn, uint64_t count) const {
  // Clusters the bitmap does not reach lie beyond the source: nothing can be read back there.
  const uint64_t covered = (uint64_t)bitmap_.size() * 8;
  uint64_t n = lcn + count > covered ? lcn + count - std::max(lcn, covered) : 0;
  const uint64_t end = std::min(lcn + count, covered);
  uint64_t i = std::min(lcn, end);
  while (i < end && (i & 7)) n += (bitmap_[i >> 3] >> (i & 7)) & 1, ++i;
  while (end - i >= 8) {
    n += (uint64_t)__builtin_popcount(bitmap_[i >> 3]);
    i += 8;
  }
  while (i < end) n += (bitmap_[i >> 3] >> (i & 7)) & 1, ++i;
  return n;
}

// Turns the data attributes into streams and rates them; returns false when no stream data
// can be read back at all.
bool Scanner::BuildStreams(RecordInfo& info, Entry& e) {
  // The pieces grouped by stream name in name order, each group in the order the record gave
  // them (a stable insertion sort: records hold a handful of pieces, and it needs no memory).
  // The $EFS stream, if any, sorts after every data stream.
  auto before = [&](const DataPiece& a, const DataPiece& b) { return a.efs != b.efs ? b.efs : PieceName(a) < PieceName(b); };
  auto sameStream = [&](const DataPiece& a, const DataPiece& b) { return a.efs == b.efs && PieceName(a) == PieceName(b); };
  std::vector<DataPiece*>& order = pieceOrder_;
  order.clear();
  for (DataPiece& d : info.data) {
    size_t at = order.size();
    order.push_back(&d);
    while (at > 0 && before(d, *order[at - 1])) {
      order[at] = order[at - 1];
      --at;
    }
    order[at] = &d;
  }
  size_t groupCount = 0;
  for (size_t i = 0; i < order.size(); ++i) groupCount += i == 0 || !sameStream(*order[i], *order[i - 1]);
  Stream* const made = vol_.arena.Allocate<Stream>(groupCount);
  size_t madeCount = 0;
  const uint64_t cs = boot_.clusterSize;
  uint64_t needed = 0, bad = 0;
  bool anyLost = false;
  bool efsMade = false;  // the last stream made is the $EFS one
  for (size_t groupStart = 0, groupEnd = 0; groupStart < order.size(); groupStart = groupEnd) {
    groupEnd = groupStart + 1;
    while (groupEnd < order.size() && sameStream(*order[groupEnd], *order[groupStart])) ++groupEnd;
    const auto pieces = std::span<DataPiece*>(order.data() + groupStart, groupEnd - groupStart);
    std::sort(pieces.begin(), pieces.end(), [](const DataPiece* a, const DataPiece* b) { return a->startVcn < b->startVcn; });
    Stream s;
    DataPiece* first = pieces.front();
    if (!first->nonResident) {
      s.name = vol_.arena.Keep(PieceName(*first));
      s.resident = true;
      s.size = s.initialized = first->residentSize;
      s.data = vol_.arena.Copy<uint8_t>(std::span<const uint8_t>(bytePool_.data() + first->residentAt, first->residentSize));
      made[madeCount++] = s;
      efsMade = first->efs;
      continue;
    }
    if (first->startVcn != 0) {  // the piece with the sizes is gone
      anyLost = true;
      continue;
    }
    s.name = vol_.arena.Keep(PieceName(*first));
    std::vector<Extent>& extents = extents_;
    extents.clear();
    s.size = first->realSize;
    s.initialized = std::min(first->initializedSize, first->realSize);
    s.compressed = (first->flags & kAttrFlagCompressed) != 0 && first->compressionUnit > 0 && first->compressionUnit <= 8;
    s.unitClusters = s.compressed ? 1u << first->compressionUnit : 0;
    s.clusterSize = boot_.clusterSize;
    if ((first->flags & kAttrFlagCompressed) && !s.compressed) anyLost = true;  // a unit size no decoder knows
    uint64_t clusters = s.size / cs + (s.size % cs ? 1 : 0);
    // A compressed stream is allocated in whole units; its runs cover them, sparse parts included.
    if (s.compressed) clusters = (clusters + s.unitClusters - 1) / s.unitClusters * s.unitClusters;
    uint64_t vcn = 0, missing = 0, reused = 0, stored = 0;
    for (const DataPiece* d : pieces) {
      for (const Run& r : std::span<const Run>(runPool_.data() + d->firstRun, d->runCount)) {
        if (vcn >= clusters) break;
        if (r.vcn < vcn) continue;  // overlapping pieces: the first one wins
        if (r.vcn > vcn) {          // a hole between pieces: nothing known about it
          uint64_t gap = std::min(r.vcn, clusters) - vcn;
          extents.push_back({0, gap * cs, true});
          missing += gap;
          vcn += gap;
          if (vcn >= clusters) break;
        }
        uint64_t count = std::min(r.count, clusters - vcn);
        if (r.sparse) {
          extents.push_back({0, count * cs, true});
        } else if (r.lcn >= boot_.clusterCount || count > boot_.clusterCount - r.lcn) {
          extents.push_back({0, count * cs, true});
          missing += count;
        } else {
          extents.push_back({r.lcn * cs, count * cs, false});
          stored += count;
          if (haveBitmap_) reused += CountAllocated(r.lcn, count);
        }
        vcn += count;
      }
    }
    if (vcn < clusters) {
      extents.push_back({0, (clusters - vcn) * cs, true});
      // Sparse tails are normal for compressed units; elsewhere the data is unknown.
      if (!s.compressed) missing += clusters - vcn;
    }
    if (s.compressed) clusters = stored + missing;
    needed += clusters;
    bad += missing + reused;
    s.extents = vol_.arena.Copy<Extent>(extents);
    made[madeCount++] = s;
    efsMade = first->efs;
  }
  e.streams = std::span<const Stream>(made, madeCount - (efsMade ? 1 : 0));
  if (efsMade) e.efs = std::span<const Stream>(made + madeCount - 1, 1);
  // Every file has an unnamed stream, if only an empty one; without it the data is gone.
  // The groups went in name order, so the unnamed stream, if any, is already the first.
  bool haveMain = !e.streams.empty() && e.streams.front().name.empty();
  if (!haveMain) anyLost = true;
  if (anyLost || (needed > 0 && bad >= needed)) {
    e.lost = true;
    e.condition = kConditionPoor;
  } else if (!haveBitmap_) {
    e.condition = kConditionUnknown;
  } else if (bad == 0) {
    e.condition = kConditionGood;
  } else {
    e.condition = bad * 2 < needed ? kConditionFair : kConditionPoor;
  }
  return !e.lost;
}

bool Scanner::LoadMft() {
  std::vector<uint8_t> buf(boot_.recordSize);
  if (!src_.Read(boot_.mftLcn * boot_.clusterSize, buf.data(), buf.size())) return false;
  RecordHeader h;
  if (!ApplyFixups(buf.data(), buf.size()) || !ParseRecordHeader(buf.data(), buf.size(), h)) return false;
  RecordInfo info;
  Collect(buf.data(), buf.size(), h, info, true);
  auto build = [&](RecordInfo& ri) {
    Entry e;
    BuildStreams(ri, e);
    for (const Stream& s : e.streams)
      if (s.name.empty() && !s.resident) return s;
    return Stream{};
  };
  // Enough of the table to reach its own extension records, then the whole run list.
  mft_ = build(info);
  recordCount_ = mft_.size / boot_.recordSize;
  if (!recordCount_) return false;
  if (info.haveList) {
    CollectExtensions(0, info, true);
    mft_ = build(info);
    recordCount_ = mft_.size / boot_.recordSize;
  }
  return recordCount_ > 0;
}

bool Scanner::LoadBitmap() {
  RecordHeader h;
  if (!ReadRecord(kBitmapRecord, scratch_) || !ParseRecordHeader(scratch_.data(), scratch_.size(), h)) return false;
  RecordInfo info;
  Collect(scratch_.data(), scratch_.size(), h, info, true);
  if (info.haveList) CollectExtensions(kBitmapRecord, info, true);
  Entry e;
  BuildStreams(info, e);
  // The bitmap as far as the source reaches: a boot sector claiming a huge volume (damaged, or
  // the image cut short) must not size it by its claim.
  uint64_t clusters = boot_.clusterCount;
  if (src_.Size()) clusters = std::min<uint64_t>(clusters, (src_.Size() + boot_.clusterSize - 1) / boot_.clusterSize);
  uint64_t bytes = (clusters + 7) / 8;
  for (const Stream& s : e.streams) {
    if (!s.name.empty() || s.size < bytes) continue;
    bitmap_.resize((size_t)bytes);
    return ReadStream(src_, s, 0, bitmap_.data(), bitmap_.size());
  }
  return false;
}

void Scanner::AddRecord(uint64_t number, uint8_t* rec) {
  const size_t size = boot_.recordSize;
  if (!WorthAdding(rec)) return;
  uint16_t flags = Le16(rec + 0x16);
  bool inUse = flags & kRecordInUse, isDir = flags & kRecordIsDirectory;
  RecordHeader h;
  if (!ApplyFixups(rec, size) || !ParseRecordHeader(rec, size, h)) {
    ++vol_.corruptRecords;
    return;
  }
  if (h.baseRecord != 0) return;  // extension records are read through their base record
  RecordInfo& info = info_;
  info.Reset();
  runPool_.clear();
  bytePool_.clear();
  namePool_.clear();
  Collect(rec, size, h, info, !inUse);
  if (!inUse && info.haveList) CollectExtensions(number, info, true);
  if (!info.haveName) return;
  Entry e;
  e.id = number;
  e.isDir = isDir;
  e.deleted = !inUse;
  e.name = KeepName(info.name.nameBytes, info.name.nameChars);
  const bool sameDos = info.dosChars == info.name.nameChars &&
                       (info.dosChars == 0 || std::memcmp(info.dosBytes, info.name.nameBytes, 2 * (size_t)info.dosChars) == 0);
  if (!sameDos) e.shortName = KeepName(info.dosBytes, info.dosChars);
  e.attributes = (info.haveStandardInfo ? info.attributes : info.name.flags) & 0xFFFF;
  if (isDir) e.attributes |= 0x10;
  e.created = info.haveStandardInfo ? info.created : info.name.created;
  e.modified = info.haveStandardInfo ? info.modified : info.name.modified;
  e.accessed = info.haveStandardInfo ? info.accessed : info.name.accessed;
  if (!inUse && !isDir) BuildStreams(info, e);
  if (!inUse && isDir) e.condition = kConditionUnknown;
  uint32_t index;
  if (number == kRootRecord && inUse) {
    index = 0;
    e.name = {};
    raw_[0] = e;
  } else {
    index = (uint32_t)raw_.size();
    raw_.push_back(e);
    parentRefs_.push_back(info.name.parent);
    sequences_.push_back(h.sequence);
    kinds_.push_back(0);
  }
  if (index == 0) sequences_[0] = h.sequence;
  kinds_[index] = (isDir ? detail::kKindDir : 0) | (inUse ? 0 : detail::kKindDeleted);
  if (index == 0) rootAdded_ = true;
  else ids_.push_back(number);
}

// Records [first, first + n) of the table, read in one piece where the disk allows.
void Scanner::ProcessRecords(uint64_t first, uint64_t n, std::vector<uint8_t>& chunk) {
  // The headers are read some records ahead: the loop itself does little else.
  constexpr uint64_t kAhead = 16;
  const size_t rs = boot_.recordSize;
  if (const uint8_t* view = ViewStream(src_, mft_, first * rs, (size_t)(n * rs))) {
    // In place: most records are in use and only their header is looked at; a record worth
    // adding is copied out first, as its fixups are applied where it lies.
    recordCopy_.resize(rs);
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t* rec = view + i * rs;
      if (i + kAhead < n) Prefetch(rec + kAhead * rs);
      if (WorthAdding(rec)) {
        // The usual record size as a constant: the compiler copies it in line.
        if (rs == 1024) std::memcpy(recordCopy_.data(), rec, 1024);
        else std::memcpy(recordCopy_.data(), rec, rs);
        AddRecord(first + i, recordCopy_.data());
      }
    }
    return;
  }
  chunk.resize((size_t)(n * rs));
  if (!ReadStream(src_, mft_, first * boot_.recordSize, chunk.data(), chunk.size())) {
    // An unreadable stretch of the table: try record by record, skipping what fails.
    for (uint64_t i = 0; i < n; ++i) {
      if (ReadStream(src_, mft_, (first + i) * boot_.recordSize, chunk.data(), boot_.recordSize)) {
        if (WorthAdding(chunk.data())) AddRecord(first + i, chunk.data());
      } else {
        ++vol_.corruptRecords;
      }
    }
    return;
  }
  for (uint64_t i = 0; i < n; ++i) {
    uint8_t* rec = chunk.data() + i * boot_.recordSize;
    if (i + kAhead < n) Prefetch(rec + kAhead * boot_.recordSize);
    if (WorthAdding(rec)) AddRecord(first + i, rec);
  }
}

ScanStatus Scanner::Execute() {
  uint8_t bootSector[512];
  if (!src_.Read(0, bootSector, sizeof bootSector)) return ScanStatus::IoError;
  if (!ParseBoot(bootSector, sizeof bootSector, boot_)) return ScanStatus::NotRecognised;
  vol_.type = FsType::Ntfs;
  vol_.clusterSize = boot_.clusterSize;
  vol_.clusterCount = boot_.clusterCount;
  vol_.dataOffset = 0;
  if (!LoadMft()) return ScanStatus::IoError;
  haveBitmap_ = LoadBitmap();
  // Never more records than the table's clusters can hold.
  uint64_t covered = 0;
  for (const Extent& x : mft_.extents) covered += x.length;
  recordCount_ = std::min(recordCount_, covered / boot_.recordSize);

  // Room up front for the kept records (folders and records not in use; on most volumes well
  // under a quarter of the table): a growing array would copy its entries at each step and
  // touch about twice their memory. Pages reserved but never filled cost no memory.
  const size_t expected = (size_t)std::min<uint64_t>(recordCount_ / 4 + 1, 1u << 18);
  raw_.reserve(expected);
  parentRefs_.reserve(expected);
  sequences_.reserve(expected);
  kinds_.reserve(expected);
  ids_.reserve(expected);
  raw_.assign(1, Entry{});
  raw_[0].isDir = true;
  raw_[0].attributes = 0x10;
  parentRefs_.assign(1, 0);
  sequences_.assign(1, 0);
  kinds_.assign(1, detail::kKindDir);
  ids_.assign(1, 0);
  rootAdded_ = false;

  // Small enough to stay in the processor's cache between the copy and the walk over it.
  const uint64_t chunkRecords = std::max<uint64_t>(1, (1u << 20) / boot_.recordSize);
  std::vector<uint8_t> chunk;
  ScanStatus status = ScanStatus::Ok;
  int lastPermille = -1;
  // Stretches of the table with no clusters behind them (sparse, or pieces that are gone) read
  // as zeros and hold no records: they are passed over whole, however long the table claims
  // to be.
  size_t extent = 0;
  uint64_t extentStart = 0;
  for (uint64_t first = 0, n = 0; first < recordCount_; first += n) {
    const uint64_t at = first * boot_.recordSize;
    while (extent < mft_.extents.size() && mft_.extents[extent].length <= at - extentStart)
      extentStart += mft_.extents[extent++].length;
    const uint64_t dataFrom =
        extent < mft_.extents.size() && mft_.extents[extent].sparse ? (extentStart + mft_.extents[extent].length) / boot_.recordSize : 0;
    if (dataFrom > first) {
      n = std::min(dataFrom, recordCount_) - first;
    } else {
      n = std::min(chunkRecords, recordCount_ - first);
      ProcessRecords(first, n, chunk);
    }
    vol_.recordsScanned = first + n;
    const uint64_t done = first + n;  // a hostile table may claim more records than 950 times fit
    int permille = (int)(recordCount_ <= UINT64_MAX / 950 ? done * 950 / recordCount_ : done / (recordCount_ / 950));
    if (opt_.progress && permille != lastPermille) {
      lastPermille = permille;
      if (!opt_.progress(permille)) {
        status = ScanStatus::Cancelled;
        break;
      }
    }
  }

  // Record number to entry: the kept records' numbers (increasing from entry 1 on) with a
  // coarse index into them, so memory follows the kept records, not the size the table claims.
  unsigned shift = 6;
  while ((recordCount_ >> shift) > (1u << 20)) ++shift;
  const uint64_t buckets = (recordCount_ >> shift) + 1;
  std::vector<uint32_t> bucketStart((size_t)buckets + 1);
  for (uint64_t b = 0, i = 1; b <= buckets; ++b) {
    while (i < ids_.size() && (ids_[i] >> shift) < b) ++i;
    bucketStart[(size_t)b] = (uint32_t)i;
  }
  auto entryOf = [&](uint64_t record) -> uint32_t {
    if (record == kRootRecord && rootAdded_) return 0;
    const uint64_t b = record >> shift;
    if (b >= buckets) return kNoParent;
    const auto from = ids_.begin() + bucketStart[(size_t)b], to = ids_.begin() + bucketStart[(size_t)b + 1];
    const auto it = std::lower_bound(from, to, record);
    return it != to && *it == record ? (uint32_t)(it - ids_.begin()) : kNoParent;
  };

  // Parents: the folder record named by the reference, if it is still the same folder. A
  // folder deleted later has its sequence number raised by one.
  std::vector<uint32_t> parents(raw_.size(), kNoParent);
  for (size_t i = 1; i < raw_.size(); ++i) {
    uint64_t ref = parentRefs_[i];
    uint64_t rec = ref & kRefRecordMask;
    uint16_t seq = (uint16_t)(ref >> 48);
    uint32_t p = entryOf(rec);
    if (p == kNoParent || p == i) continue;
    uint16_t have = sequences_[p];
    uint16_t next = (uint16_t)(seq + 1) == 0 ? 1 : (uint16_t)(seq + 1);
    if (seq == 0 || have == seq || ((kinds_[p] & detail::kKindDeleted) && have == next)) parents[i] = p;
  }
  parentRefs_.clear();
  parentRefs_.shrink_to_fit();
  sequences_.clear();
  ids_.clear();
  ids_.shrink_to_fit();
  detail::FinishTree(raw_, parents, kinds_, vol_);
  if (opt_.progress && status == ScanStatus::Ok) opt_.progress(1000);
  return status;
}

}  // namespace
}  // namespace undel::ntfs

namespace undel {
ScanStatus ScanNtfs(ISource& source, Volume& volume, const ScanOptions& options) {
  ntfs::Scanner s(source, volume, options);
  return s.Execute();
}
}  // namespace undel
