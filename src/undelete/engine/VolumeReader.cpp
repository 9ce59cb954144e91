// The volume and image reader of the engine (see VolumeReader.h).
#include "undelete/engine/VolumeReader.h"

#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "undelete/engine/EngineError.h"

namespace engine {

// Where a mapped window moves, each of its pages costs a fault at first touch, and tearing the
// window down costs about as much again: together more than the scan's own work on the records.
// A helper thread does both one window ahead: it unmaps the windows left behind, maps the next
// stretch of the file and touches its pages while the scan works through the current one.
class WindowAhead {
 public:
  explicit WindowAhead(HANDLE mapping) : mapping_(mapping) {
    // The helper runs this library's code: it holds the library until it ends, even where a host
    // unloads it with a volume still open.
    static const char inThisLibrary = 0;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&inThisLibrary), &library_)) return;
    thread_ = CreateThread(nullptr, 64 * 1024, Main, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread_) FreeLibrary(library_);
  }
  ~WindowAhead() {
    if (thread_) {
      claimed_.store(true, std::memory_order_relaxed);  // no window is wanted any more
      AcquireSRWLockExclusive(&lock_);
      quit_ = true;
      WakeAllConditionVariable(&changed_);
      ReleaseSRWLockExclusive(&lock_);
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    // The helper stops between jobs; what it was given and what it prepared is still mapped.
    if (posted_)
      for (const void* v : job_.drop)
        if (v) UnmapViewOfFile(v);
    if (ready_) UnmapViewOfFile(ready_);
  }
  bool Running() const { return thread_ != nullptr; }

  // The window prepared last, if it covers [offset, offset + length): waits until it is mapped
  // and hands it over. Otherwise nullptr; a window prepared in vain is added to `drop`.
  const uint8_t* Take(uint64_t offset, uint64_t length, uint64_t& start, uint64_t& len, const void*& drop) {
    AcquireSRWLockExclusive(&lock_);
    while (posted_ && !mapped_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    const uint8_t* v = ready_;
    ready_ = nullptr;
    claimed_.store(true, std::memory_order_relaxed);
    const uint64_t s = job_.start, l = job_.length;
    ReleaseSRWLockExclusive(&lock_);
    if (v && offset >= s && offset + length <= s + l) {
      start = s;
      len = l;
      return v;
    }
    drop = v;
    return nullptr;
  }

  // Unmaps `drop` (up to two views, null ones skipped) and maps [start, start + length) ahead;
  // a length of 0 maps nothing.
  void Post(const void* drop0, const void* drop1, uint64_t start, uint64_t length) {
    AcquireSRWLockExclusive(&lock_);
    while (posted_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    job_ = Job{{drop0, drop1}, start, length};
    posted_ = true;
    mapped_ = length == 0;
    claimed_.store(false, std::memory_order_relaxed);
    WakeAllConditionVariable(&changed_);
    ReleaseSRWLockExclusive(&lock_);
  }

 private:
  struct Job {
    const void* drop[2] = {};
    uint64_t start = 0, length = 0;
  };

  static DWORD WINAPI Main(void* self) {
    WindowAhead* me = static_cast<WindowAhead*>(self);
    HMODULE library = me->library_;
    me->Run();
    FreeLibraryAndExitThread(library, 0);
  }
  void Run() {
    AcquireSRWLockExclusive(&lock_);
    for (;;) {
      while (!quit_ && !(posted_ && !taken_)) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
      if (quit_) break;
      taken_ = true;
      const Job job = job_;
      ReleaseSRWLockExclusive(&lock_);
      // The windows left behind go first: by the time the scan needs the next window they
      // were given up a whole window ago.
      for (const void* d : job.drop)
        if (d) UnmapViewOfFile(d);
      if (job.length) {
        const uint8_t* v = static_cast<const uint8_t*>(
            MapViewOfFile(mapping_, FILE_MAP_READ, (DWORD)(job.start >> 32), (DWORD)job.start, (SIZE_T)job.length));
        AcquireSRWLockExclusive(&lock_);
        ready_ = v;
        mapped_ = true;
        WakeAllConditionVariable(&changed_);
        ReleaseSRWLockExclusive(&lock_);
        // One read per page maps it (and brings it in from the disk if it is not cached yet).
        // Once the scan has taken the window it touches the rest itself: on a busy machine it
        // never waits for this loop.
        volatile uint8_t sink = 0;
        for (uint64_t at = 0; v && at < job.length && !claimed_.load(std::memory_order_relaxed); at += 4096)
          sink = sink + v[at];
      }
      AcquireSRWLockExclusive(&lock_);
      posted_ = taken_ = false;
      mapped_ = true;
      WakeAllConditionVariable(&changed_);
    }
    ReleaseSRWLockExclusive(&lock_);
  }

  HANDLE mapping_;
  HMODULE library_ = nullptr;
  HANDLE thread_ = nullptr;
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  Job job_;
  bool posted_ = false;  // a job is waiting or under way
  bool taken_ = false;   // the helper works on it
  bool mapped_ = false;  // its window is ready (or there is none)
  bool quit_ = false;
  const uint8_t* ready_ = nullptr;  // the window of the last job until taken
  std::atomic<bool> claimed_{false};  // the scan took the window of the job under way
};

VolumeReader::VolumeReader(HANDLE h, uint64_t size, bool mappable) : h_(h), size_(size), mappable_(mappable && size > 0) {}

VolumeReader::~VolumeReader() {
  ahead_.reset();
  if (view_) UnmapViewOfFile(view_);
  if (mapping_) CloseHandle(mapping_);
  CloseHandle(h_);
}

// Image files are shown through a window of the file mapped read-only, moved along as the scan
// goes: no copy of the bytes, and the pages of records in use are never more than looked at.
// The scan moves forward, so the next window (overlapping this one by the most a caller asks
// for at once) is prepared while it works.
const uint8_t* VolumeReader::View(uint64_t offset, size_t length) {
  if (!mappable_ || offset > size_ || length > size_ - offset || length > kAskedAtOnce) return nullptr;
  if (view_ && offset >= viewStart_ && offset + length <= viewStart_ + viewLength_) return view_ + (offset - viewStart_);
  if (!mapping_) {
    mapping_ = CreateFileMappingW(h_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping_) {
      mappable_ = false;  // some files cannot be mapped: read them
      return nullptr;
    }
    ahead_ = std::make_unique<WindowAhead>(mapping_);
    if (!ahead_->Running()) ahead_.reset();
  }
  const void* left = view_;
  const void* wasted = nullptr;
  view_ = nullptr;
  uint64_t start = 0, len = 0;
  const uint8_t* p = ahead_ ? ahead_->Take(offset, length, start, len, wasted) : nullptr;
  if (!p) {
    start = offset & ~(uint64_t)(kGranularity - 1);
    len = WindowLength(start);
    p = static_cast<const uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_READ, (DWORD)(start >> 32), (DWORD)start, (SIZE_T)len));
  }
  if (p) {
    view_ = p;
    viewStart_ = start;
    viewLength_ = len;
  }
  const uint64_t next = p && start + len < size_ ? start + len - kAskedAtOnce : 0;
  if (ahead_) {
    ahead_->Post(left, wasted, next, next ? WindowLength(next) : 0);
  } else {
    if (left) UnmapViewOfFile(left);
  }
  return p ? view_ + (offset - viewStart_) : nullptr;
}

