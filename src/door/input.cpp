// InputField, the door's one wait for the caller: the line and the local
// keyboard edited into `answer`, with echo, backspace and word wrap. Between
// keys it blocks in poll() until the next thing that can happen (a byte, a
// status redraw, an idle or time limit, its own time-out); nothing spins.
#include "door/input.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include "door/display/display.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/status.h"
#include "door/sysop.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"

namespace {

constexpr int kLastColumn = 80;
constexpr size_t kMaxWrappedLines = 20;
// A field without maxLen still ends somewhere: the wrapped lines and the one
// being typed. Beyond it a character only rings the bell.
constexpr size_t kUnlimitedFieldChars = (kMaxWrappedLines + 1) * kLastColumn;
constexpr int kStatusRedrawSeconds = 30;
constexpr int64_t kSecondsPerDay = 86400;
// After a wake-up that delivered nothing (a lone ESC still being decoded, a
// descriptor that stays readable at its end) the next wait is a short pause.
constexpr int64_t kQuietPauseMs = KeyDecoder::kLoneEscMs + 10;

struct QueuedKey {
  std::string key;
  int64_t atMillis;
};
std::deque<QueuedKey> queuedKeys;

int32_t lastStatusRedrawSecond = -1;

// What one InputField call is editing.
struct Field {
  const InputOptions& options;
  int startCol;
  std::vector<std::string> wrapped;
};

size_t TypedLength(const Field& f) {
  size_t n = session.answer.size();
  for (const std::string& l : f.wrapped) n += l.size();
  return n;
}

bool FieldFull(const Field& f) {
  size_t typed = TypedLength(f);
  if (f.options.maxLen > 0) return typed >= static_cast<size_t>(f.options.maxLen);
  return typed >= kUnlimitedFieldChars;
}

}  // namespace

void RedrawStatusOnBoundary() {
  int32_t now = SecondsSinceMidnight();
  if (now % kStatusRedrawSeconds != 0 || now == lastStatusRedrawSecond) return;
  lastStatusRedrawSecond = now;
  StatusLine();
}

