// The whole door measured through its binary, each beside its floor in the
// same run: idle CPU at London's menu (against a process that only wakes
// for the 30-second redraws), the CPU of sending London's full screen
// (against cat of the same bytes to the same kind of pty), and memory of
// one session and of 50 nodes at London's menu together.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "door_driver.h"

namespace {
using benchdoor::Door;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// The floor of an idle door: asleep in poll() but for a status redraw of
// `bytes` bytes every 30 seconds.
pid_t StartIdleFloor(int bytes) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open("/dev/null", O_WRONLY);
    std::string redraw(static_cast<size_t>(bytes), 'x');
    for (;;) {
      poll(nullptr, 0, 30000);
      if (write(fd, redraw.data(), redraw.size()) < 0) _exit(1);
    }
  }
  return pid;
}

void LondonIdle(int) {
  const int seconds = EnvInt("MORROWVANE_BENCH_IDLE_SECONDS", 60);
  std::string dir = benchdoor::MakeGameCopy();
  Door door;
  if (dir.empty() || !door.Start(dir, false) || !door.ToLondon()) {
    std::printf("the door did not reach London's menu\n");
    benchdoor::RemoveGameCopy(dir);
    return;
  }
  pid_t floor = StartIdleFloor(200);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its start is not idling
  double before = door.CpuMs(), floorBefore = benchdoor::ProcessCpuMs(floor);
  door.ClearOutput();
  door.ReadUntil("\x01never\x02", seconds * 1000);  // reads whatever comes meanwhile
  double used = door.CpuMs() - before;
  double floorUsed = benchdoor::ProcessCpuMs(floor) - floorBefore;
  size_t sent = door.output().size();
  kill(floor, SIGKILL);
  waitpid(floor, nullptr, 0);
  door.QuitAndWait();
  benchdoor::RemoveGameCopy(dir);
  double perMinute = used * 60 / seconds;
  std::printf("London's menu idle for %d s: CPU %.3f ms (%.3f ms a minute), %zu bytes sent; "
              "floor %.3f ms\n", seconds, used, perMinute, sent, floorUsed * 60 / seconds);
  BenchRecord({"idle: CPU per minute at London's menu", BenchFormat("%.3f ms", perMinute),
               BenchFormat("%.3f ms (poll() + 30 s redraws)", floorUsed * 60 / seconds),
               "under 5 ms"});
}

