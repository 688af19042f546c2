// Placeholder until this module is written; every operation is a no-op.
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

ClockTime ClockNow() {
  time_t t = time(nullptr);
  struct tm tm;
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
std::string ClockDateText() { return "01-01-1980"; }
std::string ClockTimeText() { return "00:00:00"; }
int32_t ClockSecondsSinceMidnight() {
  ClockTime t = ClockNow();
  return t.hour * 3600 + t.minute * 60 + t.second;
}
int64_t ClockMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}
void ClockSetTest(const ClockTime&, int) {}
void ClockAdvanceSeconds(int64_t) {}
void ClockUseReal() {}
bool ClockIsTest() { return false; }
void ClockInitFromEnvironment() {}
int ClockWaitReadable(const int* fds, int count, int64_t timeoutMs) {
  std::vector<pollfd> p;
  for (int i = 0; i < count; ++i) p.push_back({fds[i], POLLIN, 0});
  int r = poll(p.data(), p.size(), static_cast<int>(timeoutMs));
  return r < 0 ? 0 : r;
}
void ClockSleepMs(int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
