/*
 * Builds NTFS volume images byte by byte. RecordBuilder lays out one file record: header,
 * attributes in call order, end marker and update sequence. BuildRecord fills a record from a
 * RecordSpec. VolumeWriter places the boot sector, $UpCase, the record table, the record bitmap,
 * $Bitmap and a backup boot sector through a caller-supplied write function. Where every system
 * area sits follows from VolumeSpec alone, so FirstDataLcn can be asked before Write to choose
 * clusters for user runs. All multi-byte fields are little-endian through Put16/32/64.
 */
#pragma once
// A small writer of synthetic NTFS volumes for tests and the benchmark: the system records a
// reader needs, then user records (folders, files, deleted ones) as the caller describes them.
// Records get real update sequences, so every reader must undo them.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ntfswriter {

// One extent: count clusters starting at lcn. A sparse run has no location, so lcn is ignored and
// the run is encoded with no offset bytes.
struct Run {
  uint64_t lcn = 0, count = 0;
  bool sparse = false;
};

struct DataSpec {
  std::u16string name;            // empty: unnamed stream
  bool resident = true;
  std::vector<uint8_t> bytes;     // resident content
  uint64_t size = 0;              // non-resident real size
  std::vector<Run> runs;
  uint16_t flags = 0;
  uint16_t compressionUnit = 0;   // log2 of the clusters per unit, for compressed streams
  uint32_t type = 0x80;           // 0x100 with the name "$EFS": an encrypted file's metadata
};

struct RecordSpec {
  uint64_t number = 0;
  uint16_t sequence = 1;
  bool inUse = true;
  bool isDir = false;
  uint64_t parent = 5;
  uint16_t parentSequence = 5;
  std::u16string name;
  uint32_t attributes = 0x20;
  std::vector<DataSpec> data;
  bool tornSector = false;        // leave the second sector's check value wrong
  std::vector<uint8_t> raw;       // when set: the finished record as it is, nothing built
};

inline void Put16(uint8_t* p, uint16_t v) { p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); }
inline void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i)); }
inline void Put64(uint8_t* p, uint64_t v) { for (int i = 0; i < 8; ++i) p[i] = (uint8_t)(v >> (8 * i)); }

// Encodes runs as mapping pairs: a header byte with the length's byte count in its low nibble and
// the offset's byte count in its high nibble, then the length, then the signed cluster distance
// from the previous non-sparse run. Example: {lcn 16, count 256} gives 12 00 01 10. A zero byte
// ends the list.
inline std::vector<uint8_t> EncodeRuns(const std::vector<Run>& runs) {
  std::vector<uint8_t> out;
  int64_t prev = 0;
  for (const Run& r : runs) {
    uint8_t len[8], off[8];
    int nl = 0, no = 0;
    for (uint64_t v = r.count; v || nl == 0; v >>= 8) len[nl++] = (uint8_t)v;
    // A set top bit would read as negative, so a zero byte is added: count 128 encodes as 80 00.
    if (len[nl - 1] & 0x80) len[nl++] = 0;
    // Sparse runs write no offset and leave prev alone, so the next real run's delta is taken from
    // the last real one.
    if (!r.sparse) {
      int64_t d = (int64_t)r.lcn - prev;
      prev = (int64_t)r.lcn;
      int64_t v = d;
      // Emits the fewest bytes whose top bit still carries the sign: going from lcn 100 to 50, the
      // delta -50 is the single byte CE, while +200 needs C8 00.
      do {
        off[no++] = (uint8_t)v;
        v >>= 8;
      } while (!((v == 0 && !(off[no - 1] & 0x80)) || (v == -1 && (off[no - 1] & 0x80))));
    }
    out.push_back((uint8_t)(nl | (no << 4)));
    out.insert(out.end(), len, len + nl);
    out.insert(out.end(), off, off + no);
  }
  out.push_back(0);
  return out;
}

