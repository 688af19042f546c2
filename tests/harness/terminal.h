// The caller's screen as a real terminal emulator (libvterm) renders it:
// the bytes the caller received, decoded from code page 437 as a BBS
// terminal shows them, drawn on an 80 x 25 screen that tests read back.
#pragma once

#include <string>

struct VTerm;

namespace harness {

// ANSI colour numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white); bold is the bright half.
struct ScreenCell {
  std::string text;  // the glyph as UTF-8, " " for an empty cell
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool blink = false;
};

class CallerScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  CallerScreen();
  explicit CallerScreen(const std::string& cp437Bytes) : CallerScreen() { Feed(cp437Bytes); }
  ~CallerScreen();
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  void Feed(const std::string& cp437Bytes);
  // Bytes a UTF-8 terminal receives as they are (the sysop's terminal).
  void FeedUtf8(const std::string& bytes);
  // Row and column count from 1, as ANSI positions do.
  ScreenCell Cell(int row, int col) const;
  std::string Row(int row) const;  // the row's glyphs, trailing blanks dropped
  std::string Text(int row, int col, int length) const;
  std::string Dump() const;  // all rows, for failure messages
  int cursorRow() const;
  int cursorCol() const;
  // The first (row, col) where text starts on the screen; {0, 0} when absent.
  std::pair<int, int> Find(const std::string& text) const;

 private:
  VTerm* vt_;
};

// Code page 437 as a BBS terminal decodes it: bytes 1-31 and 127 are glyphs
// except the controls a terminal acts on (BEL, BS, TAB, LF, CR, ESC).
std::string Cp437ForTerminal(const std::string& bytes);
// What a board that converts the door's bytes 128-255 from code page 437 to
// UTF-8, and passes 0-127 as they are, hands its caller's UTF-8 terminal.
std::string BoardToUtf8(const std::string& cp437Bytes);

// The caller's terminals, by what they make of the bytes the door sends: a
// PC-style terminal, a UTF-8 terminal behind a board that converts the high
// half, a UTF-8 terminal that gets the bytes as they are.
enum class TerminalKind { Cp437, BoardToUtf8, Utf8 };
void FeedAs(CallerScreen& screen, TerminalKind kind, const std::string& received);
// The terminal's answer to a cursor position request at the end of what it
// received (ESC "[" row ";" column "R"), from where its own screen has the cursor.
std::string CursorReportAfter(TerminalKind kind, const std::string& received);

}  // namespace harness
