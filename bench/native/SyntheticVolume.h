#pragma once
// The benchmark's volume: a synthetic NTFS with N records, of which every 50th is a folder,
// every 10th a deleted file (one cluster of data, free in the bitmap), every 200th a deleted
// folder, and the rest files in use. Shared by the native and the Windows benchmark.
#include "NtfsImageWriter.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace synthetic {

struct Layout {
  ntfswriter::VolumeSpec desc;
  uint64_t records = 0;
  uint64_t deletedFiles = 0;
  uint64_t deletedFolders = 0;
  uint64_t firstData = 0;
};

inline Layout MakeLayout(uint64_t records) {
  Layout l;
  l.records = records;
  l.desc.clusterSize = 4096;
  l.desc.recordSize = 1024;
  l.desc.recordCount = records;
  uint64_t mftClusters = records * 1024 / 4096 + 1;
  l.desc.clusterCount = 16 + mftClusters * 2 + records / 10 + 4096;
  ntfswriter::VolumeWriter probe(l.desc, nullptr);
  l.firstData = probe.FirstDataLcn();
  for (uint64_t n = 16; n < records; ++n) {
    if (n % 200 == 0) ++l.deletedFolders;
    else if (n % 50 == 0) continue;
    else if (n % 10 == 0) ++l.deletedFiles;
  }
  return l;
}

inline void Write(const Layout& l, ntfswriter::VolumeWriter::WriteFn out) {
  ntfswriter::VolumeWriter w(l.desc, std::move(out));
  w.Write([&](uint64_t n, ntfswriter::RecordSpec& r) {
    uint64_t folder = n / 50 * 50;  // the folder record below which this record lies
    bool parentIsFolder = folder >= 16 && folder % 200 != 0;
    r.parent = parentIsFolder ? folder : 5;
    r.parentSequence = parentIsFolder ? 1 : 5;
    std::u16string name = u"file";
    for (char c : std::to_string(n)) name += (char16_t)c;
    if (n % 200 == 0) {
      r.isDir = true;
      r.inUse = false;
      r.name = u"gone" + name;
      r.parent = 5;
      r.parentSequence = 5;
      return true;
    }
    if (n % 50 == 0) {
      r.isDir = true;
      r.name = u"dir" + name;
      r.parent = 5;
      r.parentSequence = 5;
      return true;
    }
    r.name = name + u".dat";
    if (n % 10 == 0) {
      r.inUse = false;
      r.data.push_back({u"", false, {}, 3000, {{l.firstData + n / 10, 1}}, 0});
    } else {
      r.data.push_back({u"", true, {'d', 'a', 't', 'a'}, 0, {}, 0});
    }
    return true;
  });
}

#ifdef _WIN32
// The volume into a file of its full size (the parts never written stay zero). False when the
// file cannot be made or a write fails.
inline bool WriteImageFile(const Layout& l, const wchar_t* path) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  Write(l, [&](uint64_t off, const uint8_t* p, size_t n) {
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)off;
    DWORD done = 0;
    ok = ok && SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && WriteFile(h, p, (DWORD)n, &done, nullptr) && done == n;
  });
  LARGE_INTEGER end;
  end.QuadPart = (LONGLONG)(l.desc.clusterCount * l.desc.clusterSize);
  ok = ok && SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  return ok;
}
#endif

}  // namespace synthetic
