#include "jumplists/nogui_CustomDestinations.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t ReadU16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }
uint64_t ReadU64(const uint8_t* p) { return (uint64_t)ReadU32(p) | ((uint64_t)ReadU32(p + 4) << 32); }

// {00021401-0000-0000-C000-000000000046} as stored: the class of shell links, also the CLSID in a
// link's own header.
constexpr uint8_t kShellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr size_t kLinkHeaderSize = 0x4C;

// Link flags (MS-SHLLINK 2.1.1).
constexpr uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                   kHasWorkingDir = 0x10, kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80;
constexpr uint32_t kEnvironmentBlock = 0xA0000001u;
constexpr size_t kEnvironmentBlockSize = 0x314;

// A zero-terminated ANSI string starting at `at` inside [0, size) of `base`; empty when `at` is
// outside. Stops at the end of the range when no terminator comes.
std::string AnsiAt(const uint8_t* base, size_t size, size_t at) {
  std::string s;
  if (at >= size) return s;
  for (size_t i = at; i < size && base[i]; ++i) s.push_back((char)base[i]);
  return s;
}

// The same for UTF-16LE (an odd last byte is left out).
std::wstring WideAt(const uint8_t* base, size_t size, size_t at) {
  std::wstring s;
  if (at >= size) return s;
  for (size_t i = at; size - i >= 2; i += 2) {
    wchar_t c = (wchar_t)ReadU16(base + i);
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

// LinkInfo (MS-SHLLINK 2.3): every offset is checked against the structure's own size.
void ReadLinkInfo(const uint8_t* li, size_t size, TShellLinkImage& out) {
  if (size < 0x1C) return;
  const uint32_t headerSize = ReadU32(li + 4);
  const uint32_t flags = ReadU32(li + 8);
  if (flags & 0x1) {  // VolumeIDAndLocalBasePath
    out.LocalBasePathAnsi = AnsiAt(li, size, ReadU32(li + 16));
    if (headerSize >= 0x24 && size >= 0x24) out.LocalBasePath = WideAt(li, size, ReadU32(li + 28));
  }
  if (flags & 0x2) {  // CommonNetworkRelativeLinkAndPathSuffix
    const size_t net = ReadU32(li + 20);
    if (net < size && size - net >= 0x14) {
      const uint8_t* n = li + net;
      const size_t netSize = std::min<size_t>(ReadU32(n), size - net);
      out.NetNameAnsi = AnsiAt(n, netSize, ReadU32(n + 8));
    }
  }
  out.CommonPathSuffixAnsi = AnsiAt(li, size, ReadU32(li + 24));
  if (headerSize >= 0x24 && size >= 0x24) out.CommonPathSuffix = WideAt(li, size, ReadU32(li + 32));
}

size_t FindFooter(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i < size && size - i >= 4; ++i)
    if (ReadU32(data + i) == kCustomDestFooter) return i;
  return size;
}

}  // namespace

bool ParseShellLinkImage(const uint8_t* data, size_t size, TShellLinkImage& out) {
  out = TShellLinkImage{};
  if (!data || size < kLinkHeaderSize) return false;
  if (ReadU32(data) != kLinkHeaderSize || std::memcmp(data + 4, kShellLinkClsid, 16) != 0) return false;
  out.Flags = ReadU32(data + 20);
  out.WriteTime = ReadU64(data + 44);
  size_t off = kLinkHeaderSize;
  // Every step compares what it needs with what is left (size - off), which cannot wrap.
  if (out.Flags & kHasIdList) {
    if (size - off < 2) return false;
    const size_t idSize = ReadU16(data + off);
    if (idSize > size - off - 2) return false;
    out.HasIdList = idSize > 2;  // a list of only its terminator names nothing
    off += 2 + idSize;
  }
  if (out.Flags & kHasLinkInfo) {
    if (size - off < 4) return false;
    const size_t infoSize = ReadU32(data + off);
    if (infoSize < 4 || infoSize > size - off) return false;
    ReadLinkInfo(data + off, infoSize, out);
    off += infoSize;
  }
  const bool unicode = (out.Flags & kIsUnicode) != 0;
  std::wstring* const strings[] = {&out.Name, &out.RelativePath, &out.WorkingDir, &out.Arguments, &out.IconLocation};
  const uint32_t stringFlags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation};
  for (int i = 0; i < 5; ++i) {
    if (!(out.Flags & stringFlags[i])) continue;
    if (size - off < 2) return false;
    const size_t count = ReadU16(data + off);
    const size_t bytes = unicode ? count * 2 : count;
    off += 2;
    if (bytes > size - off) return false;
    std::wstring& s = *strings[i];
    s.reserve(count);
    for (size_t k = 0; k < count; ++k)
      s.push_back(unicode ? (wchar_t)ReadU16(data + off + 2 * k) : (wchar_t)data[off + k]);
    // Some writers count the terminator as well.
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    off += bytes;
  }
  // Extra data blocks up to the terminal block (a size below 4).
  for (;;) {
    if (size - off < 4) return false;
    const size_t blockSize = ReadU32(data + off);
    if (blockSize < 4) {
      off += 4;
      break;
    }
    if (blockSize < 8 || blockSize > size - off) return false;
    if (ReadU32(data + off + 4) == kEnvironmentBlock && blockSize >= kEnvironmentBlockSize)
      out.EnvTarget = WideAt(data + off, 8 + 260 + 520, 8 + 260);
    off += blockSize;
  }
  out.Size = off;
  return true;
}

