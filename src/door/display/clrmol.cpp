// ClearLines: blanks part of one line of the engine's area, on the caller's
// screen and the local one, and leaves the engine's cursor at its start.
#include "door/display/display.h"

#include <cstring>

#include "door/session.h"

void ClearLines(int row, int col, int count, int background) {
  if (row < 1 || row > 23 || col < 1 || col > 80 || count > 80 - col) return;
  // At most 79 blanks fit: the column is at least 1.
  char blanks[kColorSequenceLength + 80];
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  WriteColorSequence(blanks, 15, background);
  std::memset(blanks + kColorSequenceLength, ' ', n);
  WriteClearing(row, col, std::string_view(blanks, kColorSequenceLength + n));
}
