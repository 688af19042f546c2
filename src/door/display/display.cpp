// The colour-code display engine: markup to ANSI (RenderMarkup), output to
// the caller and the local screen with the engine's own cursor (DisplayText),
// and the line and screen movers NewLines and ClearScreen.
// Rows 1-23 belong to the engine; 24-25 are the status line's.
#include "door/display/display.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "door/session.h"
#include "platform/callerglyphs.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/screen.h"

namespace {

// What the door handed over (HandOverChores, door/status.cpp).
DisplayChores chores;

void CheckCarrier() {
  if (chores.checkCarrier != nullptr) chores.checkCarrier();
}

constexpr int kLastRow = 23;
constexpr int kLastCol = 80;
constexpr int kWhite = 15;
// In "ESC[n;3f;4bm" the intensity digit is the third character.
constexpr size_t kIntensityDigit = 2;
// The ANSI colour digit of each PC colour 0-7 (PC blue is ANSI 4, etc.).
constexpr std::string_view kAnsiDigit = "04261537";
constexpr std::string_view kReset = "\x1b[0m";

// The colour each code character encloses text in, and its slot among the
// seven codes (both 0 / -1 for any other character).
struct CodeTable {
  std::array<int8_t, 256> colour{};
  std::array<int8_t, 256> slot{};
  constexpr CodeTable() {
    slot.fill(-1);
    constexpr std::string_view codes = "@^|{}~`";
    constexpr int8_t colours[] = {11, 12, 13, 14, 15, 9, 10};
    for (size_t i = 0; i < codes.size(); ++i) {
      const auto c = static_cast<unsigned char>(codes[i]);
      colour[c] = colours[i];
      slot[c] = static_cast<int8_t>(i);
    }
  }
};
constexpr CodeTable kCodes;
constexpr size_t kCodeCount = 7;

int Slot(char c) { return kCodes.slot[static_cast<unsigned char>(c)]; }

// A colour sequence, bright and blinking as asked: bright colours blink
// through a second sequence whose intensity digit is 5 (ANSI has no
// bright-and-blink digit); dark ones change their own digit.
void AppendOpening(std::string& out, int colour, int bg, bool blink) {
  const size_t at = out.size();
  AppendColorSequence(out, colour, bg);
  if (!blink) return;
  if (colour > 7) {
    AppendColorSequence(out, colour, bg);
    out[at + kColorSequenceLength + kIntensityDigit] = '5';
  } else {
    out[at + kIntensityDigit] = '5';
  }
}

void AppendCased(std::string& out, std::string_view s, int caseMode) {
  const size_t at = out.size();
  out += s;
  if (caseMode != 1 && caseMode != -1) return;
  const char from = caseMode == 1 ? 'a' : 'A', to = caseMode == 1 ? 'A' : 'a';
  for (size_t i = at; i < out.size(); ++i) {
    if (out[i] >= from && out[i] <= from + 25) out[i] = static_cast<char>(out[i] - from + to);
  }
}

// One text in the markup, ready to scan: how often each code character
// occurs decides which occurrences pair up.
struct Markup {
  std::string_view text;
  int caseMode, fg, bg;
  bool blink;
  bool pairs = false;  // some code character occurs twice
  std::array<uint32_t, kCodeCount> total{};

  Markup(std::string_view t, int mode, int f, int b, int blinking, int colourCodes)
      : text(t), caseMode(mode), fg(f), bg(b), blink(blinking != 0) {
    if (colourCodes == 0) return;
    for (char c : text) {
      const int slot = Slot(c);
      if (slot >= 0 && ++total[slot] == 2) pairs = true;
    }
  }
};

// Where the scan's output goes: the coloured copy, the plain copy (either
// may be absent) and the plain length.
struct Sink {
  std::string* coloured = nullptr;
  std::string* plain = nullptr;
  size_t length = 0;

