// FAT boot sectors and directory entries (long names of live and deleted entries), and the
// check whether a cluster's bytes read as folder entries.
#include <cstdint>
#include <vector>

#include "Fat.h"

using namespace undel::fat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Boot boot;
  ParseBoot(data, size, boot);
  std::vector<DirEntry> out;
  bool fat32 = size && (data[0] & 1);
  ParseDirectory(data, size, fat32, false, out);
  out.clear();
  ParseDirectory(data, size, !fat32, true, out, size && (data[0] & 2));
  // Limits from the first bytes (the rest is the cluster), small and huge volumes alike.
  if (size >= 8) {
    FolderLimits limits;
    limits.fat32 = fat32;
    limits.clusterCount = (uint32_t)data[1] | ((uint32_t)data[2] << 8) | ((uint32_t)data[3] << 16) | ((uint32_t)data[4] << 24);
    limits.clusterSize = 512u << (data[5] % 8);
    size_t deleted = 0;
    const uint32_t self = data[6] | ((uint32_t)data[7] << 8);
    LookAsFolder(data + 8, size - 8, limits, self, &deleted);
    LookAsFolder(data + 8, size - 8, limits, 0);
  }
  return 0;
}
