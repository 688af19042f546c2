// What the caller sees, rendered by a real terminal emulator (libvterm) from
// the bytes the door sent: the title, London with its status panel figures
// in their cells, a shop's list, a fight, a castle walk's marker (on every
// kind of terminal), the goodbye.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game/datafiles.h"
#include "game/player.h"
#include "harness/caller.h"
#include "harness/harness.h"
#include "harness/terminal.h"

namespace {
using harness::CallerScreen;
using harness::DoorRun;

class CallerTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepare();
    Start();
  }
  void Prepare() {
    door.CopyGameData();
    harness::CopyBuiltDataTo(door.dir());
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys();
  }
  // A fixed clock and seed: the dice fall the same way on every run.
  void Start(harness::RunOptions options = {}) {
    options.clock = "2024-03-15 10:00:00";
    options.seed = "1";
    door.Start({"DOOR.CFG", "/FD"}, options);
  }
  // The screen as it stands now, with the emulator's view in any failure.
  void ExpectText(const CallerScreen& screen, int row, int col, const std::string& text) {
    int glyphs = 0;
    for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
    EXPECT_EQ(screen.Text(row, col, glyphs), text)
        << "row " << row << " col " << col << "\n" << screen.Dump();
  }
  DoorRun door;
};

// A returning player, placed by its file before the call starts.
class ReturningPlayer : public CallerTerminal {
 protected:
  void SetUp() override {
    Prepare();
    WriteNewPlayer(Player(), "Johnny");  // JOHN SMITH / 555-1234
  }
  std::string Player() { return door.PathOf("users/MITH1234.dat"); }
  std::string Screen(const std::string& relative) { return door.ReadFile(relative); }
};

// The cells a picture draws when it is shown on an empty screen.
bool Drawn(const harness::ScreenCell& cell) { return cell.text != " "; }

TEST_F(CallerTerminal, TitleShowsTheBannerAndItsPrompt) {
  door.ReadUntil("RipTerm? (y/N): ");
  door.Send("n");
  door.ReadUntil("to continue... ");
  CallerScreen screen(door.output());
  ExpectText(screen, 12, 23, "A quest from London to the Dracula's land");
  ExpectText(screen, 22, 37, "v2.00");
  ExpectText(screen, 23, 25, " Press <ENTER> to continue... ");
  // "<ENTER>" in bright white among bright magenta.
  harness::ScreenCell press = screen.Cell(23, 27), enter = screen.Cell(23, 32);
  EXPECT_EQ(press.foreground, 5);
  EXPECT_TRUE(press.bold);
  EXPECT_EQ(enter.foreground, 7);
  EXPECT_TRUE(enter.bold);
  // The banner's glyphs are CP437 block characters, not raw bytes.
  EXPECT_NE(screen.Row(5).find("█"), std::string::npos) << screen.Dump();
  EXPECT_EQ(screen.Cell(11, 21).text, "─");
}

TEST_F(CallerTerminal, LondonShowsItsMenuAndTheNewPlayersFigures) {
  harness::PlayToLondon(door);
  CallerScreen screen(door.output());
  EXPECT_EQ(screen.Find(" Morrowvane ").first, 1) << screen.Dump();  // the frame's title
  ExpectText(screen, 2, 3, "Welcome to London.");
  ExpectText(screen, 3, 5, "(W)eapons Shop         (F)ight monsters");
  ExpectText(screen, 8, 5, "(Q)uit for now");
  ExpectText(screen, 8, 28, "Your selection: ");
  EXPECT_EQ(screen.cursorRow(), 8);
  EXPECT_EQ(screen.cursorCol(), 44);
  ExpectText(screen, 22, 58, "You need a compass!");

  // The panel's figures, each in its cell and in bright green, the
  // maximum hit points in dark green.
  struct Figure {
    const char* what;
    int row, col;
    std::string text;
    bool bold;
  };
  const Figure figures[] = {
      {"hit points", 3, 67, "7", true},  {"maximum", 3, 68, "/7", false},
      {"experience", 4, 69, "0", true},  {"gold", 5, 64, "250", true},
      {"level", 6, 65, "0", true},       {"garlic", 7, 66, "0", true},
      {"strength", 8, 70, "0", true},    {"defence", 9, 71, "0", true},
  };
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.what);
    ExpectText(screen, f.row, f.col, f.text);
    harness::ScreenCell cell = screen.Cell(f.row, f.col);
    EXPECT_EQ(cell.foreground, 2);
    EXPECT_EQ(cell.bold, f.bold);
  }
  ExpectText(screen, 3, 58, "Hits:    7/7");
  ExpectText(screen, 5, 58, "Gold: 250 ");
}

