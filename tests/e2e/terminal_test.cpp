// What the caller sees, rendered by a real terminal emulator (libvterm) from
// the bytes the door sent: the title, London with its status panel figures
// in their cells, a shop's list, the goodbye.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "harness/harness.h"
#include "harness/terminal.h"

namespace {
using harness::CallerScreen;
using harness::DoorRun;

class CallerTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    door.CopyGameData();
    harness::CopyBuiltDataTo(door.dir());
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys();
    door.Start({"DOOR.CFG", "/FD"});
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
  ExpectText(screen, 4, 1, "(1)    Tent                      200");
  ExpectText(screen, 5, 1, "(2)    Compass                   150");
  ExpectText(screen, 11, 1, "(8)    Rope                      80");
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
}  // namespace
