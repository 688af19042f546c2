// Echo latency: a key written to a pty until its echo comes back, 10,000
// keys (MORROWVANE_BENCH_KEYS) typed as lines of 60 into InputField in a
// child process and, taking turns with it key by key, into a minimal poll()
// echo loop on the same kind of pty. The goals: the median within 1.1 times
// the minimal loop's, the 99th percentile within 1.25 times.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/watch.h"
#include "platform/console.h"
#include "platform/sysopconsole.h"
#include "pty_child.h"
#include "syscall_tracer.h"

namespace {

constexpr int kEchoTimeoutMs = 2000;
constexpr char kKey = 'x';  // in no sequence the door sends around its echo
constexpr int kLineLength = 60;  // a CR (not timed) ends each line before it wraps

[[noreturn]] void DoorEchoChild(int slave) {
  if (benchpty::StartRemoteSession(slave, 3600)) {
    try {
      for (;;) InputField({.echoFg = 15, .promptFg = 11});
    } catch (...) {
    }
  }
  _exit(0);
}

// Where the console children publish their node's endpoint.
std::string consoleDir;

// As a board runs the door today: the caller on stdio, so no local screen is
// kept until a sysop console attaches; the node's console published.
[[noreturn]] void ConsoleEchoChild(int slave) {
  if (chdir(consoleDir.c_str()) == 0 && benchpty::StartRemoteSession(slave, 3600)) {
    ConsoleAttach(true);
    session.node = 1;
    PublishSysopConsole();
    try {
      for (;;) InputField({.echoFg = 15, .promptFg = 11});
    } catch (...) {
    }
  }
  _exit(0);
}

// Attaches as `morrowvane-sysop watch` does; -1 when the endpoint never came.
int AttachWatcher() {
  const std::string path = consoleDir + "/nodes/" + sysopconsole::EndpointName(1);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::strcpy(addr.sun_path, path.c_str());
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      const char request = sysopconsole::kWatch;
      if (write(fd, &request, 1) == 1) return fd;
    }
    close(fd);
    poll(nullptr, 0, 10);
  }
  return -1;
}

// Writes one key and reads until `until` comes back; false on silence. A
// watcher's view (watchFd >= 0) is read and dropped as it comes, as a
// sysop's terminal keeps up with it.
bool Echoed(int master, char key, char until, int watchFd = -1) {
  if (write(master, &key, 1) != 1) return false;
  char buf[4096];
  for (;;) {
    pollfd p[2] = {{master, POLLIN, 0}, {watchFd, POLLIN, 0}};
    if (poll(p, watchFd >= 0 ? 2 : 1, kEchoTimeoutMs) <= 0) return false;
    if (watchFd >= 0 && (p[1].revents & POLLIN) && read(watchFd, buf, sizeof buf) <= 0)
      return false;
    if (!(p[0].revents & POLLIN)) continue;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    if (std::find(buf, buf + n, until) != buf + n) return true;
  }
}

struct EchoLine {
  int master = -1;
  pid_t pid = -1;
  std::vector<double> micros;  // from each key written until it is seen coming back
  bool stopped = false;
};

// Both echoing children run on one processor and the typist on another, so
// that a run compares the two at the same placement: where the scheduler
// puts them moves both figures by more than the gap between them.
bool StartEcho(void (*child)(int), EchoLine& line, int cpu) {
  int slave;
  if (!benchpty::OpenRawPty(line.master, slave)) return false;
  line.pid = fork();
  if (line.pid == 0) {
    close(line.master);
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    child(slave);
  }
  close(slave);
  return line.pid > 0;
}

void StopEcho(EchoLine& line) {
  if (line.pid > 0) {
    kill(line.pid, SIGKILL);
    waitpid(line.pid, nullptr, 0);
  }
  if (line.master >= 0) close(line.master);
}

// The i-th key on one line; false once it stops echoing.
bool TypeKey(EchoLine& line, int i, int watchFd = -1) {
  if (i % kLineLength == kLineLength - 1 && !Echoed(line.master, '\r', '\r', watchFd))
    return false;
  double start = benchpty::NowMicros();
  if (!Echoed(line.master, kKey, kKey, watchFd)) return false;
  line.micros.push_back(benchpty::NowMicros() - start);
  return true;
}

