#include "jumplists/nogui_DestList.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

uint16_t ReadU16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }
uint64_t ReadU64(const uint8_t* p) { return (uint64_t)ReadU32(p) | ((uint64_t)ReadU32(p + 4) << 32); }

struct TLayout {
  size_t FileTimeAt;
  size_t LengthAt;
  size_t PathAt;       // also the size of the fixed part
  size_t Trailer;      // bytes after a non-empty path
};
constexpr TLayout kWin7{100, 112, 114, 0};
constexpr TLayout kWin10{100, 128, 130, 4};
constexpr size_t kWin7CountAt = 96;    // float32
constexpr size_t kWin10CountAt = 116;  // uint32

}  // namespace

TDestListLayout DestListLayoutOf(uint32_t version) {
  switch (version) {
    case 1: return TDestListLayout::Win7;
    // Windows 10 writes 3 and 4, Windows 11 5 and 6; the entries keep the same shape.
    case 3: case 4: case 5: case 6: return TDestListLayout::Win10;
    default: return TDestListLayout::None;
  }
}

uint32_t DestListFloatCount(float f) {
  if (std::isnan(f)) return 1;
  // nearbyint follows the current rounding mode, which is to-nearest-even unless someone changed it.
  double r = std::nearbyint((double)f);
  if (r < 1.0) return 1;
  if (r >= 4294967295.0) return 0xFFFFFFFFu;
  return (uint32_t)r;
}

TDestListWalk WalkDestList(const uint8_t* data, size_t size, const std::function<void(const TDestListEntry&)>& onEntry) {
  TDestListWalk walk;
  if (!data || size < kDestListHeaderSize) return walk;
  walk.Version = ReadU32(data);
  TDestListLayout kind = DestListLayoutOf(walk.Version);
  if (kind == TDestListLayout::None) return walk;
  walk.VersionKnown = true;
  const TLayout& L = kind == TDestListLayout::Win7 ? kWin7 : kWin10;

  std::vector<wchar_t> path;
  size_t off = kDestListHeaderSize;
  while (off < size) {
    // Lengths are compared by subtraction: off < size holds, so size - off cannot wrap.
    if (size - off < L.PathAt) {
      walk.Truncated = true;
      walk.TruncatedAt = off;
      break;
    }
    const uint8_t* e = data + off;
    size_t len = ReadU16(e + L.LengthAt);
    if (len == 0) {
      ++walk.EmptyEntries;
      off += L.PathAt;
      continue;
    }
    size_t pathBytes = len * 2;  // at most 131070
    if (pathBytes > size - off - L.PathAt) {
      walk.Truncated = true;
      walk.TruncatedAt = off;
      break;
    }
    path.resize(len);
    const uint8_t* p = e + L.PathAt;
    for (size_t i = 0; i < len; ++i) path[i] = (wchar_t)ReadU16(p + 2 * i);

    TDestListEntry entry;
    entry.Path = path.data();
    entry.PathLength = len;
    entry.LastUsedFileTime = ReadU64(e + L.FileTimeAt);
    if (kind == TDestListLayout::Win7) {
      float f;
      uint32_t bits = ReadU32(e + kWin7CountAt);
      std::memcpy(&f, &bits, sizeof f);
      entry.Calls = DestListFloatCount(f);
    } else {
      entry.Calls = ReadU32(e + kWin10CountAt);
    }
    ++walk.Entries;
    if (onEntry) onEntry(entry);
    // The trailer is skipped, never read; a missing trailer on the last entry simply ends the walk.
    size_t step = L.PathAt + pathBytes + L.Trailer;
    if (step >= size - off) break;
    off += step;
  }
  return walk;
}
