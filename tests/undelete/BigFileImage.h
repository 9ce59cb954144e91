#pragma once
// A synthetic NTFS volume of 4 KB clusters with one deleted file "big.bin" of four transfer
// blocks (1 MB) at the end of the volume; its bytes are a counting pattern. Cut after
// (kBigLcn + 128) clusters, the file's third block is missing.
#include <algorithm>
#include <cstdint>
#include <string>

#include "NtfsImageWriter.h"

namespace {
constexpr uint64_t kBigLcn = 700, kBigClusters = 256;
inline std::string BigFileBytes() {
  std::string data(kBigClusters * 4096, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = (char)((i / 4096 * 7 + i) & 0xFF);
  return data;
}
inline std::string BigFileImage() {
  namespace nw = ntfswriter;
  nw::VolumeSpec desc;
  desc.clusterSize = 4096;
  desc.recordCount = 64;
  desc.clusterCount = 1024;
  std::string image(desc.clusterCount * desc.clusterSize, '\0');
  nw::VolumeWriter w(desc, [&](uint64_t off, const uint8_t* p, size_t n) { std::copy(p, p + n, image.begin() + off); });
  w.Write([&](uint64_t no, nw::RecordSpec& r) {
    if (no != 16) return false;
    r.inUse = false;
    r.name = u"big.bin";
    r.data.push_back({u"", false, {}, kBigClusters * 4096, {{kBigLcn, kBigClusters}}, 0});
    return true;
  });
  const std::string data = BigFileBytes();
  std::copy(data.begin(), data.end(), image.begin() + kBigLcn * 4096);
  return image;
}
inline std::string CutBigFileImage() { return BigFileImage().substr(0, (kBigLcn + 128) * 4096); }
}  // namespace
