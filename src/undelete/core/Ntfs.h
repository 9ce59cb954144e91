#pragma once
// NTFS on-disk structures: boot sector, file records with their update sequence (fixups),
// attributes, run lists, $FILE_NAME and $ATTRIBUTE_LIST. Each parser takes a byte range and
// checks every length read from the disk against it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace undel::ntfs {

constexpr uint32_t kAttrStandardInformation = 0x10;
constexpr uint32_t kAttrAttributeList = 0x20;
constexpr uint32_t kAttrFileName = 0x30;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrLoggedUtilityStream = 0x100;  // named "$EFS": an encrypted file's keys
constexpr uint32_t kAttrEnd = 0xFFFFFFFFu;

constexpr uint16_t kRecordInUse = 0x0001;
constexpr uint16_t kRecordIsDirectory = 0x0002;

constexpr uint16_t kAttrFlagCompressed = 0x0001;
constexpr uint16_t kAttrFlagEncrypted = 0x4000;
constexpr uint16_t kAttrFlagSparse = 0x8000;

constexpr uint64_t kRefRecordMask = 0x0000FFFFFFFFFFFFull;

struct Boot {
  uint32_t bytesPerSector = 0;
  uint32_t clusterSize = 0;
  uint32_t recordSize = 0;
  uint64_t totalSectors = 0;
  uint64_t clusterCount = 0;
  uint64_t mftLcn = 0;
};
bool ParseBoot(const uint8_t* p, size_t size, Boot& boot);

// Checks and undoes the update sequence of a multi-sector record in place.
// False when the header is damaged or a sector was torn (its check value does not match).
bool ApplyFixups(uint8_t* record, size_t size);

struct RecordHeader {
  uint16_t sequence = 0;
  uint16_t flags = 0;
  uint16_t firstAttribute = 0;
  uint32_t bytesUsed = 0;
  uint64_t baseRecord = 0;  // file reference of the base record; 0 for a base record
};
bool ParseRecordHeader(const uint8_t* record, size_t size, RecordHeader& header);

struct Attribute {
  uint32_t type = 0;
  uint16_t flags = 0;
  uint16_t id = 0;
  bool nonResident = false;
  const uint8_t* nameBytes = nullptr;  // little-endian UTF-16, `nameLength` characters
  uint8_t nameLength = 0;
  // resident
  const uint8_t* value = nullptr;
  uint32_t valueLength = 0;
  // non-resident
  uint64_t startVcn = 0, lastVcn = 0, allocatedSize = 0, realSize = 0, initializedSize = 0;
  uint16_t compressionUnit = 0;
  const uint8_t* runs = nullptr;
  size_t runsLength = 0;
};
// Reads one attribute header at `p` (`room` bytes up to the record's used end) into `a`;
// `length` gets the attribute's length. False when the header is damaged.
bool ParseAttribute(const uint8_t* p, size_t room, Attribute& a, uint32_t& length);

// Calls `visit` for each attribute of a fixed-up record until the end marker, a damaged
// attribute, or `visit` returning false. Returns false when damage stopped the walk.
// A template so that the scanner's visitor is inlined: it runs for every record kept.
template <typename Visit>
bool ForEachAttribute(const uint8_t* record, size_t size, const RecordHeader& header, Visit&& visit) {
  size_t end = header.bytesUsed < size ? header.bytesUsed : size;
  size_t off = header.firstAttribute;
  while (off <= end && end - off >= 4) {
    const uint8_t* p = record + off;
    if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF) return true;  // the end marker
    Attribute a;
    uint32_t length = 0;
    if (!ParseAttribute(p, end - off, a, length)) return false;
    if (!visit(static_cast<const Attribute&>(a))) return true;
    off += length;
  }
  return false;
}

struct Run {
  uint64_t vcn = 0;
  uint64_t lcn = 0;
  uint64_t count = 0;
  bool sparse = false;
};
// Decodes mapping pairs starting at startVcn. False on a malformed pair (runs decoded so far stay).
bool DecodeRunlist(const uint8_t* p, size_t size, uint64_t startVcn, std::vector<Run>& runs);

// A $FILE_NAME value; the name as stored (little-endian UTF-16, `nameChars` characters) is
// left inside the parsed value.
struct FileNameFields {
  uint64_t parent = 0;  // file reference
  uint64_t created = 0, modified = 0, accessed = 0;
  uint64_t realSize = 0;
  uint32_t flags = 0;
  uint8_t nameSpace = 0;  // 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS
  uint8_t nameChars = 0;
  const uint8_t* nameBytes = nullptr;
};
bool ParseFileNameFields(const uint8_t* value, size_t size, FileNameFields& fileName);

// The same with the name decoded.
struct FileName : FileNameFields {
  std::u16string name;
};
bool ParseFileName(const uint8_t* value, size_t size, FileName& fileName);

struct AttributeListEntry {
  uint32_t type = 0;
  uint64_t startVcn = 0;
  uint64_t reference = 0;
  uint16_t id = 0;
  std::u16string name;
};
bool ParseAttributeList(const uint8_t* p, size_t size, std::vector<AttributeListEntry>& entries);

}  // namespace undel::ntfs