// CPU of `cat file` (count copies) to a pty that is read away, from wait4.
double CatCpuMs(const std::string& file, int copies) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(slave, 1);
    close(master);
    std::vector<std::string> args(static_cast<size_t>(copies), file);
    std::vector<char*> argv = {const_cast<char*>("cat")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("cat", argv.data());
    _exit(127);
  }
  close(slave);
  char buffer[65536];
  for (;;) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0 || read(master, buffer, sizeof buffer) <= 0) break;
  }
  struct rusage usage = {};
  int status = 0;
  wait4(pid, &status, 0, &usage);
  close(master);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double Middle(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The door's CPU for `screens` London screens, each asked for `gapMs` after
// the last came back; -1 when one did not come back.
double DoorScreensMs(Door& door, int screens, int gapMs, std::string& bytes) {
  double used = 0;
  for (int i = 0; i < screens; ++i) {
    if (gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    door.ClearOutput();
    const double before = door.CpuMs();
    door.Send("x");  // a key London's menu does not know rebuilds the whole screen
    if (!door.ReadUntil("Your selection: ")) return -1;
    used += door.CpuMs() - before;
    bytes = door.output();
  }
  return used;
}

void ScreenCost(int runs) {
  // Five rounds, each the door's screens and then cat's copies, so both see
  // the same state of the machine; the middle round of each counts. A run of
  // cat is a few hundred microseconds with noise the size of the floor
  // itself, so each round sends many copies and takes off cat's own start-up.
  // Both go back to back: cat's copies follow one another without a pause,
  // and so do the door's screens, as when a caller types ahead.
  constexpr int kRounds = 5, kPauseMs = 20;
  const int screens = std::max(runs, 20);
  const int copies = 100;
  std::string dir = benchdoor::MakeGameCopy();
  Door door;
  if (dir.empty() || !door.Start(dir, true) || !door.ToLondon()) {
    std::printf("the door did not reach London's menu\n");
    benchdoor::RemoveGameCopy(dir);
    return;
  }
  // The game directory was copied a moment ago; an installed game's screens
  // are older than the 2 s a file must stand unchanged before the door keeps it.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const std::string file = dir + "/london.bytes";
  std::string bytes;
  std::vector<double> doorRounds, catRounds;
  // Round -1 only warms up: after the minute-long idle sections the machine
  // starts cold, for the door and cat alike.
  for (int round = -1; round < kRounds; ++round) {
    const double used = DoorScreensMs(door, screens, 0, bytes);
    if (used < 0) break;
    if (round == -1) std::ofstream(file, std::ios::binary) << bytes;
    const double catMs = (CatCpuMs(file, copies) - CatCpuMs("/dev/null", 1)) / copies;
    if (round < 0) continue;
    doorRounds.push_back(used / screens);
    catRounds.push_back(catMs);
  }
  // A caller at the menu presses one key now and then: each screen then
  // finds the caches cold. Shown beside the figure; cat has no such case.
  const double paused = doorRounds.size() == kRounds
                            ? DoorScreensMs(door, screens, kPauseMs, bytes) / screens
                            : -1;
  door.QuitAndWait();
  benchdoor::RemoveGameCopy(dir);
  if (doorRounds.size() < kRounds || paused < 0) {
    std::printf("London's screen did not come back\n");
    return;
  }
  const double perScreen = Middle(doorRounds), catMs = Middle(catRounds);
  std::printf("London's full screen (%zu bytes), %d rounds of %d back to back: %.3f ms CPU each; "
              "cat %.3f ms; each after a %d ms pause: %.3f ms\n",
              bytes.size(), kRounds, screens, perScreen, catMs, kPauseMs, paused);
  BenchRecord({"screen: CPU to send London's full screen (" + std::to_string(bytes.size()) +
                   " bytes)",
               BenchFormat("%.3f ms", perScreen), BenchFormat("%.3f ms (cat)", catMs),
               "within 3x: " + BenchFormat("%.1fx", catMs > 0 ? perScreen / catMs : 0)});
  BenchRecord({"screen: the same, each after a " + std::to_string(kPauseMs) + " ms pause",
               BenchFormat("%.3f ms", paused), "-", "-"});
}

void Memory(int) {
  const int nodes = EnvInt("MORROWVANE_BENCH_NODES", 50);
  // One whole session, start to goodbye.
  std::string dir = benchdoor::MakeGameCopy();
  long onePeak = -1;
  {
    Door door;
    if (!dir.empty() && door.Start(dir, true) && door.ToLondon()) onePeak = door.QuitAndWait();
  }
  benchdoor::RemoveGameCopy(dir);
  // The floor: a minimal program's peak.
  long catPeak = -1;
  if (pid_t pid = fork(); pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  } else {
    struct rusage usage = {};
    int status = 0;
    wait4(pid, &status, 0, &usage);
    catPeak = usage.ru_maxrss;
  }
  // Many nodes at London's menu on one game directory.
  std::string shared = benchdoor::MakeGameCopy();
  std::vector<std::unique_ptr<Door>> doors;
  for (int n = 0; n < nodes; ++n) {
    auto door = std::make_unique<Door>();
    if (!door->Start(shared, true) || !door->ToLondon()) break;
    doors.push_back(std::move(door));
  }
  long rss = 0, pss = 0, hwm = 0;
  for (const auto& d : doors) {
    rss += d->RssKiB("VmRSS:");
    pss += d->RssKiB("Pss:");
    hwm += d->RssKiB("VmHWM:");
  }
  int at = static_cast<int>(doors.size());
  for (auto& d : doors) d->QuitAndWait();
  doors.clear();
  benchdoor::RemoveGameCopy(shared);
  std::printf("one session peak RSS %.2f MiB (cat %.2f MiB); %d nodes at London: RSS %.1f MiB, "
              "PSS %.1f MiB, peaks %.1f MiB\n", onePeak / 1024.0, catPeak / 1024.0, at,
              rss / 1024.0, pss / 1024.0, hwm / 1024.0);
  BenchRecord({"memory: peak RSS of one session", BenchFormat("%.2f MiB", onePeak / 1024.0),
               BenchFormat("%.2f MiB (cat)", catPeak / 1024.0), "under 4 MiB"});
  BenchRecord({"memory: " + std::to_string(at) + " nodes at London's menu, RSS (PSS) together",
               BenchFormat("%.1f", rss / 1024.0) + BenchFormat(" (%.1f) MiB", pss / 1024.0),
               BenchFormat("%.1f MiB (cat x n)", catPeak * at / 1024.0), "-"});
}

const BenchSection kLondonIdle("london-idle", LondonIdle);
const BenchSection kScreen("screen", ScreenCost);
const BenchSection kMemory("memory", Memory);
}  // namespace
