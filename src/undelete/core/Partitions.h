#pragma once
// Whole-disk images: the partition table at their start (MBR with its chain of extended boot
// records, or GPT behind a protective MBR) and the file system each partition holds. Every
// length and count read from the disk is checked before use; a damaged table gives what can be
// trusted of it and a note of what was wrong.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Model.h"
#include "Source.h"

namespace undel {

// A file system recognised by its boot sector, and where its clusters are numbered from.
struct FileSystemInfo {
  FsType type = FsType::Unknown;
  uint32_t clusterSize = 0;
  uint64_t clusterBase = 0;  // NTFS: 0, the byte offset of cluster 0; FAT and exFAT: of cluster 2
};
// Recognises NTFS, exFAT and FAT12/16/32 from the first 512 bytes of a volume.
bool DetectFileSystem(const uint8_t* boot, size_t size, FileSystemInfo& info);

// The bytes [offset, offset + length) of another source, seen as a source of their own: one
// partition of a disk image. Reads beyond its end fail, so a partition's scan never strays into
// the next one.
class OffsetSource : public ISource {
 public:
  OffsetSource(ISource& base, uint64_t offset, uint64_t length) : base_(base), offset_(offset), length_(length) {}
  bool Read(uint64_t offset, void* buffer, size_t length) override {
    if (offset > length_ || length > length_ - offset) return false;
    return base_.Read(offset_ + offset, buffer, length);
  }
  uint64_t Size() const override { return length_; }
  const uint8_t* View(uint64_t offset, size_t length) override {
    if (offset > length_ || length > length_ - offset) return nullptr;
    return base_.View(offset_ + offset, length);
  }

 private:
  ISource& base_;
  uint64_t offset_, length_;
};

namespace part {

enum class Scheme { None, Mbr, Gpt };

struct Partition {
  // As the partition is named to the user: MBR 1-4 for the primary entries, 5 and on for the
  // logical partitions in the order of their chain; GPT the entry's place in the array from 1.
  uint32_t number = 0;
  uint64_t offset = 0;  // bytes from the start of the disk
  uint64_t length = 0;  // bytes, held to the end of the disk
  uint8_t mbrType = 0;  // MBR type byte; 0 on GPT
  uint8_t typeGuid[16] = {};  // GPT type, as stored; zero on MBR
  std::u16string name;  // GPT partition name
};

struct Table {
  Scheme scheme = Scheme::None;
  uint32_t sectorSize = 512;
  std::vector<Partition> partitions;  // in table order; extended containers and empty entries left out
  std::string problems;  // what was found damaged or left out, for the log; empty when all is well
};

// Reads the partition table at the start of `disk` (whose size must be known). False when the
// disk starts with no partition table at all; true with an empty list when a table is there but
// names no usable partition.
bool ReadTable(ISource& disk, Table& table);

// The parsers behind ReadTable, for tests and the fuzzer.
struct MbrEntry {
  uint8_t status = 0;
  uint8_t type = 0;
  uint32_t firstLba = 0;
  uint32_t sectors = 0;
};
// The four entries of a master or extended boot record; false without the 55 AA signature or
// with an entry whose status byte is neither 0 nor 0x80 (then the sector is no boot record).
bool ParseMbr(const uint8_t* sector, size_t size, MbrEntry (&entries)[4]);

struct GptHeader {
  uint64_t myLba = 0, alternateLba = 0;
  uint64_t firstUsableLba = 0, lastUsableLba = 0;
  uint64_t entriesLba = 0;
  uint32_t entryCount = 0, entrySize = 0;
  uint32_t entriesCrc = 0;
};
// A GPT header sector: signature, header size, its CRC and bounded entry geometry.
bool ParseGptHeader(const uint8_t* sector, size_t size, GptHeader& header);

// CRC-32 as GPT uses it (IEEE 802.3, reflected).
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0);

// "MBR", "GPT" or "none".
const char* SchemeName(Scheme s);
// A short description of the partition's type for messages, e.g. "type 0x83" or "Linux
// filesystem".
std::string TypeName(const Partition& p);

}  // namespace part
}  // namespace undel
