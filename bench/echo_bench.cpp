// Echo latency: a key written to a pty until its echo comes back, 10,000
// keys (MORROWVANE_BENCH_KEYS) typed as lines of 60 into InputField in a
// child process and, side by side, into a minimal poll() echo loop on the
// same kind of pty. The goal is a median within 1.5 times the minimal loop's.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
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
      for (;;) InputField(0, 0, 15, 0, 0, "", 11, 0, 0, 0, 1);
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

[[noreturn]] void MinimalEchoChild(int slave) {
  char buf[256];
  for (;;) {
    pollfd p = {slave, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    ssize_t n = read(slave, buf, sizeof buf);
    if (n <= 0 || write(slave, buf, n) != n) _exit(0);
  }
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

// Microseconds from each key written until it is seen coming back.
std::vector<double> Latencies(void (*child)(int), int keys, bool watched = false) {
  std::vector<double> micros;
  int master, slave;
  if (!benchpty::OpenRawPty(master, slave)) return micros;
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    child(slave);
  }
  close(slave);
  const int watchFd = watched ? AttachWatcher() : -1;
  for (int i = 0; i < keys && watched == (watchFd >= 0); ++i) {
    if (i % kLineLength == kLineLength - 1 && !Echoed(master, '\r', '\r', watchFd)) break;
    double start = benchpty::NowMicros();
    if (!Echoed(master, kKey, kKey, watchFd)) break;
    micros.push_back(benchpty::NowMicros() - start);
  }
  if (watchFd >= 0) close(watchFd);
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

  // The same door as boards run it, with its sysop console: nobody
  // attached (one more descriptor in its waits), then a watcher attached.
  char scratch[] = "/tmp/mrw-bench-console-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return;
  consoleDir = scratch;
  const std::vector<double> published = Latencies(ConsoleEchoChild, keys);
  const std::vector<double> watched = Latencies(ConsoleEchoChild, keys, true);
  std::error_code ec;
  std::filesystem::remove_all(consoleDir, ec);
  if (published.size() < static_cast<size_t>(keys) || watched.size() < static_cast<size_t>(keys)) {
    std::printf("echo with the sysop console stopped: %zu and %zu of %d keys\n", published.size(),
                watched.size(), keys);
    return;
  }
  const struct {
    const char* what;
    const std::vector<double>& micros;
  } consoleRows[] = {
      {"echo latency, caller on stdio, sysop console published, none attached", published},
      {"echo latency, caller on stdio, a sysop console attached (watch)", watched}};
  for (const auto& row : consoleRows) {
    const double median = Percentile(row.micros, 0.5), high = Percentile(row.micros, 0.99);
    std::printf("  %s: median %.1f, 99th percentile %.1f\n", row.what, median, high);
    BenchRecord({row.what, BenchFormat("%.1f", median) + BenchFormat(" / %.1f us", high),
                 BenchFormat("%.1f us (poll() echo)", minimalMedian),
                 "median within 1.5x: " + BenchFormat("%.2fx", median / minimalMedian)});
  }
}

const BenchSection kEcho("echo", EchoLatency);

}  // namespace
