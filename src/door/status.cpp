// The sysop's status line and key help on rows 24-25 of the local screen,
// the time accounts, the idle and time limits with the idle re-open of the
// line, and the end of a session on carrier loss.
#include "door/status.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "door/display/display.h"
#include "door/dostime.h"
#include "door/exit.h"
#include "door/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int32_t kSecondsPerDay = 86400;
constexpr int kStatusTop = 24, kStatusBottom = 25, kTextBottom = 23;
constexpr int kCols = 80;

// Attributes: background * 16 + foreground, + 128 to blink.
constexpr uint8_t kBar = 0x70;        // black on light grey
constexpr uint8_t kNodeMark = 0x4E;   // yellow on red
constexpr uint8_t kBlinkBar = 0xF0;   // blinking black on light grey
constexpr int kLightRed = 12, kLightCyan = 11, kWhite = 15;

// Writes text into screen memory from (row, col); what runs past column 80
// is dropped. Returns the column after the text.
int PutText(int row, int col, const std::string& text, uint8_t attr) {
  for (unsigned char c : text) {
    if (col >= 1 && col <= kCols) LocalPutCell(row, col, c, attr);
    ++col;
  }
  return col;
}

void FillBars() {
  for (int row = kStatusTop; row <= kStatusBottom; ++row) PutText(row, 1, std::string(kCols, ' '), kBar);
}

// The node in yellow on red, padded to two places; returns the next column.
int PutNode(int16_t number) {
  std::string node = std::to_string(number);
  if (number < 10) node += ' ';
  return PutText(kStatusTop, 1, node, kNodeMark);
}

// Minutes right-aligned ending at column 73: three places, four above 999.
void PutMinutes(int row, int value) {
  const int width = value > 999 ? 4 : 3;
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  PutText(row, value > 999 ? 70 : 71, text, kBar);
}

std::string Hhmm(const ClockTime& t) {
  char text[8];
  snprintf(text, sizeof text, "%02d:%02d", t.hour % 100, t.minute % 100);
  return text;
}

void LeaveBars(const DoorSession& s) {
  LocalSetWindow(1, kTextBottom);
  LocalSetColor(kWhite, 0);
  LocalLocate(s.cursorRow, s.cursorCol);
  LocalShowCursor(true);
}

// Calls as "##,###", "#,###", "###", "##", below 10 blank-padded " n ".
std::string TimesOnText(int timesOn) {
  if (timesOn < 10) return " " + std::to_string(timesOn) + " ";
  std::string digits = std::to_string(timesOn);
  if (timesOn >= 1000) digits.insert(digits.size() - 3, ",");
  return digits;
}

// PCBoard's own keys and its sysop-next flag.
bool PcboardFlags(const DoorSession& s) { return s.dropType == 1 || s.dropType == 2; }

// The bars show what the session holds; they change nothing in it.
void DrawStatusLine(const DoorSession& s) {
  if (!LocalScreenKept()) return;
  LocalShowCursor(false);
  LocalSetWindow(1, kStatusBottom);
  FillBars();

  int col = PutNode(s.node);
  std::string caller = "(" + s.baudText;
  if (!LocalSession(s) && s.errorCorrected != 0) caller += "E";
  caller += ") " + s.userName;
  const int nameEnd = PutText(kStatusTop, col, caller, kBar) - 1;
  const std::string program = s.programName + s.programVersion;
  const int centred = (79 - static_cast<int>(program.size())) / 2;
  PutText(kStatusTop, std::max(centred, nameEnd + 2), program, kBar);
  PutMinutes(kStatusTop, s.minutesUsed);
  if (PcboardFlags(s) && !s.sysopNextFlag.empty()) {
    PutText(kStatusTop, 74, s.sysopNextFlag.substr(0, 1), kBlinkBar);
  }
  PutText(kStatusTop, 75, s.loginTime, kBar);

  PutText(kStatusBottom, 1, IsOn(s.ansi) ? "G" : "A", kBar);
  PutText(kStatusBottom, 3, "(" + s.lastCallDate + ")  ", kBar);
  PutText(kStatusBottom, 15, "Sec(0)=" + std::to_string(s.securityLevel), kBar);
  PutText(kStatusBottom, 27,
          "Times On=" + TimesOnText(s.timesOn) + "  Up:Dn=" +
              std::to_string(s.uploads) + ":" + std::to_string(s.downloads),
          kBar);
  PutText(kStatusBottom, 60, "HOME=Help", kBar);
  PutMinutes(kStatusBottom, s.timeLeftNow);
  PutText(kStatusBottom, 75, Hhmm(ClockNow()), kBar);
  LeaveBars(s);
}