constexpr int kCountedKeys = 50;  // on one line: no CR needed

// The system calls an echo costs: the child runs traced, and each key is
// counted from the child's blocking wait to its next one (that wait
// included, a poll() with no time-out not counted as one); the mean over
// kCountedKeys keys, -1 where it cannot be counted.
double SystemCallsPerKey(void (*child)(int)) {
#if defined(__x86_64__)
  int master = -1, slave = -1;
  if (!benchpty::OpenRawPty(master, slave)) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    child(slave);
  }
  close(slave);
  int status = 0;
  double mean = -1;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    SyscallTracer tracer(pid);
    // Runs the child to the entry of its next blocking wait; false if it ends.
    auto toNextWait = [&](int& calls) {
      return tracer.RunUntil([&](const user_regs_struct& regs) {
        ++calls;
        return (regs.orig_rax == SYS_poll && static_cast<int>(regs.rdx) != 0) ||
               (regs.orig_rax == SYS_ppoll && regs.rdx != 0);
      });
    };
    int calls = 0;
    bool ok = toNextWait(calls);
    calls = 0;
    char buf[4096];
    for (int i = 0; ok && i < kCountedKeys; ++i) {
      ok = write(master, &kKey, 1) == 1 && toNextWait(calls);
      pollfd p{master, POLLIN, 0};
      while (ok && poll(&p, 1, 0) == 1 && read(master, buf, sizeof buf) > 0) {
      }
    }
    if (ok) mean = static_cast<double>(calls) / kCountedKeys;
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  return mean;
#else
  (void)child;
  return -1;
#endif
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

