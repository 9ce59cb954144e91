#pragma once
// An image file as a scan source (native tests and tools).
#include <cstdio>
#include <string>

#include "Source.h"

class FileSource : public undel::ISource {
 public:
  explicit FileSource(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {
    if (f_ && fseeko(f_, 0, SEEK_END) == 0) size_ = (uint64_t)ftello(f_);
  }
  ~FileSource() override {
    if (f_) std::fclose(f_);
  }
  bool ok() const { return f_ != nullptr; }
  bool Read(uint64_t offset, void* buffer, size_t length) override {
    if (!f_ || offset > size_ || length > size_ - offset) return false;
    if (fseeko(f_, (off_t)offset, SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, length, f_) == length;
  }
  uint64_t Size() const override { return size_; }

 private:
  std::FILE* f_;
  uint64_t size_ = 0;
};
