// exFAT boot sectors and folder bytes (entry sets of live and deleted files, bitmap entries).
#include <cstdint>
#include <vector>

#include "ExFat.h"

using namespace undel::exfat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Boot boot;
  ParseBoot(data, size, boot);
  std::vector<DirEntry> out;
  std::vector<BitmapRef> bitmaps;
  ParseDirectory(data, size, false, out, &bitmaps);
  out.clear();
  ParseDirectory(data, size, true, out);
  out.clear();
  ParseDirectory(data, size, true, out, nullptr, true);
  return 0;
}
