// The Town Crier's paper through the whole door: a small paper and one of
// 10 MB (MORROWVANE_BENCH_PAPER_MB) heard in full, the door's peak RSS
// after each beside its RSS at London's menu, and the 10 MB paper stopped
// by the space bar once its first 64 KiB have come.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench.h"
#include "door_driver.h"

namespace {
using benchdoor::Door;

constexpr size_t kStopAfter = 64 * 1024;

// Lines as announcements leave them: colour, then up to 75 characters.
void WritePaper(const std::string& dir, size_t bytes) {
  std::ofstream out(dir + "/tdynews.ans", std::ios::binary | std::ios::trunc);
  const std::string line =
      "\x1b[0;32mHear ye! The bench announces a line of seventy characters or so, once more.\r\n";
  for (size_t written = 0; written < bytes; written += line.size()) out << line;
}

struct Heard {
  bool ok = false;
  size_t bytes = 0;  // from the key to the pause after the paper
  double seconds = 0;
  long hwmBeforeKiB = 0, hwmAfterKiB = 0;
  bool stopped = false;
};

// At London's menu: the Crier, hear today's paper; with stopAfter, the
// space bar once that much has come. Reads until the pause after it.
Heard Hear(Door& door, size_t stopAfter) {
  Heard h;
  h.hwmBeforeKiB = door.RssKiB("VmHWM:");
  door.ClearOutput();
  door.Send("H");
  if (!door.ReadUntil("News: ")) return h;
  door.ClearOutput();
  const auto start = std::chrono::steady_clock::now();
  door.Send("H");
  std::string tail;
  char buffer[65536];
  bool spaceSent = false;
  for (;;) {
    pollfd p{door.master(), POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) return h;
    const ssize_t n = read(door.master(), buffer, sizeof buffer);
    if (n < 0) continue;
    if (n == 0) return h;
    h.bytes += static_cast<size_t>(n);
    tail.append(buffer, static_cast<size_t>(n));
    if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
    if (stopAfter > 0 && !spaceSent && h.bytes >= stopAfter) {
      door.Send(" ");
      spaceSent = true;
    }
    if (tail.find("to Continue") != std::string::npos) break;
  }
  h.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  h.stopped = tail.find("The Town Crier stops") != std::string::npos;
  h.hwmAfterKiB = door.RssKiB("VmHWM:");
  door.Send("\r");
  if (!door.ReadUntil("News: ")) return h;
  door.Send("X");
  h.ok = door.ReadUntil("Your selection: ");
  return h;
}

Heard Session(size_t paperBytes, size_t stopAfter) {
  Heard h;
  std::string dir = benchdoor::MakeGameCopy();
  Door door;
  if (!dir.empty() && door.Start(dir, true) && door.ToLondon()) {
    WritePaper(dir, paperBytes);  // after the day's turn-over at start-up
    h = Hear(door, stopAfter);
    door.QuitAndWait();
  }
  benchdoor::RemoveGameCopy(dir);
  return h;
}

void TownCrier(int) {
  const char* env = std::getenv("MORROWVANE_BENCH_PAPER_MB");
  const size_t bigMb = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 10;
  const Heard small = Session(4 * 1024, 0);
  const Heard big = Session(bigMb << 20, 0);
  const Heard stopped = Session(bigMb << 20, kStopAfter);
  if (!small.ok || !big.ok || !stopped.ok) {
    std::printf("the Town Crier did not answer: small %d, big %d, stopped %d\n", small.ok,
                big.ok, stopped.ok);
    return;
  }
  std::printf("Town Crier, peak RSS of the door at London's menu -> after hearing the paper:\n");
  std::printf("  4 KiB paper:  %ld -> %ld KiB (%zu bytes in %.2f s)\n", small.hwmBeforeKiB,
              small.hwmAfterKiB, small.bytes, small.seconds);
  std::printf("  %zu MiB paper: %ld -> %ld KiB (%zu bytes in %.2f s)\n", bigMb, big.hwmBeforeKiB,
              big.hwmAfterKiB, big.bytes, big.seconds);
  std::printf("  %zu MiB paper, the space bar after %zu KiB: stopped %s after %zu KiB\n", bigMb,
              kStopAfter / 1024, stopped.stopped ? "and said so" : "SILENTLY", stopped.bytes / 1024);
  BenchRecord({"memory: peak RSS after hearing a " + std::to_string(bigMb) + " MiB paper",
               BenchFormat("%.2f MiB", big.hwmAfterKiB / 1024.0),
               BenchFormat("%.2f MiB (a 4 KiB paper)", small.hwmAfterKiB / 1024.0),
               "flat whatever the paper's size"});
}

const BenchSection kCrier("crier", TownCrier);
}  // namespace
