// The door's one wait (see wait.h): the chores of a pass, the keys taken
// from the line and the local keyboard, and the block in poll() until the
// next thing that can happen; nothing spins.
#include "door/wait.h"

#include <algorithm>
#include <string>
#include <vector>

#include "door/dostime.h"
#include "door/input.h"
#include "door/session.h"
#include "door/status.h"
#include "door/sysop.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/process.h"

namespace {

constexpr int kStatusRedrawSeconds = 30;
constexpr int64_t kSecondsPerDay = 86400;
// After a wake-up that delivered nothing (a lone ESC still being decoded, a
// descriptor that stays readable at its end) the next wait is a short pause.
constexpr int64_t kQuietPauseMs = KeyDecoder::kLoneEscMs + 10;
constexpr int64_t kNever = -1;

struct QueuedKey {
  std::string key;
  int64_t atMillis;
};
std::vector<QueuedKey> queuedKeys;  // a deque would allocate at start-up

int32_t lastStatusRedrawSecond = -1;

// The 30-second status redraw, once per such second.
void RedrawStatusOnBoundary() {
  int32_t now = SecondsSinceMidnight();
  if (now % kStatusRedrawSeconds != 0 || now == lastStatusRedrawSecond) return;
  lastStatusRedrawSecond = now;
  StatusLine();
}

// A key that the editing steps use (backspace, CR, 32-127).
bool IsTypedChar(const std::string& key) {
  if (key.size() != 1) return false;
  const int c = static_cast<unsigned char>(key[0]);
  return c == chars::kBackspace || c == chars::kCr || (c >= 32 && c <= 127);
}

// Which sides a wait reads in this session.
struct Sides {
  bool line = false, local = false;
};

Sides SidesOf(KeySource from) {
  const bool remote = !LocalSession();
  switch (from) {
    case KeySource::Both: return {remote, true};
    case KeySource::CallerSide: return {remote, !remote};
    case KeySource::LocalPeek: return {false, true};
  }
  return {};
}

// The earlier of two moments in milliseconds from now, kNever for none.
int64_t Sooner(int64_t a, int64_t b) {
  if (a == kNever) return b;
  if (b == kNever) return a;
  return std::min(a, b);
}

int64_t WholeSecondsToMs(int64_t seconds) { return std::max<int64_t>(seconds, 0) * 1000; }

// Seconds until the limits next have something to do when nothing arrives:
// the status redraw, the next minute (time running out), and the idle
// limit and re-open windows as CheckTimeouts keeps them.
int64_t LimitsWakeSeconds() {
  int32_t now = SecondsSinceMidnight();
  int64_t seconds = kStatusRedrawSeconds - now % kStatusRedrawSeconds;
  if (now % kStatusRedrawSeconds == 0 && now != lastStatusRedrawSecond) seconds = 0;
  seconds = std::min<int64_t>(seconds, 60 - now % 60);

  int64_t idle = session.lastActivity < 1 ? 0 : now - session.lastActivity;
  if (idle < 0) idle += kSecondsPerDay;
  return std::min(seconds, SecondsUntilIdleChore(static_cast<int32_t>(idle)));
}

// Milliseconds until the next moment a pass has something to do when
// nothing arrives: the limits, the wait's deadline, the next scripted key.
int64_t NextWakeMs(const WaitOptions& o, Sides sides) {
  int64_t ms = o.limits ? WholeSecondsToMs(LimitsWakeSeconds()) : kNever;
  int64_t nowMs = ClockMillis();
  if (o.deadlineMs >= 0) ms = Sooner(ms, std::max<int64_t>(o.deadlineMs - nowMs, 0));
  if (sides.local && !queuedKeys.empty())
    ms = Sooner(ms, std::max<int64_t>(queuedKeys.front().atMillis - nowMs, 0));
  return ms;
}

// Blocks until a byte, a key or the next wake. Returns whether a
// descriptor was ready.
bool Sleep(const WaitOptions& o, Sides sides, bool quietPause) {
  int64_t ms = NextWakeMs(o, sides);
  if (quietPause) {
    ClockWaitReadable(nullptr, 0, Sooner(ms, kQuietPauseMs));
    return false;
  }
  int fds[2];
  int n = 0;
  if (sides.line && SerialPollFd() >= 0) fds[n++] = SerialPollFd();
  if (sides.local && LocalKeyFd() >= 0) fds[n++] = LocalKeyFd();
  return ClockWaitReadable(fds, n, ms) > 0;
}

void RunChores(const WaitOptions& o) {
  ServiceCarrierEvent();  // before any key: after a hang-up signal none is taken
  if (!o.limits) return;
  UpdateTimeAccounts();
  CheckTimeouts(session.lastActivity);
  RedrawStatusOnBoundary();
}

// What one pass took.
struct Pass {
  std::string local;
  int remote = 0;
  bool lineAsked = false;
};

void CheckCarrier() {
  if (!LocalSession() && SerialCarrierLost()) CarrierLost();
}

bool IsSysopKey(const WaitOptions& o, const std::string& local) {
  return o.sysopKeys && !local.empty() && !IsTypedChar(local);
}

// The local key is taken first so that a character from each side in the
// same pass are both used: unless the local key is a sysop's, the caller's
// waits for the next pass. A "*" comes through with FOSSIL too: the
// "FOSSIL" here is the board's own connection, and dropping it would leave
// every menu's "*" key dead for /FD callers.
Pass Take(const WaitOptions& o, Sides sides) {
  Pass p;
  if (sides.local) p.local = ReadLocalKey();
  CheckCarrier();
  if (sides.line && (p.local.empty() || IsSysopKey(o, p.local))) {
    p.remote = SerialReadChar();
    p.lineAsked = true;
    session.lastKey = static_cast<int16_t>(p.remote);
  }
  return p;
}

// The key a pass hands over: a sysop's key goes to the table instead, and
// the caller's character comes with it.
WaitKey HandedKey(const Pass& p, bool sysopKey) {
  if (!p.local.empty() && !sysopKey) return {p.local, true};
  if (p.remote != 0) return {std::string(1, static_cast<char>(p.remote)), false};
  return {};
}

// Every byte that waits is taken before the next sleep. A NUL reads as
// nothing, and what the line has buffered no longer shows in poll(). When
// the read of this pass has just asked the kernel and nothing ran since,
// only the buffer can hold more: the sleep wakes for anything newer. So too
// after a key that the read found alone: handled (echoed), it leaves the
// next look at the line to the sleep (a wake that brought a key is no empty
// wake, so no quiet pause follows it).
bool SleepsAfter(const Pass& p, Sides sides) {
  if (!p.local.empty()) return false;
  if (p.remote != 0) return SerialInputDrained();
  if (!sides.line) return true;
  return (p.lineAsked ? SerialCharsBuffered() : SerialCharsWaiting()) == 0;
}

}  // namespace

