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
// `allDeleted` treats every entry as deleted (entries inside a deleted folder). `midFolder`: the
// bytes are a cluster read without the ones before it, so a name's first parts may be missing.
// Returns true when the end-of-folder marker was seen.
bool ParseDirectory(const uint8_t* p, size_t size, bool fat32, bool allDeleted, std::vector<DirEntry>& out,
                    bool midFolder = false);

// How a cluster's bytes read as folder entries. Clusters the table no longer links to a folder
// (the later clusters of a deleted folder, free clusters) are taken as folder data only when
// every 32-byte slot is a plausible short entry, long-name part or free slot.
enum class FolderLook { NotFolder, Empty, Entries };
struct FolderLimits {
  bool fat32 = false;
  uint32_t clusterCount = 0;  // data clusters: first clusters lie in 2 .. clusterCount + 1
  uint32_t clusterSize = 0;
};
// `self` is the cluster the bytes come from: a "." entry at the start must name it.
// `deletedEntries`, when given, gets the number of short entries marked deleted.
FolderLook LookAsFolder(const uint8_t* p, size_t size, const FolderLimits& limits, uint32_t self,
                        size_t* deletedEntries = nullptr);

// DOS date and time (local time, taken as UTC) to FILETIME; 0 for an invalid date.
uint64_t DosTimeToFileTime(uint16_t date, uint16_t time, uint8_t tenths = 0);

}  // namespace undel::fat
