// One MFT record: fixups, header, attribute walk, run lists, $FILE_NAME and $ATTRIBUTE_LIST;
// the same bytes as a boot sector and as LZNT1-compressed data.
#include <cstdint>
#include <vector>

#include "Model.h"
#include "Ntfs.h"

using namespace undel::ntfs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> rec(data, data + size);
  ApplyFixups(rec.data(), rec.size());
  RecordHeader h;
  if (ParseRecordHeader(rec.data(), rec.size(), h)) {
    ForEachAttribute(rec.data(), rec.size(), h, [](const Attribute& a) {
      std::vector<Run> runs;
      if (a.nonResident) DecodeRunlist(a.runs, a.runsLength, a.startVcn, runs);
      if (!a.nonResident && a.type == kAttrFileName) {
        FileName fn;
        ParseFileName(a.value, a.valueLength, fn);
      }
      if (!a.nonResident && a.type == kAttrAttributeList) {
        std::vector<AttributeListEntry> list;
        ParseAttributeList(a.value, a.valueLength, list);
      }
      return true;
    });
  }
  // The raw bytes as a run list and an attribute list too.
  std::vector<Run> runs;
  DecodeRunlist(data, size, 0, runs);
  std::vector<AttributeListEntry> list;
  ParseAttributeList(data, size, list);
  Boot boot;
  ParseBoot(data, size, boot);
  // Compressed data of one unit.
  std::vector<uint8_t> unit(65536);
  undel::DecompressLznt1(data, size, unit.data(), unit.size());
  return 0;
}