TCustomDestWalk WalkCustomDestinations(const uint8_t* data, size_t size,
                                       const std::function<void(const TCustomDestEntry&)>& onEntry) {
  TCustomDestWalk walk;
  if (!data || size < kCustomDestHeaderSize) return walk;
  walk.Version = ReadU32(data);
  walk.DeclaredCategories = ReadU32(data + 4);
  size_t categoryAt = 0;
  // Where the damage was seen; a file that simply ends too early is marked at its last category.
  auto damaged = [&walk, &categoryAt, size](size_t at) {
    if (!walk.Damaged) walk.DamagedAt = at < size ? at : categoryAt;
    walk.Damaged = true;
  };

  size_t off = kCustomDestHeaderSize;
  // Each round reads one category and its footer; a category that does not fit is skipped up to
  // the next footer, so one damaged category costs only its own rows.
  while (size - off >= 4) {
    categoryAt = off;
    const uint32_t type = ReadU32(data + off);
    off += 4;
    TCustomDestEntry entry;
    uint32_t count = 0;
    bool fits = true;
    switch (type) {
      case 0: {
        entry.Kind = TCustomCategoryKind::Custom;
        if (size - off < 2) {
          fits = false;
          break;
        }
        const size_t titleLength = ReadU16(data + off);
        off += 2;
        if (titleLength * 2 > size - off || size - off - titleLength * 2 < 4) {
          fits = false;
          break;
        }
        for (size_t i = 0; i < titleLength; ++i) entry.CategoryTitle.push_back((wchar_t)ReadU16(data + off + 2 * i));
        off += titleLength * 2;
        count = ReadU32(data + off);
        off += 4;
        break;
      }
      case 1:
        entry.Kind = TCustomCategoryKind::Known;
        if (size - off < 4) fits = false;
        else off += 4;  // frequent or recent: the shell fills them from the automatic list
        break;
      case 2:
        entry.Kind = TCustomCategoryKind::Tasks;
        if (size - off < 4) fits = false;
        else count = ReadU32(data + off), off += 4;
        break;
      default:
        fits = false;
        break;
    }
    if (!fits) {
      damaged(categoryAt);
      const size_t footer = FindFooter(data, size, categoryAt + 4 <= size ? categoryAt + 4 : size);
      if (footer >= size) break;
      off = footer + 4;
      continue;
    }

    // The count only bounds the loop; the data running out ends it as well.
    bool skipRest = false;
    for (uint32_t i = 0; i < count && !skipRest; ++i) {
      if (size - off >= 4 && ReadU32(data + off) == kCustomDestFooter) {
        damaged(off);  // fewer objects than the count said
        break;
      }
      if (size - off < 16) {
        damaged(off);
        skipRest = true;
        break;
      }
      if (std::memcmp(data + off, kShellLinkClsid, 16) != 0 ||
          !ParseShellLinkImage(data + off + 16, size - off - 16, entry.Link)) {
        // Another kind of object, or a damaged link: its size is unknown, so the rest of the
        // category goes up to its footer.
        ++walk.SkippedObjects;
        damaged(off);
        skipRest = true;
        break;
      }
      entry.Link.Offset = off + 16;
      off += 16 + entry.Link.Size;
      ++walk.Entries;
      if (onEntry) onEntry(entry);
    }
    if (!skipRest && size - off >= 4 && ReadU32(data + off) == kCustomDestFooter) {
      off += 4;
      ++walk.Categories;
      continue;
    }
    if (!skipRest) damaged(off);
    const size_t footer = FindFooter(data, size, off);
    if (footer >= size) break;
    off = footer + 4;
  }
  if (off < size && size - off < 4) damaged(off);  // a few bytes of a category that was cut off
  // A file cut between two categories: the header said there would be more.
  if (walk.Categories < walk.DeclaredCategories) damaged(size > 0 ? size - 1 : 0);
  return walk;
}
