// The engine DLL under Wine (or on Windows) on a synthetic NTFS volume with many MFT records
// (default 1,000,000): the scan through the engine's table against a bare sequential read of
// the same MFT bytes in this process, and the process's peak memory.
//
//   bench_undelete.exe [RECORDS] [IMAGE]
//   bench_undelete.exe --image IMAGE [LIST] [ROUNDS]
//
// The image is written once beside the exe (or at IMAGE) and reused by later runs.
// With --image, an existing volume image (a real one, made by the file system's own tools) is
// scanned ROUNDS times (default 3) and the best time printed, counting what a first look at the
// result costs: the scan, the walk over the tree and the full path of every listed entry, written
// as UTF-8 lines to LIST (or nowhere). The peer comparison runs this beside fls and ntfsundelete.
//
// The bare read is sequential ReadFile in 1 MB blocks on a handle opened as the engine opens it.
// The engine maps an image file and looks at each record in place (a raw volume is read in
// blocks), so it need not copy every byte first. Bare read and scan each run
// twice, alternately, and the better run of each counts. The process's processor time (user +
// kernel) of each is printed too: on a shared machine wall times mostly measure the wait.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "SyntheticVolume.h"
#include "app/Str.h"
#include "undelete/UndelDLL.h"

namespace {

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return (double)t.QuadPart / (double)freq.QuadPart;
}

std::wstring ExeDir() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L"\\/"));
}

// Processor time of this process so far (user + kernel), in seconds.
double ProcessorSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto s = [](const FILETIME& f) { return (double)(((uint64_t)f.dwHighDateTime << 32) | f.dwLowDateTime) / 1e7; };
  return s(kernel) + s(user);
}