  void Text(std::string_view s, int caseMode) {
    if (coloured) AppendCased(*coloured, s, caseMode);
    if (plain) AppendCased(*plain, s, caseMode);
    length += s.size();
  }
  void Drop(size_t n) {
    if (coloured) coloured->resize(coloured->size() - n);
    if (plain) plain->resize(plain->size() - n);
    length -= n;
  }
  void Colour(int colour, int bg, bool blink) {
    if (!coloured) return;
    *coloured += kReset;
    AppendOpening(*coloured, colour, bg, blink);
  }
};

// The pair scan in one pass. Each code character pairs its occurrences in
// order (first with second, third with fourth); an odd last one stays text.
// A pair's opening code, with the "*" / "%" modifiers just before it in the
// coloured copy, becomes a reset and the pair's colour; its closing code a
// reset and the call's colour again. The coloured copy's last two
// characters decide the modifiers, so they are tracked here for the sinks
// that do not keep it.
void Scan(const Markup& m, Sink& sink) {
  if (!m.pairs) {
    sink.Text(m.text, m.caseMode);
    return;
  }
  std::array<uint32_t, kCodeCount> seen{};
  constexpr char kSequenceEnd = 'm';
  char last = kSequenceEnd, beforeLast = kSequenceEnd;
  auto shown = [&](std::string_view s) {
    if (s.empty()) return;
    sink.Text(s, m.caseMode);
    beforeLast = s.size() >= 2 ? s[s.size() - 2] : last;
    last = s.back();
  };
  size_t run = 0;
  for (size_t i = 0; i < m.text.size(); ++i) {
    const int slot = Slot(m.text[i]);
    if (slot < 0) continue;
    shown(m.text.substr(run, i - run));
    run = i + 1;
    const uint32_t n = seen[slot]++;
    if (n % 2 == 1) {
      sink.Colour(m.fg, m.bg, m.blink);
    } else if (n + 1 < m.total[slot]) {
      int colour = kCodes.colour[static_cast<unsigned char>(m.text[i])];
      const bool dark = last == '*' || (last == '%' && beforeLast == '*');
      const bool blinking = last == '%' || (last == '*' && beforeLast == '%');
      sink.Drop((dark ? 1 : 0) + (blinking ? 1 : 0));
      if (dark) colour -= 8;
      sink.Colour(colour, m.bg, blinking);
    } else {
      shown(m.text.substr(i, 1));
      continue;
    }
    last = beforeLast = kSequenceEnd;
  }
  shown(m.text.substr(run));
}

size_t PlainLength(const Markup& m) {
  if (!m.pairs) return m.text.size();
  Sink count;
  Scan(m, count);
  return count.length;
}

// ESC "[row;colf", written to `to`; returns its length. The engine's cursor
// is always within 1..23 and 1..80.
size_t WritePosition(char* to, int row, int col) {
  char* p = to;
  auto number = [&p](int n) {
    if (n >= 10) *p++ = static_cast<char>('0' + n / 10);
    *p++ = static_cast<char>('0' + n % 10);
  };
  *p++ = chars::kEsc;
  *p++ = '[';
  number(row);
  *p++ = ';';
  number(col);
  *p++ = 'f';
  return static_cast<size_t>(p - to);
}

// The output of one call is built in a buffer kept between calls; a call
// made while another is sending (a carrier loss handled there) gets its own.
class OutputBuffer {
 public:
  OutputBuffer() : text_(busy_ ? own_ : shared_) {
    if (&text_ == &shared_) busy_ = true;
    text_.clear();
  }
  ~OutputBuffer() {
    if (&text_ != &shared_) return;
    busy_ = false;
    if (shared_.capacity() > kKeptCapacity) std::string().swap(shared_);
  }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  std::string& text() { return text_; }

 private:
  static constexpr size_t kKeptCapacity = 1 << 16;
  static inline std::string shared_;
  static inline bool busy_ = false;
  std::string own_;
  std::string& text_;
};

void Send(std::string_view bytes) {
  SerialSend(bytes);
  CheckCarrier();
}

void Display(std::string_view text, int fg, int bg, int blink, int beep, int row, int col,
             int newline, int centre, int caseMode, int colourCodes) {
  if (row != 0) session.cursorRow = static_cast<int16_t>(std::clamp(row, -32768, 32767));
  if (col != 0) session.cursorCol = static_cast<int16_t>(std::clamp(col, -32768, 32767));
  const Markup m(text, caseMode, fg, bg, blink, colourCodes);

  session.cursorRow = static_cast<int16_t>(std::clamp<int>(session.cursorRow, 1, kLastRow));
  session.cursorCol = static_cast<int16_t>(std::clamp<int>(session.cursorCol, 1, kLastCol));
  if (centre == 1) {
    const size_t length = PlainLength(m);
    if (length < 81) {
      const int spare = kLastCol - static_cast<int>(length);
      session.cursorCol = static_cast<int16_t>(spare <= 1 ? 1 : spare / 2);
    }
  }

  OutputBuffer buffer;
  std::string& out = buffer.text();
  Sink sink;
  if (IsOn(session.ansi)) {
    char position[8];
    out.append(position, WritePosition(position, session.cursorRow, session.cursorCol));
    if (IsOn(session.color)) {
      AppendOpening(out, fg, bg, blink != 0);
      sink.coloured = &out;
    } else {
      sink.plain = &out;
    }
    Scan(m, sink);
    out += kReset;
  } else {
    sink.plain = &out;
    Scan(m, sink);
  }
  if (IsOn(session.localDisplay)) {
    LocalLocate(session.cursorRow, session.cursorCol);
    LocalWrite(out);
  }
  if (!LocalSession()) {
    if (beep != 0) out += chars::kBell;
    Send(out);
  }
  const int length = static_cast<int>(std::min<size_t>(sink.length, kLastCol));
  session.cursorCol = static_cast<int16_t>(std::min(session.cursorCol + length, kLastCol));
  if (newline != 0) NewLines(1);
  LocalSetColor(kWhite, 0);
}

}  // namespace

