// The colour-code display engine: colour sequences, the markup (coloured
// and plain copies), the bytes the caller receives, the engine's cursor and
// the local screen.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "door/display/display.h"
#include "door/session.h"
#include "game/processstate.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/screen.h"
#include "line_testing.h"

namespace {

const std::string E(1, '\x1b');
const std::string R = E + "[0m";  // the reset between coloured parts

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    session.ansi = -1;
    session.color = -1;
    session.localMode = 1;
    session.localDisplay = 0;
  }
};

TEST_F(DisplayTest, ColorSequenceTables) {
  const char* fore[] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;",
                        "[0;33;", "[0;37;", "[1;30;", "[1;34;", "[1;32;", "[1;36;",
                        "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  for (int fg = 0; fg < 16; ++fg) {
    EXPECT_EQ(ColorSequence(fg, 0).first, E + fore[fg]) << fg;
  }
  EXPECT_EQ(ColorSequence(16, 0).first, E + "[1;37;");
  EXPECT_EQ(ColorSequence(-1, 0).first, E + "[1;37;");
  const char* back[] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  for (int bg = 0; bg < 8; ++bg) EXPECT_EQ(ColorSequence(7, bg).second, back[bg]) << bg;
  EXPECT_EQ(ColorSequence(7, 8).second, "40m");
  EXPECT_EQ(ColorSequence(7, -3).second, "40m");
}

TEST_F(DisplayTest, WithoutColourEverySequenceIsWhiteOnBlack) {
  session.color = 0;
  EXPECT_EQ(ColorSequence(4, 6).first, E + "[1;37;");
  EXPECT_EQ(ColorSequence(4, 6).second, "40m");
}

struct MarkupCase {
  const char* name;
  std::string text;
  int fg, bg, blink, codes;
  std::string coloured;
  std::string plain;
};

void PrintTo(const MarkupCase& c, std::ostream* os) { *os << c.name; }

class MarkupTest : public DisplayTest, public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(MarkupTest, ColouredAndPlain) {
  const MarkupCase& c = GetParam();
  MarkedText m = RenderMarkup(c.text, c.fg, c.bg, c.blink, c.codes);
  EXPECT_EQ(m.coloured, c.coloured);
  EXPECT_EQ(m.plain, c.plain);
}

// Written out here rather than through ColorSequence so the table is the
// reference, not the code under test.
const std::string k7 = E + "[0;37;40m", k15 = E + "[1;37;40m", k1 = E + "[0;34;40m";

