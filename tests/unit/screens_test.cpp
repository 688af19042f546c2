// The shipped screens as a caller's terminal takes them: no byte a terminal
// acts on instead of drawing, lines ending in CR LF, nothing drawn on the
// rows the door keeps for its prompts, and a cursor save up front so the
// door sends each in one piece. Drawn, they keep off every cell the game
// writes or clears, show their captions as text, and lose nothing else on a
// terminal that drops the glyphs below 32.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "game/datafiles.h"
#include "harness/harness.h"
#include "harness/mapwindow.h"
#include "platform/screen.h"

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> Screens() {
  std::vector<fs::path> screens;
  for (const auto& entry : fs::directory_iterator(std::string(MORROWVANE_SOURCE_DIR) + "/data/screens"))
    if (entry.path().extension() == ".ans") screens.push_back(entry.path());
  return screens;
}

TEST(ShippedScreens, HoldNoTerminalControlsAndStayAboveTheStatusRows) {
  const std::regex position("\x1b\\[([0-9]+);([0-9]+)H");
  ASSERT_FALSE(Screens().empty());
  for (const fs::path& path : Screens()) {
    SCOPED_TRACE(path.filename().string());
    std::string bytes = harness::ReadBytes(path);
    EXPECT_EQ(bytes.rfind("\x1b[s", 0), 0u);
    for (size_t i = 0; i < bytes.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      EXPECT_TRUE(c != 0 && c != 7 && c != 8 && c != 9 && c != 12) << "byte " << int(c) << " at " << i;
      if (c == '\r') {
        EXPECT_EQ(bytes[i + 1], '\n') << "at " << i;
      }
      if (c == '\n') {
        EXPECT_EQ(bytes[i - 1], '\r') << "at " << i;
      }
    }
    for (std::sregex_iterator m(bytes.begin(), bytes.end(), position), end; m != end; ++m)
      EXPECT_LE(std::stoi((*m)[1]), 22) << m->str(0).substr(1);
  }
}
ScreenModel Drawn(const std::string& bytes, uint8_t untouched = ' ') {
  ScreenModel model;
  for (auto& row : model.cells)
    for (Cell& cell : row) cell.ch = untouched;
  AnsiRenderer(model).Feed(bytes);
  return model;
}

std::string Name(const fs::path& path) { return path.filename().string(); }

// Cells the game writes or clears over the status screen (row, first and
// last column): the menu window's texts (the tent's rest reaches column 55,
// its "Press ENTER" line row 10; the attack clears row 4 to column 53), the
// message window's clear, the panel's figures blanked to its inner edge, the
// compass rose, the compass notice, and row 23 where the engine's lines end.
struct Span {
  int row, first, last;
};
std::vector<Span> GameCells() {
  std::vector<Span> cells;
  for (int row = 2; row <= 10; ++row) cells.push_back({row, 3, 55});
  for (int row = 12; row <= 21; ++row) cells.push_back({row, 3, 52});
  cells.insert(cells.end(), {{3, 63, 78}, {4, 69, 78}, {5, 64, 78}, {6, 65, 78}, {7, 66, 78},
                             {8, 70, 78}, {9, 71, 78}, {22, 58, 76}, {23, 1, 80}});
  const Span rose[] = {{13, 66, 66}, {15, 71, 72}, {17, 75, 75}, {19, 71, 72},
                       {21, 66, 66}, {19, 60, 61}, {17, 57, 57}, {15, 60, 61}};
  cells.insert(cells.end(), std::begin(rose), std::end(rose));
  return cells;
}

TEST(ShippedScreens, TheFrameLeavesEveryCellTheGameUsesBlank) {
  const ScreenModel status =
      Drawn(harness::ShippedScreen("status.ans"));
  for (const Span& span : GameCells())
    for (int col = span.first; col <= span.last; ++col)
      EXPECT_EQ(status.at(span.row, col).ch, ' ') << "status.ans at " << span.row << "," << col;
}

// The area, monster and Dracula pictures go into the message window over
// the frame: they paint nothing outside it.
TEST(ShippedScreens, WindowPicturesStayInsideTheMessageWindow) {
  const std::regex window("([1-5]|3[abc]|mon[0-9]+|drac)\\.ans");
  int pictures = 0;
  for (const fs::path& path : Screens()) {
    if (!std::regex_match(Name(path), window)) continue;
    ++pictures;
    const ScreenModel picture = Drawn(harness::ReadBytes(path), 0);
    for (int row = 1; row <= ScreenModel::kRows; ++row) {
      for (int col = 1; col <= ScreenModel::kCols; ++col) {
        if (row >= 12 && row <= 21 && col >= 3 && col <= 52) continue;
        ASSERT_EQ(picture.at(row, col).ch, 0) << Name(path) << " at " << row << "," << col;
      }
    }
  }
  // The five areas (the castle's in three rooms), every monster and the Dracula.
  EXPECT_EQ(pictures, 7 + kMonstersDrawn + 1);
}

