// ClearLines: blanks part of one line of the engine's area, on the caller's
// screen and the local one, and leaves the engine's cursor at its start.
#include "door/display/display.h"

#include "door/session.h"

void ClearLines(int row, int col, int count, int background) {
  if (row < 1 || row > 23 || col < 1 || col > 80 || col + count > 80) return;
  auto [fg, bg] = ColorSequence(15, background);
  const std::string blanks = fg + bg + std::string(count > 0 ? count : 0, ' ');
  WriteClearing(row, col, blanks);
}
