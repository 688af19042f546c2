// Start-up cost of a remote DOOR.SYS session: the CPU time the door uses
// until the first byte reaches the caller, and its peak resident size.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench.h"
#include "door_driver.h"

namespace {
namespace fs = std::filesystem;

constexpr int kFirstByteTimeoutMs = 10000;

struct Sample {
  double cpuMs = 0;
  long maxRssKiB = 0;
  bool ok = false;
};

// Only DOOR.CFG and DOOR.SYS: the door is stopped at its first byte, before
// it opens anything of the game's.
fs::path MakeGameDirectory() {
  char pattern[] = "/tmp/mrw-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  if (benchdoor::AddNode(pattern, "", "BENCH CALLER", 1).empty()) return {};
  return pattern;
}

// One run: start the door on a pty, stop it at its first byte, read its usage.
// program: the door, or a floor that sends one byte and nothing else.
Sample RunOnce(const fs::path& dir, const char* program = MORROWVANE_BINARY,
               const char* arg1 = "DOOR.CFG", const char* arg2 = "/FD") {
  Sample sample;
  int master = -1, slave = -1;
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return sample;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    close(master);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("MORROWVANE_CLOCK", "2024-03-15 10:00:00", 1);
    setenv("MORROWVANE_SEED", "1", 1);
    execl(program, program, arg1, arg2, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  if (pid < 0) {
    close(master);
    return sample;
  }
  pollfd in = {master, POLLIN, 0};
  char byte;
  sample.ok = poll(&in, 1, kFirstByteTimeoutMs) == 1 && read(master, &byte, 1) == 1;
  kill(pid, SIGKILL);
  int status = 0;
  struct rusage usage = {};
  wait4(pid, &status, 0, &usage);
  close(master);
  sample.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  sample.maxRssKiB = usage.ru_maxrss;
  return sample;
}

void StartupToFirstByte(int runs) {
  fs::path dir = MakeGameDirectory();
  if (dir.empty()) {
    std::printf("cannot make a game directory\n");
    return;
  }
  std::vector<double> cpu, floorCpu, cxxCpu;
  long peakRss = 0;
  int failed = 0;
  for (int i = 0; i < runs; ++i) {
    Sample s = RunOnce(dir);
    if (!s.ok) {
      ++failed;
      continue;
    }
    cpu.push_back(s.cpuMs);
    peakRss = std::max(peakRss, s.maxRssKiB);
    Sample f = RunOnce(dir, "/bin/echo", "-n", "x");
    if (f.ok) floorCpu.push_back(f.cpuMs);
    Sample c = RunOnce(dir, MORROWVANE_BENCH_FLOOR, "DOOR.CFG", "/FD");
    if (c.ok) cxxCpu.push_back(c.cpuMs);
  }
  fs::remove_all(dir);
  if (cpu.empty()) {
    std::printf("no run sent a byte\n");
    return;
  }
  std::sort(cpu.begin(), cpu.end());
  std::printf("CPU to first byte: median %.2f ms, min %.2f ms, max %.2f ms (goal under 5 ms)\n",
              cpu[cpu.size() / 2], cpu.front(), cpu.back());
  std::printf("peak RSS: %.2f MiB (goal under 4 MiB)\n", peakRss / 1024.0);
  if (failed > 0) std::printf("%d runs sent nothing\n", failed);
  std::sort(floorCpu.begin(), floorCpu.end());
  std::sort(cxxCpu.begin(), cxxCpu.end());
  const double median = cpu[cpu.size() / 2];
  const double floorMedian = floorCpu.empty() ? 0 : floorCpu[floorCpu.size() / 2];
  const double cxxMedian = cxxCpu.empty() ? 0 : cxxCpu[cxxCpu.size() / 2];
  std::printf("floor, /bin/echo to its first byte: median %.2f ms; the door %.2fx of it\n",
              floorMedian, floorMedian > 0 ? median / floorMedian : 0);
  std::printf("a C++ program on the same shared libraries that only sends a byte: median %.2f ms "
              "(%.2fx /bin/echo); the door's own start-up %.2f ms\n",
              cxxMedian, floorMedian > 0 ? cxxMedian / floorMedian : 0, median - cxxMedian);
  BenchRecord({"start-up: CPU from exec to the first byte (median)", BenchFormat("%.2f ms", median),
               BenchFormat("%.2f ms (/bin/echo); ", floorMedian) +
                   BenchFormat("%.2f ms (C++, one byte)", cxxMedian),
               "under 5 ms; " + BenchFormat("%.2fx", floorMedian > 0 ? median / floorMedian : 0) +
                   " of /bin/echo (goal 1.5x)"});
}

const BenchSection kStartup("startup", StartupToFirstByte);
}  // namespace
