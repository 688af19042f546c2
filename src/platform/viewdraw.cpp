// Frames for a terminal showing a ScreenModel (see viewdraw.h).
#include "platform/viewdraw.h"

#include <algorithm>

#include "platform/cp437.h"

namespace viewdraw {
namespace {
// Maps the colour number in an attribute byte, where bit 0 is blue, to the ANSI digit, where bit 0
// is red, so 1 becomes 4 and 4 becomes 1. Reader::Control searches the same table for the way
// back, so it must hold each digit once.
constexpr uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr char kEsc = 0x1b;
constexpr size_t kMaxSequence = 16;  // the longest the frames use is 15

bool IsParameter(char c) { return c >= 0x30 && c <= 0x3f; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7e; }
// ESC ] OSC, ESC P DCS, ESC X SOS, ESC ^ PM, ESC _ APC: strings up to ST or BEL.
bool OpensString(char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

// Numbers of a parameter string split at ';', a missing one as 0; false
// for anything but digits and ';'.
bool Numbers(std::string_view params, int* values, int& count, int most) {
  // The loop runs one step past the end, so the last number is closed as if a ';' followed. "1;;5"
  // gives 1, 0, 5 and an empty string gives a single 0.
  count = 0;
  int value = 0;
  for (size_t i = 0; i <= params.size(); ++i) {
    if (i == params.size() || params[i] == ';') {
      if (count == most) return false;
      values[count++] = value;
      value = 0;
    } else if (params[i] >= '0' && params[i] <= '9') {
      // The cap keeps a long run of digits from overflowing int; 1000 matches no row, column or
      // colour code that Control takes.
      value = std::min(value * 10 + (params[i] - '0'), 1000);
    } else {
      return false;
    }
  }
  return true;
}
}  // namespace

// The leading 0 clears bold and blink, so only bits that are set need a code. Attribute 0x1e gives
// ESC[0;1;33;44m: bit 0x08 is bold, 6 maps to 3 and background 1 maps to 4.
void AppendSgr(std::string& out, uint8_t attr) {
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

// Each cell sent is copied into shown, which the next frame compares with. Nothing here sets
// drawn.valid: while it stays false, every cell is sent again.
void AppendChangedCells(std::string& out, const ScreenModel& m, Drawn& drawn) {
  ScreenModel& shown = drawn.shown();
  int termRow = 0, termCol = 0;  // 0: not known
  for (int r = 1; r <= ScreenModel::kRows; ++r) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const Cell& cell = m.at(r, col);
      if (drawn.valid && cell == shown.at(r, col)) continue;
      if (out.empty()) out += "\x1b[?25l";
      // Writing a glyph moves the terminal's cursor on by one, so a run of changed neighbours
      // needs one move at its start.
      if (r != termRow || col != termCol) AppendMove(out, r, col);
      // drawn.attr is an int so that -1 can differ from every attribute byte and force a colour
      // code after Forget.
      if (cell.attr != drawn.attr) {
        AppendSgr(out, cell.attr);
        drawn.attr = cell.attr;
      }
      AppendUtf8(out, Cp437ToUnicode(cell.ch));
      shown.at(r, col) = cell;
      termRow = r;
      termCol = col < ScreenModel::kCols ? col + 1 : 0;  // no autowrap: unsure past 80
    }
  }
}

// Call it after AppendChangedCells: a non-empty out means the cells left the cursor hidden and out
// of place, so it is placed again even when the model's cursor did not change.
void AppendCursor(std::string& out, const ScreenModel& m, Drawn& drawn) {
  ScreenModel& shown = drawn.shown();
  const bool moved = !drawn.valid || m.row != shown.row || m.col != shown.col ||
                     m.cursorVisible != shown.cursorVisible;
  if (out.empty() && !moved) return;
  AppendMove(out, m.row, m.col);
  out += m.cursorVisible ? "\x1b[?25h" : "\x1b[?25l";
  shown.row = m.row;
  shown.col = m.col;
  shown.cursorVisible = m.cursorVisible;
}

void Reader::Feed(std::string_view bytes, ScreenModel& m) {
  // New bytes join the unfinished tail of the last piece. Each break below leaves at on the first
  // byte of something incomplete, and the erase at the end keeps it from there.
  pending_.append(bytes);
  size_t at = 0;
  const size_t size = pending_.size();
  while (at < size) {
    const char b = pending_[at];
    if (inString_) {
      if (b == '\a') {
        inString_ = false;
      } else if (b == kEsc) {
        if (at + 1 == size) break;
        inString_ = false;  // ESC \ ends it; any other ESC starts afresh
        // The ESC is not consumed here, so the next pass reads it again as the start of a new
        // sequence.
        if (pending_[at + 1] != '\\') continue;
        ++at;
      }
      ++at;
      continue;
    }
    if (b == kEsc) {
      if (at + 1 == size) break;
      const char kind = pending_[at + 1];
      if (OpensString(kind)) {
        inString_ = true;
        at += 2;
        continue;
      }
      if (kind != '[') {  // no form of ours: the ESC alone goes
        ++at;
        continue;
      }
      size_t end = at + 2;
      while (end < size && end - at < kMaxSequence && IsParameter(pending_[end])) ++end;
      // Still within the limit but out of bytes: "ESC[12;" waits here until a later piece brings
      // "40H".
      if (end == size && end - at < kMaxSequence) break;
      if (end - at >= kMaxSequence || !IsFinal(pending_[end])) {
        at = end;  // overlong or broken off: dropped up to here
        continue;
      }
      Control(std::string_view(pending_).substr(at + 2, end - at - 2), pending_[end], m);
      at = end + 1;
      continue;
    }
    const auto lead = static_cast<uint8_t>(b);
    // CR and LF are dropped too, so only a cursor move can change the row.
    if (lead < 0x20 || lead == 0x7f) {
      ++at;
      continue;
    }
    if (lead < 0x80) {
      Glyph(lead, m);
      ++at;
      continue;
    }
    const size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                          : lead >= 0xe0 && lead <= 0xef ? 3
                          : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                         : 0;
    if (length == 0) {
      ++at;
      continue;
    }
    char32_t cp = lead & (length == 2 ? 0x1f : length == 3 ? 0x0f : 0x07);
    size_t i = 1;
    for (; i < length && at + i < size; ++i) {
      const auto next = static_cast<uint8_t>(pending_[at + i]);
      // The lead and the good bytes after it are dropped, but the byte that broke the glyph is
      // read again on its own.
      if ((next & 0xc0) != 0x80) break;
      cp = (cp << 6) | (next & 0x3f);
    }
    if (at + i == size && i < length) break;
    if (i == length) Glyph(cp, m);
    at += i;
  }
  pending_.erase(0, at);
}

// A character with no CP437 code is dropped without moving the column.
void Reader::Glyph(char32_t cp, ScreenModel& m) const {
  const int ch = Cp437FromUnicode(cp);
  if (ch < 0 || m.row < 1 || m.row > ScreenModel::kRows || m.col < 1 ||
      m.col > ScreenModel::kCols)
    return;
  m.at(m.row, m.col) = Cell{static_cast<uint8_t>(ch), m.attr};
  ++m.col;  // past column 80 nothing lands until the next move
}

void Reader::Control(std::string_view params, char final, ScreenModel& m) const {
  if (params == "?25" && (final == 'h' || final == 'l')) {
    m.cursorVisible = final == 'h';
    return;
  }
  int values[8];
  int count = 0;
  if (!Numbers(params, values, count, 8)) return;
  // Both numbers must be given and on the screen, else the cursor stays where it was.
  if (final == 'H' && count == 2 && values[0] >= 1 && values[0] <= ScreenModel::kRows &&
      values[1] >= 1 && values[1] <= ScreenModel::kCols) {
    m.row = values[0];
    m.col = values[1];
  } else if (final == 'J' && count == 1 && values[0] == 2) {
    for (auto& row : m.cells) row.fill(Cell{' ', 0x07});
  } else if (final == 'm') {
    for (int i = 0; i < count; ++i) {
      const int v = values[i];
      if (v == 0) m.attr = 0x07;
      else if (v == 1) m.attr |= 0x08;
      else if (v == 5) m.attr |= 0x80;
      else if ((v >= 30 && v <= 37) || (v >= 40 && v <= 47)) {
        // The place of the digit in the table is the PC colour: 33 has digit 3 at index 6, 44 has
        // digit 4 at index 1. The digit is 0 to 7 here, so the search always succeeds.
        const uint8_t pc =
            static_cast<uint8_t>(std::find(kPcToAnsi, kPcToAnsi + 8, v % 10) - kPcToAnsi);
        m.attr = v < 40 ? static_cast<uint8_t>((m.attr & 0xf8) | pc)
                        : static_cast<uint8_t>((m.attr & 0x8f) | (pc << 4));
      }
    }
  }
}
}  // namespace viewdraw