INSTANTIATE_TEST_SUITE_P(
    Markup, MarkupTest,
    ::testing::Values(
        MarkupCase{"WhitePair", "}A}", 7, 0, 0, 1, k7 + R + k15 + "A" + R + k7, "A"},
        MarkupCase{"BlinkingWhitePair", "%}A}", 7, 0, 0, 1,
                   k7 + R + k15 + E + "[5;37;40m" + "A" + R + k7, "A"},
        MarkupCase{"DarkBluePair", "*~x~", 7, 0, 0, 1, k7 + R + k1 + "x" + R + k7, "x"},
        MarkupCase{"DarkBlinkPercentStar", "%*~x~", 7, 0, 0, 1,
                   k7 + R + E + "[5;34;40m" + "x" + R + k7, "x"},
        MarkupCase{"DarkBlinkStarPercent", "*%~x~", 7, 0, 0, 1,
                   k7 + R + E + "[5;34;40m" + "x" + R + k7, "x"},
        MarkupCase{"PercentAndStarNotBeforeCode", "50% off, 2*3", 7, 0, 0, 1,
                   k7 + "50% off, 2*3", "50% off, 2*3"},
        MarkupCase{"LoneCodeCharacter", "a } b", 7, 0, 0, 1, k7 + "a } b", "a } b"},
        MarkupCase{"ModifierBeforeLoneCode", "100%}", 7, 0, 0, 1, k7 + "100%}", "100%}"},
        MarkupCase{"CodesOff", "%}A}", 7, 0, 0, 0, k7 + "%}A}", "%}A}"},
        MarkupCase{"TextAroundPairInCallColour", "Hi {there{ you", 11, 1, 0, 1,
                   E + "[1;36;44m" + "Hi " + R + E + "[1;33;44m" + "there" + R + E +
                       "[1;36;44m" + " you",
                   "Hi there you"},
        MarkupCase{"PressEnter", " Press (%}ENTER}) to Continue ", 7, 0, 0, 1,
                   k7 + " Press (" + R + k15 + E + "[5;37;40m" + "ENTER" + R + k7 +
                       ") to Continue ",
                   " Press (ENTER) to Continue "},
        MarkupCase{"TwoPairs", "}a}{b{", 7, 0, 0, 1,
                   k7 + R + k15 + "a" + R + k7 + R + E + "[1;33;40m" + "b" + R + k7, "ab"},
        MarkupCase{"EmptyPair", "x}}y", 7, 0, 0, 1, k7 + "x" + R + k15 + R + k7 + "y", "xy"},
        MarkupCase{"WholeTextBlinksBright", "hi", 14, 0, 1, 1,
                   E + "[1;33;40m" + E + "[5;33;40m" + "hi", "hi"},
        MarkupCase{"WholeTextBlinksDark", "hi", 2, 0, 1, 1, E + "[5;32;40m" + "hi", "hi"},
        MarkupCase{"BlinkingTextWithPair", "}A}", 7, 0, 1, 1,
                   E + "[5;37;40m" + R + k15 + "A" + R + E + "[5;37;40m", "A"},
        MarkupCase{"Empty", "", 7, 0, 0, 1, k7, ""},
        // What the colours show decides the plain copy, also where a modifier
        // stands before a closing code or a pair's code comes back alone.
        MarkupCase{"StarBeforeClosingCode", "}5*}", 7, 0, 0, 1, k7 + R + k15 + "5*" + R + k7,
                   "5*"},
        MarkupCase{"ModifiedPairThenLoneCode", "%}A} }", 7, 0, 0, 1,
                   k7 + R + k15 + E + "[5;37;40m" + "A" + R + k7 + " }", "A }"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CodeCase {
  char code;
  std::string bright, dark;
};

TEST_F(DisplayTest, EveryCodeCharacterAndItsDarkColour) {
  const CodeCase cases[] = {
      {'@', "[1;36;40m", "[0;36;40m"}, {'^', "[1;31;40m", "[0;31;40m"},
      {'|', "[1;35;40m", "[0;35;40m"}, {'{', "[1;33;40m", "[0;33;40m"},
      {'}', "[1;37;40m", "[0;37;40m"}, {'~', "[1;34;40m", "[0;34;40m"},
      {'`', "[1;32;40m", "[0;32;40m"}};
  for (const CodeCase& c : cases) {
    const std::string pair = std::string(1, c.code) + "y" + c.code;
    EXPECT_EQ(RenderMarkup("X" + pair, 7, 0, 0, 1).coloured, k7 + "X" + R + E + c.bright + "y" + R + k7)
        << c.code;
    EXPECT_EQ(RenderMarkup("X*" + pair, 7, 0, 0, 1).coloured, k7 + "X" + R + E + c.dark + "y" + R + k7)
        << c.code;
    EXPECT_EQ(RenderMarkup("X*" + pair, 7, 0, 0, 1).plain, "Xy") << c.code;
  }
}

// The pair scan exactly as the markup is defined: every pair rebuilds the
// coloured copy, and marks say which characters came from the text. The
// engine's one-pass scan must agree with it on every input.
namespace literal {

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

struct Marked {
  std::string text, shown;
  void Append(const std::string& s, char mark) {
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

void Blink(Marked& s, int colour, int bg) {
  if (colour > 7) {
    Marked out;
    out.Append(Sequence(colour, bg), 0);
    out.Append(s, 0);
    s = out;
    s.text[12] = '5';
  } else {
    s.text[2] = '5';
  }
}

Marked Coloured(int colour, int bg, bool blink, const Marked& from, size_t pos, size_t count) {
  Marked m;
  m.Append(Sequence(colour, bg), 0);
  m.Append(from, pos, count);
  if (blink) Blink(m, colour, bg);
  return m;
}

size_t NextPairStart(const std::string& t, size_t start) {
  for (size_t p = start; p < t.size(); ++p) {
    if (CodeColour(t[p]) != 0 && t.rfind(t[p]) > p && t.rfind(t[p]) != std::string::npos) return p;
  }
  return std::string::npos;
}

size_t ReplacePair(Marked& t, size_t p, int fg, int bg, int blink) {
  const char code = t.text[p];
  const size_t q = t.text.find(code, p + 1);
  int colour = CodeColour(code);
  bool blinking = false;
  size_t keep = p;
  const std::string before = t.text.substr(p - 2, 2);
  if (before == "%*" || before == "*%") {
    keep = p - 2;
    colour -= 8;
    blinking = true;
  } else if (before[1] == '*') {
    keep = p - 1;
    colour -= 8;
  } else if (before[1] == '%') {
    keep = p - 1;
    blinking = true;
  }
  const std::string reset = E + "[0m";
  Marked out;
  out.Append(t, 0, keep);
  out.Append(reset, 0);
  out.Append(Coloured(colour, bg, blinking, t, p + 1, q - p - 1), 0);
  out.Append(reset, 0);
  out.Append(Coloured(fg, bg, blink != 0, t, q + 1, std::string::npos), 0);
  t = out;
  return p + 1;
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

}  // namespace literal

// Texts drawn from the code characters, the modifiers, letters of both
// cases, blanks and what a sequence is made of; seeded, so every run draws
// the same texts.
class TextSource {
 public:
  explicit TextSource(uint32_t seed) : random_(seed) {}
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  std::string Text(size_t maxLength) {
    static constexpr std::string_view kAlphabet = "@^|{}~`**%%aZm5; ";
    std::string s(Below(static_cast<uint32_t>(maxLength + 1)), ' ');
    for (char& c : s) c = kAlphabet[Below(kAlphabet.size())];
    return s;
  }

 private:
  std::mt19937 random_;
};

const char* const kTrickyTexts[] = {
    "", "}", "}}", "}}}", "}}}}", "*}", "%}", "*%}", "%*}", "**}}", "%%}x}", "*%*}x}",
    "@a^b@c^", "@a^b^c@", "}a{b}c{d}", "*}a*}b}", "%}a%}b}c}", "x*@y@*", "*@*@*", "%*%*@@",
    "@@@@@", "*%@a@%*^b^", "{*}a}*{", "50% off, 2*3", "%}ENTER}", "~*~*~*~", "a`b`c`d`e",
    "*|%|*|%|", "{}{}{}", "}*{%}*{%"};

TEST_F(DisplayTest, MarkupAgreesWithThePairScanAsDefined) {
  struct Call {
    int fg, bg, blink, codes;
  };
  const Call calls[] = {{7, 0, 0, 1}, {14, 1, 1, 1}, {2, 3, 1, 1}, {-1, 0, 1, 1},
                        {16, 9, 1, 1}, {8, 7, 0, 1}, {15, 2, 1, 0}, {0, 0, 1, 1}};
  auto check = [](const std::string& text, const Call& c) {
    const MarkedText want = literal::RenderMarkup(text, c.fg, c.bg, c.blink, c.codes);
    const MarkedText got = RenderMarkup(text, c.fg, c.bg, c.blink, c.codes);
    EXPECT_EQ(got.coloured, want.coloured) << '"' << text << "\" fg " << c.fg;
    EXPECT_EQ(got.plain, want.plain) << '"' << text << "\" fg " << c.fg;
    return got.coloured == want.coloured && got.plain == want.plain;
  };
  for (int color : {-1, 0}) {
    session.color = static_cast<int16_t>(color);
    for (const char* text : kTrickyTexts) {
      for (const Call& c : calls) check(text, c);
    }
  }
  session.color = -1;
  TextSource source(20240611);
  for (int i = 0; i < 4000; ++i) {
    const std::string text = source.Text(i < 3000 ? 12 : 60);
    if (!check(text, calls[source.Below(std::size(calls))])) break;
  }
}

TEST_F(DisplayTest, LongMarkupStaysFast) {
  // Hundreds of pairs, nested across each other, in one text.
  std::string text;
  for (int i = 0; i < 200; ++i) text += "{a{@";
  MarkedText m = RenderMarkup(text, 7, 0, 0, 1);
  EXPECT_EQ(m.plain, std::string(200, 'a'));
}

// The engine's cursor, without any line (local session, no local display).
struct CursorCase {
  const char* name;
  std::string text;
  int row, col, centre;
  int16_t startRow, startCol;
  int16_t wantRow, wantCol;  // after the call
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class CursorTest : public DisplayTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, Moves) {
  const CursorCase& c = GetParam();
  session.cursorRow = c.startRow;
  session.cursorCol = c.startCol;
  DisplayText(c.text, {.fg = 7, .row = c.row, .col = c.col, .centre = c.centre, .colourCodes = 1});
  EXPECT_EQ(session.cursorRow, c.wantRow);
  EXPECT_EQ(session.cursorCol, c.wantCol);
}

INSTANTIATE_TEST_SUITE_P(
    Cursor, CursorTest,
    ::testing::Values(
        CursorCase{"AdvancesByPlainLength", "}A}bc", 0, 0, 0, 4, 10, 4, 13},
        CursorCase{"RowAndColumnSet", "ab", 5, 7, 0, 1, 1, 5, 9},
        CursorCase{"RowClampedTo23", "", 40, 3, 0, 1, 1, 23, 3},
        CursorCase{"NegativeRowClampedTo1", "", -4, 3, 0, 9, 1, 1, 3},
        CursorCase{"ColumnCappedAt80", std::string(30, 'x'), 0, 70, 0, 1, 1, 1, 80},
        CursorCase{"ColumnArgumentClamped", "", 0, 200, 0, 1, 1, 1, 80},
        CursorCase{"Centre10", std::string(10, 'x'), 0, 0, 1, 3, 3, 3, 45},
        CursorCase{"Centre79StartsAt1", std::string(79, 'x'), 0, 0, 1, 3, 3, 3, 80},
        CursorCase{"Centre80StartsAt1", std::string(80, 'x'), 0, 0, 1, 3, 3, 3, 80},
        CursorCase{"CentreCountsPlainText", "}" + std::string(10, 'x') + "}", 0, 0, 1, 3, 3, 3,
                   45}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, NewLinesStopAtRow23) {
  session.cursorRow = 21;
  session.cursorCol = 40;
  NewLines(5);
  EXPECT_EQ(session.cursorRow, 23);
  EXPECT_EQ(session.cursorCol, 1);
  session.cursorCol = 9;
  NewLines(0);
  EXPECT_EQ(session.cursorCol, 9);  // below 1 does nothing at all
}

// The caller's line on a socketpair: what the caller receives is read back
// from the other end.
class LineTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    SerialAttach(fds_[0], fds_[0]);
    session.localMode = 0;
    LocalScreen() = ScreenModel{};
  }
  void TearDown() override {
    SerialClose();
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Received() { return ReceivedAt(fds_[1]); }
  int fds_[2] = {-1, -1};
};

struct SendCase {
  const char* name;
  int16_t ansi, color, localMode;
  std::string text;
  int fg, blink, beep, row, col, newline, centre, caseMode, codes;
  std::string bytes;
  int16_t wantRow, wantCol;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class SendTest : public LineTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTest, CallerReceives) {
  const SendCase& c = GetParam();
  session.ansi = c.ansi;
  session.color = c.color;
  session.localMode = c.localMode;
  session.cursorRow = 4;
  session.cursorCol = 6;
  DisplayText(c.text, {.fg = c.fg, .blink = c.blink, .beep = c.beep, .row = c.row, .col = c.col, .newline = c.newline, .centre = c.centre, .caseMode = c.caseMode, .colourCodes = c.codes});
  EXPECT_EQ(Received(), c.bytes);
  EXPECT_EQ(session.cursorRow, c.wantRow);
  EXPECT_EQ(session.cursorCol, c.wantCol);
}

const std::string kAt4_6 = E + "[4;6f";

INSTANTIATE_TEST_SUITE_P(
    Send, SendTest,
    ::testing::Values(
        SendCase{"WhitePairExample", -1, -1, 0, "}A}", 7, 0, 0, 0, 0, 0, 0, 0, 1,
                 kAt4_6 + k7 + R + k15 + "A" + R + k7 + R, 4, 7},
        SendCase{"BlinkingPairExample", -1, -1, 0, "%}A}", 7, 0, 0, 0, 0, 0, 0, 0, 1,
                 kAt4_6 + k7 + R + k15 + E + "[5;37;40m" + "A" + R + k7 + R, 4, 7},
        SendCase{"NoColourSendsPositionedPlainText", -1, 0, 0, "%}A} ok", 4, 0, 0, 0, 0, 0, 0,
                 0, 1, kAt4_6 + "A ok" + R, 4, 10},
        SendCase{"NoAnsiSendsPlainTextOnly", 0, -1, 0, "}A} ok", 4, 1, 0, 9, 30, 0, 0, 0, 1,
                 "A ok", 9, 34},
        SendCase{"BellOnlyForTheCaller", -1, -1, 0, "hi", 2, 0, 1, 0, 0, 0, 0, 0, 1,
                 kAt4_6 + E + "[0;32;40m" + "hi" + R + "\a", 4, 8},
        SendCase{"NewLineAfter", 0, 0, 0, "hi", 7, 0, 0, 0, 0, 1, 0, 0, 1, "hi\r\n", 5, 1},
        SendCase{"UpperCase", 0, 0, 0, "Ab}c}", 7, 0, 0, 0, 0, 0, 0, 1, 1, "ABC", 4, 9},
        SendCase{"LowerCase", 0, 0, 0, "AbC", 7, 0, 0, 0, 0, 0, 0, -1, 1, "abc", 4, 9},
        SendCase{"CodesShownAsTheyAre", 0, 0, 0, "%}A}", 7, 0, 0, 0, 0, 0, 0, 0, 0, "%}A}", 4,
                 10},
        SendCase{"RowClamped", -1, 0, 0, "x", 7, 0, 0, 99, 2, 0, 0, 0, 1,
                 E + "[23;2f" + "x" + R, 23, 3},
        SendCase{"Centre10At35", -1, 0, 0, "0123456789", 7, 0, 0, 0, 0, 0, 1, 0, 1,
                 E + "[4;35f" + "0123456789" + R, 4, 45},
        SendCase{"Centre79At1", -1, 0, 0, std::string(79, 'x'), 7, 0, 0, 0, 0, 0, 1, 0, 1,
                 E + "[4;1f" + std::string(79, 'x') + R, 4, 80},
        SendCase{"Centre80At1", -1, 0, 0, std::string(80, 'x'), 7, 0, 0, 0, 0, 0, 1, 0, 1,
                 E + "[4;1f" + std::string(80, 'x') + R, 4, 80},
        SendCase{"Centre81KeepsColumn", -1, 0, 0, std::string(81, 'x'), 7, 0, 0, 0, 0, 0, 1, 0,
                 1, kAt4_6 + std::string(81, 'x') + R, 4, 80},
        SendCase{"LocalSessionSendsNothing", -1, -1, 1, "hi", 7, 0, 1, 0, 0, 0, 0, 0, 1, "", 4,
                 8}),
    [](const auto& info) { return std::string(info.param.name); });

// What DisplayText sends, built from the pair scan as defined: positioning,
// the coloured or plain copy, the reset, the bell; and where the cursor ends.
TEST_F(LineTest, DisplayTextAgreesWithThePairScanAsDefined) {
  TextSource source(77);
  for (int i = 0; i < 1500; ++i) {
    const std::string text = source.Text(i % 3 == 0 ? 100 : 20);
    const int16_t ansi = source.Below(2) ? -1 : 0, color = source.Below(2) ? -1 : 0;
    const int fg = static_cast<int>(source.Below(18)) - 1, blink = source.Below(2);
    const int beep = source.Below(4) == 0, centre = source.Below(2);
    const int caseMode = static_cast<int>(source.Below(3)) - 1, codes = source.Below(4) != 0;
    const int row = static_cast<int>(source.Below(26)), col = static_cast<int>(source.Below(84));
    session.ansi = ansi;
    session.color = color;
    session.cursorRow = 7;
    session.cursorCol = 9;

    std::string cased = text;
    for (char& c : cased) {
      if (caseMode == 1) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (caseMode == -1) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const MarkedText m = literal::RenderMarkup(cased, fg, 0, blink, codes);
    int wantRow = std::clamp(row != 0 ? row : 7, 1, 23);
    int wantCol = std::clamp(col != 0 ? col : 9, 1, 80);
    const int length = static_cast<int>(m.plain.size());
    if (centre == 1 && length < 81) wantCol = 80 - length <= 1 ? 1 : (80 - length) / 2;
    std::string want = m.plain;
    if (ansi == -1) {
      want = E + "[" + std::to_string(wantRow) + ";" + std::to_string(wantCol) + "f" +
             (color == -1 ? m.coloured : m.plain) + R;
    }
    if (beep) want += "\a";

    DisplayText(text, {.fg = fg, .blink = blink, .beep = beep, .row = row, .col = col, .centre = centre, .caseMode = caseMode, .colourCodes = codes});
    ASSERT_EQ(Received(), want) << '"' << text << '"';
    ASSERT_EQ(session.cursorRow, wantRow) << '"' << text << '"';
    ASSERT_EQ(session.cursorCol, std::min(wantCol + length, 80)) << '"' << text << '"';
  }
}

TEST_F(LineTest, NewLinesScrollTheCallerUnlessTheAnswerWasCr) {
  session.cursorRow = 22;
  NewLines(2);  // the second one runs past row 23
  EXPECT_EQ(Received(), "\r\n\r\n\r\n");
  EXPECT_EQ(session.cursorRow, 23);
  session.answer = "\r";
  NewLines(1);
  EXPECT_EQ(Received(), "\r\n");
  EXPECT_EQ(session.cursorRow, 23);
}

TEST_F(LineTest, ClearScreenFoldsTheBackground) {
  const std::pair<int, std::string> cases[] = {
      {0, "40m"}, {9, "44m"}, {20, "41m"}, {27, "46m"}, {31, "47m"}, {32, "40m"}, {200, "40m"}};
  for (const auto& [bg, back] : cases) {
    session.cursorRow = 9;
    session.cursorCol = 9;
    ClearScreen(bg);
    EXPECT_EQ(Received(), E + "[1;37;" + back + E + "[2J") << bg;
    EXPECT_EQ(session.cursorRow, 1);
    EXPECT_EQ(session.cursorCol, 1);
  }
  session.ansi = 0;
  ClearScreen(0);
  EXPECT_EQ(Received(), "\f");
}

// Drawn at the next wait, once the caller's bytes are sent.
TEST_F(LineTest, ClearScreenRedrawsTheStatusLineLocallyAtTheNextWait) {
  session.localDisplay = -1;
  LocalWrite("junk");
  ClearScreen(0);
  EXPECT_EQ(LocalScreen().RowText(1), std::string(80, ' '));
  EXPECT_EQ(LocalScreen().RowText(25).substr(59, 9), std::string(9, ' '));
  ClockSleepMs(0);
  EXPECT_EQ(LocalScreen().RowText(25).substr(59, 9), "HOME=Help");
  EXPECT_EQ(LocalScreen().row, 1);
  EXPECT_EQ(LocalScreen().col, 1);
}

TEST_F(LineTest, ClearLinesAndClrEol) {
  const std::string pos = E + "[5;10f" + E + "[0;30;40m" + R;
  ClearLines(5, 10, 4, 2);
  EXPECT_EQ(Received(), pos + E + "[1;37;42m" + "    " + pos);
  session.ansi = 0;  // the colour sequence goes out all the same
  ClrEol(5, 10, 0);
  EXPECT_EQ(Received(), E + "[1;37;40m" + E + "[0K");
  EXPECT_EQ(session.cursorRow, 5);
  EXPECT_EQ(session.cursorCol, 10);
}

TEST_F(LineTest, ClearLinesOutsideTheAreaDoNothing) {
  session.cursorRow = 3;
  session.cursorCol = 4;
  ClearLines(24, 1, 5, 0);
  ClearLines(0, 1, 5, 0);
  ClearLines(5, 0, 5, 0);
  ClearLines(5, 76, 5, 0);  // would run past column 80
  ClrEol(24, 1, 0);
  ClrEol(5, 81, 0);
  EXPECT_EQ(Received(), "");
  EXPECT_EQ(session.cursorRow, 3);
  EXPECT_EQ(session.cursorCol, 4);
  ClearLines(5, 75, 5, 0);  // exactly to column 79
  EXPECT_NE(Received(), "");
}

TEST_F(LineTest, LocalScreenShowsTextInItsColours) {
  session.localDisplay = -1;
  session.localMode = 1;
  DisplayText("Hi %}there} *~x~", {.fg = 11, .bg = 1, .row = 3, .col = 5, .colourCodes = 1});
  const ScreenModel& m = LocalScreen();
  EXPECT_EQ(m.RowText(3).substr(4, 12), "Hi there x  ");
  EXPECT_EQ(m.at(3, 5).attr, 0x1B);   // light cyan on blue
  EXPECT_EQ(m.at(3, 8).attr, 0x9F);   // blinking white on blue
  EXPECT_EQ(m.at(3, 13).attr, 0x1B);  // the blank between, in the call's colour
  EXPECT_EQ(m.at(3, 14).attr, 0x11);  // dark blue on blue
  EXPECT_EQ(m.attr, 0x0F);            // white on black afterwards
}

TEST_F(LineTest, LocalClearLinesOnRow23DoesNotScroll) {
  session.localDisplay = -1;
  session.localMode = 1;
  DisplayText("keep me", {.fg = 7, .row = 22, .col = 1});
  DisplayText("clear me", {.fg = 7, .row = 23, .col = 1});
  LocalSetWindow(1, 23);
  ClearLines(23, 1, 20, 0);
  EXPECT_EQ(LocalScreen().RowText(22).substr(0, 7), "keep me");
  EXPECT_EQ(LocalScreen().RowText(23).substr(0, 20), std::string(20, ' '));
  ClrEol(22, 5, 0);
  EXPECT_EQ(LocalScreen().RowText(22).substr(0, 7), "keep   ");
  EXPECT_EQ(LocalScreen().RowText(21), std::string(80, ' '));
}

// The sysop's screen in a LOCAL session ends every call where the caller's
// screen of a remote one does: a text written on the engine's row after a
// clear lands on the same row of both.
TEST_F(LineTest, LocalSessionLeavesTheScreenAsTheCallerSeesIt) {
  const std::vector<std::function<void()>> calls = {
      [] { ClearScreen(0); },
      [] { DisplayText("Your selection: ", {.fg = 15, .row = 9, .col = 5, .newline = 1}); },
      [] { for (int row = 2; row <= 9; ++row) ClearLines(row, 3, 49, 0); },
      [] { DisplayText("You don't have a tent!!", {.fg = 12, .col = 3, .newline = 1, .colourCodes = 1}); },
      [] { ClrEol(6, 20, 0); },
      [] { DisplayText("after the clear", {.fg = 10, .newline = 1, .colourCodes = 1}); },
      [] { ClearLines(23, 1, 10, 0); },
      [] { DisplayText("and on", {.fg = 10, .col = 3, .colourCodes = 1}); },
  };
  std::vector<ScreenModel> caller;
  for (const auto& call : calls) {
    call();
    Received();
    caller.push_back(CallerScreen());
    ASSERT_EQ(caller.back().row, session.cursorRow);
    ASSERT_EQ(caller.back().col, session.cursorCol);
  }
  SerialClose();
  session.localMode = 1;
  session.localDisplay = -1;
  LocalScreen() = ScreenModel{};
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE("after call " + std::to_string(i + 1));
    calls[i]();
    const ScreenModel& local = LocalScreen();
    for (int row = 1; row <= 23; ++row)
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(local.at(row, col).ch, caller[i].at(row, col).ch) << row << "," << col;
    EXPECT_EQ(local.row, caller[i].row);
    EXPECT_EQ(local.col, caller[i].col);
  }
  EXPECT_EQ(caller[3].RowText(9).substr(2, 23), "You don't have a tent!!");
}

}  // namespace
