// Start-up cost of a remote DOOR.SYS session: the CPU time the door uses
// until the first byte reaches the caller, beside a C++ program linked as
// the door is that only sends a byte, and /bin/echo, taking turns round by
// round; the system calls each makes until that byte; peak resident size.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench.h"
#include "door_driver.h"
#include "syscall_tracer.h"

namespace {
namespace fs = std::filesystem;

constexpr int kFirstByteTimeoutMs = 10000;

struct Sample {
  double cpuMs = 0;
  long maxRssKiB = 0;
  long minorFaults = 0;
  bool ok = false;
};

// Only door.cfg and door.sys, named as a Linux board names them: in lower
// case, the configuration by its full path, the drop file by its full path
// in the configuration's first line (which the door upper-cases). The door
// is stopped at its first byte, before it opens anything of the game's.
fs::path MakeGameDirectory() {
  char pattern[] = "/tmp/mrw-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  const fs::path dir = pattern;
  if (benchdoor::AddNode(pattern, "", "BENCH CALLER", 1).empty()) return {};
  std::error_code error;
  fs::rename(dir / "DOOR.SYS", dir / "door.sys", error);
  fs::remove(dir / "DOOR.CFG", error);
  std::ofstream cfg(dir / "door.cfg", std::ios::binary);
  cfg << (dir / "door.sys").string() << "\r\nBench BBS\r\nSys\r\nOp\r\n";
  return cfg ? dir : fs::path();
}

struct Program {
  const char* path;
  std::string arg1, arg2;
};

// The child's side of a run: the pty as its stdio, the real clock (the
// door's first byte comes before its first wait, and the local time it
// reads on the way is part of a real start-up).
[[noreturn]] void ExecOnPty(const fs::path& dir, const Program& program, int master, int slave,
                            bool traced) {
  close(master);
  benchdoor::TakePtyAsStdio(slave, dir.string());
  unsetenv("MORROWVANE_CLOCK");
  setenv("MORROWVANE_SEED", "1", 1);
  if (traced) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
  }
  execl(program.path, program.path, program.arg1.c_str(), program.arg2.c_str(),
        static_cast<char*>(nullptr));
  _exit(127);
}

// One run: start the program on a pty, stop it at its first byte, read its usage.
Sample RunOnce(const fs::path& dir, const Program& program) {
  Sample sample;
  int master = -1, slave = -1;
  if (!benchdoor::OpenCallerPty(master, slave)) return sample;
  pid_t pid = fork();
  if (pid == 0) ExecOnPty(dir, program, master, slave, false);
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
  sample.minorFaults = usage.ru_minflt;
  return sample;
}

