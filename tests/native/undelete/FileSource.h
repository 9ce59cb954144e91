#pragma once
// An image file as a scan source (native tests and tools).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include <string>

#include "Source.h"

class FileSource : public undel::ISource {
 public:
  explicit FileSource(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {
    if (fd_ >= 0) size_ = (uint64_t)lseek(fd_, 0, SEEK_END);
  }
  ~FileSource() override {
    if (view_) munmap(view_, viewLength_);
    if (fd_ >= 0) close(fd_);
  }
  // A window of the file mapped read-only, moved along as the scan goes (as the engine does).
  const uint8_t* View(uint64_t offset, size_t length) override {
    if (!mappable_ || fd_ < 0 || offset > size_ || length > size_ - offset || length > kWindow) return nullptr;
    if (!view_ || offset < viewStart_ || offset + length > viewStart_ + viewLength_) {
      if (view_) munmap(view_, viewLength_);
      view_ = nullptr;
      const uint64_t start = offset & ~(uint64_t)(kGranularity - 1);
      const uint64_t len = std::min<uint64_t>(std::max<uint64_t>(kWindow, offset + length - start), size_ - start);
      void* p = mmap(nullptr, (size_t)len, PROT_READ, MAP_SHARED, fd_, (off_t)start);
      if (p == MAP_FAILED) return nullptr;
      view_ = p;
      viewStart_ = start;
      viewLength_ = (size_t)len;
    }
    return static_cast<const uint8_t*>(view_) + (offset - viewStart_);
  }
  // Off: every read goes through Read (for comparing both ways of the scan).
  void DisableViews() { mappable_ = false; }
  bool ok() const { return fd_ >= 0; }
  bool Read(uint64_t offset, void* buffer, size_t length) override {
    if (fd_ < 0 || offset > size_ || length > size_ - offset) return false;
    size_t done = 0;
    while (done < length) {
      ssize_t n = pread(fd_, static_cast<char*>(buffer) + done, length - done, (off_t)(offset + done));
      if (n <= 0) return false;
      done += (size_t)n;
    }
    return true;
  }
  uint64_t Size() const override { return size_; }

 private:
  static constexpr uint64_t kGranularity = 64 * 1024;
  static constexpr uint64_t kWindow = 16 << 20;
  int fd_;
  uint64_t size_ = 0;
  bool mappable_ = true;
  void* view_ = nullptr;
  uint64_t viewStart_ = 0;
  size_t viewLength_ = 0;
};
