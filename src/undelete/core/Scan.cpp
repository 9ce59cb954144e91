// File-system detection, the shared tree finishing and stream reading.
#include <algorithm>
#include <cstring>

#include "ExFat.h"
#include "Model.h"

namespace undel {

const char16_t kLostFolderName[] = u"{Lost Files}";

// Blocks come from operator new, aligned for every type kept here (see Allocate).
void* Arena::Raw(size_t bytes, size_t align) {
  constexpr size_t kBlock = 256 * 1024;
  size_t at = (used_ + align - 1) & ~(align - 1);
  if (!blocks_.empty() && at <= room_ && bytes <= room_ - at) {
    used_ = at + bytes;
    return blocks_.back().get() + at;
  }
  if (bytes > kBlock / 4) {
    // A large request gets a block of its own, put before the current one so that the small
    // requests go on filling that.
    auto big = std::unique_ptr<std::byte[]>(new std::byte[bytes]);
    std::byte* p = big.get();
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(big));
    return p;
  }
  blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[kBlock]));
  room_ = kBlock;
  used_ = bytes;
  return blocks_.back().get();
}

const char* FsTypeName(FsType t) {
  switch (t) {
    case FsType::Ntfs: return "NTFS";
    case FsType::Fat12: return "FAT12";
    case FsType::Fat16: return "FAT16";
    case FsType::Fat32: return "FAT32";
    case FsType::ExFat: return "exFAT";
    default: return "unknown";
  }
}

ScanStatus Scan(ISource& source, Volume& volume, const ScanOptions& options) {
  uint8_t boot[512];
  if (!source.Read(0, boot, sizeof boot)) return ScanStatus::IoError;
  volume = Volume{};
  if (std::memcmp(boot + 3, "NTFS    ", 8) == 0) return ScanNtfs(source, volume, options);
  if (std::memcmp(boot + 3, "EXFAT   ", 8) == 0) return ScanExFat(source, volume, options);
  return ScanFat(source, volume, options);
}

bool DecompressLznt1(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  std::memset(out, 0, outSize);
  size_t ip = 0, chunkStart = 0;
  while (ip + 2 <= inSize && chunkStart < outSize) {
    uint16_t head = Le16(in + ip);
    if (head == 0) break;
    size_t size = (size_t)(head & 0x0FFF) + 1;
    ip += 2;
    if (size > inSize - ip) return false;
    const size_t chunkEnd = std::min(outSize, chunkStart + 4096);
    if (!(head & 0x8000)) {  // stored as is
      std::memcpy(out + chunkStart, in + ip, std::min(size, chunkEnd - chunkStart));
    } else {
      size_t p = ip, end = ip + size, o = chunkStart;
      while (p < end && o < chunkEnd) {
        uint8_t flags = in[p++];
        for (int bit = 0; bit < 8 && p < end && o < chunkEnd; ++bit) {
          if (!(flags & (1 << bit))) {
            out[o++] = in[p++];
            continue;
          }
          if (end - p < 2) return false;
          uint16_t token = Le16(in + p);
          p += 2;
          // The split between displacement and length moves with the position in the chunk.
          unsigned lengthBits = 12;
          for (size_t i = o - chunkStart - 1; i >= 0x10 && o > chunkStart; i >>= 1) --lengthBits;
          size_t length = (size_t)(token & ((1u << lengthBits) - 1)) + 3;
          size_t displacement = (size_t)(token >> lengthBits) + 1;
          if (o == chunkStart || displacement > o - chunkStart) return false;
          for (size_t k = 0; k < length && o < chunkEnd; ++k, ++o) out[o] = out[o - displacement];
        }
      }
    }
    ip += size;
    chunkStart += 4096;
  }
  return true;
}

