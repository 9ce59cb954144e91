// Native benchmark of the portable scanner on a synthetic NTFS volume with many MFT records
// (default 1,000,000): the scan against a bare sequential read of the same MFT bytes, with its
// peak memory.
//
//   bench_undelete_native [RECORDS] [IMAGE] [FLS_LIMIT_SECONDS] [ROUNDS]
//
// The synthetic volume holds a file table and little else (no complete set of system files), so
// other tools reject it or never finish on it: the comparison with fls and ntfsundelete runs on
// real volumes (bench/undelete_peers.py). FLS_LIMIT_SECONDS > 0 still runs `fls -rd` on this image
// for at most that long (default 0: not run).
// Prints the ratios measured in this run. The image is written once (sparse) and reused.
//
// The bare read: the same MFT bytes through the same source (FileSource: pread) in 1 MB blocks.
// The scan of an image file maps it and looks only at what it needs (the header of each record
// in use), so it can beat reading every byte; a raw volume is read in blocks. Bare read and
// scan each run ROUNDS times (default 3), alternately, and the best run of each counts. Besides wall time, the
// processor time (user + system) of each is printed: on a machine shared with other work the
// wall times mostly measure the wait for a processor.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../tests/native/undelete/FileSource.h"
#include "Model.h"
#include "SyntheticVolume.h"

namespace {

struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system
  long peakKb = 0;
  int status = 0;
};

double Seconds(const struct timeval& t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

// Runs `fn` in a child process so that its peak memory is its own.
template <typename F>
Measure InChild(F fn) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  m.cpuSeconds = Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
  m.peakKb = ru.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  std::string image = argc > 2 ? argv[2] : "/tmp/lm-undelete-bench-" + std::to_string(records) + ".img";
  synthetic::Layout layout = synthetic::MakeLayout(records);
  struct stat st {};
  if (stat(image.c_str(), &st) != 0 || (uint64_t)st.st_size != layout.desc.clusterCount * layout.desc.clusterSize) {
    std::printf("writing %s (%llu records)...\n", image.c_str(), (unsigned long long)records);
    int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, (off_t)(layout.desc.clusterCount * layout.desc.clusterSize)) != 0) return 1;
    synthetic::Write(layout, [&](uint64_t off, const uint8_t* p, size_t n) {
      if (pwrite(fd, p, n, (off_t)off) != (ssize_t)n) std::perror("pwrite");
    });
    close(fd);
  }
  const uint64_t mftOffset = layout.desc.mftLcn * layout.desc.clusterSize;
  const uint64_t mftBytes = records * layout.desc.recordSize;

  auto bare = [&]() {
    FileSource src(image);
    std::vector<uint8_t> buf(1 << 20);  // the scan's block size
    uint64_t sum = 0;
    for (uint64_t pos = 0; pos < mftBytes; pos += buf.size()) {
      size_t n = (size_t)std::min<uint64_t>(buf.size(), mftBytes - pos);
      if (!src.Read(mftOffset + pos, buf.data(), n)) return 1;
      sum += buf[n - 1];
    }
    return sum == 0xFFFFFFFF ? 2 : 0;
  };
  size_t listed = 0;
  auto scan = [&]() {
    FileSource src(image);
    undel::Volume v;
    if (undel::Scan(src, v) != undel::ScanStatus::Ok) return 1;
    size_t deleted = 0;
    for (const auto& e : v.entries) deleted += e.deleted;
    return deleted == layout.deletedFiles + layout.deletedFolders ? 0 : 3;
  };
  (void)listed;
  bare();  // the first read warms the page cache for both contenders
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  Measure bestBare, s;
  double bareCpu = 1e30, scanCpu = 1e30;
  long scanPeak = 0;
  for (int r = 0; r < rounds; ++r) {
    Measure b = InChild(bare);
    Measure c = InChild(scan);
    if (r == 0 || b.seconds < bestBare.seconds) bestBare = b;
    if (r == 0 || (c.status == 0 && (s.status != 0 || c.seconds < s.seconds))) s = c;
    bareCpu = std::min(bareCpu, b.cpuSeconds);
    scanCpu = std::min(scanCpu, c.cpuSeconds);
    scanPeak = std::max(scanPeak, c.peakKb);
  }
  s.peakKb = scanPeak;
  std::printf("records %llu, MFT %.0f MB, deleted files %llu\n", (unsigned long long)records, mftBytes / 1048576.0,
              (unsigned long long)layout.deletedFiles);
  std::printf("bare sequential read of the MFT: %.3f s (%.0f MB/s), processor %.3f s\n", bestBare.seconds,
              mftBytes / 1048576.0 / bestBare.seconds, bareCpu);
  std::printf("core scan: %.3f s, processor %.3f s, peak %.1f MB, exit %d\n", s.seconds, scanCpu, s.peakKb / 1024.0, s.status);
  std::printf("ratio scan throughput / bare read throughput: %.2f (target >= 0.70)\n", bestBare.seconds / s.seconds);
  std::printf("ratio by processor time (bare / scan): %.2f\n", bareCpu / scanCpu);
  const unsigned limit = argc > 3 ? (unsigned)std::strtoul(argv[3], nullptr, 10) : 0;
  std::printf("undelete_native_synthetic ratio=%.3f target=>=0.70 peak_mb=%.1f (scan throughput against a bare read)\n",
              bestBare.seconds / s.seconds, s.peakKb / 1024.0);
  std::fflush(stdout);
  if (limit == 0) {
    std::printf("peak memory of the scan: %.1f MB (target < 250 MB)\n", s.peakKb / 1024.0);
    return s.status;
  }
  Measure f = InChild([&]() {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    alarm(limit);  // survives the exec: fls ends with SIGALRM after the limit
    execlp("fls", "fls", "-rd", image.c_str(), (char*)nullptr);
    return 127;
  });
  if (f.status == 0) {
    std::printf("fls -rd: %.3f s, peak %.1f MB\n", f.seconds, f.peakKb / 1024.0);
    std::printf("ratio scan time / fls time: %.4f (target <= 0.50)\n", s.seconds / f.seconds);
  } else if (f.status == -1) {
    std::printf("fls -rd did not finish within %u s (peak %.1f MB so far)\n", limit, f.peakKb / 1024.0);
    std::printf("ratio scan time / fls time: below %.4f (target <= 0.50)\n", s.seconds / limit);
  } else {
    std::printf("fls -rd failed on this image (exit %d); no fls ratio\n", f.status);
  }
  std::printf("peak memory of the scan: %.1f MB (target < 250 MB)\n", s.peakKb / 1024.0);
  return s.status;
}