class RecordBuilder {
 public:
  // Reserves one update sequence slot for the check value plus one per 512-byte sector. A
  // 1024-byte record gets 3 slots at 0x30, and its first attribute starts at 0x38, which is the
  // end 0x36 rounded up to 8.
  explicit RecordBuilder(uint32_t size) : rec_(size, 0), size_(size) {
    std::memcpy(rec_.data(), "FILE", 4);
    uint16_t usaCount = (uint16_t)(size / 512 + 1);
    Put16(&rec_[4], 0x30);
    Put16(&rec_[6], usaCount);
    Put16(&rec_[0x12], 1);
    off_ = (0x30 + 2 * usaCount + 7) & ~7u;
    Put16(&rec_[0x14], (uint16_t)off_);
    Put32(&rec_[0x1C], size);
  }
  void BaseRecord(uint64_t reference) { Put64(&rec_[0x20], reference); }
  // flags holds 1 for in use and 2 for a folder. Only the low 32 bits of number are stored.
  void Header(uint64_t number, uint16_t seq, uint16_t flags) {
    Put16(&rec_[0x10], seq);
    Put16(&rec_[0x16], flags);
    Put32(&rec_[0x2C], (uint32_t)number);
  }
  // Returns false when the attribute does not fit.
  bool Resident(uint32_t type, const std::u16string& name, const uint8_t* value, uint32_t length, uint16_t flags = 0) {
    // The name follows the 24-byte header and the value starts at the next multiple of 8. A
    // 72-byte value with no name takes 24 + 72 = 96 bytes.
    uint32_t nameOff = 24, valueOff = (uint32_t)((nameOff + name.size() * 2 + 7) & ~7u);
    uint32_t total = (valueOff + length + 7) & ~7u;
    // 8 bytes stay free for the end marker that Finish writes. On false nothing is written and
    // off_ is unchanged.
    if (off_ + total + 8 > size_) return false;
    uint8_t* p = &rec_[off_];
    Put32(p, type);
    Put32(p + 4, total);
    p[8] = 0;
    p[9] = (uint8_t)name.size();
    Put16(p + 10, (uint16_t)nameOff);
    Put16(p + 12, flags);
    // Ids count up per record; Finish stores the next free id at 0x28.
    Put16(p + 14, nextId_++);
    Put32(p + 16, length);
    Put16(p + 20, (uint16_t)valueOff);
    for (size_t i = 0; i < name.size(); ++i) Put16(p + nameOff + 2 * i, name[i]);
    if (length) std::memcpy(p + valueOff, value, length);
    off_ += total;
    return true;
  }
  bool NonResident(uint32_t type, const std::u16string& name, uint64_t size, const std::vector<Run>& runs, uint16_t flags = 0,
                   uint16_t compressionUnit = 0) {
    std::vector<uint8_t> enc = EncodeRuns(runs);
    uint32_t nameOff = 64, runsOff = (uint32_t)((nameOff + name.size() * 2 + 7) & ~7u);
    uint32_t total = (uint32_t)((runsOff + enc.size() + 7) & ~7u);
    if (off_ + total + 8 > size_) return false;
    // Sparse runs are counted too, since they take clusters of the stream.
    uint64_t clusters = 0;
    for (const Run& r : runs) clusters += r.count;
    uint8_t* p = &rec_[off_];
    Put32(p, type);
    Put32(p + 4, total);
    p[8] = 1;
    p[9] = (uint8_t)name.size();
    Put16(p + 10, (uint16_t)nameOff);
    Put16(p + 12, flags);
    Put16(p + 14, nextId_++);
    Put64(p + 16, 0);
    // Last VCN and allocated size come from the cluster total. Example: 64 records of 1024 bytes
    // at 4096 per cluster make 16 clusters, so last VCN is 15 and allocated size is 65536. With no
    // runs both are 0.
    Put64(p + 24, clusters ? clusters - 1 : 0);
    Put16(p + 32, (uint16_t)runsOff);
    Put16(p + 34, compressionUnit);
    // Reads the public clusterSize, so that field must be set before this call.
    Put64(p + 40, clusters * clusterSize);
    Put64(p + 48, size);
    Put64(p + 56, size);
    for (size_t i = 0; i < name.size(); ++i) Put16(p + nameOff + 2 * i, name[i]);
    std::memcpy(p + runsOff, enc.data(), enc.size());
    off_ += total;
    return true;
  }
  // Ends the record and applies the update sequence.
  std::vector<uint8_t>& Finish(bool torn = false) {
    // The marker and the used size must follow the last attribute. An attribute added after Finish
    // would lie past the used size, in sectors whose end bytes were already swapped.
    Put32(&rec_[off_], 0xFFFFFFFFu);
    Put32(&rec_[0x18], off_ + 8);
    Put16(&rec_[0x28], nextId_);
    const uint16_t usn = 0x0007;
    Put16(&rec_[0x30], usn);
    // For each sector, the real last two bytes are saved in slot i and replaced by the check value
    // 7, which a reader compares and then restores. With torn, sector 2 gets 8 instead, so its
    // check fails; a 512-byte record has no sector 2 and is unchanged.
    for (uint32_t i = 1; i <= size_ / 512; ++i) {
      uint8_t* end = &rec_[i * 512 - 2];
      rec_[0x30 + 2 * i] = end[0];
      rec_[0x30 + 2 * i + 1] = end[1];
      Put16(end, (torn && i == 2) ? (uint16_t)(usn + 1) : usn);
    }
    return rec_;
  }
  uint64_t clusterSize = 4096;

