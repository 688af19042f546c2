// The colour-code display engine: markup to ANSI (RenderMarkup), output to
// the caller and the local screen with the engine's own cursor (DisplayText),
// and the line and screen movers NewLines and ClearScreen.
// Rows 1-23 belong to the engine; 24-25 are the status line's.
#include "door/display/display.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "door/session.h"
#include "door/status.h"
#include "platform/console.h"
#include "platform/line.h"

namespace {

constexpr int kLastRow = 23;
constexpr int kLastCol = 80;
constexpr int kWhite = 15;
// In "ESC[n;3f;4bm" the intensity digit is the third character.
constexpr size_t kIntensityDigit = 2;
constexpr size_t kSequenceLength = 10;

const std::array<const char*, 16> kForeground = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
const std::array<const char*, 8> kBackground = {"40m", "44m", "42m", "46m",
                                                "41m", "45m", "43m", "47m"};

const std::string kReset = std::string(1, chars::kEsc) + "[0m";

// The code characters and the colour each encloses text in.
int CodeColour(char c) {
  switch (c) {
    case '@': return 11;
    case '^': return 12;
    case '|': return 13;
    case '{': return 14;
    case '}': return 15;
    case '~': return 9;
    case '`': return 10;
    default: return 0;
  }
}
bool IsCode(char c) { return CodeColour(c) != 0; }

// The coloured copy under construction. `shown` marks, character by
// character, what came from the caller's text (1) rather than from a colour
// sequence (0), so the plain copy is exactly what the colours enclose.
struct Marked {
  std::string text;
  std::string shown;

