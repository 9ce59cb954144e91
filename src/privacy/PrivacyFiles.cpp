/*
 * Wraps Win32 file calls, each path passed through str::LongPath, into existence tests, recursive
 * folder creation, a size lookup, a bounded whole-file read and a write that goes through a
 * temporary file. WriteFileReplacing fills a ".lmtmp" file beside the target and flushes it. Only
 * after the whole write succeeds does it swap the temporary over the target, and it deletes the
 * temporary on any failure.
 */
#include "privacy/PrivacyFiles.h"

#include <windows.h>

#include <algorithm>

#include "app/Handles.h"
#include "app/Str.h"

namespace privacy_files {

bool FileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(str::LongPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(str::LongPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Missing parents are created first by recursion. The last FolderExists check means a
// CreateDirectoryW failure still counts as success when the folder exists afterwards, for example
// because another process made it meanwhile.
bool ForceFolders(const std::wstring& path) {
  std::wstring p = str::ExcludeTrailingBackslash(path);
  if (p.empty()) return false;
  if (FolderExists(p)) return true;
  std::wstring parent = str::ExtractFileDir(p);
  // A drive root or a share root has no parent to create.
  if (!parent.empty() && parent != p && parent.back() != L':' && !FolderExists(parent) && !ForceFolders(parent))
    return false;
  if (CreateDirectoryW(str::LongPath(p).c_str(), nullptr)) return true;
  return FolderExists(p);
}

long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(str::LongPath(path).c_str(), GetFileExInfoStandard, &d)) return -1;
  if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  // The high and low 32-bit halves are joined: nFileSizeHigh 1 and nFileSizeLow 16 give
  // 4294967312.
  return ((long long)d.nFileSizeHigh << 32) | d.nFileSizeLow;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  UniqueKernelHandle f(CreateFileW(str::LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  LARGE_INTEGER size;
  // Files larger than 256 MiB are refused rather than read, which bounds the buffer.
  if (!GetFileSizeEx(f.get(), &size) || size.QuadPart > 256LL * 1024 * 1024) return false;
  bytes.assign((size_t)size.QuadPart, '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    // Reads go in chunks of at most 1 MiB. A zero-byte read means the file shrank after its size
    // was taken, and the resize below trims the buffer to what was actually read.
    DWORD want = (DWORD)std::min<size_t>(bytes.size() - done, 1 << 20);
    if (!ReadFile(f.get(), &bytes[done], want, &got, nullptr)) return false;
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return true;
}

bool WriteFileReplacing(const std::wstring& path, const std::string& bytes, bool keepAttributes) {
  const std::wstring temp = path + L".lmtmp";
  // A temporary left by an earlier failed run may be read-only, so its attributes are cleared to
  // let DeleteFileW remove it before CREATE_ALWAYS starts afresh.
  SetFileAttributesW(str::LongPath(temp).c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(str::LongPath(temp).c_str());
  UniqueKernelHandle f;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) Sleep(50);
    f.reset(CreateFileW(str::LongPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f) break;
  }
  if (!f) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD put = 0;
    DWORD want = (DWORD)std::min<size_t>(bytes.size() - done, 1 << 20);
    // A short write counts as a failure. done still advances by what was written, but the loop
    // stops.
    ok = WriteFile(f.get(), bytes.data() + done, want, &put, nullptr) && put == want;
    done += put;
  }
  ok = ok && FlushFileBuffers(f.get());
  f.reset();
  if (ok) {
    bool replaced = false;
    // ReplaceFileW is tried only when the target exists. If it fails, or attributes need not be
    // kept, the move below does the replacing.
    if (keepAttributes && FileExists(path))
      replaced = ReplaceFileW(str::LongPath(path).c_str(), str::LongPath(temp).c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced) {
      // Clearing the target's attributes keeps a read-only target from blocking the replacing
      // move.
      if (!keepAttributes) SetFileAttributesW(str::LongPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
      replaced = MoveFileExW(str::LongPath(temp).c_str(), str::LongPath(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    ok = replaced;
  }
  if (!ok) DeleteFileW(str::LongPath(temp).c_str());
  return ok;
}

}  // namespace privacy_files
