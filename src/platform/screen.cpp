// The 80 x 25 screen model, the ANSI.SYS renderer that drives it, and the
// deferred model for a screen that is rarely read. Rows and columns count
// from 1; the cursor is kept inside the screen and output scrolls only
// inside the text window, so the status rows never move.
#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// ANSI colour order (black red green yellow blue magenta cyan white) to the
// PC's (black blue green cyan red magenta brown grey); the map is its own inverse.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBold = 0x08, kBlink = 0x80;
constexpr uint8_t kFgMask = 0x07, kBgMask = 0x70;
constexpr uint8_t kDefaultAttr = 0x07;
constexpr int kTabWidth = 8;
constexpr int kMaxParamValue = 9999;
constexpr int kDefault = -1;  // a parameter left out

// Someone may have set the window fields by hand; never index outside the screen.
void KeepWindowSane(ScreenModel& m) {
  if (m.windowTop < 1 || m.windowBottom > ScreenModel::kRows || m.windowTop > m.windowBottom) {
    m.windowTop = 1;
    m.windowBottom = ScreenModel::kRows;
  }
}

int Count(int value) { return value <= 0 ? 1 : value; }

}  // namespace

std::string ScreenModel::RowText(int r) const {
  std::string text;
  if (r < 1 || r > kRows) return text;
  text.reserve(kCols);
  for (const Cell& cell : cells[r - 1]) text += static_cast<char>(cell.ch);
  return text;
}

constinit const ScreenModel::Cells ScreenModel::kBlank{};

void ScreenModel::MoveTo(int r, int c) {
  row = std::clamp(r, 1, kRows);
  col = std::clamp(c, 1, kCols);
}

void ScreenModel::ClearCells(int r, int fromCol, int toCol) {
  if (r < 1 || r > kRows) return;
  fromCol = std::max(fromCol, 1);
  toCol = std::min(toCol, static_cast<int>(kCols));
  if (fromCol <= toCol)
    std::fill(cells[r - 1].begin() + (fromCol - 1), cells[r - 1].begin() + toCol, Cell{' ', attr});
}

void ScreenModel::ClearWindow() {
  KeepWindowSane(*this);
  for (int r = windowTop; r <= windowBottom; ++r) ClearCells(r, 1, kCols);
  row = windowTop;
  col = 1;
}

void ScreenModel::ScrollWindowUp() {
  KeepWindowSane(*this);
  for (int r = windowTop; r < windowBottom; ++r) cells[r - 1] = cells[r];
  ClearCells(windowBottom, 1, kCols);
}

void ScreenModel::LineFeed() {
  KeepWindowSane(*this);
  MoveTo(row, col);
  if (row == windowBottom)
    ScrollWindowUp();
  else if (row < kRows)
    ++row;
}

void ScreenModel::PutChar(uint8_t ch) {
  MoveTo(row, col);
  at(row, col) = Cell{ch, attr};
  if (col < kCols) {
    ++col;
  } else {
    col = 1;
    LineFeed();
  }
}

void ScreenModel::NewLine() {
  col = 1;
  LineFeed();
}

namespace {
// Bytes that are not glyphs on the screen; everything else goes into cells.
constexpr std::array<bool, 256> kControl = [] {
  std::array<bool, 256> table{};
  for (uint8_t b : {kEsc, uint8_t('\r'), uint8_t('\n'), uint8_t('\b'), uint8_t('\t'), uint8_t('\a')})
    table[b] = true;
  return table;
}();
bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool IsColour(uint8_t b) { return b >= '0' && b <= '7'; }
}  // namespace

// Reads parameter bytes of ESC [ from p on; stops at the first other byte
// or at the end of the piece. Past kMaxParams bytes the sequence is ignored.
[[gnu::always_inline]] inline const uint8_t* AnsiRenderer::Parameters(const uint8_t* p, const uint8_t* end, Sequence& q) {
  int current = q.current, count = q.count;
  bool ignored = q.ignored;
  const uint8_t* const counted = p + std::min<std::ptrdiff_t>(end - p, kMaxParams - q.taken);
  const uint8_t* const from = p;
  for (; p < counted; ++p) {
    const uint8_t b = *p;
    const unsigned digit = b - unsigned{'0'};
    if (digit <= 9) {
      current = (current < 0 ? 0 : current) * 10 + static_cast<int>(digit);
      if (current > kMaxParamValue) current = kMaxParamValue;
    } else if (b == ';') {
      q.values[count++] = current;
      current = kDefault;
    } else if (b >= 0x20 && b <= 0x3F) {
      // Private (ESC [ ? ...) and intermediate or sub-parameter forms are not ANSI.SYS's.
      ignored = true;
    } else {
      break;
    }
  }
  q.taken += static_cast<int>(p - from);
  if (p == counted)
    for (; p < end && *p >= 0x20 && *p <= 0x3F; ++p) ignored = true;
  q.current = current;
  q.count = count;
  q.ignored = ignored;
  return p;
}

