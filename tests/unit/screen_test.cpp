// The screen model and its ANSI.SYS renderer, as byte-in / screen-out
// scripts, and the CP437 table.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace {

// A model with a renderer drawing into it. The model is declared first because the renderer is
// built from it, and Push returns the object so that calls can be chained.
struct Screen {
  ScreenModel m;
  AnsiRenderer r{m};
  Screen& Push(std::string_view bytes) {
    r.Feed(bytes);
    return *this;
  }
  // The row without its trailing blanks.
  std::string Row(int row) const {
    std::string text = m.RowText(row);
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the result is an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  uint8_t Attr(int row, int col) const { return m.at(row, col).attr; }
};

void ExpectCursor(const ScreenModel& m, int row, int col) {
  EXPECT_EQ(m.row, row);
  EXPECT_EQ(m.col, col);
}

TEST(AnsiRenderer, TextAndControls) {
  // Rows and columns count from 1, and the cursor ends one past the last character written. Tab
  // stops are at columns 9, 17 and so on: in "A\tB" the B lands in column 9 and the cursor in 10.
  struct Case {
    const char* bytes;
    const char* row1;
    const char* row2;
    int row, col;
  } cases[] = {
      {"ABC", "ABC", "", 1, 4},
      {"ABC\x1b[H", "ABC", "", 1, 1},
      {"AB\rC", "CB", "", 1, 2},
      {"AB\nC", "AB", "  C", 2, 4},  // LF moves down only
      {"AB\r\nC", "AB", "C", 2, 2},
      {"AB\bC", "AC", "", 1, 3},
      {"\b\bA", "A", "", 1, 2},  // not past column 1
      {"A\tB", "A       B", "", 1, 10},
      {"\t\tX", "                X", "", 1, 18},
      {"AB\aC", "ABC", "", 1, 4},
      {"\x01\x10\x18\x19\x7f", "\x01\x10\x18\x19\x7f", "", 1, 6},  // glyphs, not controls
      {"\x1bXA", "XA", "", 1, 3},  // an ESC without "[" drops just the ESC
      {"\x1b\x1b[2CA", "  A", "", 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Screen s;
    s.Push(c.bytes);
    EXPECT_EQ(s.Row(1), c.row1);
    EXPECT_EQ(s.Row(2), c.row2);
    ExpectCursor(s.m, c.row, c.col);
  }
}

TEST(AnsiRenderer, TabStopsAtColumn80) {
  Screen s;
  // The next stop after column 78 would be 81, so the cursor is held at 80 and does not wrap.
  s.Push("\x1b[1;78H\t");
  ExpectCursor(s.m, 1, 80);
}

TEST(AnsiRenderer, BellIsCountedNotDrawn) {
  Screen s;
  s.Push("\a\a");
  EXPECT_EQ(s.r.bells(), 2);
  EXPECT_EQ(s.Row(1), "");
  ExpectCursor(s.m, 1, 1);
}

TEST(AnsiRenderer, PositioningIsClampedToTheScreen) {
  // A missing or zero parameter counts as 1, so "[;7H" goes to row 1 and "[0D" moves one column
  // left. Larger values end at the edge instead of wrapping.
  struct Case {
    const char* bytes;
    int row, col;
  } cases[] = {
      {"\x1b[5;10H", 5, 10},   {"\x1b[5;10f", 5, 10},     {"\x1b[H", 1, 1},
      {"\x1b[;7H", 1, 7},      {"\x1b[9H", 9, 1},         {"\x1b[0;0H", 1, 1},
      {"\x1b[99;200H", 25, 80}, {"\x1b[99999999;5H", 25, 5},
      {"\x1b[10;10H\x1b[A", 9, 10}, {"\x1b[10;10H\x1b[3A", 7, 10}, {"\x1b[10;10H\x1b[40A", 1, 10},
      {"\x1b[10;10H\x1b[B", 11, 10}, {"\x1b[10;10H\x1b[40B", 25, 10},
      {"\x1b[10;10H\x1b[C", 10, 11}, {"\x1b[10;10H\x1b[99C", 10, 80},
      {"\x1b[10;10H\x1b[0D", 10, 9}, {"\x1b[10;10H\x1b[99D", 10, 1},
      {"\x1b[24;1H\x1b[5B", 25, 1},  // B stays on the screen, it never scrolls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Screen s;
    // The window ends at row 23 while the expected limit is row 25: positioning is bound by the
    // screen, not by the window.
    s.m.windowBottom = 23;
    s.Push(c.bytes);
    ExpectCursor(s.m, c.row, c.col);
  }
}

TEST(AnsiRenderer, SelectGraphicRenditionGivesPcAttributes) {
  // The low three bits are the text colour, 0x08 is bright, bits 4 to 6 are the background and
  // 0x80 is blink. ANSI counts red as 1 and blue as 4, the PC the other way round: in "1;33;44"
  // the 3 becomes 6, bright makes it 0xE and the background 4 becomes 1, giving 0x1E. A sequence
  // without a 0 keeps what was set before, so a later "5;33;44" gives 0x9E.
  struct Case {
    const char* bytes;
    uint8_t attr;
  } cases[] = {
      {"", 0x07},
      {"\x1b[0;30;40m", 0x00},  {"\x1b[0;34;40m", 0x01},  {"\x1b[0;32;40m", 0x02},
      {"\x1b[0;36;40m", 0x03},  {"\x1b[0;31;40m", 0x04},  {"\x1b[0;35;40m", 0x05},
      {"\x1b[0;33;40m", 0x06},  {"\x1b[0;37;40m", 0x07},  {"\x1b[1;30;40m", 0x08},
      {"\x1b[1;36;40m", 0x0B},  {"\x1b[1;33;44m", 0x1E},  {"\x1b[1;37;41m", 0x4F},
      {"\x1b[0;30;47m", 0x70},  {"\x1b[0;37;46m", 0x37},  {"\x1b[0;37;43m", 0x67},
      {"\x1b[5;37;40m", 0x87},  {"\x1b[1;33;44m\x1b[5;33;44m", 0x9E},
      {"\x1b[1;31m\x1b[m", 0x07},   {"\x1b[1;31m\x1b[0m", 0x07},
      {"\x1b[1;31m\x1b[22m", 0x04}, {"\x1b[5;31m\x1b[25m", 0x04},
      {"\x1b[44m", 0x17},       {"\x1b[32m\x1b[39m", 0x07}, {"\x1b[44m\x1b[49m", 0x07},
      {"\x1b[7m", 0x70},        {"\x1b[1;32m\x1b[99m", 0x0A},  // unknown values are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Screen s;
    // A character is written too, so that both the current attribute and the one stored in the
    // cell are checked.
    s.Push(c.bytes).Push("A");
    EXPECT_EQ(s.m.attr, c.attr);
    EXPECT_EQ(s.Attr(1, 1), c.attr);
    EXPECT_EQ(s.m.at(1, 1).ch, 'A');
  }
}

TEST(AnsiRenderer, ClearScreenClearsOnlyTheWindowInTheCurrentColour) {
  Screen s;
  s.m.windowBottom = 23;
  // Set directly in the model, since these rows below the window stand for content that a clear
  // must leave alone.
  s.m.at(24, 1) = Cell{'S', 0x70};
  s.m.at(25, 80) = Cell{'T', 0x70};
  s.Push("hello\x1b[10;10Hworld\x1b[0;37;44m\x1b[2J");
  for (int r = 1; r <= 23; ++r) {
    EXPECT_EQ(s.Row(r), "") << r;
    // The blanks take the colour in force at the clear, 37 on 44, which is 0x17.
    EXPECT_EQ(s.Attr(r, 40), 0x17) << r;
  }
  EXPECT_EQ(s.m.at(24, 1), (Cell{'S', 0x70}));
  EXPECT_EQ(s.m.at(25, 80), (Cell{'T', 0x70}));
  ExpectCursor(s.m, 1, 1);

  // With a window from row 5 to 10 the clear leaves row 1 alone, and the cursor goes to the
  // window's top row rather than the screen's.
  Screen w;
  w.m.windowTop = 5;
  w.m.windowBottom = 10;
  w.Push("top\x1b[7;1Hin\x1b[2J");
  EXPECT_EQ(w.Row(1), "top");
  EXPECT_EQ(w.Row(7), "");
  ExpectCursor(w.m, 5, 1);
}

TEST(AnsiRenderer, PartialClears) {
  const std::string full(80, 'x');
  // The cursor's own cell belongs to the cleared part both ways: at column 11, clearing to the end
  // leaves 10 characters, and clearing from the start blanks 11 and leaves 69. The J forms also
  // take the whole rows below or above.
  struct Case {
    const char* bytes;
    std::string row4, row5, row6;
  } cases[] = {
      {"\x1b[5;11H\x1b[K", full, std::string(10, 'x'), full},
      {"\x1b[5;11H\x1b[0K", full, std::string(10, 'x'), full},
      {"\x1b[5;11H\x1b[1K", full, std::string(11, ' ') + std::string(69, 'x'), full},
      {"\x1b[5;11H\x1b[2K", full, "", full},
      {"\x1b[5;11H\x1b[J", full, std::string(10, 'x'), ""},
      {"\x1b[5;11H\x1b[1J", "", std::string(11, ' ') + std::string(69, 'x'), full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Screen s;
    s.m.windowBottom = 23;
    // Filled through the model, because printing 25 full rows would wrap and scroll.
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) s.m.at(r, col).ch = 'x';
    s.Push("\x1b[0;31;40m").Push(c.bytes);
    EXPECT_EQ(s.Row(4), c.row4);
    EXPECT_EQ(s.Row(5), c.row5);
    EXPECT_EQ(s.Row(6), c.row6);
    EXPECT_EQ(s.Row(24), full);  // 0J stops at the window's bottom
    ExpectCursor(s.m, 5, 11);
    // The cleared cell under the cursor takes the current colour, red on black.
    EXPECT_EQ(s.Attr(5, 11), 0x04);
  }
}

TEST(AnsiRenderer, ScrollingStaysInsideTheWindow) {
  Screen s;
  s.m.windowBottom = 23;
  s.m.at(24, 1) = Cell{'S', 0x70};
  s.m.at(25, 1) = Cell{'T', 0x70};
  for (int i = 1; i <= 30; ++i) s.Push("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(s.Row(1), "line 9");
  EXPECT_EQ(s.Row(22), "line 30");
  EXPECT_EQ(s.Row(23), "");
  ExpectCursor(s.m, 23, 1);
  EXPECT_EQ(s.Row(24), "S");
  EXPECT_EQ(s.Row(25), "T");
  EXPECT_EQ(s.Attr(24, 1), 0x70);
}

TEST(AnsiRenderer, WritingColumn80WrapsAndScrollsAtTheWindowBottom) {
  Screen s;
  s.m.windowBottom = 23;
  // Filling row 23 to column 80 scrolls the window by one, so the row of a's moves up to 22, "b"
  // starts the new bottom row and "first" is lost from row 1.
  s.Push("first\x1b[23;1H" + std::string(80, 'a') + "b");
  EXPECT_EQ(s.Row(22), std::string(80, 'a'));
  EXPECT_EQ(s.Row(23), "b");
  EXPECT_EQ(s.Row(24), "");
  ExpectCursor(s.m, 23, 2);

  Screen middle;
  middle.Push("\x1b[3;79Hxyz");
  EXPECT_EQ(middle.Row(3), std::string(78, ' ') + "xy");
  EXPECT_EQ(middle.Row(4), "z");
}

TEST(AnsiRenderer, OutsideTheWindowNothingScrolls) {
  Screen s;
  s.m.windowBottom = 23;
  // After the Z in the last cell the cursor goes to column 1 but stays on row 25. The two line
  // feeds have no lower row to reach, so Q lands in the first column of that same row.
  s.Push("top\x1b[25;80HZ\n\nQ");
  EXPECT_EQ(s.Row(1), "top");
  EXPECT_EQ(s.m.at(25, 80).ch, 'Z');
  EXPECT_EQ(s.m.at(25, 1).ch, 'Q');
}

TEST(AnsiRenderer, SaveAndRestoreCursor) {
  Screen s;
  // The y lands where the cursor was saved, not after the x on row 20, and then moves on to column
  // 13.
  s.Push("\x1b[7;12H\x1b[s\x1b[20;1Hx\x1b[uy");
  EXPECT_EQ(s.m.at(7, 12).ch, 'y');
  ExpectCursor(s.m, 7, 13);
}

TEST(AnsiRenderer, UnknownAndPrivateSequencesAreIgnored) {
  for (const std::string& bytes : std::vector<std::string>{"\x1b[?25l", "\x1b[=7h", "\x1b[6n", "\x1b[1;2r", "\x1b[38:5:1m",
                            "\x1b[ q", "\x1b[" + std::string(500, '1') + "H",
                            "\x1b[" + std::string(500, ';') + "m"}) {
    SCOPED_TRACE(bytes);
    Screen s;
    s.Push("\x1b[3;3H").Push(bytes).Push("A");
    // The A in column 3 shows that the sequence was swallowed whole: a leftover byte would have
    // been drawn in front of it, and an obeyed move would have put it elsewhere.
    EXPECT_EQ(s.Row(3), "  A");
    EXPECT_EQ(s.Attr(3, 3), 0x07);
  }
}

TEST(AnsiRenderer, ParametersCountUpToSixtyFourBytesInAnyPieces) {
  // 64 parameter bytes still move the cursor; one more and the sequence is ignored.
  const std::string longest = "\x1b[" + std::string(61, '0') + "3;5H";
  const std::string overlong = "\x1b[" + std::string(62, '0') + "3;5H";
  for (size_t split = 0; split <= longest.size(); ++split) {
    SCOPED_TRACE(split);
    Screen fits, ignored;
    fits.Push(longest.substr(0, split)).Push(longest.substr(split)).Push("A");
    EXPECT_EQ(fits.Row(3), "    A");
    ignored.Push(overlong.substr(0, split)).Push(overlong.substr(split)).Push("A");
    // The overlong move is dropped without a trace, so the A is drawn at the starting position in
    // row 1.
    EXPECT_EQ(ignored.Row(1), "A");
  }
}

TEST(AnsiRenderer, ABrokenSequenceKeepsTheByteThatBrokeIt) {
  Screen s;
  // The CR ends the first unfinished sequence and still acts as a CR; the 0x01 ends the second and
  // is still drawn as a glyph. Only the parameters gathered so far are lost.
  s.Push("\x1b[1;3\rA\x1b[2\x01");
  EXPECT_EQ(s.Row(1), "A\x01");
}

TEST(AnsiRenderer, SequencesSplitAnywhereGiveTheSameScreen) {
  const std::string script =
      "\x1b[2J\x1b[1;33;44mHello\x1b[5;10f\x1b[0;35mworld\x1b[s\x1b[3B\x1b[2D\xc4\xc4"
      "\x1b[u\x1b[K\x1b[1;37;41m!\r\n\t\x01\x1b[24;1Hstatus"
      "\x1b[5;39;49mb\x1b[7;38;42mr\x1b[9;30;47mx\x1b[0mo\x1b[22;31;40m."
      "\x1b[0;1;36;44mq\x1b[0;32;41mr\x1b[5m\x1b[1;32;40ms\x1b[0;1;38;44mt";
  Screen whole;
  whole.m.windowBottom = 23;
  whole.Push(script);
  // Every cut inside an ESC sequence is tried, so the parser has to carry its state from one Feed
  // to the next.
  for (size_t split = 1; split < script.size(); ++split) {
    Screen parts;
    parts.m.windowBottom = 23;
    parts.Push(script.substr(0, split)).Push(script.substr(split));
    ASSERT_EQ(parts.m.cells, whole.m.cells) << split;
    ASSERT_EQ(parts.m.row, whole.m.row);
    ASSERT_EQ(parts.m.col, whole.m.col);
    ASSERT_EQ(parts.m.attr, whole.m.attr);
  }
  // Single bytes are the extreme case, with the state carried over at every step of a sequence.
  Screen bytes;
  bytes.m.windowBottom = 23;
  for (char c : script) bytes.Push(std::string_view(&c, 1));
  EXPECT_EQ(bytes.m.cells, whole.m.cells);
}

TEST(AnsiRenderer, GarbageNeverLeavesTheScreen) {
  // A fixed seed makes a failure repeat with the same bytes.
  std::mt19937 random(1234);
  // Bytes weighted towards the interesting ones: ESC, "[", digits, ";", finals.
  const std::string interesting = "\x1b\x1b\x1b[[[;;0123456789HfABCDJKmsu\r\n\b\t\a";
  Screen s;
  // A window smaller than the screen lets the cursor wander above, inside and below it, so that
  // the limits are tried in all three places.
  s.m.windowTop = 3;
  s.m.windowBottom = 20;
  for (int i = 0; i < 200000; ++i) {
    const char c = random() % 2 ? interesting[random() % interesting.size()]
                                : static_cast<char>(random() % 256);
    s.Push(std::string_view(&c, 1));
    ASSERT_GE(s.m.row, 1);
    ASSERT_LE(s.m.row, ScreenModel::kRows);
    ASSERT_GE(s.m.col, 1);
    ASSERT_LE(s.m.col, ScreenModel::kCols);
  }
  // The noise may end halfway through a sequence, and the parser must still obey the complete ones
  // that follow.
  s.Push("\x1b[0m\x1b[2;2Hok");
  // The string counts from 0, so position 1 is column 2.
  EXPECT_EQ(s.Row(2).substr(1, 2), "ok");
}

// The deferred copy must equal a model that rendered every byte, whatever
// the pieces, the reads in between and the stretches that clear the screen.
TEST(DeferredScreen, AlwaysEqualsRenderingEveryByte) {
  // Some fragments are unfinished sequences that the next piece completes or breaks, and some pair
  // a clear with a cursor save. The 81 x's are one more than a row holds, to force a wrap.
  const std::vector<std::string> fragments = {
      "\x1b[0m", "\x1b[2J", "\x1b[s", "\x1b[u", "\x1b[2J\x1b[s", "\x1b[0m\r\n\x1b[1;37;40m\x1b[2J\x1b[s",
      "\x1b[5;31;44m", "\x1b[7m", "\x1b[1;37;40m", "\x1b[12", "\x1b", "\x1b[", "\x1b[?25l", "\r\n",
      "\n", "\r", "\b", "\t", "Morrowvane", "\xc9\xcd\xcd\xbb", "\x1b[10;20H", "\x1b[24;80f", "\x1b[K",
      "\x1b[1J", "\x1b[3A", "\x1b[40C", std::string(81, 'x')};
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Screen eager;
    DeferredScreen deferred;
    for (int step = 0; step < 60000; ++step) {
      std::string piece;
      // One piece in eight is 1 to 6 random bytes, zeros included.
      if (random() % 8 == 0) {
        piece.assign(1 + random() % 6, '\0');
        for (char& c : piece) c = static_cast<char>(random() % 256);
      } else {
        piece = fragments[random() % fragments.size()];
      }
      // Now and then a piece ends inside the next one's sequence.
      const size_t cut = random() % 4 == 0 ? random() % (piece.size() + 1) : piece.size();
      for (std::string_view part : {std::string_view(piece).substr(0, cut), std::string_view(piece).substr(cut)}) {
        eager.Push(part);
        deferred.Feed(part);
      }
      // Reads are rare, as in play: long stretches go unread and get compacted.
      if (random() % 10000 == 0 || step == 59999) {
        const ScreenModel& m = deferred.Model();
        ASSERT_EQ(m.cells, eager.m.cells) << step;
        ASSERT_EQ(m.row, eager.m.row);
        ASSERT_EQ(m.col, eager.m.col);
        ASSERT_EQ(m.attr, eager.m.attr);
        // The saved position is compared as well, because a later restore would bring out a
        // difference that the cells do not show yet.
        ASSERT_EQ(m.savedRow, eager.m.savedRow);
        ASSERT_EQ(m.savedCol, eager.m.savedCol);
        // And the two go on from the same parser state.
        eager.Push("\x31\x1b[u\x32");
        deferred.Feed("\x31\x1b[u\x32");
        ASSERT_EQ(deferred.Model().cells, eager.m.cells) << step;
      }
    }
  }
}

// Long unread stretches around clears that do and do not make the earlier
// output irrelevant: the colour (blink stays through "1;37;40m") and the
// saved cursor must come through.
TEST(DeferredScreen, KeepsWhatAClearDoesNotWipe) {
  // At least 40000 bytes, so that each stretch between reads is long.
  const std::string filler = [] {
    std::string text;
    while (text.size() < 40000) text += "line of text\r\n";
    return text;
  }();
  // In the first script blink is never reset, so "1;37;40" ends as 0x8F rather than 0x0F. The
  // second restores a position saved before the clear, while in the third the save after the clear
  // replaces the one at 7,7. In the last, "\x1b[1" is open when the filler starts, and its first
  // letter, l, ends the sequence.
  const std::vector<std::string> scripts = {
      "\x1b[5;31;44m" + filler + "\x1b[1;37;40m\x1b[2J\x1b[s" + filler + "x",
      "\x1b[5;5H\x1b[s" + filler + "\x1b[0m\x1b[2J" + filler + "\x1b[uy",
      "\x1b[5;31;44m\x1b[7;7H\x1b[s" + filler + "\x1b[0m\r\n\x1b[1;37;40m\x1b[2J\x1b[s" + filler +
          "\x1b[uz\x1b[0;1;33;44mw",
      filler + "\x1b[0m\x1b[2J\x1b[s\x1b[1" + filler + "v"};
  for (const std::string& script : scripts) {
    Screen eager;
    eager.Push(script);
    DeferredScreen deferred;
    // Slices of 1000 bytes take no notice of where lines or sequences end, and the model is not
    // read until the last one is in.
    for (size_t at = 0; at < script.size(); at += 1000)
      deferred.Feed(std::string_view(script).substr(at, 1000));
    const ScreenModel& m = deferred.Model();
    EXPECT_EQ(m.cells, eager.m.cells);
    EXPECT_EQ(m.attr, eager.m.attr);
    ExpectCursor(m, eager.m.row, eager.m.col);
  }
}

TEST(ScreenModel, ClearWindowAndNewLine) {
  ScreenModel m;
  m.windowBottom = 23;
  m.attr = 0x1F;
  m.at(24, 5) = Cell{'s', 0x70};
  m.ClearWindow();
  EXPECT_EQ(m.at(23, 80), (Cell{' ', 0x1F}));
  EXPECT_EQ(m.at(24, 5), (Cell{'s', 0x70}));
  m.MoveTo(23, 40);
  m.PutChar('x');
  // On the window's bottom row this scrolls, so the x moves from row 23 to 22. It also returns to
  // column 1, unlike a bare LF sent through the renderer.
  m.NewLine();
  ExpectCursor(m, 23, 1);
  EXPECT_EQ(m.at(22, 40).ch, 'x');
  EXPECT_EQ(m.RowText(1).size(), 80u);
  // Rows outside 1 to 25 give an empty string instead of reading past the cells.
  EXPECT_EQ(m.RowText(0), "");
  EXPECT_EQ(m.RowText(26), "");
}

TEST(ScreenModel, ABadWindowNeverIndexesOffTheScreen) {
  ScreenModel m;
  // The top lies below the bottom and the cursor is off the screen on both axes, so each call has
  // to bring the values into range before it touches a cell. The clear at the end puts the cursor
  // at 1,1.
  m.windowTop = 30;
  m.windowBottom = -2;
  m.row = 99;
  m.col = -5;
  m.PutChar('a');
  m.NewLine();
  m.ClearWindow();
  ExpectCursor(m, 1, 1);
}

TEST(Cp437, GlyphsOfThePcScreen) {
  // Codes below 0x20 are pictures here, not controls: 0x0D is a note and 0x1B an arrow. Zero shows
  // as a blank.
  struct Case {
    uint8_t ch;
    char32_t cp;
  } cases[] = {
      {0x00, U' '},     {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'},
      {0x07, U'\u2022'}, {0x0D, U'\u266A'}, {0x10, U'\u25BA'}, {0x18, U'\u2191'},
      {0x19, U'\u2193'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'},
      {0x20, U' '},     {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xA9, U'\u2310'}, {0xB0, U'\u2591'},
      {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xDF, U'\u2580'},
      {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.ch), c.cp) << int(c.ch);
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndMapsBack) {
  std::set<char32_t> seen;
  // Starts at 1 because 0 and 0x20 both give a space, so 0 could be neither unique nor mapped
  // back.
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(cp).second) << b;
    EXPECT_EQ(Cp437FromUnicode(cp), b);
  }
  // The euro sign has no place in the code page, which is answered with -1 rather than a
  // substitute character.
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), -1);
}

TEST(Cp437, Utf8Encoding) {
  EXPECT_EQ(Cp437ToUtf8("A\xc4\x01\xdb"), "A\u2500\u263A\u2588");
  // The length is given because a view made from the literal alone would be empty.
  EXPECT_EQ(Cp437ToUtf8(std::string_view("\0", 1)), " ");
  // The values sit at the edges of the encoding: 0x7FF is the last that fits in two bytes and
  // 0xFFFF the last in three. 0xD800 is half of a surrogate pair and 0x110000 is past the last
  // code point, so both become the replacement character, U+FFFD.
  struct Case {
    char32_t cp;
    const char* utf8;
  } cases[] = {
      {U'A', "A"},      {0xE9, "\xc3\xa9"}, {0x7FF, "\xdf\xbf"}, {0x2500, "\xe2\x94\x80"},
      {0xFFFF, "\xef\xbf\xbf"}, {0x1F600, "\xf0\x9f\x98\x80"},
      {0xD800, "\xef\xbf\xbd"}, {0x110000, "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, c.utf8) << static_cast<uint32_t>(c.cp);
  }
}

}  // namespace