namespace {

// One character from the line: 0 when none (and for a NUL). A "*" comes
// through with FOSSIL too: the "FOSSIL" here is the board's own connection,
// and dropping it would leave every menu's "*" key dead for /FD callers.
int ReadRemoteChar() { return SerialReadChar(); }

// A key that the editing steps use (backspace, CR, 32-127).
bool IsEditingChar(int c) { return c == chars::kBackspace || c == chars::kCr || (c >= 32 && c <= 127); }

void EchoText(const Field& f, const std::string& text, int row, int col, int newline) {
  DisplayText(text, {.fg = f.options.echoFg, .bg = f.options.echoBg, .row = row, .col = col, .newline = newline});
}

void ShowLocalCursorAtEngine() {
  if (IsOn(session.localDisplay)) LocalLocate(session.cursorRow, session.cursorCol);
}

void Backspace(Field& f) {
  std::string& answer = session.answer;
  if (!answer.empty()) {
    // Without echo nothing of the answer is on the screen to rub out.
    if (f.options.echo) {
      int row = session.cursorRow, col = session.cursorCol;
      if (col > 1) {
        --col;
      } else if (row > 1) {
        --row;
        col = kLastColumn;
      }
      if (IsOn(session.localDisplay)) LocalPutCell(row, col, ' ', 0x07);
      session.cursorRow = static_cast<int16_t>(row);
      session.cursorCol = static_cast<int16_t>(col);
      if (!LocalSession()) SerialSend("\b \b");
    }
    answer.pop_back();
    ShowLocalCursorAtEngine();
  }
  if (answer.empty() && !f.wrapped.empty()) {
    answer = f.wrapped.back();
    f.wrapped.pop_back();
    int base = f.wrapped.empty() ? f.startCol : 1;
    session.cursorCol = static_cast<int16_t>(std::min<size_t>(base + answer.size(), kLastColumn));
    session.cursorRow = static_cast<int16_t>(std::max(1, session.cursorRow - 1));
    DisplayText("", {.fg = 15, .row = session.cursorRow, .col = session.cursorCol});
  }
}

// At column 80 the last word moves to a new line; without a blank (or with
// the wrapped lines all used) the cursor stays at column 80.
void WrapLastWord(Field& f) {
  std::string& answer = session.answer;
  size_t k = answer.rfind(' ');
  if (k == std::string::npos || f.wrapped.size() >= kMaxWrappedLines) return;
  std::string carried = answer.substr(k + 1);
  f.wrapped.push_back(answer.substr(0, k + 1));
  int col = std::max<int>(1, session.cursorCol - static_cast<int>(carried.size()));
  session.cursorCol = static_cast<int16_t>(col);
  EchoText(f, std::string(carried.size(), ' '), session.cursorRow, session.cursorCol, 1);
  EchoText(f, carried, session.cursorRow, session.cursorCol, 0);
  answer = carried;
}

enum class Step { Continue, Done };

Step TypedChar(Field& f, char c) {
  session.lastActivity = SecondsSinceMidnight();
  if (FieldFull(f)) {
    DisplayText("", {.fg = 15, .beep = 1});
    return Step::Continue;
  }
  if (f.options.echo) {
    EchoText(f, std::string(1, c), 0, 0, 0);
    session.answer.push_back(c);
    if (session.cursorCol >= kLastColumn) WrapLastWord(f);
  } else {
    session.answer.push_back(c);
  }
  const int maxLen = f.options.maxLen;
  if (maxLen > 0 && f.options.autoEnter && TypedLength(f) >= static_cast<size_t>(maxLen))
    return Step::Done;
  return Step::Continue;
}

Step EditingStep(Field& f, int c) {
  if (c == chars::kBackspace) {
    Backspace(f);
    return Step::Continue;
  }
  if (c == chars::kCr) return Step::Done;
  if (c >= 32 && c <= 127) return TypedChar(f, static_cast<char>(c));
  return Step::Continue;
}

int64_t WholeSecondsToMs(int64_t seconds) { return std::max<int64_t>(seconds, 0) * 1000; }

// Milliseconds until the next moment a pass of the loop has something to do
// when nothing arrives: the status redraw, the idle limit and re-open
// windows, the next minute (time running out), the field's own time-out, the
// next scripted key.
int64_t NextWakeMs(int64_t fieldDeadlineMs) {
  int32_t now = SecondsSinceMidnight();
  int64_t seconds = kStatusRedrawSeconds - now % kStatusRedrawSeconds;
  if (now % kStatusRedrawSeconds == 0 && now != lastStatusRedrawSecond) seconds = 0;
  seconds = std::min<int64_t>(seconds, 60 - now % 60);

  int64_t idle = session.lastActivity < 1 ? 0 : now - session.lastActivity;
  if (idle < 0) idle += kSecondsPerDay;
  int64_t limit = session.keyboardTimeout < 60 ? 300 : session.keyboardTimeout;
  seconds = std::min(seconds, limit + 1 - idle);
  if (!LocalSession() || session.baudText != "LOCAL") {
    if (idle < 50) seconds = std::min<int64_t>(seconds, 50 - idle);
    else if (idle <= 55) seconds = std::min<int64_t>(seconds, 1);
    else if (idle < 110) seconds = std::min<int64_t>(seconds, 110 - idle);
    else if (idle <= 115) seconds = std::min<int64_t>(seconds, 1);
  }
  int64_t ms = WholeSecondsToMs(seconds);
  int64_t nowMs = ClockMillis();
  if (fieldDeadlineMs >= 0) ms = std::min(ms, std::max<int64_t>(fieldDeadlineMs - nowMs, 0));
  if (!queuedKeys.empty()) ms = std::min(ms, std::max<int64_t>(queuedKeys.front().atMillis - nowMs, 0));
  return ms;
}

// Blocks until a byte, a key or the next deadline. Returns whether a
// descriptor was ready.
bool WaitForNextThing(int64_t fieldDeadlineMs, bool quietPause) {
  int64_t ms = NextWakeMs(fieldDeadlineMs);
  if (quietPause) {
    ClockWaitReadable(nullptr, 0, std::min(ms, kQuietPauseMs));
    return false;
  }
  int fds[2];
  int n = 0;
  if (!LocalSession() && SerialPollFd() >= 0) fds[n++] = SerialPollFd();
  if (LocalKeyFd() >= 0) fds[n++] = LocalKeyFd();
  return ClockWaitReadable(fds, n, ms) > 0;
}

}  // namespace

