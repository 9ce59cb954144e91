#pragma once
// FAT12/16/32: boot sector and directory entries with long-name reassembly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Model.h"

namespace undel::fat {

struct Boot {
  FsType type = FsType::Unknown;
  uint32_t bytesPerSector = 0;
  uint32_t clusterSize = 0;
  uint32_t fatCount = 0;
  uint32_t rootEntries = 0;
  uint32_t rootCluster = 0;     // FAT32
  uint64_t fatOffset = 0;       // bytes
  uint64_t fatBytes = 0;        // one copy
  uint64_t rootOffset = 0;      // FAT12/16 fixed root folder
  uint64_t rootBytes = 0;
  uint64_t dataOffset = 0;      // cluster 2
  uint32_t clusterCount = 0;    // data clusters
  uint64_t totalSectors = 0;
};
bool ParseBoot(const uint8_t* p, size_t size, Boot& boot);

struct DirEntry {
  std::u16string name;       // long name when one belongs to the entry, else the short name
  std::u16string shortName;
  uint8_t attributes = 0;
  bool deleted = false;
  bool encrypted = false;    // marked as encrypted by Windows (EFS on FAT)
  uint32_t firstCluster = 0;
  uint32_t size = 0;
  uint64_t created = 0, modified = 0, accessed = 0;  // FILETIME
  size_t position = 0;  // byte offset of the short entry in the parsed buffer
};

// Checksum of an 11-byte short name as stored in its long-name entries.
uint8_t ShortNameChecksum(const uint8_t* name11);

// Parses the entries of one folder's bytes; "." and ".." and volume labels are left out.
// `allDeleted` treats every entry as deleted (entries inside a deleted folder).
// Returns true when the end-of-folder marker was seen.
bool ParseDirectory(const uint8_t* p, size_t size, bool fat32, bool allDeleted, std::vector<DirEntry>& out);

// DOS date and time (local time, taken as UTC) to FILETIME; 0 for an invalid date.
uint64_t DosTimeToFileTime(uint16_t date, uint16_t time, uint8_t tenths = 0);

}  // namespace undel::fat
