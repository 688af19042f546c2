// ClrEol: clears one line of the engine's area from a column to its end, on
// the caller's screen and the local one; the engine's cursor ends there.
#include "door/display/display.h"

#include "door/session.h"

void ClrEol(int row, int col, int background) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  auto [fg, bg] = ColorSequence(15, background);
  const std::string clear = fg + bg + std::string(1, chars::kEsc) + "[0K";
  WriteClearing(row, col, clear);
}