 private:
  std::vector<uint8_t> rec_;
  uint32_t size_;
  uint32_t off_;
  uint16_t nextId_ = 0;
};

inline std::vector<uint8_t> StandardInformation(uint32_t attributes) {
  std::vector<uint8_t> v(72, 0);
  // The same fixed value goes into all four time fields.
  const uint64_t t = 133000000000000000ull;
  for (int i = 0; i < 4; ++i) Put64(&v[8 * i], t);
  Put32(&v[32], attributes);
  return v;
}

inline std::vector<uint8_t> FileNameValue(uint64_t parentRef, const std::u16string& name, uint32_t flags, uint64_t size) {
  std::vector<uint8_t> v(66 + name.size() * 2, 0);
  Put64(&v[0], parentRef);
  const uint64_t t = 133000000000000000ull;
  for (int i = 0; i < 4; ++i) Put64(&v[8 + 8 * i], t);
  // Allocated size is rounded up to 4096 whatever the cluster size: 3000 gives 4096, and 0 stays
  // 0.
  Put64(&v[40], (size + 4095) & ~4095ull);
  Put64(&v[48], size);
  Put32(&v[56], flags);
  // Name length counts UTF-16 units; byte 65 is the namespace.
  v[64] = (uint8_t)name.size();
  v[65] = 3;  // Win32 and DOS
  for (size_t i = 0; i < name.size(); ++i) Put16(&v[66 + 2 * i], name[i]);
  return v;
}

// Index root value for an empty folder: it indexes file names (0x30) with collation 1 and
// 4096-byte blocks. Its node header at 16 holds one 16-byte last entry at 32, so both sizes are 32
// from the node header: 16 to the entries plus the one entry.
inline std::vector<uint8_t> EmptyIndexRoot(uint32_t clusterSize) {
  std::vector<uint8_t> v(48, 0);
  Put32(&v[0], 0x30);
  Put32(&v[4], 1);
  Put32(&v[8], 4096);
  // 512-byte clusters give 8 clusters per block; 4096 or more give 1.
  v[12] = (uint8_t)(clusterSize >= 4096 ? 1 : 4096 / clusterSize);
  Put32(&v[16], 16);  // entries offset
  Put32(&v[20], 32);  // index size
  Put32(&v[24], 32);  // allocated
  Put16(&v[32 + 8], 16);
  Put16(&v[32 + 12], 2);  // last entry
  return v;
}

