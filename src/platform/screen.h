// An 80 x 25 text screen in memory, as the PC's screen memory was: a cell is
// a CP437 character and an attribute (foreground bits 0-3, background 4-6,
// blink 7). Rows and columns count from 1. The text window is the band of
// rows that output scrolls in (the door keeps rows 24-25 for its status
// line). AnsiRenderer feeds bytes into a model with ANSI.SYS semantics.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct ScreenModel {
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  using Cells = std::array<std::array<Cell, kCols>, kRows>;
  // Copied from a constant: one block copy, where the cells' own
  // initialisers take a store per cell.
  static const Cells kBlank;
  Cells cells = kBlank;  // [row-1][col-1]
  int row = 1, col = 1;
  bool cursorVisible = true;
  uint8_t attr = 0x07;  // what the next character is written in
  int windowTop = 1, windowBottom = kRows;
  int savedRow = 1, savedCol = 1;

  Cell& at(int r, int c) { return cells[r - 1][c - 1]; }
  const Cell& at(int r, int c) const { return cells[r - 1][c - 1]; }
  std::string RowText(int r) const;  // the row's characters, trailing blanks kept
  void ClearWindow();                // blanks in the current attribute, cursor to window top
  void ScrollWindowUp();
  void PutChar(uint8_t ch);          // at the cursor, advancing; wraps and scrolls in the window
  void NewLine();                    // CR LF inside the window
  void LineFeed();                   // down one row; scrolls at the window's bottom
  void ClearCells(int r, int fromCol, int toCol);  // blanks in the current attribute
  void MoveTo(int r, int c);         // clamped to the screen
};

// Parser of ANSI.SYS output: ESC [ H f A B C D J K m s u (others are ignored,
// never fatal), CR, LF, BS, TAB, BEL; every other byte is a glyph. State
// carries over between Feed calls, so a sequence may arrive in pieces.
class AnsiRenderer {
 public:
  explicit AnsiRenderer(ScreenModel& model) : model_(model) {}
  void Feed(std::string_view bytes);
  int bells() const { return bells_; }
  void Restart() { state_ = State::Text; }  // a sequence cut off is forgotten

 private:
  static constexpr int kMaxParams = 64;  // longer parameter strings are ignored
  struct Sequence {  // ESC [ read so far; the bytes themselves are never kept
    int values[kMaxParams + 1];  // one more than the separators
    int count = 0;  // values ended by ";"
    int current = -1;  // the value being read; -1 when left out
    int taken = 0;  // parameter bytes
    bool ignored = false;  // overlong, private (ESC [ ?) or with intermediate bytes
  };
  const uint8_t* Parameters(const uint8_t* p, const uint8_t* end, Sequence& q);
  const uint8_t* EndSequence(const uint8_t* p, Sequence& q);
  const uint8_t* CommonColour(const uint8_t* p, const uint8_t* end);
  void Text(uint8_t ch);
  void Dispatch(char final, const int* values, int count);
  void SelectGraphicRendition(const int* values, int count);
  ScreenModel& model_;
  enum class State { Text, Esc, Csi } state_ = State::Text;
  Sequence pending_;  // one cut by the end of a piece
  int bells_ = 0;
};

// A screen model that may go unread for a long while (the copy of the
// caller's screen the map walks read back): what is fed waits until the
// model is read, and what a later full clear wipes out is never rendered.
// Model() is always exactly what rendering every byte would give.
class DeferredScreen {
 public:
  DeferredScreen() = default;
  DeferredScreen(const DeferredScreen&) = delete;
  DeferredScreen& operator=(const DeferredScreen&) = delete;
  void Feed(std::string_view bytes);
  ScreenModel& Model();

 private:
  void Compact();
  ScreenModel& Made();  // the model and its renderer, made at the first need
  static constexpr size_t kMaxPending = 32 * 1024;
  struct Rendered {
    ScreenModel model;
    AnsiRenderer renderer{model};
  };
  std::unique_ptr<Rendered> made_;
  std::string pending_;
};
