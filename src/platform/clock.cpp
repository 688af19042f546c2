// The wall clock, the steady milliseconds and every wait of the door.
// Under the test clock time is one counter of milliseconds since the epoch,
// read as UTC, so dates roll over midnight, months and years like timegm.
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/error.h"
#include "platform/line.h"
#include "platform/sysopconsole.h"

namespace {

struct TestClock {
  bool on = false;
  int64_t epochMs = 0;  // the frozen wall time
  int graceMs = 0;
};
TestClock testClock;
uint64_t waitsBegun = 0;
void (*waitChore)() = nullptr;

// What every wait does before it blocks: the caller's bytes go first.
void SendWhatWaits() {
  SerialFlush();
  if (waitChore != nullptr) waitChore();
  LocalFlush();
}

constexpr int kDefaultGraceMs = 300;

ClockTime FromTm(const struct tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t EpochMsOf(const ClockTime& t) {
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return static_cast<int64_t>(timegm(&tm)) * 1000;
}

// poll() takes an int; longer waits are cut into pieces up to a deadline.
// Returns -1 when a signal ended the wait.
int PollFor(std::vector<pollfd>& p, int64_t timeoutMs) {
  if (timeoutMs < 0) {
    int r = poll(p.data(), p.size(), -1);
    return r < 0 ? -1 : r;
  }
  int64_t deadline = ClockSteadyMs() + timeoutMs;
  for (;;) {
    int64_t left = deadline - ClockSteadyMs();
    if (left < 0) left = 0;
    int r = poll(p.data(), p.size(), static_cast<int>(left > INT_MAX ? INT_MAX : left));
    if (r != 0) return r < 0 ? -1 : r;
    if (left <= INT_MAX) return 0;
  }
}

// PollFor over the caller's descriptors and the sysop console's: the
// console is served whenever it has something, and the wait goes on to its
// deadline unless one of the caller's descriptors is ready or, when
// keysWake, the console queued keys (they count as one ready descriptor).
int PollServingConsole(std::vector<pollfd>& own, int64_t timeoutMs, bool keysWake) {
  const int64_t deadline = timeoutMs < 0 ? -1 : ClockSteadyMs() + timeoutMs;
  static std::vector<pollfd> p;  // kept between waits: a wait allocates nothing
  for (;;) {
    p.assign(own.begin(), own.end());
    SysopConsolePollFds(p);
    const int64_t left = deadline < 0 ? -1 : std::max<int64_t>(deadline - ClockSteadyMs(), 0);
    if (p.size() == own.size()) return PollFor(own, left);
    int r = PollFor(p, left);
    if (r <= 0) return r;
    int ready = 0;
    bool console = false;
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i].revents == 0) continue;
      if (i < own.size()) {
        own[i].revents = p[i].revents;
        ++ready;
      } else {
        console = true;
      }
    }
    if (console && SysopConsoleService() && keysWake && ready == 0) ready = 1;
    if (ready > 0) return ready;
    if (deadline >= 0 && ClockSteadyMs() >= deadline) return 0;
  }
}

// The line learns what the wait saw of it, so that its next read needs no
// poll() of its own. Returns the wait's result, 0 for a signal.
int NoteReadable(const std::vector<pollfd>& p, int r) {
  if (r <= 0) return 0;
  for (const pollfd& fd : p)
    if (fd.revents != 0) SerialSawReadable(fd.fd);
  return r;
}

bool ParseClockText(const char* text, ClockTime& t) {
  char tail = 0;
  int n = std::sscanf(text, "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour,
                      &t.minute, &t.second, &tail);
  if (n != 6 || t.year < 1970 || t.year > 9999) return false;
  // A date that timegm would carry over (February 30th, 25:00) is no date.
  time_t back = static_cast<time_t>(EpochMsOf(t) / 1000);
  struct tm tm {};
  gmtime_r(&back, &tm);
  ClockTime r = FromTm(tm);
  return r.year == t.year && r.month == t.month && r.day == t.day && r.hour == t.hour &&
         r.minute == t.minute && r.second == t.second;
}