// Builds one user record.
inline std::vector<uint8_t> BuildRecord(const RecordSpec& s, uint32_t recordSize, uint32_t clusterSize) {
  RecordBuilder b(recordSize);
  b.clusterSize = clusterSize;
  b.Header(s.number, s.sequence, (uint16_t)((s.inUse ? 1 : 0) | (s.isDir ? 2 : 0)));
  // 0x10000000 marks a folder in the standard information only; the file name gets s.attributes
  // without it.
  auto si = StandardInformation(s.attributes | (s.isDir ? 0x10000000u : 0));
  b.Resident(0x10, u"", si.data(), (uint32_t)si.size());
  uint64_t size = 0;
  // The file name's size is that of the unnamed 0x80 stream, the last one if several are given,
  // and 0 if there is none.
  for (const DataSpec& d : s.data)
    if (d.name.empty() && d.type == 0x80) size = d.resident ? d.bytes.size() : d.size;
  // The parent reference holds the record number in the low 48 bits and the sequence in the high
  // 16.
  auto fn = FileNameValue(s.parent | ((uint64_t)s.parentSequence << 48), s.name, s.attributes, size);
  b.Resident(0x30, u"", fn.data(), (uint32_t)fn.size());
  if (s.isDir) {
    auto ir = EmptyIndexRoot(clusterSize);
    b.Resident(0x90, u"$I30", ir.data(), (uint32_t)ir.size());
  }
  for (const DataSpec& d : s.data) {
    if (d.resident)
      b.Resident(d.type, d.name, d.bytes.data(), (uint32_t)d.bytes.size(), d.flags);
    else
      b.NonResident(d.type, d.name, d.size, d.runs, d.flags, d.compressionUnit);
  }
  // Finish returns the builder's buffer by reference; the return type copies it out before b goes
  // away.
  return b.Finish(s.tornSector);
}

// The volume: system records 0-15 and then what `user(recordNumber)` returns for each further
// record (nothing: an unused, zeroed record). Output goes through `write(offset, bytes, length)`.
struct VolumeSpec {
  uint32_t clusterSize = 4096;
  uint32_t recordSize = 1024;
  uint64_t recordCount = 64;
  uint64_t clusterCount = 4096;
  uint64_t mftLcn = 16;
  // Clusters marked in use in $Bitmap besides the system areas.
  std::vector<Run> usedClusters;
};

class VolumeWriter {
 public:
  using WriteFn = std::function<void(uint64_t offset, const uint8_t* bytes, size_t length)>;
  VolumeWriter(const VolumeSpec& desc, WriteFn write) : s_(desc), write_(std::move(write)) {}

  // After mftLcn come the records, $Bitmap, the record bitmap, $UpCase, then data, each in whole
  // clusters. With the defaults: 16 MFT clusters from 16, $Bitmap at 32, the record bitmap at 33,
  // 32 $UpCase clusters from 34, and data from 66.
  uint64_t MftClusters() const { return (s_.recordCount * s_.recordSize + s_.clusterSize - 1) / s_.clusterSize; }
  uint64_t BitmapLcn() const { return s_.mftLcn + MftClusters(); }
  uint64_t BitmapClusters() const { return ((s_.clusterCount + 7) / 8 + s_.clusterSize - 1) / s_.clusterSize; }
  uint64_t MftBitmapLcn() const { return BitmapLcn() + BitmapClusters(); }
  uint64_t MftBitmapClusters() const { return ((s_.recordCount + 7) / 8 + s_.clusterSize - 1) / s_.clusterSize; }
  uint64_t UpcaseLcn() const { return MftBitmapLcn() + MftBitmapClusters(); }
  uint64_t UpcaseClusters() const { return (131072 + s_.clusterSize - 1) / s_.clusterSize; }
  // First cluster free for file data.
  uint64_t FirstDataLcn() const { return UpcaseLcn() + UpcaseClusters(); }