// Ends a sequence at the byte after its parameters, which is at p < end.
const uint8_t* AnsiRenderer::EndSequence(const uint8_t* p, Sequence& q) {
  const uint8_t b = *p;
  if (b >= 0x40 && b <= 0x7E) {
    q.values[q.count] = q.current;
    if (!q.ignored) Dispatch(static_cast<char>(b), q.values, q.count + 1);
    return p + 1;
  }
  return p;  // broken sequence: forget it; the byte that broke it is read as usual
}

// The display engine's own colour sequences, ESC [ i ; 3 f ; 4 b m and
// ESC [ 0 m, and the drawn screens' ESC [ 0 ; 1 ; 3 f ; 4 b m are most of
// what is sent: read at a glance. Null when p (at ESC [) holds none of them.
[[gnu::always_inline]] inline const uint8_t* AnsiRenderer::CommonColour(const uint8_t* p, const uint8_t* end) {
  uint8_t& attr = model_.attr;
  if (end - p >= 10 && p[3] == ';' && p[4] == '3' && p[6] == ';' && p[7] == '4' && p[9] == 'm' &&
      IsDigit(p[2]) && IsColour(p[5]) && IsColour(p[8])) {
    const uint8_t colours = static_cast<uint8_t>(kAnsiToPc[p[5] - '0'] | (kAnsiToPc[p[8] - '0'] << 4));
    if (p[2] == '0') {
      attr = colours;
    } else if (p[2] == '1') {
      attr = static_cast<uint8_t>((attr & kBlink) | kBold | colours);
    } else {
      const int values[3] = {p[2] - '0', 30 + (p[5] - '0'), 40 + (p[8] - '0')};
      SelectGraphicRendition(values, 3);
    }
    return p + 10;
  }
  if (end - p >= 12 && p[2] == '0' && p[3] == ';' && p[4] == '1' && p[5] == ';' && p[6] == '3' &&
      p[8] == ';' && p[9] == '4' && p[11] == 'm' && IsColour(p[7]) && IsColour(p[10])) {
    attr = static_cast<uint8_t>(kBold | kAnsiToPc[p[7] - '0'] | (kAnsiToPc[p[10] - '0'] << 4));
    return p + 12;
  }
  if (end - p >= 4 && p[2] == '0' && p[3] == 'm') {
    attr = kDefaultAttr;
    return p + 4;
  }
  return nullptr;
}

// Nearly all output is short stretches of text between colour and cursor
// sequences, and both go through here twice (the sysop's screen and the
// caller's): a sequence that arrives whole is read in one go with its state
// on the stack; only one cut by the end of a piece keeps state for the next.
void AnsiRenderer::Feed(std::string_view bytes) {
  auto p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto end = p + bytes.size();
  ScreenModel& m = model_;
  if (p < end && state_ == State::Esc) {
    state_ = State::Text;  // anything but "[" is read as usual below
    if (*p == '[') {
      pending_ = Sequence{};
      state_ = State::Csi;
      ++p;
    }
  }
  if (p < end && state_ == State::Csi) {
    p = Parameters(p, end, pending_);
    if (p == end) return;
    state_ = State::Text;
    p = EndSequence(p, pending_);
  }
  while (p < end) {
    uint8_t b = *p;
    if (kControl[b]) {
      if (b != kEsc) {
        ++p;
        Text(b);
        continue;
      }
      if (end - p < 2) {
        state_ = State::Esc;
        return;
      }
      if (p[1] != '[') {  // a stray ESC is dropped; what follows is read as usual
        ++p;
        continue;
      }
      if (const uint8_t* after = CommonColour(p, end)) {
        p = after;
        continue;
      }
      Sequence q;
      p = Parameters(p + 2, end, q);
      if (p == end) {
        pending_ = q;
        state_ = State::Csi;
        return;
      }
      p = EndSequence(p, q);
      continue;
    }
    m.MoveTo(m.row, m.col);
    const uint8_t attr = m.attr;  // a local: the cell stores cannot change it
    Cell* cells = m.cells[m.row - 1].data();
    int col = m.col;
    for (;;) {
      cells[col - 1] = Cell{b, attr};
      if (++col > ScreenModel::kCols) {
        m.col = 1;
        m.LineFeed();
        cells = m.cells[m.row - 1].data();
        col = 1;
      }
      if (++p == end || kControl[b = *p]) break;
    }
    m.col = col;
  }
}

void AnsiRenderer::Text(uint8_t ch) {
  ScreenModel& m = model_;
  switch (ch) {
    case '\r':
      m.col = 1;
      break;
    case '\n':
      m.LineFeed();
      break;
    case '\b':
      m.MoveTo(m.row, m.col - 1);
      break;
    case '\t':
      m.MoveTo(m.row, ((m.col - 1) / kTabWidth + 1) * kTabWidth + 1);
      break;
    case '\a':
      ++bells_;
      break;
    default:
      m.PutChar(ch);
  }
}

