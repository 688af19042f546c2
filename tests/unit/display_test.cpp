// The colour-code display engine: colour sequences, the markup (coloured
// and plain copies), the bytes the caller receives, the engine's cursor and
// the local screen.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <poll.h>

#include <string>

#include "door/display/display.h"
#include "door/session.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/screen.h"

namespace {

const std::string E(1, '\x1b');
const std::string R = E + "[0m";  // the reset between coloured parts

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = DoorSession{};
    runtime = DoorRuntime{};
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
  DisplayText(c.text, 7, 0, 0, 0, c.row, c.col, 0, c.centre, 0, 1);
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

}  // namespace