// Zero-padded to width, as "%0*d" gives it; the common case without printf.
std::string Padded(int v, int width) {
  if (v >= 0 && width <= 4) {
    std::string text(static_cast<size_t>(width), '0');
    for (int at = width - 1; at >= 0 && v > 0; --at, v /= 10)
      text[static_cast<size_t>(at)] = static_cast<char>('0' + v % 10);
    if (v == 0) return text;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

std::string TwoDigits(int v) { return Padded(v % 100, 2); }

}  // namespace

ClockStamp ClockStampNow() {
  if (testClock.on) return testClock.epochMs / 1000;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<ClockStamp>(ts.tv_sec);
}

ClockTime ClockAt(ClockStamp stamp) {
  struct tm tm {};
  time_t t = static_cast<time_t>(stamp);
  if (testClock.on) {
    gmtime_r(&t, &tm);
  } else {
    localtime_r(&t, &tm);
  }
  return FromTm(tm);
}

ClockTime ClockNow() { return ClockAt(ClockStampNow()); }

std::string ClockDateText(ClockStamp stamp) {
  ClockTime t = ClockAt(stamp);
  return TwoDigits(t.month) + "-" + TwoDigits(t.day) + "-" + Padded(t.year % 10000, 4);
}

std::string ClockTimeText(ClockStamp stamp) {
  ClockTime t = ClockAt(stamp);
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string ClockDateText() { return ClockDateText(ClockStampNow()); }
std::string ClockTimeText() { return ClockTimeText(ClockStampNow()); }

int32_t ClockSecondsSinceMidnight() {
  ClockTime t = ClockNow();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

// Both clocks are read with clock_gettime (what steady_clock and time()
// call in turn): start-up binds one library function for them, not three.
int64_t ClockSteadyMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t ClockMillis() { return testClock.on ? testClock.epochMs : ClockSteadyMs(); }

void ClockSetTest(const ClockTime& t, int graceMs) {
  testClock.on = true;
  testClock.epochMs = EpochMsOf(t);
  testClock.graceMs = graceMs < 0 ? 0 : graceMs;
}

void ClockAdvanceSeconds(int64_t seconds) {
  if (testClock.on) testClock.epochMs += seconds * 1000;
}

void ClockUseReal() { testClock = TestClock{}; }

bool ClockIsTest() { return testClock.on; }

void ClockInitFromEnvironment() {
  const char* text = std::getenv("MORROWVANE_CLOCK");
  if (text == nullptr || *text == '\0') return;
  ClockTime t;
  if (!ParseClockText(text, t))
    RaiseError(err::kIllegalFunctionCall,
               std::string("MORROWVANE_CLOCK is not \"YYYY-MM-DD HH:MM:SS\": ") + text);
  int grace = kDefaultGraceMs;
  if (const char* g = std::getenv("MORROWVANE_CLOCK_GRACE_MS"); g != nullptr && *g != '\0') {
    char* end = nullptr;
    long v = std::strtol(g, &end, 10);
    if (*end != '\0' || v < 0 || v > 60000)
      RaiseError(err::kIllegalFunctionCall,
                 std::string("MORROWVANE_CLOCK_GRACE_MS is not a number of milliseconds: ") + g);
    grace = static_cast<int>(v);
  }
  ClockSetTest(t, grace);
}

void ClockSetWaitChore(void (*chore)()) { waitChore = chore; }

int ClockWaitReadable(const int* fds, int count, int64_t timeoutMs) {
  ++waitsBegun;
  SendWhatWaits();
  std::vector<pollfd> p;
  for (int i = 0; i < count; ++i) p.push_back({fds[i], POLLIN, 0});
  // A wait for ever cannot be jumped over, so it waits for real.
  if (!testClock.on || timeoutMs < 0) return NoteReadable(p, PollServingConsole(p, timeoutMs, true));
  int64_t grace = std::min<int64_t>(timeoutMs, testClock.graceMs);
  int r = PollServingConsole(p, grace, true);
  if (r == 0) testClock.epochMs += timeoutMs;
  return NoteReadable(p, r);
}

void ClockSleepMs(int64_t ms) {
  ++waitsBegun;
  SendWhatWaits();
  if (ms <= 0) return;
  if (testClock.on) {
    testClock.epochMs += ms;
    return;
  }
  std::vector<pollfd> none;
  PollServingConsole(none, ms, false);  // a signal ends the pause early, as it ends every wait
}

int64_t ClockRealMs(int64_t ms) {
  return testClock.on ? std::min<int64_t>(ms, testClock.graceMs) : ms;
}

uint64_t ClockWaitCount() { return waitsBegun; }