void AnsiRenderer::Dispatch(char final, const int* values, int count) {
  const int first = values[0];
  const int second = count > 1 ? values[1] : kDefault;

  ScreenModel& m = model_;
  switch (final) {
    case 'H':  // CUP
    case 'f':  // HVP
      m.MoveTo(Count(first), Count(second));
      break;
    case 'A':
      m.MoveTo(m.row - Count(first), m.col);
      break;
    case 'B':
      m.MoveTo(m.row + Count(first), m.col);
      break;
    case 'C':
      m.MoveTo(m.row, m.col + Count(first));
      break;
    case 'D':
      m.MoveTo(m.row, m.col - Count(first));
      break;
    case 'J':  // ED
      if (first == 2) {
        m.ClearWindow();
      } else if (first <= 0) {
        m.ClearCells(m.row, m.col, ScreenModel::kCols);
        for (int r = m.row + 1; r <= m.windowBottom; ++r) m.ClearCells(r, 1, ScreenModel::kCols);
      } else if (first == 1) {
        for (int r = m.windowTop; r < m.row; ++r) m.ClearCells(r, 1, ScreenModel::kCols);
        m.ClearCells(m.row, 1, m.col);
      }
      break;
    case 'K':  // EL
      if (first <= 0)
        m.ClearCells(m.row, m.col, ScreenModel::kCols);
      else if (first == 1)
        m.ClearCells(m.row, 1, m.col);
      else if (first == 2)
        m.ClearCells(m.row, 1, ScreenModel::kCols);
      break;
    case 'm':
      SelectGraphicRendition(values, count);
      break;
    case 's':
      m.savedRow = m.row;
      m.savedCol = m.col;
      break;
    case 'u':
      m.MoveTo(m.savedRow, m.savedCol);
      break;
    default:
      break;  // not ANSI.SYS: ignored
  }
}

// SGR - ECMA-48 8.3.117, the subset ANSI.SYS knows, on a PC attribute.
void AnsiRenderer::SelectGraphicRendition(const int* values, int count) {
  uint8_t attr = model_.attr;
  for (int i = 0; i < count; ++i) {
    const int v = values[i];
    switch (v) {
      case kDefault:
      case 0: attr = kDefaultAttr; break;
      case 1: attr |= kBold; break;
      case 5:
      case 6: attr |= kBlink; break;
      case 7: {
        const uint8_t fg = attr & kFgMask, bg = (attr & kBgMask) >> 4;
        attr = static_cast<uint8_t>((attr & (kBold | kBlink)) | (fg << 4) | bg);
        break;
      }
      case 22: attr &= ~kBold; break;
      case 25: attr &= ~kBlink; break;
      case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37:
        attr = static_cast<uint8_t>((attr & ~kFgMask) | kAnsiToPc[v - 30]);
        break;
      case 39: attr = static_cast<uint8_t>((attr & ~kFgMask) | (kDefaultAttr & kFgMask)); break;
      case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47:
        attr = static_cast<uint8_t>((attr & ~kBgMask) | (kAnsiToPc[v - 40] << 4));
        break;
      case 49: attr &= ~kBgMask; break;
      default: break;
    }
  }
  model_.attr = attr;
}

void DeferredScreen::Feed(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() > kMaxPending) Compact();
}

ScreenModel& DeferredScreen::Made() {
  if (!made_) made_ = std::make_unique<Rendered>();
  return made_->model;
}

ScreenModel& DeferredScreen::Model() {
  ScreenModel& model = Made();
  if (!pending_.empty()) {
    made_->renderer.Feed(pending_);
    pending_.clear();
  }
  return model;
}

// After ESC [ 0 m the colour no longer depends on anything earlier (every
// ESC starts a sequence afresh, whatever came before), and ESC [ 2 J ESC [ s
// with the whole screen as the window sets every cell, the cursor and the
// saved cursor: from an ESC [ 0 m before such a clear on, the screen is the
// same whatever was sent before it, so that need not be rendered.
void DeferredScreen::Compact() {
  constexpr std::string_view kClear = "\x1b[2J\x1b[s", kReset = "\x1b[0m";
  const std::string_view pending = pending_;
  const size_t clear = pending.rfind(kClear);
  ScreenModel& model = Made();
  const bool wholeWindow = model.windowTop == 1 && model.windowBottom == ScreenModel::kRows;
  if (clear != std::string_view::npos && clear >= kReset.size() && wholeWindow) {
    const size_t reset = pending.rfind(kReset, clear - kReset.size());
    if (reset != std::string_view::npos) {
      const bool cursorVisible = model.cursorVisible;  // not the renderer's to change
      model = ScreenModel{};
      model.cursorVisible = cursorVisible;
      made_->renderer.Restart();
      pending_.erase(0, reset);
    }
  }
  if (pending_.size() > kMaxPending / 2) Model();
}
