// The door's one wait for the caller. InputField and every wait of the game
// are a Wait with options; each pass of it runs the chores in one place:
// carrier (a hang-up signal, the driver's event, the line's carrier), and
// with limits on the time accounts, the idle and time limits (with the idle
// re-open of the line) and the status line's redraw on its 30-second
// boundary; then it takes what came and hands it to the caller's handler.
// Between passes it blocks in poll() until the next thing that can happen
// (a key, a redraw, a limit, the next minute, its deadline, a scripted key);
// the sysop's console endpoint is served inside every such poll.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where the keys that a wait takes come from.
enum class KeySource {
  // The caller's line (in a remote session) and the local keyboard.
  Both,
  // The line in a remote session, the local keyboard in a local one: a key
  // the sysop types beside a caller's line waits for the next field.
  CallerSide,
  // Only a local key, which ends the wait unread: whoever reads next has it.
  LocalPeek,
};

struct WaitOptions {
  KeySource from = KeySource::Both;
  int64_t deadlineMs = -1;  // ClockMillis() at which the wait gives up; -1 never
  // The time accounts, the idle and time limits and the status line's
  // redraw; the idle time counts from the wait's start and from each key.
  bool limits = true;
  // A local key that is not a typed character (backspace, CR, 32-127) goes
  // to the sysop key table instead of the handler, and the caller's line is
  // read in the same pass; without it every local key is the handler's and
  // the line waits for the next pass.
  bool sysopKeys = false;
};

// A key taken by a pass: a local key's text ("\0" + scan code for extended
// keys) or one character from the caller's line.
struct WaitKey {
  std::string text;
  bool local = false;
};

enum class WaitStep { Continue, Done };
enum class WaitEnd { Done, Deadline, SysopEndedField };

using KeyHandler = std::function<WaitStep(const WaitKey&)>;

// Waits until the handler says Done, the deadline passes, or the sysop's ESC
// ends a running chat. Without a handler the first key ends the wait (for
// LocalPeek, the first key ready).
WaitEnd Wait(const WaitOptions& options, const KeyHandler& onKey = {});

// One key from the caller's side without waiting, carrier checked first:
// the line's in a remote session ("" for none or a NUL), the local
// keyboard's in a local one.
std::string TakeCallerSideKey();

// The local keyboard as the door reads it. Keys queued here (tests,
// scripted sessions) come first, each once the clock reaches atMillis
// (ClockMillis); then the sysop's terminal. A wait wakes for them.
void QueueLocalKey(const std::string& key, int64_t atMillis = 0);
void ClearQueuedLocalKeys();
std::string ReadLocalKey();  // "" when none; "\0" + scan code for extended keys
bool LocalKeyReady();
// No key queued and the status line not yet redrawn, as in a fresh process.
void ResetInputState();

// The door's other wait: a program (the Zmodem sender) has the caller's
// line, and the door sleeps until it ends; what the line held before and
// what the receiver still said after are dropped. Nothing is run without a
// line. Returns the program's status as RunOnLine does (platform/process.h),
// -1 when nothing ran.
int RunOnCallerLine(const std::string& program, const std::vector<std::string>& args);
