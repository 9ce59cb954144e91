#pragma once
// An open volume of the engine: a drive's raw volume or an image file, and the file systems on
// it. A volume or a partition image holds one; a whole-disk image holds one per partition the
// scanner reads, found through the partition table at its start.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Model.h"
#include "Partitions.h"
#include "undelete/engine/VolumeReader.h"

namespace engine {

struct FileSystemPart {
  int tableIndex = -1;   // in EngineVolume::table.partitions; -1 without a table
  std::wstring folder;   // its folder below the snapshot's root; empty without a table
  undel::FileSystemInfo fs;
  std::unique_ptr<undel::OffsetSource> window;  // the partition's bytes; null: the whole volume

  // The byte offset, within the part, of a cluster as the file system numbers it.
  uint64_t ClusterOffset(uint64_t cluster) const {
    if (fs.type == undel::FsType::Ntfs) return cluster * fs.clusterSize;
    return fs.clusterBase + (cluster - 2) * fs.clusterSize;
  }
};

struct EngineVolume {
  std::unique_ptr<VolumeReader> source;
  undel::part::Table table;           // scheme None: the volume is one file system
  std::vector<FileSystemPart> parts;  // at least one while open
  std::wstring tableNotes;
  // What GetVolumeClusterSize reports and ReadStreamClusters counts in: the largest cluster of
  // the file systems on it, at most kMaxReadUnit, so that the program's reads of 256 KiB hold
  // whole units even on volumes of larger clusters.
  uint32_t readUnit = 0;
  std::mutex lock;  // one read at a time through the shared file pointer

  undel::ISource& SourceOf(const FileSystemPart& p) { return p.window ? static_cast<undel::ISource&>(*p.window) : *source; }
};

constexpr uint32_t kMaxReadUnit = 256 * 1024;

// Opens `rootPath` ("X:\" for a drive, else an image file) into `v`. Images that start with a
// partition table open with the file systems of their partitions. False, with the engine's error
// naming what was found, when no file system the scanner reads is there.
bool OpenEngineVolume(EngineVolume& v, const std::wstring& rootPath);

// "Partition 2 (NTFS)": how a partition is named in paths and messages.
std::wstring PartitionFolderName(uint32_t number, undel::FsType type);

std::wstring Widen(const std::string& ascii);

}  // namespace engine
