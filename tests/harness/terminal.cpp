// CallerScreen over libvterm. Bytes 128-255 are decoded with iconv's IBM437
// table and the low glyphs from the table below, so the rendering owes
// nothing to the door's own code page table.
#include "harness/terminal.h"

#include <iconv.h>
#include <vterm.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace harness {
namespace {

// The PC's glyphs for bytes 0-31 (0 is shown as a blank).
const char* const kLowGlyphs[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};

bool IsTerminalControl(unsigned char c) {
  return c == 0x07 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x1B;
}

std::string HighGlyph(unsigned char c) {
  static iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no IBM437");
  char in[1] = {static_cast<char>(c)};
  char out[8];
  char* inp = in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return "?";
  return std::string(out, static_cast<size_t>(outp - out));
}

void AppendCodePoint(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int ColourNumber(const VTermColor& colour, int fallback) {
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return fallback;
  return colour.indexed.idx;
}

// What the emulator answers (cursor reports) goes nowhere: the harness
// answers the door itself.
void DropOutput(const char*, size_t, void*) {}

}  // namespace

std::string Cp437ForTerminal(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 && !IsTerminalControl(c))
      out += kLowGlyphs[c];
    else if (c == 0x7F)
      out += "⌂";
    else if (c >= 0x80)
      out += HighGlyph(c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

std::string BoardToUtf8(const std::string& cp437Bytes) {
  std::string out;
  for (unsigned char c : cp437Bytes) out += c >= 0x80 ? HighGlyph(c) : std::string(1, static_cast<char>(c));
  return out;
}

void FeedAs(CallerScreen& screen, TerminalKind kind, const std::string& received) {
  switch (kind) {
    case TerminalKind::Cp437: screen.Feed(received); break;
    case TerminalKind::BoardToUtf8: screen.FeedUtf8(BoardToUtf8(received)); break;
    case TerminalKind::Utf8: screen.FeedUtf8(received); break;
  }
}

std::string CursorReportAfter(TerminalKind kind, const std::string& received) {
  CallerScreen screen;
  FeedAs(screen, kind, received);
  return "\x1b[" + std::to_string(screen.cursorRow()) + ";" + std::to_string(screen.cursorCol()) + "R";
}

CallerScreen::CallerScreen() : vt_(vterm_new(kRows, kCols)) {
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, DropOutput, nullptr);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen, 1);
}

CallerScreen::~CallerScreen() { vterm_free(vt_); }

void CallerScreen::Feed(const std::string& cp437Bytes) {
  std::string text = Cp437ForTerminal(cp437Bytes);
  vterm_input_write(vt_, text.data(), text.size());
}

void CallerScreen::FeedUtf8(const std::string& bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

ScreenCell CallerScreen::Cell(int row, int col) const {
  VTermScreenCell cell;
  ScreenCell result;
  VTermPos pos = {row - 1, col - 1};
  if (!vterm_screen_get_cell(vterm_obtain_screen(vt_), pos, &cell)) return result;
  result.text.clear();
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
    AppendCodePoint(result.text, cell.chars[i]);
  if (result.text.empty()) result.text = " ";
  result.foreground = ColourNumber(cell.fg, 7);
  result.background = ColourNumber(cell.bg, 0);
  result.bold = cell.attrs.bold != 0;
  result.blink = cell.attrs.blink != 0;
  // Colours 8-15 are how some emulators keep the bright half.
  if (result.foreground >= 8) {
    result.foreground -= 8;
    result.bold = true;
  }
  return result;
}

std::string CallerScreen::Row(int row) const {
  std::string text = Text(row, 1, kCols);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string CallerScreen::Text(int row, int col, int length) const {
  std::string text;
  for (int c = col; c < col + length && c <= kCols; ++c) text += Cell(row, c).text;
  return text;
}

std::string CallerScreen::Dump() const {
  std::string all;
  for (int r = 1; r <= kRows; ++r) all += std::to_string(r) + "|" + Row(r) + "\n";
  return all;
}

int CallerScreen::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int CallerScreen::cursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

std::pair<int, int> CallerScreen::Find(const std::string& text) const {
  for (int r = 1; r <= kRows; ++r) {
    // Byte offsets in a row of multi-byte glyphs are not columns: walk cells.
    for (int c = 1; c <= kCols; ++c) {
      std::string run;
      for (int k = c; k <= kCols && run.size() < text.size(); ++k) run += Cell(r, k).text;
      if (run.compare(0, text.size(), text) == 0) return {r, c};
    }
  }
  return {0, 0};
}

}  // namespace harness
