// The door's DOS clock and version (dostime.h) over the platform's clock.
#include "door/dostime.h"

#include "platform/clock.h"

int32_t SecondsSinceMidnight() { return ClockSecondsSinceMidnight(); }

void DosVersion(int16_t& major, int16_t& minor) {
  // There is no DOS below us; report the last one, which has everything.
  major = 6;
  minor = 22;
}

void DelaySeconds(int n) {
  if (n <= 0) return;
  ClockSleepMs(TickSecondsMs(n));  // which sends what waits, as every wait does
}

