#pragma once
// What a scan finds: the deleted files and folders of one volume and the folders on their paths,
// as a tree below the root. Portable: no platform headers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Source.h"

namespace undel {

enum class FsType { Unknown, Ntfs, Fat12, Fat16, Fat32, ExFat };
const char* FsTypeName(FsType t);

// Condition of a file's data, matching the engine's flag bits 0-1.
enum Condition : uint8_t { kConditionUnknown = 0, kConditionGood = 1, kConditionFair = 2, kConditionPoor = 3 };

// A piece of a stream on the volume, in bytes. Sparse pieces read as zeros.
struct Extent {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool sparse = false;
};

// Where a scan keeps the variable parts of its entries (names, streams, their pieces, resident
// bytes): large blocks that never move, so the views into them stay valid for the life of the
// Volume that owns them, moves included. A scan lists some hundred thousand entries; one heap
// block per name or list would cost more than reading the file table does.
class Arena {
 public:
  Arena() = default;
  Arena(Arena&&) noexcept = default;
  Arena& operator=(Arena&&) noexcept = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Room for `n` value-initialised objects, contiguous; only for types that need no destructor.
  template <typename T>
  T* Allocate(size_t n) {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (n == 0) return nullptr;
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T* p = static_cast<T*>(Raw(n * sizeof(T), alignof(T)));
    std::uninitialized_value_construct_n(p, n);
    return p;
  }
  // Room for `n` characters the caller fills at once.
  char16_t* Characters(size_t n) {
    if (n > SIZE_MAX / 2) throw std::bad_alloc();
    return static_cast<char16_t*>(Raw(n * 2, alignof(char16_t)));
  }
  template <typename T>
  std::span<T> Copy(std::span<const T> from) {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (from.empty()) return {};
    T* p = static_cast<T*>(Raw(from.size() * sizeof(T), alignof(T)));
    std::memcpy(static_cast<void*>(p), from.data(), from.size() * sizeof(T));
    return {p, from.size()};
  }
  std::u16string_view Keep(std::u16string_view text) {
    auto s = Copy<char16_t>(std::span<const char16_t>(text.data(), text.size()));
    return {s.data(), s.size()};
  }
  void Clear() {
    blocks_.clear();
    used_ = room_ = 0;
  }

 private:
  void* Raw(size_t bytes, size_t align);
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  size_t used_ = 0, room_ = 0;  // in the last block
};

struct Stream {
  std::u16string_view name;  // empty: the unnamed main stream
  uint64_t size = 0;         // bytes of the stream
  uint64_t initialized = 0;  // bytes beyond this read as zeros
  bool resident = false;     // data kept inside the file record
  bool compressed = false;    // LZNT1 in units of `unitClusters` clusters
  uint32_t unitClusters = 0;
  uint32_t clusterSize = 0;   // set for compressed streams
  std::span<const uint8_t> data;  // resident bytes
  std::span<const Extent> extents;
};

constexpr uint32_t kNoParent = 0xFFFFFFFFu;

struct Entry {
  uint64_t id = 0;             // file record number (NTFS) or directory-entry position (FAT)
  uint32_t parent = kNoParent; // index in Volume::entries
  std::u16string_view name;       // in the Volume's arena (or static)
  std::u16string_view shortName;
  bool isDir = false;
  bool deleted = false;
  bool lost = false;           // the data cannot be recovered
  uint8_t condition = kConditionUnknown;
  uint32_t attributes = 0;     // Windows file attributes
  uint64_t created = 0, modified = 0, accessed = 0;  // FILETIME values
  std::span<const Stream> streams;  // in the Volume's arena
  std::span<const Stream> efs;      // NTFS: an encrypted file's $EFS metadata (one stream), in the arena
  std::span<const uint32_t> children;  // indices in Volume::entries, in Volume::childIndex
};

// Name of the folder that takes deleted entries whose parent cannot be found.
extern const char16_t kLostFolderName[];

// Moves, never copies: the entries' views point into its arena and children lists.
struct Volume {
  FsType type = FsType::Unknown;
  uint32_t clusterSize = 0;
  uint64_t clusterCount = 0;
  uint64_t dataOffset = 0;  // byte offset of cluster 0 (NTFS) or of cluster 2 (FAT)
  std::vector<Entry> entries;  // entries[0] is the root folder when not empty
  std::vector<uint32_t> childIndex;  // every children list, one after another
  Arena arena;
  uint64_t recordsScanned = 0;
  uint64_t corruptRecords = 0;  // records skipped as damaged
};

enum class ScanStatus { Ok, NotRecognised, IoError, Cancelled };

struct ScanOptions {
  // Called with 0..1000; returning false stops the scan (the partial result is kept).
  std::function<bool(int permille)> progress;
};

// Detects the file system and lists deleted entries. Never trusts sizes from the disk.
ScanStatus Scan(ISource& source, Volume& volume, const ScanOptions& options = {});
ScanStatus ScanNtfs(ISource& source, Volume& volume, const ScanOptions& options);
ScanStatus ScanFat(ISource& source, Volume& volume, const ScanOptions& options);

// Reads `length` bytes of a stream at `offset` (zeros beyond the initialized size and in
// sparse pieces). False on an I/O failure or when the stream has no data for that range.
bool ReadStream(ISource& source, const Stream& stream, uint64_t offset, void* buffer, size_t length);
// The same bytes in place (ISource::View) when they lie in one stored piece of the stream below
// its initialized size; nullptr otherwise.
const uint8_t* ViewStream(ISource& source, const Stream& stream, uint64_t offset, size_t length);

// Decompresses one LZNT1 compression unit (chunks of 4096 bytes). Output beyond what the data
// describes is zero. False on damaged data.
bool DecompressLznt1(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// Full path of an entry below the root ("dir/sub/name"), '/' separated, for tests and tools.
std::u16string EntryPath(const Volume& volume, uint32_t index, char16_t separator = u'/');

// Helpers shared by the file-system parsers.
namespace detail {
// Sorts out parents: entries whose parent chain does not reach the root (missing parents,
// cycles) go below the lost folder; then keeps only deleted entries and their ancestors and
// fills the children lists. `raw[0]` must be the root.
void FinishTree(std::vector<Entry>& raw, Volume& volume);
// The same with the parents and kinds given in compact arrays (raw[i].parent, isDir and
// deleted are not read); both arrays are used up.
enum : uint8_t { kKindDir = 1, kKindDeleted = 2 };
void FinishTree(std::vector<Entry>& raw, std::vector<uint32_t>& parents, std::vector<uint8_t>& kinds, Volume& volume);
// Progress of a walk over folders: `done` of `done + queued` folders maps to 0..950 (the rest
// is left for finishing the tree), never going back. False when the caller asks to stop.
bool ReportFolderProgress(const ScanOptions& options, size_t done, size_t queued, int& lastPermille);
}  // namespace detail

}  // namespace undel