namespace {
// A compressed stream: each unit is stored raw (all its clusters allocated), compressed (some
// allocated, the rest sparse) or absent (all sparse: zeros).
bool ReadCompressed(ISource& source, const Stream& stream, uint64_t offset, uint8_t* out, size_t length) {
  const uint64_t cs = stream.clusterSize, unitBytes = (uint64_t)stream.unitClusters * cs;
  if (!cs || !unitBytes || unitBytes > (64u << 20)) return false;
  std::vector<uint8_t> packed, unit((size_t)unitBytes);
  for (uint64_t u = offset / unitBytes; u * unitBytes < offset + length; ++u) {
    const uint64_t uStart = u * unitBytes;
    // The unit's allocated pieces, in order.
    packed.clear();
    uint64_t pos = 0, allocated = 0;
    bool covered = false;
    for (const Extent& e : stream.extents) {
      uint64_t from = std::max(pos, uStart), to = std::min(pos + e.length, uStart + unitBytes);
      if (from < to) {
        if (!e.sparse) {
          size_t at = packed.size();
          packed.resize(at + (size_t)(to - from));
          if (!source.Read(e.offset + (from - pos), packed.data() + at, (size_t)(to - from))) return false;
          allocated += to - from;
        }
        if (to == uStart + unitBytes) covered = true;
      }
      pos += e.length;
      if (pos >= uStart + unitBytes) break;
    }
    if (!covered && uStart + unitBytes <= stream.size) return false;
    if (allocated == unitBytes) unit.assign(packed.begin(), packed.end());
    else if (allocated == 0) std::fill(unit.begin(), unit.end(), 0);
    else if (!DecompressLznt1(packed.data(), packed.size(), unit.data(), unit.size())) return false;
    uint64_t from = std::max(uStart, offset), to = std::min(uStart + unitBytes, offset + length);
    std::memcpy(out + (from - offset), unit.data() + (from - uStart), (size_t)(to - from));
  }
  // Beyond the initialized size the stream reads as zeros.
  if (stream.initialized < offset + length) {
    uint64_t z = std::max(stream.initialized, offset);
    std::memset(out + (z - offset), 0, (size_t)(offset + length - z));
  }
  return true;
}
}  // namespace

const uint8_t* ViewStream(ISource& source, const Stream& stream, uint64_t offset, size_t length) {
  if (stream.resident || stream.compressed || !length) return nullptr;
  const uint64_t end = offset + length;
  if (end < offset || end > stream.initialized) return nullptr;
  uint64_t pos = 0;
  for (const Extent& e : stream.extents) {
    if (offset < pos + e.length) {
      if (e.sparse || end > pos + e.length) return nullptr;
      return source.View(e.offset + (offset - pos), length);
    }
    pos += e.length;
  }
  return nullptr;
}

bool ReadStream(ISource& source, const Stream& stream, uint64_t offset, void* buffer, size_t length) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (stream.compressed && !stream.resident) return ReadCompressed(source, stream, offset, out, length);
  if (stream.resident) {
    for (size_t i = 0; i < length; ++i) {
      uint64_t pos = offset + i;
      out[i] = (pos < stream.data.size() && pos < stream.initialized) ? stream.data[(size_t)pos] : 0;
    }
    return true;
  }
  uint64_t end = offset + length;
  if (end < offset) return false;
  // Only bytes below the initialized size hold data; the rest reads as zeros. Zeros are
  // written only where no data goes, so a large read is not touched twice.
  uint64_t dataEnd = std::max(offset, std::min<uint64_t>(end, stream.initialized));
  if (dataEnd < end) std::memset(out + (dataEnd - offset), 0, (size_t)(end - dataEnd));
  uint64_t pos = 0;
  uint64_t covered = offset;  // everything below this is done
  for (const Extent& e : stream.extents) {
    if (covered >= dataEnd) break;
    uint64_t eEnd = pos + e.length;
    if (eEnd > covered && pos < dataEnd) {
      uint64_t from = std::max(pos, covered);
      uint64_t to = std::min(eEnd, dataEnd);
      if (e.sparse) std::memset(out + (from - offset), 0, (size_t)(to - from));
      else if (!source.Read(e.offset + (from - pos), out + (from - offset), (size_t)(to - from))) return false;
      covered = to;
    }
    pos = eEnd;
  }
  return covered >= dataEnd;
}

std::u16string EntryPath(const Volume& volume, uint32_t index, char16_t separator) {
  std::vector<const std::u16string_view*> parts;
  for (uint32_t i = index, guard = 0; i != 0 && i < volume.entries.size() && guard < 4096; ++guard) {
    parts.push_back(&volume.entries[i].name);
    i = volume.entries[i].parent;
  }
  std::u16string path;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!path.empty()) path += separator;
    path += **it;
  }
  return path;
}

