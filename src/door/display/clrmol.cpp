// ClearLines: blanks part of one line of the engine's area, on the caller's
// screen and the local one, and leaves the engine's cursor at its start.
#include "door/display/display.h"

#include "door/session.h"
#include "door/status.h"
#include "platform/console.h"
#include "platform/line.h"

void ClearLines(int row, int col, int count, int background) {
  if (row < 1 || row > 23 || col < 1 || col > 80 || col + count > 80) return;
  auto [fg, bg] = ColorSequence(15, background);
  const std::string blanks = fg + bg + std::string(count > 0 ? count : 0, ' ');
  if (session.localDisplay == -1) {
    // No line break after the blanks: on row 23 it would scroll the local
    // screen away from what the caller sees.
    LocalLocate(row, col);
    LocalWrite(blanks);
  }
  if (session.localMode == 0) {
    DisplayText("", 0, 0, 0, 0, row, col, 0, 0, 0, 0);
    SerialSend(blanks);
    ServiceCarrierEvent();
  }
  DisplayText("", 0, 0, 0, 0, session.cursorRow, session.cursorCol, 0, 0, 0, 0);
  LocalLocate(session.cursorRow, session.cursorCol);
}
