// Echo latency: a key written to a pty until its echo comes back, 10,000
// keys (MORROWVANE_BENCH_KEYS) typed as lines of 60 into InputField in a
// child process and, side by side, into a minimal poll() echo loop on the
// same kind of pty. The goal is a median within 1.5 times the minimal loop's.
#include <poll.h>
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

// Microseconds from each key written until it is seen coming back.
std::vector<double> Latencies(void (*child)(int), int keys) {
  std::vector<double> micros;
  int master, slave;
  if (!benchpty::OpenRawPty(master, slave)) return micros;
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    child(slave);
  }
  close(slave);
  for (int i = 0; i < keys; ++i) {
    if (i % kLineLength == kLineLength - 1 && !Echoed(master, '\r', '\r')) break;
    double start = benchpty::NowMicros();
    if (!Echoed(master, kKey, kKey)) break;
    micros.push_back(benchpty::NowMicros() - start);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return micros;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

void EchoLatency(int) {
  const char* env = std::getenv("MORROWVANE_BENCH_KEYS");
  int keys = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 10000;
  std::vector<double> door = Latencies(DoorEchoChild, keys);
  std::vector<double> minimal = Latencies(MinimalEchoChild, keys);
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
  std::printf("  ratio of medians %.2f (goal within 1.5)\n", doorMedian / minimalMedian);
  BenchRecord({"echo latency, key to echo on a pty: median / 99th percentile",
               BenchFormat("%.1f", doorMedian) + BenchFormat(" / %.1f us", Percentile(door, 0.99)),
               BenchFormat("%.1f", minimalMedian) +
                   BenchFormat(" / %.1f us (poll() echo)", Percentile(minimal, 0.99)),
               "median within 1.5x: " + BenchFormat("%.2fx", doorMedian / minimalMedian)});
}

const BenchSection kEcho("echo", EchoLatency);

}  // namespace
