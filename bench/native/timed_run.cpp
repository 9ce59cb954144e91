// Runs one program with its standard output in a file and reports what it cost, so that every
// contender of a benchmark is measured the same way:
//
//   bench_timed_run OUT LIMIT_SECONDS PROGRAM [ARGS...]
//
// prints "wall=S cpu=S peak_mb=M status=N" (status -1: ended by a signal, -2: over the limit and
// killed). Standard error of the program goes to OUT.err.
// This launcher is small on purpose: a child's peak resident size includes what the process
// held before it started the program, so launching from a large process (a Python harness)
// would add that process's size to every contender's peak.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
volatile pid_t g_child = 0;
volatile sig_atomic_t g_killed = 0;
void OnAlarm(int) {
  g_killed = 1;
  kill(g_child, SIGKILL);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_timed_run OUT LIMIT_SECONDS PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string out = argv[1], err = out + ".err";
  const unsigned limit = (unsigned)std::strtoul(argv[2], nullptr, 10);
  int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fo < 0 || fe < 0) {
    std::perror("bench_timed_run: output");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("bench_timed_run: fork");
    return 2;
  }
  if (pid == 0) {
    dup2(fo, 1);
    dup2(fe, 2);
    execvp(argv[3], argv + 3);
    std::perror("exec");
    _exit(127);
  }
  close(fo);
  close(fe);
  int status = 0;
  struct rusage ru {};
  // Over the limit, SIGALRM ends the child; the parent waits without polling.
  g_child = pid;
  struct sigaction sa {};
  sa.sa_handler = OnAlarm;
  sigaction(SIGALRM, &sa, nullptr);
  if (limit > 0) alarm(limit);
  while (wait4(pid, &status, 0, &ru) < 0) {
    if (errno != EINTR) {
      std::perror("bench_timed_run: wait4");
      return 2;
    }
  }
  alarm(0);
  const bool killed = g_killed != 0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
                     (double)ru.ru_stime.tv_usec / 1e6;
  const int code = killed ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::printf("wall=%.6f cpu=%.6f peak_mb=%.1f status=%d\n", wall, cpu, (double)ru.ru_maxrss / 1024.0, code);
  return 0;
}