// The system calls from the exec to the first write to stdout, that write
// included (as strace lists them); -1 where they cannot be counted.
int CountSystemCalls(const fs::path& dir, const Program& program) {
#if defined(__x86_64__)
  int master = -1, slave = -1;
  if (!benchdoor::OpenCallerPty(master, slave)) return -1;
  pid_t pid = fork();
  if (pid == 0) ExecOnPty(dir, program, master, slave, true);
  close(slave);
  int count = -1;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    int calls = 0;
    bool counting = false;
    SyscallTracer tracer(pid);
    if (tracer.RunUntil([&](const user_regs_struct& regs) {
          if (regs.orig_rax == SYS_execve) counting = true;
          if (counting) ++calls;
          return counting && regs.orig_rax == SYS_write && regs.rdi == 1;
        }))
      count = calls;
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  return count;
#else
  (void)dir;
  (void)program;
  return -1;
#endif
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median with the spread of the middle 80% of runs: "median (p10-p90)".
std::string Spread(std::vector<double> v, const char* format) {
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  const double p10 = v[v.size() / 10], p90 = v[v.size() - 1 - v.size() / 10];
  return BenchFormat(format, v[v.size() / 2]) + " (" + BenchFormat(format, p10) + "-" +
         BenchFormat(format, p90) + ")";
}

void StartupToFirstByte(int runs) {
  fs::path dir = MakeGameDirectory();
  if (dir.empty()) {
    std::printf("cannot make a game directory\n");
    return;
  }
  // MORROWVANE_BENCH_DOOR names another build of the door to measure instead.
  const char* other = std::getenv("MORROWVANE_BENCH_DOOR");
  const Program door{other != nullptr && *other != '\0' ? other : MORROWVANE_BINARY,
                     (dir / "door.cfg").string(), "/FD"};
  const Program cxx{MORROWVANE_BENCH_FLOOR, (dir / "door.cfg").string(), "/FD"};
  const Program echo{"/bin/echo", "-n", "x"};
  std::vector<double> cpu, echoCpu, cxxCpu, toCxx, toEcho, faults, cxxFaults;
  long peakRss = 0;
  int failed = 0;
  // Round by round, so that what the machine does meanwhile moves all three.
  for (int i = 0; i < runs; ++i) {
    Sample s = RunOnce(dir, door);
    Sample e = RunOnce(dir, echo);
    Sample c = RunOnce(dir, cxx);
    if (!s.ok || !e.ok || !c.ok) {
      ++failed;
      continue;
    }
    cpu.push_back(s.cpuMs);
    faults.push_back(static_cast<double>(s.minorFaults));
    cxxFaults.push_back(static_cast<double>(c.minorFaults));
    echoCpu.push_back(e.cpuMs);
    cxxCpu.push_back(c.cpuMs);
    if (c.cpuMs > 0) toCxx.push_back(s.cpuMs / c.cpuMs);
    if (e.cpuMs > 0) toEcho.push_back(s.cpuMs / e.cpuMs);
    peakRss = std::max(peakRss, s.maxRssKiB);
  }
  const int doorCalls = CountSystemCalls(dir, door);
  const int cxxCalls = CountSystemCalls(dir, cxx);
  const int echoCalls = CountSystemCalls(dir, echo);
  fs::remove_all(dir);
  if (cpu.empty()) {
    std::printf("no round had all three send a byte\n");
    return;
  }
  std::printf("CPU to first byte, median (10th-90th percentile) of %zu rounds:\n", cpu.size());
  std::printf("  the door             %s ms\n", Spread(cpu, "%.3f").c_str());
  std::printf("  C++ floor (one byte) %s ms\n", Spread(cxxCpu, "%.3f").c_str());
  std::printf("  /bin/echo            %s ms\n", Spread(echoCpu, "%.3f").c_str());
  std::printf("the door / the C++ floor, round by round: %s (goal 1.15x)\n",
              Spread(toCxx, "%.2fx").c_str());
  std::printf("the door / /bin/echo, round by round: %s\n", Spread(toEcho, "%.2fx").c_str());
  std::printf("the door's own start-up (door - C++ floor, medians): %.3f ms\n",
              Median(cpu) - Median(cxxCpu));
  std::printf("system calls from exec to the first byte: door %d, C++ floor %d, /bin/echo %d\n",
              doorCalls, cxxCalls, echoCalls);
  std::printf("page faults to the first byte (median): door %.0f, C++ floor %.0f\n", Median(faults),
              Median(cxxFaults));
  std::printf("peak RSS: %.2f MiB (goal under 4 MiB)\n", peakRss / 1024.0);
  if (failed > 0) std::printf("%d rounds left out: a program sent nothing\n", failed);
  BenchRecord({"start-up: CPU from exec to the first byte of a DOOR.SYS session (median)",
               BenchFormat("%.2f ms", Median(cpu)),
               BenchFormat("%.2f ms (a C++ program that sends one byte); ", Median(cxxCpu)) +
                   BenchFormat("%.2f ms (/bin/echo)", Median(echoCpu)),
               BenchFormat("%.2fx", Median(toCxx)) + " of the C++ floor (goal 1.15x)"});
  BenchRecord({"start-up: system calls from exec to the first byte", std::to_string(doorCalls),
               std::to_string(cxxCalls) + " (the C++ floor); " + std::to_string(echoCalls) +
                   " (/bin/echo)",
               "-"});
}

const BenchSection kStartup("startup", StartupToFirstByte);
}  // namespace