  // user fills desc for records 16 and up, and returns false to leave a record zeroed and free.
  // Writes go out as boot sector, $UpCase, record chunks, record bitmap, $Bitmap, then the backup
  // boot sector.
  void Write(const std::function<bool(uint64_t number, RecordSpec& desc)>& user) {
    const uint64_t cs = s_.clusterSize;
    // Boot sector.
    std::vector<uint8_t> boot(512, 0);
    boot[0] = 0xEB; boot[1] = 0x52; boot[2] = 0x90;
    std::memcpy(&boot[3], "NTFS    ", 8);
    Put16(&boot[0x0B], 512);
    boot[0x0D] = (uint8_t)(cs / 512);
    boot[0x15] = 0xF8;
    // The count leaves out the last sector, which holds the backup boot sector.
    Put64(&boot[0x28], s_.clusterCount * (cs / 512) - 1);
    Put64(&boot[0x30], s_.mftLcn);
    Put64(&boot[0x38], 2);
    // Record size in clusters when it is at least one cluster, otherwise a negative power of two:
    // 1024 bytes gives -10, stored as F6.
    boot[0x40] = (uint8_t)(int8_t)(s_.recordSize >= cs ? s_.recordSize / cs : -(int)Log2(s_.recordSize));
    boot[0x44] = 1;
    Put64(&boot[0x48], 0x1234567890ABCDEFull);
    boot[510] = 0x55; boot[511] = 0xAA;
    write_(0, boot.data(), boot.size());
    // $UpCase: the identity table with ASCII folded, enough for readers that load it.
    std::vector<uint8_t> upcase(131072);
    // Only a-z map to A-Z; every other code unit maps to itself.
    for (uint32_t c = 0; c < 65536; ++c) Put16(&upcase[2 * c], (uint16_t)(c >= 'a' && c <= 'z' ? c - 32 : c));
    write_(UpcaseLcn() * cs, upcase.data(), upcase.size());
    // The records, written in chunks.
    std::vector<uint8_t> chunk;
    const uint64_t perChunk = 4096;
    std::vector<uint8_t> mftBitmap((size_t)((s_.recordCount + 7) / 8), 0);
    // Records go out 4096 at a time so memory stays bounded: 1,000,000 records take 245 writes,
    // the last one holding 576 records.
    for (uint64_t first = 0; first < s_.recordCount; first += perChunk) {
      uint64_t n = std::min(perChunk, s_.recordCount - first);
      chunk.assign((size_t)(n * s_.recordSize), 0);
      for (uint64_t i = 0; i < n; ++i) {
        uint64_t no = first + i;
        std::vector<uint8_t> rec;
        bool inUse = false;
        if (no < 16) {
          rec = SystemRecord(no);
          inUse = true;
        } else {
          RecordSpec desc;
          desc.number = no;
          if (user(no, desc)) {
            // A raw record is copied as given, with no update sequence applied.
            rec = desc.raw.empty() ? BuildRecord(desc, s_.recordSize, s_.clusterSize) : desc.raw;
            // A deleted record is still written, but only records in use get a bit in the record
            // bitmap.
            inUse = desc.inUse;
          }
        }
        if (inUse) mftBitmap[(size_t)(no / 8)] |= (uint8_t)(1u << (no % 8));
        if (!rec.empty()) std::memcpy(&chunk[(size_t)(i * s_.recordSize)], rec.data(), rec.size());
      }
      write_(s_.mftLcn * cs + first * s_.recordSize, chunk.data(), chunk.size());
    }
    write_(MftBitmapLcn() * cs, mftBitmap.data(), mftBitmap.size());
    // $Bitmap: system areas plus what the caller marks.
    std::vector<uint8_t> bitmap((size_t)((s_.clusterCount + 7) / 8), 0);
    auto mark = [&](uint64_t lcn, uint64_t count) {
      // Marks stop at clusterCount, so any part of a run past the volume's end is dropped.
      for (uint64_t c = lcn; c < lcn + count && c < s_.clusterCount; ++c) bitmap[(size_t)(c / 8)] |= (uint8_t)(1u << (c % 8));
    };
    mark(0, FirstDataLcn());
    // Clusters of deleted files stay free unless the caller lists them in usedClusters.
    for (const Run& r : s_.usedClusters) mark(r.lcn, r.count);
    write_(BitmapLcn() * cs, bitmap.data(), bitmap.size());
    // The last sector holds the backup boot sector.
    write_(s_.clusterCount * cs - 512, boot.data(), boot.size());
  }