TEST_F(CallerTerminal, ItemsShopListsItsGoodsInRows) {
  harness::PlayToLondon(door);
  usleep(50000);
  door.Send("I");
  door.ReadUntil("Your choice or Q to quit: ");
  CallerScreen screen(door.output());
  ExpectText(screen, 3, 1, "(#)    ITEM                      Price");
  ExpectText(screen, 4, 1, "(1)    Tent (rest outside towns) 200");
  ExpectText(screen, 5, 1, "(2)    Compass (way out east)    150");
  ExpectText(screen, 11, 1, "(8)    Rope (mends a bridge)     80");
  ExpectText(screen, 13, 1, "Your choice or Q to quit: ");
  EXPECT_EQ(screen.Cell(4, 8).foreground, 2);
}

TEST_F(CallerTerminal, QuitLeavesTheGoodbyeOnAClearScreen) {
  harness::PlayToLondonAndQuit(door);
  EXPECT_EQ(door.Wait(), 0);
  CallerScreen screen(door.output());
  ExpectText(screen, 2, 25, "Thank you for using Morrowvane");
  ExpectText(screen, 4, 22, "Please wait while Test BBS reloads.");
  for (int row : {1, 3, 5, 10, 22}) EXPECT_EQ(screen.Row(row), "") << screen.Dump();
}
TEST_F(ReturningPlayer, FightShowsItsPromptThePictureAndTheHitPoints) {
  WriteNumberField(Player(), field::kLevel, 6);  // 15 searches: one finds
  WriteNumberField(Player(), field::kHitPoints, 15);
  WriteNumberField(Player(), field::kMaxHitPoints, 20);
  Start();
  harness::ScriptedCaller caller(door);
  ASSERT_TRUE(caller.Answer("RipTerm? (y/N): ", "n"));
  ASSERT_TRUE(caller.Answer("to continue... ", "\r"));
  ASSERT_TRUE(caller.Answer("Your selection: ", "F"));
  ASSERT_TRUE(caller.Answer("Press ENTER to continue...", "\r"));
  // The prompt line ends in character 175; once it is there the turn waits.
  ASSERT_EQ(caller.Await({"ttack  }\xf9}  <^I^>tem", "\xaf"}), 1) << door.output();
  CallerScreen screen(door.output());

  // The menu window holds the encounter and the prompt and nothing else.
  const std::string encountered = "You have encountered a ";
  ASSERT_EQ(screen.Text(3, 3, static_cast<int>(encountered.size())), encountered) << screen.Dump();
  const int nameCol = 3 + static_cast<int>(encountered.size());
  std::string rest = screen.Text(3, nameCol, 51 - nameCol);
  size_t bangs = rest.find("!!");
  ASSERT_NE(bangs, std::string::npos) << screen.Dump();
  const std::string name = rest.substr(0, bangs);
  ExpectText(screen, 4, 3, "<R>un  \u2219  <A>ttack  \u2219  <I>tem \u00bb");
  for (int row : {2, 5, 6, 7, 8, 9})
    EXPECT_EQ(screen.Text(row, 3, 49), std::string(49, ' ')) << "row " << row << "\n" << screen.Dump();
  struct Colour {
    int col, foreground;
    bool bold;
  };
  // Green text, the name in bright red; cyan brackets, bright red keys,
  // bright white bullets, the yellow arrow.
  const Colour line3[] = {{3, 2, true}, {nameCol, 1, true}};
  for (const Colour& c : line3) {
    SCOPED_TRACE("row 3 col " + std::to_string(c.col));
    EXPECT_EQ(screen.Cell(3, c.col).foreground, c.foreground);
    EXPECT_EQ(screen.Cell(3, c.col).bold, c.bold);
  }
  const Colour line4[] = {{3, 6, false},  {4, 1, true},  {5, 6, false}, {10, 7, true},
                          {13, 6, false}, {14, 1, true}, {23, 7, true}, {26, 6, false},
                          {27, 1, true},  {33, 3, true}};
  for (const Colour& c : line4) {
    SCOPED_TRACE("row 4 col " + std::to_string(c.col));
    EXPECT_EQ(screen.Cell(4, c.col).foreground, c.foreground);
    EXPECT_EQ(screen.Cell(4, c.col).bold, c.bold);
  }

  // The message window shows the monster's own picture, the name among it.
  int monster = 0;
  for (int m = 1; m <= 5 && monster == 0; ++m)  // London's monsters
    if (ReadMonster(door.PathOf(kMonstersFile), m).name == name) monster = m;
  ASSERT_NE(monster, 0) << "\"" << name << "\" is none of London's monsters";
  std::string picture = ReadMonster(door.PathOf(kMonstersFile), monster).pictureFile;
  ASSERT_EQ(picture.rfind("screens\\", 0), 0u) << picture;
  CallerScreen alone(Screen("screens/" + picture.substr(8)));
  int drawn = 0;
  for (int row = 12; row <= 21; ++row)
    for (int col = 3; col <= 52; ++col) {
      harness::ScreenCell want = alone.Cell(row, col), got = screen.Cell(row, col);
      if (!Drawn(want)) continue;
      ++drawn;
      EXPECT_EQ(got.text, want.text) << row << "," << col << "\n" << screen.Dump();
      EXPECT_EQ(got.foreground, want.foreground) << row << "," << col;
      EXPECT_EQ(got.bold, want.bold) << row << "," << col;
    }
  EXPECT_GT(drawn, 50) << "the picture draws next to nothing";
  int nameRow = 0;
  for (int row = 12; row <= 21 && nameRow == 0; ++row)
    if (screen.Row(row).find(name) != std::string::npos) nameRow = row;
  EXPECT_NE(nameRow, 0) << "no \"" << name << "\" in the message window\n" << screen.Dump();

  // The status panel's hit points end in column 67, the maximum after them.
  ExpectText(screen, 3, 58, "Hits:   15/20");
  for (int col : {66, 67}) {
    EXPECT_EQ(screen.Cell(3, col).foreground, 2);
    EXPECT_TRUE(screen.Cell(3, col).bold);
  }
}

