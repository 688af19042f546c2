// The door's one clock: the wall time behind every date and clock text and
// the minute-of-day arithmetic, and every wait. Nothing waits anywhere else.
// Tests replace the wall clock by a settable one that stands still until it
// is advanced or the door waits; a wait then ends at once by moving the clock
// to its deadline (after a short real grace for input that is on its way),
// so limits of minutes are tested without sleeping.
#pragma once

#include <cstdint>
#include <string>

struct ClockTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// A moment of the wall clock, in seconds since the epoch: cheap to take (no
// time zone is read), its clock time asked for later is that moment's.
using ClockStamp = int64_t;
ClockStamp ClockStampNow();
ClockTime ClockAt(ClockStamp stamp);

ClockTime ClockNow();
std::string ClockDateText();  // "MM-DD-YYYY"
std::string ClockTimeText();  // "HH:MM:SS", 24-hour clock
std::string ClockDateText(ClockStamp stamp);
std::string ClockTimeText(ClockStamp stamp);
int32_t ClockSecondsSinceMidnight();
int64_t ClockMillis();  // steady milliseconds; moves with the test clock too

// The settable clock. graceMs is the real time a wait still gives input
// before the clock jumps to the wait's deadline.
void ClockSetTest(const ClockTime& t, int graceMs = 0);
void ClockAdvanceSeconds(int64_t seconds);
void ClockUseReal();
bool ClockIsTest();
// MORROWVANE_CLOCK="YYYY-MM-DD HH:MM:SS" sets the test clock for a whole
// process, MORROWVANE_CLOCK_GRACE_MS its grace (default 300).
void ClockInitFromEnvironment();

// Blocks in poll() until one of the descriptors is readable (or hung up),
// or timeoutMs has passed (a negative timeout waits for ever). Returns the
// number of ready descriptors, 0 on time-out. Signals end the wait early
// (returning 0) so that a hang-up is noticed at once.
int ClockWaitReadable(const int* fds, int count, int64_t timeoutMs);
void ClockSleepMs(int64_t ms);
// What the door leaves for the moment its output is on its way: every wait
// runs it after sending the line's output, before the local screen's and
// before it blocks (nullptr for nothing).
void ClockSetWaitChore(void (*chore)());
// How much of a wait of ms passes in real time: all of it on the real clock,
// at most the grace on the test clock (for waits on something real, such as
// output leaving the line, that no clock jump can stand in for).
int64_t ClockRealMs(int64_t ms);
// The real steady clock in milliseconds, whatever the test clock says: for
// what another process on the machine sees (a sysop console's patience).
int64_t ClockSteadyMs();
// How many waits (the two above) the door has begun. Unchanged between two
// points, it says that no time was given to the caller or to anyone else.
uint64_t ClockWaitCount();
