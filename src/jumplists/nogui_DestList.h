#pragma once
// The "destlist" stream of an automatic jump list (*.automaticDestinations-ms): a 32-byte header
// and entries back to back. Pure functions over bytes, so damaged and hostile streams can be fed
// from memory.
//
// Entry layouts (offsets relative to the entry start, little-endian):
//   version 1 (Windows 7):            96 float32 use count, 100 FILETIME, 112 uint16 path length,
//                                     114 path (UTF-16LE, no terminator); next entry right after.
//   versions 3, 4, 5, 6 (Windows 10/11): 100 FILETIME, 116 uint32 use count, 128 uint16 path length,
//                                     130 path, then a 4-byte trailer when the length is not 0.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr size_t kDestListHeaderSize = 32;
// Streams of this size or smaller carry no entries worth reading.
inline constexpr uint64_t kDestListMinStreamSize = 152;
// Real streams stay far below this (a few hundred kilobytes at most); anything larger is refused
// instead of being allocated in a 32-bit process.
inline constexpr uint64_t kDestListMaxStreamSize = 64ull * 1024 * 1024;

enum class TDestListLayout { None, Win7, Win10 };
// Layout of a header version: 1 → Win7; 3, 4, 5, 6 → Win10; anything else → None.
TDestListLayout DestListLayoutOf(uint32_t version);

struct TDestListEntry {
  const wchar_t* Path = nullptr;  // points into a scratch buffer valid during the callback
  size_t PathLength = 0;          // UTF-16 units, never 0 for a reported entry
  uint32_t Calls = 0;
  uint64_t LastUsedFileTime = 0;  // UTC, 0 when absent
};

struct TDestListWalk {
  uint32_t Version = 0;
  bool VersionKnown = false;
  size_t Entries = 0;        // entries with a path, handed to the callback
  size_t EmptyEntries = 0;   // entries with path length 0 (no row)
  bool Truncated = false;    // an entry or its path ran past the end; the walk stopped there
  size_t TruncatedAt = 0;    // offset of that entry
};

// Walks the entries of a whole stream. Never reads outside [data, data+size). Unknown versions and
// streams shorter than the header report nothing.
TDestListWalk WalkDestList(const uint8_t* data, size_t size, const std::function<void(const TDestListEntry&)>& onEntry);

// The version-1 use count: rounded to the nearest integer (ties to even), 0 becomes 1. Values that
// are not numbers or below 1 count as 1, values beyond 32 bits as 0xFFFFFFFF.
uint32_t DestListFloatCount(float f);
