// The door's process-wide state, grouped by lifetime:
//  - DoorSession `session`: the one record of caller, line and session
//    (the drop file's part is DropRecord, dropfile/record.h).
//    Starts empty, is filled once by DoorStartup (which places the record a
//    drop-file reader returns), changed by the time accounts, the sysop keys
//    and the game, and written back by PutSys at exit. Fields are read and
//    written directly.
//  - DoorRuntime `runtime`: the framework's own bookkeeping for this process
//    (command line, carrier handling, pending error); never written back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dropfile/record.h"

// The drop file's record (A-G) and the framework's working state.
struct DoorSession : DropRecord {
  // H. Framework working state
  std::string programName, programVersion;  // set by the game before start-up
  int16_t useFossil = 0, irq = 0, portStatus = 0;
  int32_t lastActivity = 0;     // seconds since midnight of the last key
  int16_t keyboardTimeout = 0;  // idle limit in seconds; below 60 counts as 300
  int16_t helpShown = 0;
  int16_t cursorRow = 1, cursorCol = 1;  // the display engine's cursor, rows 1-23
  std::string answer;
  int16_t lastKey = 0;
  int16_t suppressNewline = 0, chatActive = 0;
};

struct DoorRuntime {
  std::string commandLine;     // as read: leading blanks removed, a-z upper-cased
  bool commandLineLocal = false;  // "LOCAL" in the command line
  std::vector<std::string> configLines;  // the configuration file as read
  bool carrierArmed = false;   // a CarrierLostEvent leads to CarrierLost
  bool inCarrierLost = false;  // CarrierLost is running: a second event is not handled
  int pendingErrorNumber = 0;  // a caught run-time error not cleared (0 = none)
  int pendingErrorLocation = 0;
  int64_t startStamp = 0;      // the wall clock when start-up began (ClockStamp)
  bool statusLineDue = false;  // drawn at the next wait (StatusLineAtNextWait)
};

// session.startMinute before the time accounts first take it from
// runtime.startStamp (start-up reads no time zone before the first byte).
constexpr int16_t kStartMinuteUntaken = -1;

extern DoorSession session;
extern DoorRuntime runtime;

// The door's and its platform's process-wide state back to how a fresh
// process starts it (the game adds its own in ResetProcessState). What a
// process holds of the system (the line's descriptors, the local terminal,
// signal handlers, the sysop console's socket) is not state to forget: its
// own open and close own it. See docs/CODE-MAP.md, "Process-wide state".
void ResetDoorState();

// No line: the sysop plays at the local keyboard and carrier is never checked.
inline bool LocalSession(const DoorSession& s) { return s.localMode == 1; }
inline bool LocalSession() { return LocalSession(session); }

// Control characters used throughout the framework.
namespace chars {
constexpr char kEsc = 27;
constexpr char kBackspace = 8;
constexpr char kBell = 7;
constexpr char kFormFeed = 12;
constexpr char kCr = 13;
constexpr char kLf = 10;
// An array, not a std::string: that would be made in every file including this.
inline constexpr char kLineBreak[] = "\r\n";
}  // namespace chars
