// A whole disk image in memory as the engine opens it: its partition table (MBR, extended chain,
// GPT and its backup), then the scan of each partition whose first sector names a file system,
// confined to that partition. Every partition must lie inside the disk.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Partitions.h"

using namespace undel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource disk(data, size);
  part::Table table;
  if (part::ReadTable(disk, table)) {
    for (const part::Partition& p : table.partitions) {
      if (p.offset >= size || p.length > size - p.offset || p.length == 0) abort();
      OffsetSource volume(disk, p.offset, p.length);
      uint8_t boot[512];
      FileSystemInfo info;
      if (volume.Read(0, boot, sizeof boot) && DetectFileSystem(boot, sizeof boot, info)) {
        Volume v;
        Scan(volume, v);
        std::vector<uint8_t> buf(4096);
        for (const Entry& e : v.entries)
          for (const Stream& st : e.streams) ReadStream(volume, st, 0, buf.data(), buf.size());
      }
      part::TypeName(p);
    }
  }
  part::MbrEntry entries[4];
  part::ParseMbr(data, size, entries);
  part::GptHeader header;
  part::ParseGptHeader(data, size, header);
  return 0;
}