WaitEnd Wait(const WaitOptions& o, const KeyHandler& onKey) {
  const Sides sides = SidesOf(o.from);
  if (o.limits) session.lastActivity = SecondsSinceMidnight();
  bool quietPause = false;
  for (;;) {
    RunChores(o);
    Pass p;
    if (o.from != KeySource::LocalPeek) {
      p = Take(o, sides);
    } else {
      CheckCarrier();
      if (LocalKeyReady()) return WaitEnd::Done;
    }
    if (!p.local.empty() || p.remote != 0) session.lastActivity = SecondsSinceMidnight();
    const bool sysopKey = IsSysopKey(o, p.local);
    const WaitKey key = HandedKey(p, sysopKey);
    if (!key.text.empty() && (!onKey || onKey(key) == WaitStep::Done)) return WaitEnd::Done;
    // The caller's key is echoed before the line is asked for more, unless
    // more has already come: typed ahead, the echoes go out together.
    if (p.remote != 0 && SerialCharsBuffered() == 0) SerialFlush();

    if (!p.local.empty()) {
      session.lastKey = static_cast<int16_t>(KeyCode(p.local));
      if (sysopKey && HandleSysopKey(KeyCode(p.local)) == SysopKeyResult::EndField)
        return WaitEnd::SysopEndedField;
    }
    if (o.deadlineMs >= 0 && ClockMillis() >= o.deadlineMs) return WaitEnd::Deadline;
    if (SleepsAfter(p, sides))
      quietPause = Sleep(o, sides, p.remote == 0 && quietPause);
    else
      quietPause = false;
  }
}

std::string TakeCallerSideKey() {
  ServiceCarrierEvent();
  const Pass p = Take({.from = KeySource::CallerSide}, SidesOf(KeySource::CallerSide));
  if (!p.local.empty()) return p.local;
  return p.remote != 0 ? std::string(1, static_cast<char>(p.remote)) : std::string();
}

void QueueLocalKey(const std::string& key, int64_t atMillis) {
  if (!key.empty()) queuedKeys.push_back({key, atMillis});
}

void ClearQueuedLocalKeys() { queuedKeys.clear(); }

void ResetInputState() {
  queuedKeys.clear();
  lastStatusRedrawSecond = -1;
}

bool LocalKeyReady() {
  if (!queuedKeys.empty()) return queuedKeys.front().atMillis <= ClockMillis();
  return LocalKeyWaiting();
}

std::string ReadLocalKey() {
  if (!queuedKeys.empty()) {
    if (queuedKeys.front().atMillis > ClockMillis()) return {};
    std::string key = queuedKeys.front().key;
    queuedKeys.erase(queuedKeys.begin());
    return key;
  }
  return LocalReadKey();
}

int RunOnCallerLine(const std::string& program, const std::vector<std::string>& args) {
  SerialPurgeInput();
  int status = -1;
  if (SerialIsOpen()) status = RunOnLine(program, args, SerialPollFd(), SerialOutFd());
  SerialPurgeInput();
  return status;
}