void WaitForNextInput() { WaitForNextThing(-1, false); }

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
    queuedKeys.pop_front();
    return key;
  }
  return LocalReadKey();
}

std::string InputField(const InputOptions& options) {
  LocalShowCursor(true);
  session.answer.clear();
  session.lastActivity = SecondsSinceMidnight();
  int64_t timeoutMs = std::llabs(static_cast<int64_t>(options.timeout)) * 1000;
  int64_t fieldDeadlineMs = options.timeout != 0 ? ClockMillis() + timeoutMs + 1 : -1;
  DisplayText(options.prompt, {.fg = options.promptFg, .bg = options.promptBg, .row = options.promptRow, .col = options.promptCol, .colourCodes = 1});
  // Taken after the prompt: a line taken back by backspace ends where it was typed.
  Field f{options, session.cursorCol, {}};

  bool quietPause = false;
  for (;;) {
    ServiceCarrierEvent();  // before any key: after a hang-up signal none is taken
    CheckTimeouts(session.lastActivity);
    RedrawStatusOnBoundary();
    // The local key is taken first so that a character from each side in
    // the same pass are both used: the caller's waits for the next pass.
    std::string local = ReadLocalKey();
    int localChar = local.size() == 1 ? static_cast<unsigned char>(local[0]) : 0;
    int remote = 0;
    bool lineAsked = false;
    if (!LocalSession()) {
      if (SerialCarrierLost()) CarrierLost();
      if (!IsEditingChar(localChar)) {
        remote = ReadRemoteChar();
        lineAsked = true;
        session.lastKey = static_cast<int16_t>(remote);
      }
    }

    int c = IsEditingChar(localChar) ? localChar : remote;
    if (EditingStep(f, c) == Step::Done) break;
    // The caller's key is echoed before the line is asked for more, unless
    // more has already come: typed ahead, the echoes go out together.
    if (remote != 0 && SerialCharsBuffered() == 0) SerialFlush();

    if (!local.empty()) {
      session.lastActivity = SecondsSinceMidnight();
      session.lastKey = static_cast<int16_t>(KeyCode(local));
      if (HandleSysopKey(KeyCode(local)) == SysopKeyResult::EndField) {
        session.answer = std::string(1, chars::kEsc);
        return session.answer;
      }
    }
    if (fieldDeadlineMs >= 0 && ClockMillis() >= fieldDeadlineMs) {
      session.answer = "-1";
      return session.answer;
    }
    // Every byte that waits is taken before the next wait. A NUL reads as
    // nothing, and what the line has buffered no longer shows in poll().
    // When the read above has just asked the kernel and nothing ran since,
    // only the buffer can hold more: the wait wakes for anything newer.
    // So too after a key that the read found alone: echoed, it leaves the
    // next look at the line to the wait (a wake that brought a key is no
    // empty wake, so no quiet pause follows it).
    bool moreWaiting = false;
    if (!LocalSession() && remote == 0)
      moreWaiting = (lineAsked && local.empty() ? SerialCharsBuffered() : SerialCharsWaiting()) != 0;
    const bool keyTaken = remote != 0 && SerialInputDrained();
    if (local.empty() && (remote == 0 ? !moreWaiting : keyTaken))
      quietPause = WaitForNextThing(fieldDeadlineMs, remote == 0 && quietPause);
    else
      quietPause = false;
  }

  if (session.suppressNewline == 1)
    session.suppressNewline = 0;
  else
    NewLines(1);
  std::string whole;
  for (const std::string& l : f.wrapped) whole += l;
  session.answer = whole + session.answer;
  return session.answer;
}

void PollRemote() {
  session.answer.clear();
  int key = 0;
  ServiceCarrierEvent();
  if (!LocalSession()) {
    if (SerialCarrierLost()) CarrierLost();
    key = ReadRemoteChar();
    if (key != 0) session.answer = std::string(1, static_cast<char>(key));
  } else {
    session.answer = ReadLocalKey();
  }
}

void PurgeInput(int mode) {
  if (mode != 2) SerialPurgeInput();
  if (mode != 1) FlushKeyboard();
}

void FlushKeyboard() {
  while (!ReadLocalKey().empty()) {
  }
}

int KeyCode(const std::string& key) {
  int lo = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  int hi = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  return lo + hi * 256;
}
