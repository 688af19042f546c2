// Echo latency: a key written to a pty until its echo comes back, 10,000
// keys (MORROWVANE_BENCH_KEYS) typed as lines of 60 into InputField in a
// child process and, taking turns with it key by key, into a minimal poll()
// echo loop on the same kind of pty. The goals: the median within 1.1 times
// the minimal loop's, the 99th percentile within 1.25 times.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench.h"
#include "door/exit.h"
#include "door/input.h"
#include "pty_child.h"

namespace {

constexpr int kEchoTimeoutMs = 2000;
constexpr char kKey = 'x';  // in no sequence the door sends around its echo
constexpr int kLineLength = 60;  // a CR (not timed) ends each line before it wraps

[[noreturn]] void DoorEchoChild(int slave) {
  if (benchpty::StartRemoteSession(slave, 3600)) {
    try {
      for (;;) InputField(0, 0, 15, 0, 0, "", 11, 0, 0, 0, 1);
    } catch (...) {
    }
  }
  _exit(0);
}

[[noreturn]] void MinimalEchoChild(int slave) {
  char buf[256];
  for (;;) {
    pollfd p = {slave, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    ssize_t n = read(slave, buf, sizeof buf);
    if (n <= 0 || write(slave, buf, n) != n) _exit(0);
  }
}

// Writes one key and reads until `until` comes back; false on silence.
bool Echoed(int master, char key, char until) {
  if (write(master, &key, 1) != 1) return false;
  char buf[4096];
  for (;;) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, kEchoTimeoutMs) <= 0) return false;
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
bool TypeKey(EchoLine& line, int i) {
  if (i % kLineLength == kLineLength - 1 && !Echoed(line.master, '\r', '\r')) return false;
  double start = benchpty::NowMicros();
  if (!Echoed(line.master, kKey, kKey)) return false;
  line.micros.push_back(benchpty::NowMicros() - start);
  return true;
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
      StartEcho(MinimalEchoChild, minimalLine, cpus[1])) {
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
}

const BenchSection kEcho("echo", EchoLatency);

}  // namespace
