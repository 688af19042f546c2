// ClrEol: clears one line of the engine's area from a column to its end, on
// the caller's screen and the local one; the engine's cursor ends there.
#include "door/display/display.h"

#include "door/session.h"
#include "door/status.h"
#include "platform/console.h"
#include "platform/line.h"

void ClrEol(int row, int col, int background) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  auto [fg, bg] = ColorSequence(15, background);
  const std::string clear = fg + bg + std::string(1, chars::kEsc) + "[0K";
  if (session.localDisplay == -1) {
    // No line break after it: on row 23 it would scroll the local screen.
    LocalLocate(row, col);
    LocalWrite(clear);
  }
  if (session.localMode == 0) {
    DisplayText("", 0, 0, 0, 0, row, col, 0, 0, 0, 0);
    SerialSend(clear);
    ServiceCarrierEvent();
  }
  DisplayText("", 0, 0, 0, 0, session.cursorRow, session.cursorCol, 0, 0, 0, 0);
  LocalLocate(session.cursorRow, session.cursorCol);
}