TEST_F(ReturningPlayer, CastleWalkShowsTheMarkerFromItsStartOn) {
  WriteTextField(Player(), field::kArea, "3");
  // Two steps up from the start cell are floor.
  CallerScreen map(Screen("screens/3a.ans"));
  for (int row : {17, 16, 15}) ASSERT_EQ(map.Cell(row, 4).text, " ") << map.Dump();
  Start();
  harness::ScriptedCaller caller(door);
  ASSERT_TRUE(caller.Answer("RipTerm? (y/N): ", "n"));
  ASSERT_TRUE(caller.Answer("to continue... ", "\r"));
  ASSERT_TRUE(caller.Answer("Your selection: ", "M"));
  ASSERT_EQ(caller.Await({"number 5 are operative."}), 0) << door.output();
  {
    // The marker stands on the start cell before any key.
    const size_t help = door.output().rfind("number 5 are operative.");
    ASSERT_GE(door.ReadUntilAny({"\x01"}, help), 0) << "no marker at the start\n" << door.output();
    CallerScreen screen(door.output().substr(0, door.output().find('\x01', help) + 1));
    ExpectText(screen, 6, 3, "number 5 are operative.");
    EXPECT_EQ(screen.Find("\u263a"), std::make_pair(17, 4)) << screen.Dump();
  }
  // Each key's marker is the first character 1 after the key; the screen is
  // read up to it, before any encounter the step may roll.
  auto stepTo = [&](const std::string& key) {
    caller.Type(key);
    size_t from = door.output().size();
    int found = door.ReadUntilAny({"\x01"}, from);
    if (found < 0) return std::string();
    return door.output().substr(0, door.output().find('\x01', from) + 1);
  };
  const std::string first = stepTo("8");
  ASSERT_FALSE(first.empty()) << "no marker after \"8\"\n" << door.output();
  {
    CallerScreen screen(first);
    harness::ScreenCell marker = screen.Cell(16, 4), left = screen.Cell(17, 4);
    EXPECT_EQ(marker.text, "\u263a") << screen.Dump();
    EXPECT_EQ(marker.foreground, 7);
    EXPECT_TRUE(marker.bold);
    EXPECT_EQ(left.text, " ") << screen.Dump();
    EXPECT_EQ(left.background, 0);
  }
  // The first step rolled no encounter (seed 1), so the walk waits for the
  // next key: the marker moves on and the cell it left is floor again.
  ASSERT_EQ(door.output().find("You have encountered", first.size()), std::string::npos)
      << "the first step met a monster";
  const std::string second = stepTo("8");
  ASSERT_FALSE(second.empty()) << "no marker after the second \"8\"\n" << door.output();
  CallerScreen screen(second);
  EXPECT_EQ(screen.Cell(15, 4).text, "\u263a") << screen.Dump();
  EXPECT_EQ(screen.Cell(16, 4).text, " ") << screen.Dump();
  EXPECT_EQ(screen.Cell(17, 4).text, " ") << screen.Dump();
  // The walls around are the map's own.
  for (int row : {15, 16, 17}) EXPECT_EQ(screen.Cell(row, 5).text, map.Cell(row, 5).text);
}
// The castle on each kind of terminal, which answers the start-up probe by
// what it displays: the marker and the arrow are seen, in the bytes that
// terminal can show.
struct GlyphTerminal {
  const char* name;
  harness::TerminalKind kind;
  std::string marker, up;  // as sent
};
void PrintTo(const GlyphTerminal& t, std::ostream* os) { *os << t.name; }

