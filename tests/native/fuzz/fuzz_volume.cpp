// A whole volume image in memory: detection, MFT walk or folder walk, tree building, and
// reading every stream that was found, and the raw export of every encrypted file.
#include <cstdint>
#include <vector>

#include "EfsRaw.h"
#include "Model.h"

using namespace undel;

// The same bytes without in-place views: the scan then reads its table in blocks.
class BlockSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  const uint8_t* View(uint64_t, size_t) override { return nullptr; }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both ways of reading the table, half the inputs each.
  MemorySource mapped(data, size);
  BlockSource blocks(data, size);
  ISource& src = size % 2 ? static_cast<ISource&>(blocks) : mapped;
  Volume v;
  Scan(src, v);
  std::vector<uint8_t> buf(4096);
  for (size_t i = 0; i < v.entries.size(); ++i) {
    EntryPath(v, (uint32_t)i);
    for (const Stream& s : v.entries[i].streams) ReadStream(src, s, 0, buf.data(), buf.size());
    EncryptedExport x;
    if (!x.Start(v.entries[i], v.clusterSize)) continue;
    size_t got = 0;
    uint64_t counted = 0;
    for (int piece = 0; piece < 64 && x.Next(src, buf.data(), buf.size(), got, counted) && got; ++piece) {
    }
  }
  return 0;
}
