// Start-up cost of a remote DOOR.SYS session: the CPU time the door uses
// until it sends the caller its first byte, beside a C++ program linked as
// the door is that only sends a byte, and /bin/echo, taking turns round by
// round; the system calls each makes until that byte; peak resident size.
// Each program is stopped as it enters its first write to stdout and its
// usage read there: what it would do after the byte is not counted, however
// long the bench takes to notice the byte.
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench.h"
#include "door_driver.h"
#include "syscall_tracer.h"

#if defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#endif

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

enum class Trace {
  kNone,           // runs freely
  kEverySyscall,   // stopped before the exec, for the system call count
  kAtFirstWrite,   // stops on entering its first write to stdout
};

#if defined(__x86_64__)
// A filter that hands the tracer the first write to stdout and lets every
// other system call through (each pays the same few BPF instructions).
bool TraceWritesToStdout() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                               filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#endif

// The child's side of a run: the pty as its stdio, the real clock (the
// door's first byte comes before its first wait, and the local time it
// reads on the way is part of a real start-up).
[[noreturn]] void ExecOnPty(const fs::path& dir, const Program& program, int master, int slave,
                            Trace trace) {
  close(master);
  benchdoor::TakePtyAsStdio(slave, dir.string());
  unsetenv("MORROWVANE_CLOCK");
  setenv("MORROWVANE_SEED", "1", 1);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);  // the bench's blocked SIGCHLD is not the program's
#if defined(__x86_64__)
  if (trace == Trace::kAtFirstWrite && !TraceWritesToStdout()) _exit(126);
#endif
  if (trace != Trace::kNone) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
  }
  execl(program.path, program.path, program.arg1.c_str(), program.arg2.c_str(),
        static_cast<char*>(nullptr));
  _exit(127);
}

// waitpid with a limit: the bench holds SIGCHLD blocked and waits for it.
bool WaitForChild(pid_t pid, int& status, int timeoutMs) {
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0) return false;
    const timespec limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    if (sigtimedwait(&childSignal, nullptr, &limit) < 0 && errno == EAGAIN) return false;
  }
}

long MinorFaults(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t afterName = stat.rfind(')');
  if (afterName == std::string::npos) return 0;
  std::istringstream fields(stat.substr(afterName + 2));
  std::string field;
  for (int i = 3; i <= 10 && fields >> field; ++i)
    if (i == 10) return std::atol(field.c_str());  // minflt
  return 0;
}

// One run: start the program on a pty, stop it as it enters its first
// write to stdout, read its usage there.
Sample RunOnce(const fs::path& dir, const Program& program) {
  Sample sample;
#if defined(__x86_64__)
  int master = -1, slave = -1;
  if (!benchdoor::OpenCallerPty(master, slave)) return sample;
  pid_t pid = fork();
  if (pid == 0) ExecOnPty(dir, program, master, slave, Trace::kAtFirstWrite);
  close(slave);
  if (pid < 0) {
    close(master);
    return sample;
  }
  int status = 0;
  if (WaitForChild(pid, status, kFirstByteTimeoutMs) && WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL));
    int signal = 0;
    while (ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal)) == 0 &&
           WaitForChild(pid, status, kFirstByteTimeoutMs) && WIFSTOPPED(status)) {
      if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8))) {
        sample.ok = true;
        break;
      }
      // The exec's own SIGTRAP is the tracer's; anything else goes on.
      signal = WSTOPSIG(status) == SIGTRAP || WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
    }
  }
  if (sample.ok) {
    sample.cpuMs = benchdoor::ProcessCpuMs(pid);
    sample.maxRssKiB = benchdoor::ProcessRssKiB(pid, "VmHWM:");
    sample.minorFaults = MinorFaults(pid);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  close(master);
#else
  (void)dir;
  (void)program;
#endif
  return sample;
}

// The system calls from the exec to the first write to stdout, that write
// included (as strace lists them); -1 where they cannot be counted.
int CountSystemCalls(const fs::path& dir, const Program& program) {
#if defined(__x86_64__)
  int master = -1, slave = -1;
  if (!benchdoor::OpenCallerPty(master, slave)) return -1;
  pid_t pid = fork();
  if (pid == 0) ExecOnPty(dir, program, master, slave, Trace::kEverySyscall);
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
  // SIGCHLD is held for the waits with a limit (WaitForChild).
  sigset_t childSignal, before;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childSignal, &before);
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
  sigprocmask(SIG_SETMASK, &before, nullptr);
  const int doorCalls = CountSystemCalls(dir, door);
  const int cxxCalls = CountSystemCalls(dir, cxx);
  const int echoCalls = CountSystemCalls(dir, echo);
  fs::remove_all(dir);
  if (cpu.empty()) {
    std::printf("no round had all three reach their first write (it needs ptrace and seccomp)\n");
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
  if (failed > 0)
    std::printf("%d rounds left out: a program did not reach its first write\n", failed);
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