void DrawHelp(const DoorSession& s) {
  LocalSetWindow(1, kStatusBottom);
  LocalLocate(kStatusTop, 1);
  LocalShowCursor(false);
  FillBars();
  int col = PutNode(s.node);
  col = PutText(kStatusTop, col, PcboardFlags(s) ? "ALT-N = NEXT   ALT-X = DOS    " : " ", kBar);
  static const char* const kShort[4] = {" = Time+   ", " = Time-   ", " = Level+   ", " = Level-"};
  static const char* const kLong[4] = {" = Add Time     ", " = Subtract Time     ",
                                       " = Add Level     ", " = Subtract Level "};
  for (int i = 0; i < 4; ++i) {
    col = PutText(kStatusTop, col, std::string(1, static_cast<char>(24 + i)), kBar);
    col = PutText(kStatusTop, col, PcboardFlags(s) ? kShort[i] : kLong[i], kBar);
  }
  // Too long for what is left of row 24, so it starts the next row.
  PutText(kStatusBottom, 1,
          "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat", kBar);
  auto mark = [](int16_t flag) { return std::string(IsOn(flag) ? "Y" : "N"); };
  PutText(kStatusBottom, 12, mark(s.printerOn), kBar);
  PutText(kStatusBottom, 24, mark(s.pageBell), kBar);
  PutText(kStatusBottom, 47, mark(s.callerAlarm), kBar);
  LeaveBars(s);
}

// "5.0" for 300 seconds: whole minutes, then the hundredths of a minute that
// remain, unpadded.
std::string TimeoutText(int limit) {
  return "Keyboard timeout after " + std::to_string(limit / 60) + "." +
         std::to_string(limit % 60 * 100 / 60) + " minutes . . .";
}

// Idle seconds in which the line is opened again, each second once.
struct ReopenWindow {
  int32_t from, to;
};
constexpr ReopenWindow kReopenWindows[] = {{50, 55}, {110, 115}};

bool InReopenWindow(int32_t idle) {
  for (const ReopenWindow& w : kReopenWindows)
    if (idle >= w.from && idle <= w.to) return true;
  return false;
}

int32_t KeyboardLimit() { return session.keyboardTimeout < 60 ? 300 : session.keyboardTimeout; }

// Closes and opens the line again, as the idle windows ask.
void ReopenLine() {
  runtime.carrierArmed = false;
  SerialClose();
  DelaySeconds(2);
  OpenLineAsAtStartup();
  if (SerialCarrierLost() == 0) {
    runtime.carrierArmed = true;
    session.localMode = 0;
  } else {
    CarrierLost();
  }
}

}  // namespace

void UpdateTimeAccounts() {
  if (session.startMinute == kStartMinuteUntaken) {
    const ClockTime start = ClockAt(runtime.startStamp);
    session.startMinute = static_cast<int16_t>(start.hour * 60 + start.minute);
  }
  const ClockTime now = ClockNow();
  int nowMinute = now.hour * 60 + now.minute;
  if (nowMinute < session.startMinute) nowMinute += kMinutesPerDay;
  const int doorMinutes = nowMinute - session.startMinute;
  int used = nowMinute - session.loginMinute;
  if (used < 0) used += kMinutesPerDay;
  session.minutesUsed = static_cast<int16_t>(std::min(used, 32767));
  const int left = session.timeLeft - session.timeAdjust - doorMinutes;
  session.timeLeftNow = static_cast<int16_t>(std::clamp(left, 0, 32767));
}

void StatusLine() {
  UpdateTimeAccounts();
  if (IsOn(session.localDisplay)) {
    session.helpShown = kSwitchOff;
    DrawStatusLine(session);
  }
}

