// The destlist stream of automatic jump lists. Besides not crashing (the sanitizers watch every
// read): each reported entry has a path of at least one unit, the count of reported entries is
// the walk's own, and a truncation is reported at an offset inside the stream.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jumplists/nogui_DestList.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t seen = 0;
  uint64_t sum = 0;
  TDestListWalk walk = WalkDestList(data, size, [&](const TDestListEntry& e) {
    Require(e.Path && e.PathLength > 0, "an entry without a path");
    for (size_t i = 0; i < e.PathLength; ++i) sum += (uint64_t)e.Path[i];
    ++seen;
  });
  Require(walk.Entries == seen, "the entry count differs from the entries handed out");
  Require(!walk.Truncated || walk.TruncatedAt < size, "a truncation outside the stream");
  Require(walk.VersionKnown || (walk.Entries == 0 && walk.EmptyEntries == 0), "entries of an unknown version");
  if (size >= 4) {
    float f;
    std::memcpy(&f, data, sizeof f);
    uint32_t calls = DestListFloatCount(f);
    Require(calls >= 1, "a use count below one");
  }
  static volatile uint64_t sink;
  sink = sum;  // keeps the path reads from being dropped
  return 0;
}