struct Caption {
  std::string screen;
  int row, col;
  std::string text;
};

std::vector<Caption> Captions() {
  std::vector<Caption> captions = {
      {"status.ans", 1, 20, " Morrowvane "},
      {"status.ans", 1, 61, "\xae Adventurer \xaf"},
      {"status.ans", 3, 58, "Hits:"},
      {"status.ans", 4, 58, "Experience:"},
      {"status.ans", 5, 58, "Gold:"},
      {"status.ans", 6, 58, "Level:"},
      {"status.ans", 7, 58, "Garlic:"},
      {"status.ans", 8, 58, "Strength:"},
      {"status.ans", 9, 58, "Defence:"},
      {"status.ans", 11, 62, "\xae Compass \xaf"},
      {"title.ans", 12, 23, "A quest from London to the Dracula's land"},
      {"title.ans", 22, 37, "v2.00"},
      {"quest.ans", 3, 30, "\xae The Quest \xaf"},
      {"quest.ans", 14, 9, "  London  \xaf  Antigonia  \xaf  the castle  \xaf  the weird town"},
      {"quest.ans", 15, 9, "        \xaf  the Dracula's land"},
      {"1.ans", 0, 0, ""},
      {"2.ans", 19, 23, "Antigonia"},
      {"3a.ans", 21, 5, " Room 1 "},
      {"3b.ans", 21, 5, " Room 2 "},
      {"3c.ans", 21, 5, " Room 3 "},
      {"4.ans", 21, 6, "Where the heck is this?"},
      {"5.ans", 12, 35, " Dracula's land "},
      {"drac.ans", 14, 37, "The DRACULA"},
      {"dead.ans", 5, 36, "R.I.P."},
      {"dead.ans", 16, 22, "You perished at the wrath of a monster."},
      {"win.ans", 8, 30, "V I C T O R Y !"},
      {"weap.ans", 5, 30, "Ye Olde Weapon Smithy"},
      {"armor.ans", 5, 34, "The Armourer"},
      {"item.ans", 5, 30, "Sundries & Provisions"},
  };
  // Each monster's name plate on the picture monsters.dat gives it, centred
  // in 17 cells from column 35.
  harness::ScratchDirectory built;
  harness::CopyBuiltDataTo(built.path());
  for (int m = 1; m <= kMonstersDrawn; ++m) {
    const MonsterData monster = ReadMonster(built.path() + "/" + kMonstersFile, m);
    const std::string& picture = monster.pictureFile;
    const std::string screen = picture.substr(picture.find_last_of('\\') + 1);
    captions.push_back(
        {screen, 14, 35 + (17 - static_cast<int>(monster.name.size())) / 2, monster.name});
  }
  return captions;
}

TEST(ShippedScreens, CaptionsAreTextNotArt) {
  std::set<std::string> named;
  for (const Caption& c : Captions()) {
    named.insert(c.screen);
    if (c.text.empty()) continue;
    const ScreenModel screen =
        Drawn(harness::ShippedScreen(c.screen));
    EXPECT_EQ(screen.RowText(c.row).substr(c.col - 1, c.text.size()), c.text) << c.screen;
  }
  for (const fs::path& path : Screens())
    EXPECT_TRUE(named.count(Name(path)))
        << Name(path) << " has no row in Captions() of tests/unit/screens_test.cpp: give its "
        << "caption's row, column and text (an empty text for a screen without one)";
}

// Boards that turn CP437 into UTF-8 pass bytes 1-31 on as control codes,
// which terminals drop. Only the castle's map characters (exit, up, down),
// which the walk's rules read back, may stand there, and dropping them moves
// nothing else.
TEST(ShippedScreens, GlyphsBelow32OnlyWhereTheWalkNeedsThemAndNothingMovesWithout) {
  const std::set<std::string> castle = {"3a.ans", "3b.ans", "3c.ans"};
  for (const fs::path& path : Screens()) {
    SCOPED_TRACE(Name(path));
    const std::string bytes = harness::ReadBytes(path);
    std::string dropped;
    for (char ch : bytes) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c < 32 && c != '\r' && c != '\n' && c != 0x1b) {
        EXPECT_TRUE(castle.count(Name(path)) && (c == 16 || c == 24 || c == 25)) << int(c);
        continue;
      }
      dropped += ch;
    }
    const ScreenModel whole = Drawn(bytes), without = Drawn(dropped);
    for (int row = 1; row <= ScreenModel::kRows; ++row) {
      for (int col = 1; col <= ScreenModel::kCols; ++col) {
        if (whole.at(row, col).ch < 32) continue;
        ASSERT_EQ(without.at(row, col), whole.at(row, col)) << row << "," << col;
      }
    }
  }
}
}  // namespace