void StatusLineAtNextWait() {
  runtime.statusLineDue = true;
  // The text window's cursor and colour as drawing the bars leaves them:
  // what is written before the wait lands where it would have.
  if (IsOn(session.localDisplay)) LeaveBars(session);
}

namespace {
void DrawDueStatusLine() {
  if (!runtime.statusLineDue) return;
  runtime.statusLineDue = false;
  StatusLine();
}
}  // namespace

void SysopHelp() {
  if (IsOff(session.helpShown)) {
    session.helpShown = kSwitchOn;
    if (IsOn(session.localDisplay)) DrawHelp(session);
  } else {
    session.helpShown = kSwitchOff;
    if (IsOn(session.localDisplay)) StatusLine();
  }
}

void CheckTimeouts(int32_t& lastActivity) {
  if (lastActivity < 1) lastActivity = SecondsSinceMidnight();
  int32_t idle = SecondsSinceMidnight() - lastActivity;
  // A key before midnight and a check after it are still seconds apart.
  if (idle < 0) idle += kSecondsPerDay;
  session.keyboardTimeout = static_cast<int16_t>(KeyboardLimit());

  if (idle > session.keyboardTimeout) {
    NewLines(2);
    DisplayText(TimeoutText(session.keyboardTimeout), {.fg = kLightRed, .beep = 1, .newline = 1, .centre = 1});
    DelaySeconds(3);
    ExitDoor("Y");
  }
  if (session.timeLeftNow < 2) {
    ClearScreen(0);  // the notice comes over a fight or a map otherwise
    NewLines(1);
    DisplayText("Sorry, but your time has expired!", {.fg = kLightRed, .beep = 1, .newline = 1, .centre = 1});
    ExitDoor("Y");
  }
  LocalLocate(session.cursorRow, session.cursorCol);
  if (!LocalSession() && InReopenWindow(idle)) ReopenLine();
}

void OpenLineAsAtStartup() {
  if (session.lineHandle >= 0) {
    // The board's socket: driven as it is and left open for the board.
    SerialAttach(session.lineHandle, session.lineHandle);
    return;
  }
  if (session.useFossil == 1) {
    SerialOpen(session.commPort, session.portStatus, 0, 0, 0, 3, 1);
    if (session.portStatus != line::kFossilSignature) {
      ClearScreen(0);
      DisplayText("Fossil driver not initialized!", {.fg = kLightRed, .blink = 1, .row = 10, .col = 1, .newline = 1, .centre = 1});
      DelaySeconds(5);
      ExitDoor("Y");
    }
  } else {
    SerialOpen(session.commPort, session.irq, 0, 0, 0, 3, 0);
  }
}

void CarrierLost() {
  runtime.inCarrierLost = true;
  if (IsOn(session.localDisplay)) {
    ClearScreen(0);
    LocalLocate(10, 20);
    LocalSetColor(kLightRed, 0);
    LocalWrite("Carrier lost ...");
    LocalSetColor(kLightCyan, 0);
    LocalWrite(" Loading " + session.bbsName);
  }
  ExitDoor("N");
}

void ServiceCarrierEvent() {
  if (runtime.inCarrierLost) return;
  // A hang-up signal ends a session without a line as well: the board (or
  // the system going down) sends it to every door it wants gone.
  if (!HangUpSignalPending() && !(runtime.carrierArmed && CarrierLostEventPending())) return;
  ClearCarrierLostEvent();
  CarrierLost();
}

void HandOverChores() {
  SetDisplayChores(
      {.checkCarrier = ServiceCarrierEvent, .localScreenCleared = StatusLineAtNextWait});
  ClockSetWaitChore(DrawDueStatusLine);
}

int64_t SecondsUntilIdleChore(int32_t idle) {
  const int64_t limit = KeyboardLimit() + 1 - idle;
  if (LocalSession()) return limit;
  for (const ReopenWindow& w : kReopenWindows) {
    if (idle < w.from) return std::min<int64_t>(limit, w.from - idle);
    if (idle <= w.to) return std::min<int64_t>(limit, 1);
  }
  return limit;
}
