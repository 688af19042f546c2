// Frames for a terminal showing a ScreenModel (see viewdraw.h).
#include "platform/viewdraw.h"

#include "platform/cp437.h"

namespace viewdraw {
namespace {
// PC colours carry blue in bit 0 and red in bit 2, ANSI the reverse, so PC 1 (blue) becomes 4.
constexpr uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

void AppendSgr(std::string& out, uint8_t attr) {
  // The leading 0 resets bold and blink left by the previous attribute; 0x1E gives ESC[0;1;33;44m.
  out += "\x1b[0";
  if (attr & 0x08) out += ";1";
  if (attr & 0x80) out += ";5";
  out += ";3";
  out += static_cast<char>('0' + kPcToAnsi[attr & 0x07]);
  out += ";4";
  out += static_cast<char>('0' + kPcToAnsi[(attr >> 4) & 0x07]);
  out += 'm';
}

void AppendMove(std::string& out, int row, int col) {
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
}

void AppendChangedCells(std::string& out, const ScreenModel& m, Drawn& drawn) {
  int termRow = 0, termCol = 0;  // 0: not known
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell& cell = m.at(r, col);
      // Until a first frame has been sent, drawn.shown can't be relied on, so every cell goes out.
      if (drawn.valid && cell == drawn.shown.at(r, col)) continue;
      if (out.empty()) out += "\x1b[?25l";
      if (r != termRow || col != termCol) AppendMove(out, r, col);
      if (cell.attr != drawn.attr) {
        AppendSgr(out, cell.attr);
        drawn.attr = cell.attr;
      }
      AppendUtf8(out, Cp437ToUnicode(cell.ch));
      drawn.shown.at(r, col) = cell;
      termRow = r;
      // Column 0 matches no cell, so whatever is drawn next gets an explicit move.
      termCol = col < ScreenModel::kCols ? col + 1 : 0;  // no autowrap: unsure past 80
    }
  }
}

void AppendCursor(std::string& out, const ScreenModel& m, Drawn& drawn) {
  const bool moved = !drawn.valid || m.row != drawn.shown.row || m.col != drawn.shown.col ||
                     m.cursorVisible != drawn.shown.cursorVisible;
  // Runs after AppendChangedCells on the same string: drawing cells displaces the terminal's
  // cursor, so it is put back even when the model's has not moved.
  if (out.empty() && !moved) return;
  AppendMove(out, m.row, m.col);
  out += m.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
  drawn.shown.row = m.row;
  drawn.shown.col = m.col;
  drawn.shown.cursorVisible = m.cursorVisible;
}
}  // namespace viewdraw