void EchoLatency(int) {
  const char* env = std::getenv("MORROWVANE_BENCH_KEYS");
  int keys = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 10000;
  // The door and the minimal loop take turns, key by key, so that both see
  // the same state of this shared machine.
  cpu_set_t allowed, typist;
  int cpus[2] = {-1, -1};
  sched_getaffinity(0, sizeof allowed, &allowed);
  for (int c = 0, found = 0; c < CPU_SETSIZE && found < 2; ++c)
    if (CPU_ISSET(c, &allowed)) cpus[found++] = c;
  if (cpus[1] >= 0) {
    CPU_ZERO(&typist);
    CPU_SET(cpus[0], &typist);
    sched_setaffinity(0, sizeof typist, &typist);
  }
  EchoLine doorLine, minimalLine;
  if (StartEcho(DoorEchoChild, doorLine, cpus[1]) &&
      StartEcho(benchpty::PollEchoChild, minimalLine, cpus[1])) {
    for (int i = 0; i < keys; ++i)
      if (!TypeKey(doorLine, i) || !TypeKey(minimalLine, i)) break;
  }
  StopEcho(doorLine);
  StopEcho(minimalLine);
  sched_setaffinity(0, sizeof allowed, &allowed);
  const std::vector<double>& door = doorLine.micros;
  const std::vector<double>& minimal = minimalLine.micros;
  if (door.size() < static_cast<size_t>(keys) || minimal.size() < static_cast<size_t>(keys)) {
    std::printf("echo stopped: door %zu, minimal loop %zu of %d keys\n", door.size(),
                minimal.size(), keys);
    return;
  }
  double doorMedian = Percentile(door, 0.5), minimalMedian = Percentile(minimal, 0.5);
  std::printf("%d keys, echo latency in microseconds:\n", keys);
  std::printf("  InputField:   median %.1f, 99th percentile %.1f\n", doorMedian, Percentile(door, 0.99));
  std::printf("  minimal loop: median %.1f, 99th percentile %.1f\n", minimalMedian,
              Percentile(minimal, 0.99));
  const double doorP99 = Percentile(door, 0.99), minimalP99 = Percentile(minimal, 0.99);
  std::printf("  ratios: median %.2f, 99th percentile %.2f (goals within 1.1 and 1.25)\n",
              doorMedian / minimalMedian, doorP99 / minimalP99);
  BenchRecord({"echo latency, key to echo on a pty: median / 99th percentile",
               BenchFormat("%.1f", doorMedian) + BenchFormat(" / %.1f us", Percentile(door, 0.99)),
               BenchFormat("%.1f", minimalMedian) +
                   BenchFormat(" / %.1f us (poll() echo)", Percentile(minimal, 0.99)),
               BenchFormat("%.2fx", doorMedian / minimalMedian) +
                   BenchFormat(" / %.2fx (goals 1.1x / 1.25x)", doorP99 / minimalP99)});

  // The same door as boards run it, with its sysop console: nobody
  // attached (one more descriptor in its waits), then a watcher attached;
  // each again taking turns with the minimal loop.
  char scratch[] = "/tmp/mrw-bench-console-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return;
  consoleDir = scratch;
  struct ConsoleRow {
    const char* what;
    bool watched;
    EchoLine door, minimal;
  } consoleRows[] = {
      {"echo latency, caller on stdio, sysop console published, none attached", false, {}, {}},
      {"echo latency, caller on stdio, a sysop console attached (watch)", true, {}, {}}};
  for (ConsoleRow& row : consoleRows) {
    if (cpus[1] >= 0) sched_setaffinity(0, sizeof typist, &typist);
    if (StartEcho(ConsoleEchoChild, row.door, cpus[1]) &&
        StartEcho(benchpty::PollEchoChild, row.minimal, cpus[1])) {
      const int watchFd = row.watched ? AttachWatcher() : -1;
      if (row.watched == (watchFd >= 0))
        for (int i = 0; i < keys; ++i)
          if (!TypeKey(row.door, i, watchFd) || !TypeKey(row.minimal, i)) break;
      if (watchFd >= 0) close(watchFd);
    }
    StopEcho(row.door);
    StopEcho(row.minimal);
    sched_setaffinity(0, sizeof allowed, &allowed);
    std::error_code ec;
    std::filesystem::remove_all(consoleDir + "/nodes", ec);
    if (row.door.micros.size() < static_cast<size_t>(keys) ||
        row.minimal.micros.size() < static_cast<size_t>(keys)) {
      std::printf("%s stopped: %zu and %zu of %d keys\n", row.what, row.door.micros.size(),
                  row.minimal.micros.size(), keys);
      continue;
    }
    const double median = Percentile(row.door.micros, 0.5), high = Percentile(row.door.micros, 0.99);
    const double floorMedian = Percentile(row.minimal.micros, 0.5);
    const double floorHigh = Percentile(row.minimal.micros, 0.99);
    std::printf("  %s: median %.1f, 99th percentile %.1f; floor %.1f / %.1f; ratios %.2f / %.2f\n",
                row.what, median, high, floorMedian, floorHigh, median / floorMedian,
                high / floorHigh);
    BenchRecord({row.what, BenchFormat("%.1f", median) + BenchFormat(" / %.1f us", high),
                 BenchFormat("%.1f", floorMedian) +
                     BenchFormat(" / %.1f us (poll() echo)", floorHigh),
                 BenchFormat("%.2fx", median / floorMedian) +
                     BenchFormat(" / %.2fx (goal 1.5x)", high / floorHigh)});
  }
  const double doorCalls = SystemCallsPerKey(DoorEchoChild);
  const double consoleCalls = SystemCallsPerKey(ConsoleEchoChild);
  const double floorCalls = SystemCallsPerKey(benchpty::PollEchoChild);
  std::printf("system calls per echoed key (%d keys): InputField %.2f, with the sysop console "
              "published %.2f, minimal loop %.2f\n",
              kCountedKeys, doorCalls, consoleCalls, floorCalls);
  BenchRecord({"echo: system calls per key, from one wait to the next",
               BenchFormat("%.2f", doorCalls) + BenchFormat(" (%.2f, console published)", consoleCalls),
               BenchFormat("%.2f (poll() echo)", floorCalls), "the floor's"});
  std::error_code ec;
  std::filesystem::remove_all(consoleDir, ec);
}

const BenchSection kEcho("echo", EchoLatency);

}  // namespace
