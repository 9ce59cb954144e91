// The custom jump lists (*.customDestinations-ms) and the shell link images inside them. Besides
// not crashing (the sanitizers watch every read): every link handed out lies inside the file and
// is followed by what the walk read next, the entry count is the walk's own, and a damage mark
// points inside the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "jumplists/nogui_CustomDestinations.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t seen = 0, lastEnd = 0;
  uint64_t sum = 0;
  TCustomDestWalk walk = WalkCustomDestinations(data, size, [&](const TCustomDestEntry& e) {
    const TShellLinkImage& l = e.Link;
    Require(l.Size >= 0x4C + 4, "a link smaller than its header and terminal block");
    Require(l.Offset >= 16 + kCustomDestHeaderSize && l.Offset <= size && l.Size <= size - l.Offset,
            "a link outside the file");
    Require(l.Offset >= lastEnd, "links overlap or go backwards");
    lastEnd = l.Offset + l.Size;
    // The same bytes parse the same way on their own.
    TShellLinkImage again;
    Require(ParseShellLinkImage(data + l.Offset, l.Size, again) && again.Size == l.Size, "a link that does not parse alone");
    for (wchar_t c : l.LocalBasePath + l.Arguments + l.Name + l.EnvTarget + e.CategoryTitle) sum += (uint64_t)c;
    for (char c : l.LocalBasePathAnsi + l.NetNameAnsi) sum += (uint8_t)c;
    ++seen;
  });
  Require(walk.Entries == seen, "the entry count differs from the entries handed out");
  Require(!walk.Damaged || walk.DamagedAt < size, "damage outside the file");
  Require(size > 24 || walk.Entries == 0, "entries in a file too small to hold one");
  TShellLinkImage alone;
  if (ParseShellLinkImage(data, size, alone)) Require(alone.Size <= size, "a link longer than its bytes");
  static volatile uint64_t sink;
  sink = sum;  // keeps the text reads from being dropped
  (void)sink;
  return 0;
}
