#pragma once
// The bytes of a volume for the scanner: a drive's raw volume, read in sector-aligned blocks, or
// an image file, also shown through read-only windows of the file mapped one ahead of the scan.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source.h"

namespace engine {

class WindowAhead;

class VolumeReader : public undel::ISource {
 public:
  // `mappable`: an image file (a raw volume is only ever read in blocks). Takes `h`.
  VolumeReader(HANDLE h, uint64_t size, bool mappable);
  ~VolumeReader() override;
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;
  const uint8_t* View(uint64_t offset, size_t length) override;
  bool Read(uint64_t offset, void* buffer, size_t length) override;
  uint64_t Size() const override { return size_; }

 private:
  static constexpr uint64_t kGranularity = 64 * 1024;  // where a view may start
  static constexpr uint64_t kWindow = 16 << 20;         // address space a view takes
  static constexpr uint64_t kAskedAtOnce = 1 << 20;     // the most View shows at once
  uint64_t WindowLength(uint64_t start) const { return std::min<uint64_t>(kWindow, size_ - start); }
  HANDLE h_;
  uint64_t size_;
  bool mappable_;
  HANDLE mapping_ = nullptr;
  const uint8_t* view_ = nullptr;
  uint64_t viewStart_ = 0, viewLength_ = 0;
  std::vector<uint8_t> bounce_;
  std::unique_ptr<WindowAhead> ahead_;
};

// "X:\" or "X:" opens the drive's raw volume; anything else is taken as the path of an image
// file. Null on failure, with the engine's error set. `drive` tells which it was.
std::unique_ptr<VolumeReader> OpenVolumeReader(const std::wstring& rootPath, bool& drive);

}  // namespace engine
