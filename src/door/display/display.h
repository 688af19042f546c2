// The colour-code display engine: game text in the colour-code markup goes
// out as ANSI sequences (or plain text) to the caller and the local screen,
// on an 80 x 23 area whose cursor (session.cursorRow/Col) the engine tracks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// How DisplayText shows a text; every option left out is 0. fg 0-15, bg 0-7;
// blink (the whole text), beep (a BEL after it) and newline when not 0; row
// and col not 0 move the cursor first; centre 1 centres the text on its
// line; caseMode 1 upper-cases, -1 lower-cases; colourCodes not 0 reads the
// markup (0 shows its characters as they are).
struct DisplayOptions {
  int fg = 0, bg = 0;
  int blink = 0, beep = 0;
  int row = 0, col = 0;
  int newline = 0, centre = 0, caseMode = 0, colourCodes = 0;
};
void DisplayText(std::string_view text, const DisplayOptions& options);
std::pair<std::string, std::string> ColorSequence(int fg, int bg);
// Both parts of ColorSequence as one sequence, written without a string.
constexpr size_t kColorSequenceLength = 10;
void WriteColorSequence(char* to, int fg, int bg);  // kColorSequenceLength characters
void AppendColorSequence(std::string& out, int fg, int bg);
void NewLines(int count);
void ClearScreen(int background);
void ClearLines(int row, int col, int count, int background);  // clrmol.cpp
void ClrEol(int row, int col, int background);                  // clreol.cpp
// What ClearLines and ClrEol share: the clearing bytes written at (row, col)
// on both screens, then the engine's cursor put back where it was.
void WriteClearing(int row, int col, std::string_view bytes);

// The pure part of DisplayText, for tests: the coloured text T and the
// plain text V of one call (before positioning).
struct MarkedText {
  std::string coloured;
  std::string plain;
};
MarkedText RenderMarkup(const std::string& text, int fg, int bg, int blink, int colourCodes);

// What the display runs that belongs to the door above it: the carrier
// checked after each piece sent (a hang-up is noticed in the middle of a
// screen) and the status line asked for again once the local screen is
// cleared (the door draws it at its next wait). The door hands both over
// (HandOverChores); without them the display only draws.
struct DisplayChores {
  void (*checkCarrier)() = nullptr;
  void (*localScreenCleared)() = nullptr;
};
void SetDisplayChores(const DisplayChores& chores);

// The local screen's text window cleared; the caller's screen is left as it is.
void ClearLocalWindow();
// A cell as the caller's screen shows it (the local screen's in a session
// without a line): what a screen file drew there, for the map walks.
struct ShownCell {
  uint8_t ch, attr;
};
ShownCell CellShown(int row, int col);
// A PC terminal (RipTerm) takes code page 437 as it is, whatever the glyph
// probe made of its cursor report.
void SendCp437AsItIs();
