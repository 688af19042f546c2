// The sysop's status line on rows 24-25, the time accounts, the idle and
// time limits, carrier loss.
#pragma once

#include <cstdint>

void StatusLine();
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
// The display lies below the status line and knows nothing of it: the door
// hands it the carrier check and the bars' redraw after a local clear, once
// a process (RunDoor) and again at every reset of the door's state.
void HandDisplayItsChores();
// Re-open of the line as at start-up (used by start-up and the idle re-open).
void OpenLineAsAtStartup();
