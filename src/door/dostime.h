// What the door keeps of DOS's clock and version for the framework and the
// game: the time of day in seconds, waits counted in BIOS ticks, and the
// DOS version the door reports.
#pragma once

#include <cstdint>

// n seconds as the door waits them: n x 18 ticks of the 18.2 Hz BIOS clock.
constexpr int64_t TickSecondsMs(int n) { return static_cast<int64_t>(n) * 18 * 1000 * 10 / 182; }

int32_t SecondsSinceMidnight();
void DosVersion(int16_t& major, int16_t& minor);
void DelaySeconds(int n);  // n x 18 ticks of 1/18.2 s, the local screen flushed first
