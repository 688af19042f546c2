// Start-up's pure pieces: the command line, the drop-file path and its
// format code, the banner font, the clock helpers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "door/banner.h"
#include "door/dostime.h"
#include "door/startup.h"
#include "dropfile/dropfile.h"
#include "platform/clock.h"

namespace {

struct CommandLineCase {
  const char* line;
  const char* irqEnv;
  const char* configPath;
  bool local;
  int useFossil;
  int irq;
};

TEST(ParseCommandLine, Table) {
  const CommandLineCase cases[] = {
      {"LOCAL", nullptr, "LOCAL", true, 0, 0},
      {"c:\\doors\\game.cfg LOCAL", nullptr, "C:\\DOORS\\GAME.CFG", true, 0, 0},
      {"local", nullptr, "LOCAL", true, 0, 0},
      {"   door.cfg /fd", nullptr, "DOOR.CFG", false, 1, 0},
      {"/FD", nullptr, "/FD", false, 1, 0},
      {"GAME.CFG /5", nullptr, "GAME.CFG", false, 0, 5},
      {"GAME.CFG /15 /FD", nullptr, "GAME.CFG", false, 1, 15},
      {"GAME.CFG /%IRQ%", "7", "GAME.CFG", false, 0, 7},
      {"GAME.CFG /%irq%", nullptr, "GAME.CFG", false, 0, 0},
      {"GAME.CFG /%IRQ%", "seven", "GAME.CFG", false, 0, 0},
      {"GAME.CFG *%IRQ%", "3", "GAME.CFG", false, 0, 3},
      {"GAME.CFG %IRQ%", "3", "GAME.CFG", false, 0, 0},  // no "/" or "*": no IRQ
      {"42*", nullptr, "42*", false, 0, 42},               // "*" alone: the line's first two
      {"GAME.CFG", nullptr, "GAME.CFG", false, 0, 0},
      {"", nullptr, "", false, 0, 0},
      {"GAME.CFG /", nullptr, "GAME.CFG", false, 0, 0},
      // Only the words themselves: paths that merely contain them do not count.
      {"/usr/local/door.cfg /FD", nullptr, "/USR/LOCAL/DOOR.CFG", false, 1, 0},
      {"/srv/fdoors/x.cfg", nullptr, "/SRV/FDOORS/X.CFG", false, 0, 0},
      {"/srv/LOCALE.CFG", nullptr, "/SRV/LOCALE.CFG", false, 0, 0},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    CommandLineChoice choice = ParseCommandLine(c.line, c.irqEnv);
    EXPECT_EQ(choice.configPath, c.configPath);
    EXPECT_EQ(choice.local, c.local);
    EXPECT_EQ(choice.useFossil, c.useFossil);
    EXPECT_EQ(choice.irq, c.irq);
  }
}

class DropFilePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) unsetenv(name);
  }
  void TearDown() override { SetUp(); }
  static constexpr const char* kNames[] = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};
};

TEST_F(DropFilePathTest, TrimmedUpperCasedTokensReplacedOnce) {
  setenv("PCBDRIVE", "c:", 1);
  setenv("PCBDIR", "\\pcb\\", 1);
  setenv("PCBNODE", "3", 1);
  setenv("WCNODEID", "7", 1);
  EXPECT_EQ(ExpandDropFilePath("  %pcbdrive%%PCBDIR%node%PCBNODE%\\pcboard.sys  "),
            "c:\\pcb\\NODE3\\PCBOARD.SYS");
  EXPECT_EQ(ExpandDropFilePath("%PCBDRIVE%%PCBDRIVE%DOOR.SYS"), "c:%PCBDRIVE%DOOR.SYS");
  EXPECT_EQ(ExpandDropFilePath("/bbs/node%WCNODEID%/door.sys"), "/BBS/NODE7/DOOR.SYS");
}

TEST_F(DropFilePathTest, UnsetVariablesBecomeEmpty) {
  EXPECT_EQ(ExpandDropFilePath("%PCBDRIVE%%PCBDIR%PCBOARD.SYS"), "PCBOARD.SYS");
}

TEST(DropTypeForPath, Table) {
  const std::pair<const char*, int> cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", drop::kPcboardSys},
      {"C:\\PCB\\USERS.SYS", drop::kUsersSys},
      {"/bbs/node1/door.sys", drop::kDoorSys},
      {"CALLINFO.BBS", drop::kCallinfo},
      {"C:\\RA\\DORINFO1.DEF", drop::kDorinfo},
      {"C:\\RA\\DORINFO12.DEF", 0},  // DORINFO begins 13 from the end
      {"DORINFO.X", drop::kDorinfo},
      {"C:\\DORINFO\\NODE1\\X.DEF", 0},  // outside the last 12 characters
      {"C:\\SF\\SFDOORS.DAT", drop::kSfdoors},
      {"C:\\WWIV\\USERINFO.DAT", drop::kUserinfo},
      {"C:\\GT\\GTUSER.BBS", drop::kGtuser},
      {"C:\\TRI\\TRIBBS.SYS", drop::kTribbs},
      {"C:\\BBS\\DOOR32.SYS", drop::kDoor32},
      {"/sbbs/node1/door32.sys", drop::kDoor32},
      {"DOOR33.SYS", 0},
      {"", 0},
      {"SYS", 0},
  };
  for (const auto& [path, code] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(DropTypeForPath(path), code);
  }
}

TEST(BannerGlyph, PrintableAsciiDrawnOthersBlank) {
  for (int ch = 33; ch <= 126; ++ch) {
    const uint8_t* rows = BannerGlyph(static_cast<uint8_t>(ch));
    int ink = 0;
    for (int r = 0; r < 8; ++r) ink |= rows[r];
    EXPECT_NE(ink, 0) << "character " << ch << " has no pixels";
  }
  for (int ch : {0, 31, 32, 127, 219, 255}) {
    const uint8_t* rows = BannerGlyph(static_cast<uint8_t>(ch));
    for (int r = 0; r < 8; ++r) EXPECT_EQ(rows[r], 0) << "character " << ch;
  }
  // Distinct letters look distinct.
  for (int a = 'A'; a <= 'Z'; ++a)
    for (int b = a + 1; b <= 'Z'; ++b)
      EXPECT_NE(std::string(reinterpret_cast<const char*>(BannerGlyph(a)), 8),
                std::string(reinterpret_cast<const char*>(BannerGlyph(b)), 8))
          << char(a) << char(b);
}

TEST(ClockHelpers, SecondsSinceMidnightAndDelay) {
  ClockSetTest({2024, 3, 15, 23, 59, 58});
  EXPECT_EQ(SecondsSinceMidnight(), 23 * 3600 + 59 * 60 + 58);
  int64_t before = ClockMillis();
  DelaySeconds(0);
  EXPECT_EQ(ClockMillis(), before);
  DelaySeconds(1);
  EXPECT_NEAR(static_cast<double>(ClockMillis() - before), 18 * 1000 / 18.2, 2.0);
  ClockUseReal();
}

}  // namespace