 private:
  // Floor of log2; both 0 and 1 give 0.
  static unsigned Log2(uint32_t v) {
    unsigned n = 0;
    while (v > 1) v >>= 1, ++n;
    return n;
  }

  std::vector<uint8_t> SystemRecord(uint64_t no) {
    static const char16_t* const kNames[16] = {u"$MFT", u"$MFTMirr", u"$LogFile", u"$Volume", u"$AttrDef", u".",
                                               u"$Bitmap", u"$Boot", u"$BadClus", u"$Secure", u"$UpCase", u"$Extend",
                                               u"$Reserved12", u"$Reserved13", u"$Reserved14", u"$Reserved15"};
    RecordBuilder b(s_.recordSize);
    b.clusterSize = s_.clusterSize;
    bool dir = no == 5 || no == 11;
    // The sequence equals the record number, except 1 for record 0. The root therefore has
    // sequence 5, the default parentSequence.
    b.Header(no, no == 0 ? 1 : (uint16_t)no, (uint16_t)(1 | (dir ? 2 : 0)));
    auto si = StandardInformation(0x06 | (dir ? 0x10000000u : 0));
    b.Resident(0x10, u"", si.data(), (uint32_t)si.size());
    auto fn = FileNameValue(5 | (5ull << 48), kNames[no], 0x06, 0);
    b.Resident(0x30, u"", fn.data(), (uint32_t)fn.size());
    const uint64_t cs = s_.clusterSize;
    switch (no) {
      case 0:
        // $MFT data spans the whole record table, and its bitmap attribute (0xB0) points at the
        // record bitmap.
        b.NonResident(0x80, u"", s_.recordCount * s_.recordSize, {{s_.mftLcn, MftClusters()}});
        b.NonResident(0xB0, u"", (s_.recordCount + 7) / 8, {{MftBitmapLcn(), MftBitmapClusters()}});
        break;
      case 1:
        b.NonResident(0x80, u"", 4 * s_.recordSize, {{s_.mftLcn, (4 * s_.recordSize + cs - 1) / cs}});
        break;
      case 3: {
        // 8 zero bytes, then major version 3 and minor version 1, with zero flags.
        uint8_t vi[12] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0, 0};
        b.Resident(0x70, u"", vi, sizeof vi);
        b.Resident(0x80, u"", nullptr, 0);
        break;
      }
      case 5:
      case 11: {
        auto ir = EmptyIndexRoot(s_.clusterSize);
        b.Resident(0x90, u"$I30", ir.data(), (uint32_t)ir.size());
        break;
      }
      case 6:
        b.NonResident(0x80, u"", (s_.clusterCount + 7) / 8, {{BitmapLcn(), BitmapClusters()}});
        break;
      case 7:
        // Covers the first 8192 bytes from cluster 0, which is 2 clusters at 4096.
        b.NonResident(0x80, u"", 8192, {{0, (8192 + cs - 1) / cs}});
        break;
      case 10:
        b.NonResident(0x80, u"", 131072, {{UpcaseLcn(), UpcaseClusters()}});
        break;
      default:
        b.Resident(0x80, u"", nullptr, 0);
        break;
    }
    return b.Finish();
  }

  VolumeSpec s_;
  WriteFn write_;
};

}  // namespace ntfswriter
