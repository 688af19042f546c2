// ScrSave and RestoreScreen: the local screen's cells as the PC's screen
// memory held them (character in the low byte, attribute in the high byte,
// row by row), and showing such a copy to the caller again in colour runs.
#include <string>

#include "door/display/display.h"
#include "door/input.h"
#include "door/session.h"
#include "platform/console.h"
#include "platform/screen.h"

namespace {

constexpr int kRestoredRows = 23;

struct CellColour {
  int fg = 0, bg = 0, blink = 0;
  bool operator==(const CellColour&) const = default;
};

CellColour ColourOf(uint16_t cell) {
  int attr = cell >> 8;
  return {attr & 0x0F, (attr >> 4) & 0x07, (attr >> 7) & 0x01};
}

void ShowRun(const std::string& text, const CellColour& c) {
  DisplayText(text, {.fg = c.fg, .bg = c.bg, .blink = c.blink});
}

}  // namespace

// There is one screen; the page and the copying speed of the PC's video
// adapters do not apply.
void ScrSave(ScreenBuffer& buffer, int, int) {
  const ScreenModel& screen = LocalScreen();
  for (int row = 1; row <= ScreenModel::kRows; ++row)
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell& cell = screen.at(row, col);
      buffer[(row - 1) * ScreenModel::kCols + (col - 1)] =
          static_cast<uint16_t>(cell.ch | (cell.attr << 8));
    }
}

void RestoreScreen(const ScreenBuffer& buffer) {
  ClearScreen(0);
  CellColour previous;
  std::string run;
  for (int row = 1; row <= kRestoredRows; ++row) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      uint16_t cell = buffer[(row - 1) * ScreenModel::kCols + (col - 1)];
      CellColour colour = ColourOf(cell);
      std::string ch(1, static_cast<char>(cell & 0xFF));
      if (colour == previous) {
        run += ch;
        continue;
      }
      ShowRun(run, previous);
      ShowRun(ch, colour);
      run.clear();
      previous = colour;
    }
    ShowRun(run, previous);
    if (row < kRestoredRows) NewLines(1);
    run.clear();
  }
  // A full row ends with the local cursor past column 80, and the local text
  // window scrolls at its foot; the saved cells go back in place as they were.
  if (IsOn(session.localDisplay))
    for (int row = 1; row <= kRestoredRows; ++row)
      for (int col = 1; col <= ScreenModel::kCols; ++col) {
        uint16_t cell = buffer[(row - 1) * ScreenModel::kCols + (col - 1)];
        LocalPutCell(row, col, static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8));
      }
}