namespace detail {

bool ReportFolderProgress(const ScanOptions& options, size_t done, size_t queued, int& lastPermille) {
  const int permille = std::max((int)(950.0 * done / (done + queued)), lastPermille);
  if (!options.progress || permille == lastPermille) return true;
  lastPermille = permille;
  return options.progress(permille);
}

void FinishTree(std::vector<Entry>& raw, Volume& volume) {
  std::vector<uint32_t> parents(raw.size());
  std::vector<uint8_t> kinds(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    parents[i] = raw[i].parent;
    kinds[i] = (raw[i].isDir ? kKindDir : 0) | (raw[i].deleted ? kKindDeleted : 0);
  }
  FinishTree(raw, parents, kinds, volume);
}

// The walks run on the compact arrays only and the entries are touched once at the end: they
// are large, and a scan keeps some hundred thousand of them.
void FinishTree(std::vector<Entry>& raw, std::vector<uint32_t>& par, std::vector<uint8_t>& kind, Volume& volume) {
  volume.entries.clear();
  volume.childIndex.clear();
  if (raw.empty()) return;
  const uint32_t count = (uint32_t)raw.size();
  // One more place for the lost folder. `par` gets kNoParent where the named parent is
  // missing or is no folder.
  par.resize(count + 1);
  kind.resize(count + 1);
  par[0] = kNoParent;
  par[count] = kNoParent;
  kind[count] = 0;
  for (uint32_t i = 1; i < count; ++i) {
    uint32_t p = par[i];
    if (p >= count || !(kind[p] & kKindDir)) par[i] = kNoParent;
  }
  uint32_t lost = kNoParent;
  std::vector<uint8_t> state(count + 1, 0);  // 0 unknown, 1 on the current walk, 2 reaches the root
  state[0] = 2;
  std::vector<uint32_t> walk;
  for (uint32_t i = 1; i < count; ++i) {
    if (state[i] == 2) continue;
    walk.clear();
    uint32_t cur = i;
    bool bad = false;
    while (state[cur] == 0) {
      state[cur] = 1;
      walk.push_back(cur);
      uint32_t p = par[cur];
      if (p == kNoParent) { bad = true; break; }
      cur = p;
    }
    if (bad || state[cur] == 1) {
      // A parent that is gone, or a loop of reused records: the top of this walk moves to the lost folder.
      if (lost == kNoParent) {
        Entry e;
        e.id = UINT64_MAX;
        e.name = kLostFolderName;
        e.isDir = true;
        e.attributes = 0x10;
        raw.push_back(e);
        lost = count;
        par[lost] = 0;
        kind[lost] = kKindDir;
        state[lost] = 2;
      }
      par[walk.back()] = lost;
    }
    for (uint32_t w : walk) state[w] = 2;
  }
  // Keep the deleted entries and the folders that lead to them.
  const uint32_t total = (uint32_t)raw.size();
  std::vector<uint8_t>& needed = state;
  std::fill(needed.begin(), needed.end(), 0);
  needed[0] = 1;
  for (uint32_t i = 1; i < count; ++i) {
    if (!(kind[i] & kKindDeleted)) continue;
    for (uint32_t cur = i; cur != kNoParent && !needed[cur]; cur = par[cur]) needed[cur] = 1;
  }
  std::vector<uint32_t> newIndex(total, kNoParent);
  uint32_t n = 0;
  for (uint32_t i = 0; i < total; ++i)
    if (needed[i]) newIndex[i] = n++;
  // All children lists in one array, each list where a count of the lists before it says;
  // children in the order of the entries.
  std::vector<uint32_t> start(n + 1, 0);
  for (uint32_t i = 1; i < total; ++i)
    if (needed[i]) ++start[newIndex[par[i]] + 1];
  for (uint32_t k = 0; k < n; ++k) start[k + 1] += start[k];
  volume.childIndex.assign(n - 1, 0);
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t i = 1; i < total; ++i)
      if (needed[i]) volume.childIndex[fill[newIndex[par[i]]]++] = newIndex[i];
  }
  // Compacted in place: an entry only ever moves down.
  for (uint32_t i = 0; i < total; ++i) {
    if (!needed[i]) continue;
    const uint32_t k = newIndex[i];
    if (k != i) raw[k] = raw[i];
    Entry& e = raw[k];
    e.parent = i == 0 ? kNoParent : newIndex[par[i]];
    e.children = std::span<const uint32_t>(volume.childIndex.data() + start[k], start[k + 1] - start[k]);
  }
  raw.resize(n);
  volume.entries = std::move(raw);
  raw.clear();
}

}  // namespace detail
}  // namespace undel
