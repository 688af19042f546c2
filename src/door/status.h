// The sysop's status line on rows 24-25, the time accounts, the idle and
// time limits, carrier loss.
#pragma once

#include <cstdint>

void StatusLine();
// The status line once the caller's bytes are on their way: at the door's
// next wait (start-up and a local clear ask for it so; nothing before the
// caller's first byte then reads the clock's time zone).
void StatusLineAtNextWait();
void SysopHelp();
void CheckTimeouts(int32_t& lastActivity);
[[noreturn]] void CarrierLost();
// Seconds from `idle` until CheckTimeouts next acts when no key comes: the
// idle limit passed, or the next second of a window in which a remote
// line is opened again.
int64_t SecondsUntilIdleChore(int32_t idle);
// Recompute minutesUsed and timeLeftNow (the first half of StatusLine).
void UpdateTimeAccounts();
// The framework's polling point for the driver's notification: when the
// handling is armed and an event is pending, CarrierLost; after SIGHUP or
// SIGTERM CarrierLost in every session, local ones included.
void ServiceCarrierEvent();
// The display and the clock lie below the status line and know nothing of
// it: the door hands the display the carrier check and the bars' redraw
// after a local clear, and the waits the status line due, once a process
// (RunDoor) and again at every reset of the door's state.
void HandOverChores();
// Re-open of the line as at start-up (used by start-up and the idle re-open).
void OpenLineAsAtStartup();