class CastleOnTerminal : public ReturningPlayer, public ::testing::WithParamInterface<GlyphTerminal> {};

TEST_P(CastleOnTerminal, ShowsTheMarkerAndTheArrow) {
  const GlyphTerminal& t = GetParam();
  WriteTextField(Player(), field::kArea, "3");
  CallerScreen map(Screen("screens/3a.ans"));
  const auto arrow = map.Find("\u2191");
  ASSERT_NE(arrow.first, 0) << map.Dump();
  harness::RunOptions options;
  options.cursorReport = [kind = t.kind](const std::string& received) {
    return harness::CursorReportAfter(kind, received);
  };
  Start(options);
  harness::ScriptedCaller caller(door, 15000);
  ASSERT_TRUE(caller.Answer("RipTerm? (y/N): ", "n"));
  ASSERT_TRUE(caller.Answer("to continue... ", "\r"));
  ASSERT_TRUE(caller.Answer("Your selection: ", "M"));
  ASSERT_EQ(caller.Await({"number 5 are operative."}), 0) << door.output();
  caller.Type("8");
  const std::string marker = harness::kEsc + "[16;4f" + harness::kEsc + "[1;37;40m" + t.marker + harness::kEsc + "[0m";
  ASSERT_EQ(caller.Await({marker}), 0) << ::testing::PrintToString(door.output());

  const std::string& out = door.output();
  const size_t afterProbe = out.find(harness::kEsc + "[6n") + 4;
  const std::string sent = out.substr(afterProbe);
  EXPECT_NE(sent.find(t.up), std::string::npos);
  if (t.kind != harness::TerminalKind::Cp437) {
    for (char glyph : {'\x01', '\x10', '\x18', '\x19'})
      EXPECT_EQ(sent.find(glyph), std::string::npos) << int(glyph);
  }
  if (t.kind == harness::TerminalKind::BoardToUtf8) {
    EXPECT_NE(sent.find('\xb0'), std::string::npos);  // the walls, for the board to convert
  }
  CallerScreen screen;
  harness::FeedAs(screen, t.kind, out);
  const std::string shownMarker = t.kind == harness::TerminalKind::BoardToUtf8 ? "@" : "\u263a";
  const std::string shownUp = t.kind == harness::TerminalKind::BoardToUtf8 ? "^" : "\u2191";
  EXPECT_EQ(screen.Cell(16, 4).text, shownMarker) << screen.Dump();
  EXPECT_EQ(screen.Cell(arrow.first, arrow.second).text, shownUp) << screen.Dump();
  for (int row : {15, 16, 17}) EXPECT_EQ(screen.Cell(row, 5).text, map.Cell(row, 5).text) << screen.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, CastleOnTerminal,
    ::testing::Values(GlyphTerminal{"Cp437", harness::TerminalKind::Cp437, "\x01", "\x18"},
                      GlyphTerminal{"BehindAConvertingBoard", harness::TerminalKind::BoardToUtf8, "@", "^"},
                      GlyphTerminal{"Utf8", harness::TerminalKind::Utf8, "\xe2\x98\xba", "\xe2\x86\x91"}),
    [](const auto& info) { return info.param.name; });
}  // namespace
