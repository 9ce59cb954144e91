#pragma once
// An image file as a scan source (native tests and tools).
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "Source.h"

class FileSource : public undel::ISource {
 public:
  explicit FileSource(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {
    if (fd_ >= 0) size_ = (uint64_t)lseek(fd_, 0, SEEK_END);
  }
  ~FileSource() override {
    if (fd_ >= 0) close(fd_);
  }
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
  int fd_;
  uint64_t size_ = 0;
};
