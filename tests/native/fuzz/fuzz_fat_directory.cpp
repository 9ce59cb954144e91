// FAT boot sectors and directory entries (long names of live and deleted entries).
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
  ParseDirectory(data, size, !fat32, true, out);
  return 0;
}
