/*
 * Parses the raw backup form of an encrypted file in one pass. A 20-byte file header comes first,
 * then a run of stream headers, each followed by segments tagged "GURE". The first stream is the
 * metadata. Every later stream is named and stored in `streams`. Plain segments are copied whole.
 * Encrypted segments carry an inner header whose block lengths must add up to the bytes stored,
 * and only `withinSize` bytes of each are kept. On the first inconsistency `Read` returns whatever
 * it has gathered so far, with `error` naming the check and its byte offset.
 */
#pragma once
// Reads back the raw backup form of an encrypted file (the form the system's import of encrypted
// files takes) for tests: checks that every length adds up and every signature is in place, and
// reassembles the metadata and each data stream from their segments.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace efsraw {

// One encrypted segment. `start` is the stream offset its data continues from. `withinSize` bytes
// of the `stored` bytes are appended, and `withinValid` may not exceed `withinSize`.
struct Segment {
  uint64_t start = 0;
  uint32_t withinSize = 0, withinValid = 0;
  uint8_t unitShift = 0, chunkShift = 0, clusterShift = 0;
  std::vector<uint32_t> blocks;
  uint32_t stored = 0;  // bytes of stream data in the segment
};

struct Parsed {
  std::string error;  // empty when the whole form was read
  std::vector<uint8_t> metadata;
  std::map<std::u16string, std::vector<uint8_t>> streams;  // by marshaled name, up to each one's size
  std::map<std::u16string, std::vector<Segment>> segments;
};

// Little-endian reads with no bounds check, so callers test `b.size()` before calling.
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) | ((uint32_t)b[at + 3] << 24);
}
inline uint64_t Get64(const std::vector<uint8_t>& b, size_t at) { return Get32(b, at) | ((uint64_t)Get32(b, at + 4) << 32); }
// Matches four ASCII characters against four UTF-16LE code units, which takes eight bytes.
inline bool Tag(const std::vector<uint8_t>& b, size_t at, const char* tag) {
  for (int i = 0; i < 4; ++i)
    if (b[at + 2 * i] != (uint8_t)tag[i] || b[at + 2 * i + 1] != 0) return false;
  return true;
}

inline Parsed Read(const std::vector<uint8_t>& b) {
  Parsed out;
  // Returns a copy of `out`, so earlier streams stay filled in beside the error text.
  auto fail = [&](const std::string& why, size_t at) {
    out.error = why + " at " + std::to_string(at);
    return out;
  };
  if (b.size() < 20 || Get32(b, 0) != 0x100 || !Tag(b, 4, "ROBS") || Get64(b, 12) != 0) return fail("header", 0);
  size_t at = 20;
  bool first = true;
  while (at < b.size()) {
    // A stream header is 28 fixed bytes followed by its name.
    if (b.size() - at < 28) return fail("short stream header", at);
    const uint32_t headerLength = Get32(b, at), nameLength = Get32(b, at + 24);
    if (!Tag(b, at + 4, "NTFS") || Get64(b, at + 16) != 0 || headerLength != 28 + nameLength || b.size() - at < headerLength)
      return fail("stream header", at);
    // The metadata stream is never treated as encrypted, whatever the field at +12 holds.
    const bool encrypted = Get32(b, at + 12) == 0 && !first;
    std::u16string name;
    if (first) {
      if (nameLength != 2 || b[at + 28] != 0x10 || b[at + 29] != 0x19) return fail("metadata name", at);
    } else {
      // The name must have even length and end in a zero code unit, which is dropped. For example,
      // nameLength 8 yields three characters.
      if (nameLength < 2 || nameLength % 2 || b[at + 28 + nameLength - 2] || b[at + 28 + nameLength - 1]) return fail("name", at);
      for (size_t i = 0; i + 2 < nameLength; i += 2) name += (char16_t)(b[at + 28 + i] | (b[at + 29 + i] << 8));
    }
    at += headerLength;
    // A repeated stream name appends to the same vector, and the `start` check then runs against
    // the combined length.
    std::vector<uint8_t>& data = first ? out.metadata : out.streams[name];
    // The segment loop ends at the first non-"GURE" tag, and that position must then hold the next
    // stream header.
    while (at < b.size() && b.size() - at >= 16 && Tag(b, at + 4, "GURE")) {
      const uint32_t length = Get32(b, at);
      if (length < 16 || b.size() - at < length || Get32(b, at + 12) != 0) return fail("segment", at);
      size_t p = at + 16;
      if (!encrypted) {
        data.insert(data.end(), b.begin() + p, b.begin() + at + length);
      } else {
        if (length < 16 + 28) return fail("encryption header", at);
        Segment s;
        s.start = Get64(b, p);
        const uint32_t h = Get32(b, p + 8);
        s.withinSize = Get32(b, p + 12);
        s.withinValid = Get32(b, p + 16);
        const uint16_t blocks = (uint16_t)(b[p + 26] | (b[p + 27] << 8));
        // `h` must cover 28 fixed bytes plus 4 per block. For example, 2 blocks need h ≥ 36.
        if (b[p + 20] || b[p + 21] || b[p + 25] != 1 || h < 28u + 4u * blocks || length < 16 + h) return fail("encryption header", at);
        s.unitShift = b[p + 22];
        s.chunkShift = b[p + 23];
        s.clusterShift = b[p + 24];
        uint64_t sum = 0;
        for (uint16_t i = 0; i < blocks; ++i) s.blocks.push_back(Get32(b, p + 28 + 4 * i)), sum += s.blocks.back();
        // For example, length 152 with h 36 gives stored 100, and the block lengths must add up to
        // exactly 100.
        s.stored = length - 16 - h;
        // Requiring start to equal the bytes gathered so far makes segments arrive in order with
        // no gaps.
        if (sum != s.stored || s.withinSize > s.stored || s.withinValid > s.withinSize || s.start != data.size())
          return fail("segment sizes", at);
        data.insert(data.end(), b.begin() + p + h, b.begin() + p + h + s.withinSize);
        out.segments[name].push_back(s);
      }
      at += length;
    }
    first = false;
  }
  // A header followed by no stream at all fails here.
  if (first) return fail("no metadata", at);
  return out;
}

}  // namespace efsraw
