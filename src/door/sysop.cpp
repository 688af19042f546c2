// The sysop key table, the shell (F5), the local display switch (F9), the
// chat (F10) and the lines for the sysop alone. The shell and the chat save
// the caller's screen, cursor and answer around what they show and put them
// back, so the interrupted field goes on unchanged.
#include "door/sysop.h"

#include <cstdint>
#include <string>

#include "door/display/display.h"
#include "door/dostime.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/prompts.h"
#include "door/session.h"
#include "door/status.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/screen.h"

namespace {

constexpr uint8_t kBlackOnLightGrey = 0x70;
constexpr int kTextBottom = 23, kScreenBottom = 25;

// What the shell and the chat put back when they end.
struct SavedScreen {
  ScreenBuffer cells{};
  int16_t row = 1, col = 1;
  std::string answer;
};

void Save(SavedScreen& saved) {
  ScrSave(saved.cells, 0, 1);
  saved.row = session.cursorRow;
  saved.col = session.cursorCol;
  saved.answer = session.answer;
}

void Restore(const SavedScreen& saved) {
  RestoreScreen(saved.cells);
  session.cursorRow = saved.row;
  session.cursorCol = saved.col;
  DisplayText("", {.fg = 15, .row = session.cursorRow, .col = session.cursorCol});
  session.answer = saved.answer;
}

std::string ClockHhMm() { return ClockTimeText().substr(0, 5); }

int MinuteOfDayNow() {
  ClockTime t = ClockNow();
  return t.hour * 60 + t.minute;
}

void AdjustTime(int minutes) {
  session.timeAdjust = static_cast<int16_t>(session.timeAdjust + minutes);
  StatusLine();
}

void AdjustLevel(int delta) {
  session.securityLevel += delta;
  StatusLine();
}

// The help bar shows the switches' Y/N: drawn afresh after a change.
void ToggleAndShowHelp(int16_t& sw) {
  sw = ToggledSwitch(sw);
  session.helpShown = 0;
  SysopHelp();
}

void TogglePcboardFlag(const char* flag) {
  if (session.dropType != 1 && session.dropType != 2) return;
  session.sysopNextFlag = session.sysopNextFlag == flag ? " " : flag;
  if (IsOn(session.localDisplay)) StatusLine();
}

void PaintStatusRows() {
  for (int row = kTextBottom + 1; row <= kScreenBottom; ++row)
    for (int col = 1; col <= ScreenModel::kCols; ++col) LocalPutCell(row, col, ' ', kBlackOnLightGrey);
}

}  // namespace

int16_t ToggledSwitch(int16_t value) { return IsOn(value) ? kSwitchOff : kSwitchOn; }

SysopKeyResult HandleSysopKey(int code) {
  switch (code) {
    case keycode::kUp: AdjustTime(-5); break;
    case keycode::kDown: AdjustTime(5); break;
    case keycode::kLeft: AdjustLevel(-1); break;
    case keycode::kRight: AdjustLevel(1); break;
    case keycode::kHome: SysopHelp(); break;
    case keycode::kF3: ToggleAndShowHelp(session.printerOn); break;
    case keycode::kF4: ToggleAndShowHelp(session.pageBell); break;
    case keycode::kF5: SysopShell(); break;
    case keycode::kF7: ToggleAndShowHelp(session.callerAlarm); break;
    case keycode::kF8: ExitDoor("Y");
    case keycode::kF9: ToggleLocalDisplay(); break;
    case keycode::kF10:
      if (session.chatActive != 1) SysopChat();
      break;
    case keycode::kAltX: TogglePcboardFlag("X"); break;
    case keycode::kAltN: TogglePcboardFlag("N"); break;
    case keycode::kEsc:
      if (session.chatActive == 1) return SysopKeyResult::EndField;
      break;
    default: break;
  }
  return SysopKeyResult::None;
}

void ToggleLocalDisplay() {
  if (IsOff(session.localDisplay)) {
    session.localDisplay = kSwitchOn;
    PaintStatusRows();
    LocalSetWindow(1, kTextBottom);
    LocalSetColor(7, 0);
    LocalLocate(1, 1);
    LocalShowCursor(true);
    StatusLine();
  } else {
    session.localDisplay = kSwitchOff;
    LocalSetWindow(1, kScreenBottom);
    LocalSetColor(7, 0);
    LocalLocate(1, 1);
    LocalShowCursor(false);
    LocalClearWindow();
  }
}

void SysopShell() {
  SavedScreen saved;
  Save(saved);
  NewLines(1);
  DisplayText("Sysop has exited to DOS ...", {.fg = 12, .newline = 1});
  NewLines(1);

  LocalSetWindow(1, kScreenBottom);
  LocalClearWindow();
  RunLocalShell();
  LocalClearWindow();

  session.lastActivity = SecondsSinceMidnight();
  ClearScreen(0);
  NewLines(2);
  DisplayText("I'm back. Thanks for waiting!", {.fg = 11, .newline = 1, .centre = 1});
  PressEnter();
  Restore(saved);
}

void SysopChat() {
  int16_t savedDisplay = session.localDisplay;
  session.localDisplay = kSwitchOn;
  SavedScreen saved;
  Save(saved);

  ClearScreen(0);
  DisplayText("Sysop CHAT active at " + ClockHhMm(), {.fg = 15, .row = session.cursorRow, .col = session.cursorCol, .newline = 1});
  int startMinute = MinuteOfDayNow();
  session.chatActive = 1;
  session.cursorRow = 3;
  session.cursorCol = 1;

  const std::string esc(1, chars::kEsc);
  for (;;) {
    LocalLocate(session.cursorRow, session.cursorCol);
    if (session.answer == esc) break;
    InputField({.echoFg = 10, .autoEnter = true, .promptFg = 11});
  }

  session.answer.clear();
  NewLines(2);
  DisplayText("Sysop CHAT ended at " + ClockHhMm(), {.fg = 15, .row = session.cursorRow, .col = session.cursorCol, .newline = 1});
  // A chat across midnight still gives back its own length, not a day.
  int minutes = MinuteOfDayNow() - startMinute;
  if (minutes < 0) minutes += 24 * 60;
  AdjustTime(-minutes);
  session.chatActive = 0;

  session.localDisplay = savedDisplay;
  if (IsOff(session.localDisplay)) {
    LocalSetColor(7, 0);
    LocalSetWindow(1, kScreenBottom);
    LocalClearWindow();
  }
  PressEnter();
  Restore(saved);
}

void ShowSysopLines(std::span<const char* const> lines) {
  LocalSetWindow(1, kTextBottom);
  LocalSetColor(7, 0);
  LocalClearWindow();
  for (const char* line : lines) {
    LocalWrite(line);
    LocalNewLine();
  }
}

void SysopBeep() { LocalBeep(); }
