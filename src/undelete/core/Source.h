#pragma once
// Where the scanner's bytes come from: a raw volume, an image file or memory. The parsers see
// nothing else, so tests and fuzzers feed them in-memory images.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../app/Prefetch.h"

namespace undel {

class ISource {
 public:
  virtual ~ISource() = default;
  // Reads exactly `length` bytes at `offset`; false on an I/O failure or a read past the end.
  virtual bool Read(uint64_t offset, void* buffer, size_t length) = 0;
  // Size in bytes, or 0 when unknown (raw volumes whose size only the boot sector tells).
  virtual uint64_t Size() const = 0;
  // The `length` bytes at `offset` in place, readable until the next View call or the source's
  // end; nullptr when the source cannot show them so (then Read). Image files are mapped: the
  // scan then looks at the records where they lie instead of copying all of them first.
  virtual const uint8_t* View(uint64_t offset, size_t length) {
    (void)offset;
    (void)length;
    return nullptr;
  }
};

class MemorySource : public ISource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Read(uint64_t offset, void* buffer, size_t length) override {
    if (offset > size_ || length > size_ - offset) return false;
    if (length) std::memcpy(buffer, data_ + offset, length);
    return true;
  }
  uint64_t Size() const override { return size_; }
  const uint8_t* View(uint64_t offset, size_t length) override {
    return offset > size_ || length > size_ - offset ? nullptr : data_ + offset;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Little-endian field access; callers check the bounds first.
inline uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline uint64_t Le64(const uint8_t* p) { return (uint64_t)Le32(p) | ((uint64_t)Le32(p + 4) << 32); }

}  // namespace undel