  void Append(std::string_view s, char mark) {
    text += s;
    shown.append(s.size(), mark);
  }
  void Append(const Marked& m, size_t from, size_t count = std::string::npos) {
    text += m.text.substr(from, count);
    shown += m.shown.substr(from, count);
  }
};

std::string Sequence(int fg, int bg) {
  auto [f, b] = ColorSequence(fg, bg);
  return f + b;
}

// Bright colours blink through a second sequence whose intensity digit is 5
// (ANSI has no bright-and-blink digit); dark ones change their own digit.
void Blink(Marked& s, int colour, int bg) {
  if (colour > 7) {
    Marked out;
    out.Append(Sequence(colour, bg), 0);
    out.Append(s, 0);
    s = std::move(out);
    s.text[kSequenceLength + kIntensityDigit] = '5';
  } else {
    s.text[kIntensityDigit] = '5';
  }
}

Marked Coloured(int colour, int bg, bool blink, const Marked& from, size_t pos, size_t count) {
  Marked m;
  m.Append(Sequence(colour, bg), 0);
  m.Append(from, pos, count);
  if (blink) Blink(m, colour, bg);
  return m;
}

// The first position from `start` holding a code character that occurs again
// later, or npos.
size_t NextPairStart(const std::string& t, size_t start) {
  std::array<size_t, 128> last{};
  last.fill(std::string::npos);
  for (char c : std::string_view("@^|{}~`")) last[static_cast<unsigned char>(c)] = t.rfind(c);
  for (size_t p = start; p < t.size(); ++p) {
    unsigned char c = static_cast<unsigned char>(t[p]);
    if (c < 128 && IsCode(t[p]) && last[c] != std::string::npos && last[c] > p) return p;
  }
  return std::string::npos;
}

// One step of the pair scan: replaces the pair opening at p; returns the
// position to go on from.
size_t ReplacePair(Marked& t, size_t p, int fg, int bg, int blink) {
  const char code = t.text[p];
  const size_t q = t.text.find(code, p + 1);
  int colour = CodeColour(code);
  bool blinking = false;
  size_t keep = p;  // characters of T kept before the pair
  auto before = [&](size_t back) { return t.text[p - back]; };
  if (p >= 2 && ((before(2) == '%' && before(1) == '*') || (before(2) == '*' && before(1) == '%'))) {
    keep = p - 2;
    colour -= 8;
    blinking = true;
  } else if (p >= 1 && before(1) == '*') {
    keep = p - 1;
    colour -= 8;
  } else if (p >= 1 && before(1) == '%') {
    keep = p - 1;
    blinking = true;
  }
  Marked out;
  out.Append(t, 0, keep);
  out.Append(kReset, 0);
  out.Append(Coloured(colour, bg, blinking, t, p + 1, q - p - 1), 0);
  out.Append(kReset, 0);
  out.Append(Coloured(fg, bg, blink != 0, t, q + 1, std::string::npos), 0);
  t = std::move(out);
  return p + 1;
}

std::string ApplyCase(const std::string& text, int caseMode) {
  std::string s = text;
  for (char& c : s) {
    if (caseMode == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (caseMode == -1 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

void Send(std::string_view bytes) {
  SerialSend(bytes);
  ServiceCarrierEvent();
}

}  // namespace

std::pair<std::string, std::string> ColorSequence(int fg, int bg) {
  if (session.color == 0) {
    fg = kWhite;
    bg = 0;
  }
  const char* f = (fg >= 0 && fg < 16) ? kForeground[fg] : kForeground[kWhite];
  const char* b = (bg >= 0 && bg < 8) ? kBackground[bg] : kBackground[0];
  return {std::string(1, chars::kEsc) + f, b};
}

MarkedText RenderMarkup(const std::string& text, int fg, int bg, int blink, int colourCodes) {
  Marked t;
  t.Append(Sequence(fg, bg), 0);
  t.Append(text, 1);
  if (blink != 0) Blink(t, fg, bg);
  if (colourCodes == 0) return {t.text, text};

  size_t pos = 0;
  while ((pos = NextPairStart(t.text, pos)) != std::string::npos) {
    pos = ReplacePair(t, pos, fg, bg, blink);
  }
  std::string plain;
  for (size_t i = 0; i < t.text.size(); ++i) {
    if (t.shown[i]) plain += t.text[i];
  }
  return {t.text, plain};
}

void DisplayText(const std::string& text, int fg, int bg, int blink, int beep, int row, int col,
                 int newline, int centre, int caseMode, int colourCodes) {
  if (row != 0) session.cursorRow = static_cast<int16_t>(std::clamp(row, -32768, 32767));
  if (col != 0) session.cursorCol = static_cast<int16_t>(std::clamp(col, -32768, 32767));
  const MarkedText m = RenderMarkup(ApplyCase(text, caseMode), fg, bg, blink, colourCodes);
  const int length = static_cast<int>(m.plain.size());

  session.cursorRow = static_cast<int16_t>(std::clamp<int>(session.cursorRow, 1, kLastRow));
  session.cursorCol = static_cast<int16_t>(std::clamp<int>(session.cursorCol, 1, kLastCol));
  if (centre == 1 && length < 81) {
    const int spare = kLastCol - length;
    session.cursorCol = static_cast<int16_t>(spare <= 1 ? 1 : spare / 2);
  }

  std::string out;
  if (session.ansi == -1) {
    out = std::string(1, chars::kEsc) + "[" + std::to_string(session.cursorRow) + ";" +
          std::to_string(session.cursorCol) + "f" + (session.color == -1 ? m.coloured : m.plain) +
          kReset;
  } else {
    out = m.plain;
  }
  if (session.localDisplay == -1) {
    LocalLocate(session.cursorRow, session.cursorCol);
    LocalWrite(out);
  }
  if (session.localMode == 0) {
    if (beep != 0) out += chars::kBell;
    Send(out);
  }
  session.cursorCol = static_cast<int16_t>(std::min(session.cursorCol + length, kLastCol));
  if (newline != 0) NewLines(1);
  LocalSetColor(kWhite, 0);
}

void NewLines(int count) {
  if (count < 1) return;
  for (int i = 0; i < count; ++i) {
    if (session.localMode == 0) Send(chars::kLineBreak);
    if (session.localDisplay == -1) LocalNewLine();
    session.cursorRow = static_cast<int16_t>(session.cursorRow + 1);
    if (session.cursorRow > kLastRow) {
      // The caller's screen scrolls one more line; a lone CR answer has
      // already moved it.
      if (session.answer != std::string(1, chars::kCr)) Send(chars::kLineBreak);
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
  const std::string clear = Sequence(kWhite, background) + std::string(1, chars::kEsc) + "[2J";
  if (session.localMode == 0) {
    Send(session.ansi == -1 ? clear : std::string(1, chars::kFormFeed));
  }
  if (session.localDisplay == -1) {
    LocalLocate(1, 1);
    if (session.ansi == -1) {
      LocalWrite(clear);
      LocalNewLine();
    } else {
      LocalClearWindow();
    }
    StatusLine();
  }
}

void WriteClearing(int row, int col, const std::string& bytes) {
  if (session.localDisplay == -1) {
    // No line break after it: on row 23 it would scroll the local screen
    // away from what the caller sees.
    LocalLocate(row, col);
    LocalWrite(bytes);
  }
  if (session.localMode == 0) {
    DisplayText("", 0, 0, 0, 0, row, col, 0, 0, 0, 0);
    SerialSend(bytes);
    ServiceCarrierEvent();
  }
  DisplayText("", 0, 0, 0, 0, session.cursorRow, session.cursorCol, 0, 0, 0, 0);
  LocalLocate(session.cursorRow, session.cursorCol);
}