void WriteColorSequence(char* to, int fg, int bg) {
  if (IsOff(session.color)) {
    fg = kWhite;
    bg = 0;
  }
  if (fg < 0 || fg >= 16) fg = kWhite;
  if (bg < 0 || bg >= 8) bg = 0;
  const char sequence[kColorSequenceLength] = {
      chars::kEsc, '[', fg > 7 ? '1' : '0', ';', '3', kAnsiDigit[fg & 7], ';', '4',
      kAnsiDigit[bg], 'm'};
  std::copy(std::begin(sequence), std::end(sequence), to);
}

void AppendColorSequence(std::string& out, int fg, int bg) {
  char sequence[kColorSequenceLength];
  WriteColorSequence(sequence, fg, bg);
  out.append(sequence, kColorSequenceLength);
}

std::pair<std::string, std::string> ColorSequence(int fg, int bg) {
  // ESC and "[n;3f;" stand before the background's "4bm".
  constexpr size_t kForegroundLength = 7;
  char sequence[kColorSequenceLength];
  WriteColorSequence(sequence, fg, bg);
  return {std::string(sequence, kForegroundLength),
          std::string(sequence + kForegroundLength, kColorSequenceLength - kForegroundLength)};
}

MarkedText RenderMarkup(const std::string& text, int fg, int bg, int blink, int colourCodes) {
  MarkedText out;
  AppendOpening(out.coloured, fg, bg, blink != 0);
  Sink sink{&out.coloured, &out.plain};
  Scan(Markup(text, 0, fg, bg, blink, colourCodes), sink);
  return out;
}

void DisplayText(std::string_view text, const DisplayOptions& o) {
  Display(text, o.fg, o.bg, o.blink, o.beep, o.row, o.col, o.newline, o.centre, o.caseMode,
          o.colourCodes);
}

void NewLines(int count) {
  if (count < 1) return;
  for (int i = 0; i < count; ++i) {
    if (!LocalSession()) Send(chars::kLineBreak);
    if (IsOn(session.localDisplay)) LocalNewLine();
    session.cursorRow = static_cast<int16_t>(session.cursorRow + 1);
    if (session.cursorRow > kLastRow) {
      // The caller's screen scrolls one more line; a lone CR answer has
      // already moved it.
      if (session.answer != std::string_view(&chars::kCr, 1)) Send(chars::kLineBreak);
      session.cursorRow = kLastRow;
    }
  }
  session.cursorCol = 1;
}

void ClearScreen(int background) {
  session.cursorRow = 1;
  session.cursorCol = 1;
  if (background >= 8 && background <= 15) background -= 8;
  else if (background >= 16 && background <= 23) background -= 16;
  else if (background >= 24 && background <= 31) background -= 24;
  else if (background > 31) background = 0;
  std::string clear;
  AppendColorSequence(clear, kWhite, background);
  clear += "\x1b[2J";
  if (!LocalSession()) {
    Send(IsOn(session.ansi) ? clear : std::string(1, chars::kFormFeed));
  }
  if (IsOn(session.localDisplay)) {
    LocalLocate(1, 1);
    if (IsOn(session.ansi)) {
      LocalWrite(clear);
      LocalNewLine();
    } else {
      LocalClearWindow();
    }
    if (chores.localScreenCleared != nullptr) chores.localScreenCleared();
  }
}

void WriteClearing(int row, int col, std::string_view bytes) {
  if (IsOn(session.localDisplay)) {
    // No line break after it: on row 23 it would scroll the local screen
    // away from what the caller sees.
    LocalLocate(row, col);
    LocalWrite(bytes);
  }
  if (!LocalSession()) {
    Display({}, 0, 0, 0, 0, row, col, 0, 0, 0, 0);
    SerialSend(bytes);
    CheckCarrier();
  } else {
    // No caller to position, but the engine's cursor ends at the cleared
    // cells all the same: the sysop's screen must not run a row apart.
    session.cursorRow = static_cast<int16_t>(row);
    session.cursorCol = static_cast<int16_t>(col);
  }
  Display({}, 0, 0, 0, 0, session.cursorRow, session.cursorCol, 0, 0, 0, 0);
  LocalLocate(session.cursorRow, session.cursorCol);
}

void SetDisplayChores(const DisplayChores& handed) { chores = handed; }

void ClearLocalWindow() { LocalClearWindow(); }

ShownCell CellShown(int row, int col) {
  const ScreenModel& screen = SerialIsOpen() ? CallerScreen() : LocalScreen();
  const Cell& c = screen.at(row, col);
  return {c.ch, c.attr};
}

void SendCp437AsItIs() { SetCallerGlyphs(CallerGlyphs::Cp437); }
