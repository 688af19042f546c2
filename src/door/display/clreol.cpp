// ClrEol: clears one line of the engine's area from a column to its end, on
// the caller's screen and the local one; the engine's cursor ends there.
#include "door/display/display.h"

#include <cstring>

#include "door/session.h"

void ClrEol(int row, int col, int background) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  constexpr std::string_view kClear = "\x1b[0K";
  char clear[kColorSequenceLength + kClear.size()];
  WriteColorSequence(clear, 15, background);
  std::memcpy(clear + kColorSequenceLength, kClear.data(), kClear.size());
  WriteClearing(row, col, std::string_view(clear, sizeof clear));
}
