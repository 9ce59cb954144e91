#pragma once
// exFAT: boot sector, directory entry sets (File, Stream Extension, File Name) and the scan.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Model.h"

namespace undel::exfat {

struct Boot {
  uint32_t bytesPerSector = 0;
  uint32_t clusterSize = 0;
  uint64_t volumeBytes = 0;
  uint64_t fatOffset = 0;    // bytes, of the active table
  uint64_t fatBytes = 0;     // one table
  uint64_t heapOffset = 0;   // bytes, cluster 2
  uint32_t clusterCount = 0; // clusters in the heap that the table can describe
  uint32_t rootCluster = 0;
  uint8_t activeFat = 0;     // 1 only on volumes that keep two tables
};
bool ParseBoot(const uint8_t* p, size_t size, Boot& boot);

// Entry types with the in-use bit (0x80) set; a deleted entry keeps the type with the bit clear.
enum : uint8_t {
  kTypeBitmap = 0x81,
  kTypeUpcase = 0x82,
  kTypeLabel = 0x83,
  kTypeFile = 0x85,
  kTypeStream = 0xC0,
  kTypeName = 0xC1,
  kInUse = 0x80,
};

// File attributes: the bits the format defines (read-only, hidden, system, folder, archive), and
// the system's encrypted attribute.
constexpr uint16_t kAttrDefined = 0x0037;
constexpr uint16_t kAttrEncrypted = 0x4000;

struct DirEntry {
  std::u16string name;
  uint16_t attributes = 0;   // as stored
  uint16_t reserved = 0;     // the field after the attributes
  bool deleted = false;
  bool encrypted = false;    // see MarkedEncrypted
  bool noFatChain = false;   // the data lies in one run from the first cluster
  uint32_t firstCluster = 0;
  uint64_t dataLength = 0;
  uint64_t validLength = 0;
  uint64_t created = 0, modified = 0, accessed = 0;  // FILETIME, UTC where the volume says how
  size_t position = 0;       // byte offset of the File entry in the parsed buffer
};

// Where the allocation bitmap of a volume lies (from the root folder's bitmap entries).
struct BitmapRef {
  uint8_t which = 0;  // 0: first table's bitmap, 1: second's
  uint32_t firstCluster = 0;
  uint64_t length = 0;
};

// Parses one folder's bytes into entry sets; sets whose parts do not fit together are skipped.
// `allDeleted` treats every set as deleted (entries inside a deleted folder). Bitmap entries are
// reported in `bitmaps` when it is given. `checkSums` also skips sets whose checksum does not
// match (with the in-use marks a deletion cleared put back): for bytes that may be other data.
// Returns true when the end-of-folder marker was seen.
bool ParseDirectory(const uint8_t* p, size_t size, bool allDeleted, std::vector<DirEntry>& out,
                    std::vector<BitmapRef>* bitmaps = nullptr, bool checkSums = false);

// A 32-bit exFAT timestamp with its 10 ms increment and UTC offset byte to FILETIME; 0 for an
// invalid date. Without a valid offset the local time is taken as UTC.
uint64_t TimestampToFileTime(uint32_t stamp, uint8_t increment10ms, uint8_t utcOffset);

// Whether Windows marked the entry as encrypted (EFS on exFAT).
bool MarkedEncrypted(const DirEntry& d);

// The checksum of an entry set, over all its entries except the checksum field itself.
uint16_t SetChecksum(const uint8_t* set, size_t entries);

}  // namespace undel::exfat

namespace undel {
ScanStatus ScanExFat(ISource& source, Volume& volume, const ScanOptions& options);
}  // namespace undel