bool VolumeReader::Read(uint64_t offset, void* buffer, size_t length) {
  if (size_ && (offset > size_ || length > size_ - offset)) return false;
  if (!length) return true;
  // Raw volumes accept only sector-aligned reads; images do not mind.
  const uint64_t align = 4096;
  uint64_t start = offset & ~(align - 1);
  uint64_t end = (offset + length + align - 1) & ~(align - 1);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (start == offset && end == offset + length) {
    // Aligned already (the file table is read so): straight into the caller's buffer.
    LARGE_INTEGER li;
    li.QuadPart = (LONGLONG)offset;
    DWORD got = 0;
    if (SetFilePointerEx(h_, li, nullptr, FILE_BEGIN) && length <= 0x7FFFFFFF &&
        ReadFile(h_, out, (DWORD)length, &got, nullptr) && got == length)
      return true;
    if (got != length && got != 0) {
      SetError(kErrIo, L"short read");
      return false;
    }
  }
  const uint64_t step = 1u << 20;
  for (uint64_t pos = start; pos < end; pos += step) {
    uint64_t n = std::min<uint64_t>(step, end - pos);
    bounce_.resize((size_t)n);
    LARGE_INTEGER li;
    li.QuadPart = (LONGLONG)pos;
    DWORD got = 0;
    if (!SetFilePointerEx(h_, li, nullptr, FILE_BEGIN) || !ReadFile(h_, bounce_.data(), (DWORD)n, &got, nullptr)) {
      SetError(kErrIo, L"read failed", GetLastError());
      return false;
    }
    // The last block of a volume may be short; only what was asked for must be there.
    uint64_t from = std::max(pos, offset), to = std::min(pos + n, (uint64_t)offset + length);
    if (from < to) {
      if (pos + got < to) {
        SetError(kErrIo, L"short read");
        return false;
      }
      std::memcpy(out + (from - offset), bounce_.data() + (from - pos), (size_t)(to - from));
    }
  }
  return true;
}

std::unique_ptr<VolumeReader> OpenVolumeReader(const std::wstring& path, bool& drive) {
  drive = (path.size() == 2 || (path.size() == 3 && path[2] == L'\\')) && path[1] == L':' && iswalpha(path[0]);
  std::wstring open = drive ? std::wstring(L"\\\\.\\") + (wchar_t)towupper(path[0]) + L":" : path;
  HANDLE f = CreateFileW(open.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    SetError(kErrOpen, L"cannot open the volume", GetLastError());
    return nullptr;
  }
  uint64_t size = 0;
  LARGE_INTEGER li;
  GET_LENGTH_INFORMATION gli;
  DWORD ret = 0;
  if (DeviceIoControl(f, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &gli, sizeof gli, &ret, nullptr))
    size = (uint64_t)gli.Length.QuadPart;
  else if (GetFileSizeEx(f, &li))
    size = (uint64_t)li.QuadPart;
  return std::make_unique<VolumeReader>(f, size, !drive);
}

}  // namespace engine