double BareRead(const std::wstring& image, uint64_t offset, uint64_t bytes) {
  HANDLE h = CreateFileW(image.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  std::vector<uint8_t> buf(1 << 20);  // the engine's block size
  double t0 = Now();
  LARGE_INTEGER li;
  li.QuadPart = (LONGLONG)offset;
  SetFilePointerEx(h, li, nullptr, FILE_BEGIN);
  for (uint64_t pos = 0; pos < bytes; pos += buf.size()) {
    DWORD n = (DWORD)std::min<uint64_t>(buf.size(), bytes - pos), got = 0;
    if (!ReadFile(h, buf.data(), n, &got, nullptr) || got != n) {
      std::printf("bare read failed at %llu\n", (unsigned long long)pos);
      break;
    }
  }
  double t = Now() - t0;
  CloseHandle(h);
  return t;
}

BOOL WINAPI NoStop(int32_t cmd, const wchar_t*, int32_t, uint32_t) { return cmd == 0 ? FALSE : TRUE; }

TUNDELETE_EXPORT_TABLE* LoadEngine() {
  HMODULE dll = LoadLibraryW((ExeDir() + L"\\..\\dist\\undelete.dll").c_str());
  if (!dll) dll = LoadLibraryW(L"undelete.dll");
  if (!dll) return nullptr;
  auto entry = reinterpret_cast<TUndeleteDLLEntryW>(reinterpret_cast<void*>(GetProcAddress(dll, "UndeleteDLLEntryW")));
  return entry ? entry() : nullptr;
}

// One scan of a real image through the engine's table, then every listed entry's path.
int ScanImage(TUNDELETE_EXPORT_TABLE* t, const std::wstring& image, const std::wstring& list, uint64_t& listed) {
  UNDEL_HANDLE vol = t->NewVolume();
  if (!t->OpenVolume(vol, image.c_str())) {
    t->FreeVolume(vol);
    return 1;
  }
  UNDEL_HANDLE snap = t->NewSnapshot(vol);
  TFILE_RECORD* root = nullptr;
  int rc = t->UpdateSnapshot(snap, UNDEL_UPDATE_FLAGS, &root, NoStop, 0, nullptr) && root ? 0 : 1;
  struct Item {
    TFILE_RECORD* record;
    std::wstring path;
  };
  std::vector<Item> work;
  if (root) work.push_back({root, L""});
  std::string out;
  listed = 0;
  while (!work.empty()) {
    Item item = std::move(work.back());
    work.pop_back();
    for (int i = item.record->NumDirItems - 1; i >= 0; --i) {
      const TDIR_ITEM& d = item.record->DirItems[i];
      std::wstring path = item.path;
      if (!path.empty()) path += L'/';
      if (d.FileName && d.FileName->Name)
        for (const wchar_t* c = d.FileName->Name; *c; ++c) path += *c < 0x20 ? L'?' : *c;  // keeps one entry per line
      if (d.aRecord->Flags & UNDEL_FLAG_LISTABLE) {
        ++listed;
        out += d.aRecord->IsDir ? "d\t" : "f\t";
        out += str::WideToUtf8(path);
        out += '\n';
      }
      if (d.aRecord->IsDir) work.push_back({d.aRecord, std::move(path)});
    }
  }
  if (!list.empty()) {
    HANDLE h = CreateFileW(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (h == INVALID_HANDLE_VALUE || !WriteFile(h, out.data(), (DWORD)out.size(), &written, nullptr) || written != out.size())
      rc = 1;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  t->FreeSnapshot(snap);
  t->CloseVolume(vol);
  t->FreeVolume(vol);
  return rc;
}

int ImageMode(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::printf("usage: bench_undelete.exe --image IMAGE [LIST] [ROUNDS]\n");
    return 2;
  }
  const std::wstring image = argv[2], list = argc > 3 ? argv[3] : L"";
  const int rounds = argc > 4 ? std::max(1, _wtoi(argv[4])) : 3;
  TUNDELETE_EXPORT_TABLE* t = LoadEngine();
  if (!t) {
    std::printf("undelete.dll not found\n");
    return 1;
  }
  double best = 1e300, bestCpu = 1e300;
  uint64_t listed = 0;
  for (int r = 0; r < rounds; ++r) {
    double c0 = ProcessorSeconds(), t0 = Now();
    if (ScanImage(t, image, list, listed) != 0) {
      std::printf("scan of the image failed\n");
      return 1;
    }
    best = std::min(best, Now() - t0);
    bestCpu = std::min(bestCpu, std::max(0.0, ProcessorSeconds() - c0));
  }
  PROCESS_MEMORY_COUNTERS pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  std::printf("engine scan and list: best of %d %.3f s, processor %.3f s, %llu entries listed, peak working set %.1f MB\n",
              rounds, best, bestCpu, (unsigned long long)listed, pmc.PeakWorkingSetSize / 1048576.0);
  std::printf("seconds=%.6f cpu=%.6f listed=%llu peak_mb=%.1f\n", best, bestCpu, (unsigned long long)listed,
              pmc.PeakWorkingSetSize / 1048576.0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == L"--image") return ImageMode(argc, argv);
  uint64_t records = argc > 1 ? _wcstoui64(argv[1], nullptr, 10) : 1000000;
  std::wstring image = argc > 2 ? argv[2] : ExeDir() + L"\\undelete-bench-" + std::to_wstring(records) + L".img";
  synthetic::Layout layout = synthetic::MakeLayout(records);
  const uint64_t total = layout.desc.clusterCount * layout.desc.clusterSize;
  WIN32_FILE_ATTRIBUTE_DATA fa{};
  if (!GetFileAttributesExW(image.c_str(), GetFileExInfoStandard, &fa) ||
      (((uint64_t)fa.nFileSizeHigh << 32) | fa.nFileSizeLow) != total) {
    std::printf("writing the image (%llu records)...\n", (unsigned long long)records);
    if (!synthetic::WriteImageFile(layout, image.c_str())) {
      std::printf("cannot write the image\n");
      return 1;
    }
  }
  HMODULE dll = LoadLibraryW((ExeDir() + L"\\..\\dist\\undelete.dll").c_str());
  if (!dll) dll = LoadLibraryW(L"undelete.dll");
  if (!dll) {
    std::printf("undelete.dll not found\n");
    return 1;
  }
  auto entry = reinterpret_cast<TUndeleteDLLEntryW>(reinterpret_cast<void*>(GetProcAddress(dll, "UndeleteDLLEntryW")));
  TUNDELETE_EXPORT_TABLE* t = entry();
  const uint64_t mftOffset = layout.desc.mftLcn * layout.desc.clusterSize;
  const uint64_t mftBytes = records * layout.desc.recordSize;
  BareRead(image, mftOffset, mftBytes);  // warms the cache for both

  PROCESS_MEMORY_COUNTERS before{};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  double bare = 1e300, bareCpu = 1e300, scan = 1e300, scanCpu = 1e300;
  uint64_t listed = 0;
  bool allListed = true;
  for (int round = 0; round < 2; ++round) {
    double c0 = ProcessorSeconds();
    bare = std::min(bare, BareRead(image, mftOffset, mftBytes));
    bareCpu = std::min(bareCpu, ProcessorSeconds() - c0);

    c0 = ProcessorSeconds();
    double t0 = Now();
    UNDEL_HANDLE vol = t->NewVolume();
    t->OpenVolume(vol, image.c_str());
    UNDEL_HANDLE snap = t->NewSnapshot(vol);
    TFILE_RECORD* root = nullptr;
    t->UpdateSnapshot(snap, UNDEL_UPDATE_FLAGS, &root, NoStop, 0, nullptr);
    scan = std::min(scan, Now() - t0);
    scanCpu = std::min(scanCpu, ProcessorSeconds() - c0);
    listed = 0;
    std::vector<TFILE_RECORD*> work{root};
    while (!work.empty()) {
      TFILE_RECORD* r = work.back();
      work.pop_back();
      for (int i = 0; r && i < r->NumDirItems; ++i) {
        TFILE_RECORD* c = r->DirItems[i].aRecord;
        if (c->Flags & UNDEL_FLAG_LISTABLE) ++listed;
        if (c->IsDir) work.push_back(c);
      }
    }
    allListed = allListed && listed == layout.deletedFiles + layout.deletedFolders;
    t->FreeSnapshot(snap);
    t->CloseVolume(vol);
    t->FreeVolume(vol);
  }
  PROCESS_MEMORY_COUNTERS after{};
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  std::printf("records %llu, MFT %.0f MB, deleted entries listed %llu of %llu\n", (unsigned long long)records, mftBytes / 1048576.0,
              (unsigned long long)listed, (unsigned long long)(layout.deletedFiles + layout.deletedFolders));
  std::printf("bare sequential read of the MFT (same process): %.3f s (%.0f MB/s), processor %.3f s\n", bare,
              mftBytes / 1048576.0 / bare, bareCpu);
  std::printf("engine scan through the table: %.3f s, processor %.3f s\n", scan, scanCpu);
  std::printf("ratio scan throughput / bare read throughput: %.2f (target >= 0.70)\n", bare / scan);
  std::printf("ratio by processor time (bare / scan): %.2f\n", bareCpu / scanCpu);
  std::printf("peak working set of the process: %.1f MB (%.1f MB before the scans; target < 250 MB)\n",
              after.PeakWorkingSetSize / 1048576.0, before.PeakWorkingSetSize / 1048576.0);
  std::printf("undelete_wine_synthetic ratio=%.3f target=>=0.70 peak_mb=%.1f (scan throughput against a bare read)\n",
              bare / scan, after.PeakWorkingSetSize / 1048576.0);
  FreeLibrary(dll);
  return allListed ? 0 : 2;
}
