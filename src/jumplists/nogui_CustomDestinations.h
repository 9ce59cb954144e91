#pragma once
// The jump lists an application keeps itself (*.customDestinations-ms, written through the shell's
// custom destination list): a header, then categories of shell objects, each category closed by a
// footer signature. Pure functions over bytes, like the destlist parser: no Windows header, so
// damaged and hostile files can be fed from memory (and fuzzed natively).
//
// Layout (little-endian):
//   header (12 bytes):     0 uint32 format version (2), 4 uint32 number of categories, 8 uint32 reserved
//   category:              0 uint32 type
//     type 0 (custom):     uint16 title length in UTF-16 units, the title, uint32 entry count, entries
//     type 1 (known):      uint32 known category (1 frequent, 2 recent); no entries of its own
//     type 2 (tasks):      uint32 entry count, entries
//     then                 uint32 footer signature 0xBABFFBAB
//   entry:                 16-byte class identifier, then the object's own data; a shell link
//                          (00021401-0000-0000-C000-000000000046) is a whole .lnk image whose size
//                          only its own structure tells.
// Files of 12 bytes (header only) or 24 bytes (one empty category) hold nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr size_t kCustomDestHeaderSize = 12;
inline constexpr uint32_t kCustomDestFooter = 0xBABFFBABu;
// Real files stay far below this; a larger one is refused before it is read.
inline constexpr uint64_t kCustomDestMaxFileSize = 64ull * 1024 * 1024;

enum class TCustomCategoryKind : uint8_t { Custom = 0, Known = 1, Tasks = 2 };

// What the parser reads of one shell link image (MS-SHLLINK structure).
struct TShellLinkImage {
  size_t Offset = 0;  // of the header, within the buffer the walk was given
  size_t Size = 0;    // header to terminal block, inclusive
  uint32_t Flags = 0;
  bool HasIdList = false;
  uint64_t WriteTime = 0;  // the target's last-write FILETIME as the link keeps it
  // LinkInfo: the local path (unicode form when the link has one, else the ANSI bytes), the
  // network share name (ANSI) and the common path suffix.
  std::wstring LocalBasePath;
  std::string LocalBasePathAnsi;
  std::string NetNameAnsi;
  std::wstring CommonPathSuffix;
  std::string CommonPathSuffixAnsi;
  // String data (ANSI links: the bytes widened one by one).
  std::wstring Name, RelativePath, WorkingDir, Arguments, IconLocation;
  // The environment-variable block's target ("%ProgramFiles%\…"), unexpanded.
  std::wstring EnvTarget;
};

// Reads one shell link image at the start of [data, data+size): false when it is not one or runs
// past the end. Never reads outside the range; `out.Size` tells where the next object begins.
bool ParseShellLinkImage(const uint8_t* data, size_t size, TShellLinkImage& out);

struct TCustomDestEntry {
  TCustomCategoryKind Kind = TCustomCategoryKind::Custom;
  std::wstring CategoryTitle;  // custom categories; may be an indirect string ("@dll,-id")
  TShellLinkImage Link;
};

struct TCustomDestWalk {
  uint32_t Version = 0;
  uint32_t DeclaredCategories = 0;
  size_t Categories = 0;      // categories read to their footer
  size_t Entries = 0;         // shell links handed to the callback
  size_t SkippedObjects = 0;  // objects of another class or damaged links (their category's rest is skipped)
  bool Damaged = false;       // something did not fit; the walk went on at the next footer or stopped
  size_t DamagedAt = 0;       // offset of the first such place
};

// Walks a whole file. Never reads outside [data, data+size); sizes and counts from the file only
// bound the walk, they never size an allocation.
TCustomDestWalk WalkCustomDestinations(const uint8_t* data, size_t size,
                                       const std::function<void(const TCustomDestEntry&)>& onEntry);
