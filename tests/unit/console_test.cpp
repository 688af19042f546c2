// The local console: the model operations without a terminal, and the view,
// keyboard and shell on a pty standing in for the sysop's terminal.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <tuple>
#include <vector>

#include "game/processstate.h"
#include "harness/harness.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/line.h"
#include "platform/screen.h"

namespace {

const std::string kEnter = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
const std::string kLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
const std::string kMarker = "<<end of output>>";

std::string Ext(uint8_t scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleRestore();
    ResetProcessState();
  }
  void TearDown() override {
    ConsoleRestore();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  void OpenPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
  }

  // What the view wrote to the terminal since the last call: a marker written
  // behind it shows where it ends, so nothing here depends on timing.
  std::string Output() {
    EXPECT_EQ(write(slave_, kMarker.data(), kMarker.size()), static_cast<ssize_t>(kMarker.size()));
    std::string got;
    while (got.size() < kMarker.size() ||
           got.compare(got.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) {
        ADD_FAILURE() << "no marker; got " << got.size() << " bytes";
        return got;
      }
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return got;
      got.append(buf, static_cast<size_t>(n));
    }
    return got.substr(0, got.size() - kMarker.size());
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The next local key, waiting (in poll) until the terminal has delivered it.
  std::string NextKey() {
    for (int i = 0; i < 50 && !LocalKeyWaiting(); ++i) {
      pollfd p{LocalKeyFd(), POLLIN, 0};
      poll(&p, 1, 100);
    }
    return LocalReadKey();
  }

  int master_ = -1, slave_ = -1;
};

// The text of a frame without its control sequences.
std::string Glyphs(const std::string& frame) {
  std::string text;
  for (size_t i = 0; i < frame.size(); ++i) {
    if (frame[i] == '\x1b' && i + 1 < frame.size() && frame[i + 1] == '[') {
      i += 2;
      while (i < frame.size() && !(frame[i] >= 0x40 && frame[i] <= 0x7E)) ++i;
    } else if (frame[i] != '\a') {
      text += frame[i];
    }
  }
  return text;
}

std::string ScreenAsUtf8() {
  std::string text;
  for (int r = 1; r <= ScreenModel::kRows; ++r) text += Cp437ToUtf8(LocalScreen().RowText(r));
  return text;
}

TEST_F(ConsoleTest, SetColorGivesTheAttribute) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {{7, 0, 0x07}, {15, 1, 0x1F}, {0, 7, 0x70}, {14, 4, 0x4E},
               {16 + 4, 0, 0x84}, {31, 7, 0xFF}, {12, 9, 0x1C}};
  for (const Case& c : cases) {
    LocalSetColor(c.fg, c.bg);
    EXPECT_EQ(LocalScreen().attr, c.attr) << c.fg << "," << c.bg;
  }
}

TEST_F(ConsoleTest, ModelWorksWithoutATerminal) {
  EXPECT_FALSE(ConsoleAttached());
  EXPECT_TRUE(LocalScreenKept());
  EXPECT_EQ(LocalKeyFd(), -1);
  EXPECT_FALSE(LocalKeyWaiting());
  RunLocalShell();  // nothing to run it on

  ScreenModel& m = LocalScreen();
  LocalSetWindow(1, 25);
  LocalSetColor(0, 7);
  LocalLocate(24, 1);
  LocalWrite("status");
  LocalPutCell(25, 80, 'T', 0x4E);
  LocalSetWindow(1, 23);
  LocalSetWindow(20, 10);  // bad windows are refused
  LocalSetWindow(0, 23);
  LocalSetWindow(1, 26);
  EXPECT_EQ(m.windowTop, 1);
  EXPECT_EQ(m.windowBottom, 23);
  LocalSetColor(7, 0);
  LocalClearWindow();
  for (int i = 1; i <= 40; ++i) {
    LocalWrite("row " + std::to_string(i));
    LocalNewLine();
  }
  LocalPutCell(0, 1, 'x', 7);  // off the screen: ignored
  LocalPutCell(1, 81, 'x', 7);
  EXPECT_EQ(m.RowText(22).substr(0, 6), "row 40");
  EXPECT_EQ(m.RowText(24).substr(0, 6), "status");
  EXPECT_EQ(m.at(24, 1).attr, 0x70);
  EXPECT_EQ(m.at(25, 80), (Cell{'T', 0x4E}));
  LocalLocate(30, 0);
  EXPECT_EQ(m.row, 25);
  EXPECT_EQ(m.col, 1);
  LocalShowCursor(false);
  EXPECT_FALSE(m.cursorVisible);
  LocalFlush();  // no terminal: nothing to do
}

// With the caller on stdio nothing can ever show the model: every local
// call leaves it as it stood, until the console is given back.
TEST_F(ConsoleTest, CallerOnStdioKeepsNoModel) {
  LocalWrite("before");
  ConsoleAttach(true);
  EXPECT_FALSE(ConsoleAttached());
  EXPECT_FALSE(LocalScreenKept());
  EXPECT_EQ(LocalKeyFd(), -1);
  EXPECT_FALSE(LocalKeyWaiting());
  RunLocalShell();  // nothing to run it on

  const ScreenModel& m = LocalScreen();
  const ScreenModel stood = m;
  LocalWrite("\x1b[1;31;44mafter\x1b[2J\r\n");
  LocalBeep();
  LocalNewLine();
  LocalSetColor(14, 4);
  LocalLocate(10, 10);
  LocalShowCursor(false);
  LocalSetWindow(1, 23);
  LocalClearWindow();
  LocalPutCell(25, 80, 'T', 0x4E);
  LocalFlush();
  EXPECT_EQ(m.cells, stood.cells);
  EXPECT_EQ(std::tie(m.row, m.col, m.attr, m.cursorVisible, m.windowTop, m.windowBottom),
            std::tie(stood.row, stood.col, stood.attr, stood.cursorVisible, stood.windowTop,
                     stood.windowBottom));
  EXPECT_EQ(m.RowText(1).substr(0, 6), "before");

  ConsoleAttach(true);  // asked again: still nobody
  EXPECT_FALSE(LocalScreenKept());
  ConsoleRestore();
  EXPECT_TRUE(LocalScreenKept());
  LocalWrite("\rB");
  EXPECT_EQ(m.RowText(1).substr(0, 7), "Before ");
}

TEST_F(ConsoleTest, PushedKeysComeBackInOrder) {
  LocalPushKey(Ext(scan::kF1 + 9));
  LocalPushKey("a");
  LocalPushKey("");
  EXPECT_TRUE(LocalKeyWaiting());
  EXPECT_EQ(LocalReadKey(), Ext(68));
  EXPECT_EQ(LocalReadKey(), "a");
  EXPECT_EQ(LocalReadKey(), "");
}

TEST_F(ConsoleTest, ViewDrawsEverythingFirstThenOnlyWhatChanged) {
  OpenPty();
  LocalPutCell(1, 1, 0xC4, 0x07);
  LocalPutCell(1, 2, 0x01, 0x1E);
  LocalLocate(1, 3);
  ConsoleAttachFds(slave_, slave_);
  EXPECT_TRUE(ConsoleAttached());
  EXPECT_EQ(Output(), kEnter);

  LocalFlush();
  const std::string frame = Output();
  const std::string start =
      "\x1b[?25l\x1b[1;1H\x1b[0;37;40m\u2500\x1b[0;1;33;44m\u263A\x1b[0;37;40m   ";
  EXPECT_EQ(frame.substr(0, start.size()), start);
  EXPECT_EQ(frame.substr(frame.size() - 12), "\x1b[1;3H\x1b[?25h");
  EXPECT_EQ(Glyphs(frame), ScreenAsUtf8());  // every cell, as UTF-8, never raw CP437
  EXPECT_EQ(frame.find('\xc4'), std::string::npos);

  LocalFlush();
  EXPECT_EQ(Output(), "");

  LocalPutCell(5, 10, 'A', 0x0C);
  LocalFlush();
  EXPECT_EQ(Output(), "\x1b[?25l\x1b[5;10H\x1b[0;1;31;40mA\x1b[1;3H\x1b[?25h");

  LocalLocate(3, 4);
  LocalFlush();
  EXPECT_EQ(Output(), "\x1b[3;4H\x1b[?25h");
  LocalShowCursor(false);
  LocalFlush();
  EXPECT_EQ(Output(), "\x1b[3;4H\x1b[?25l");

  LocalWrite("\x1b[10;79H\x1b[0;35;44m\x1b[5mhi");  // a run of cells, wrapping past 80
  LocalFlush();
  EXPECT_EQ(Output(), "\x1b[?25l\x1b[10;79H\x1b[0;5;35;44mhi\x1b[11;1H\x1b[?25l");

  LocalBeep();
  LocalFlush();
  EXPECT_EQ(Output(), "\a\x1b[11;1H\x1b[?25l");
}

TEST_F(ConsoleTest, RestoreGivesTheTerminalBackOnce) {
  OpenPty();
  termios before{};
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  ConsoleAttachFds(slave_, slave_);
  Output();
  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);

  ConsoleRestore();
  EXPECT_FALSE(ConsoleAttached());
  EXPECT_EQ(Output(), kLeave);
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);

  ConsoleRestore();
  LocalWrite("later");
  LocalFlush();
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(LocalKeyFd(), -1);
}

// A terminal shrunk and grown again has lost cells the view believes
// drawn: after a resize the view draws the whole model again.
TEST_F(ConsoleTest, ResizeRedrawsTheWholeModel) {
  OpenPty();
  LocalWrite("\x1b[20;5Hrows below a small window\x1b[24;1H\x1b[0;30;47m 1 (LOCAL) HOME=Help");
  ConsoleAttachFds(slave_, slave_);
  LocalFlush();
  Output();
  LocalFlush();
  EXPECT_EQ(Output(), "");
  ASSERT_EQ(raise(SIGWINCH), 0);
  LocalFlush();
  const std::string frame = Output();
  EXPECT_EQ(frame.rfind("\x1b[?25l\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(Glyphs(frame), ScreenAsUtf8());
  LocalFlush();
  EXPECT_EQ(Output(), "");
}

// Leaving the alternate screen would take the goodbye with it: the text rows
// are written onto the terminal's own screen, blank rows and row ends left out.
TEST_F(ConsoleTest, RestoreLeavesTheLastScreenReadable) {
  OpenPty();
  ConsoleAttachFds(slave_, slave_);
  LocalWrite("\x1b[3;10H\x1b[1;33mThank you\x1b[5;3H\x1b[0;36mbye\x1b[24;1H\x1b[0;30;47mstatus");
  LocalFlush();
  Output();
  ConsoleRestore();
  EXPECT_EQ(Output(), kLeave + "\x1b[0;37;40m         \x1b[0;1;33;40mThank you\x1b[0m\r\n" +
                          "\x1b[0m\r\n" + "\x1b[0;37;40m  \x1b[0;36;40mbye\x1b[0m\r\n");
}

TEST_F(ConsoleTest, SuspendHandsTheTerminalBackAndResumeRedrawsAll) {
  OpenPty();
  LocalWrite("before");
  ConsoleAttachFds(slave_, slave_);
  LocalFlush();
  Output();

  ConsoleSuspend();
  EXPECT_EQ(Output(), kLeave);
  EXPECT_EQ(LocalKeyFd(), -1);
  termios cooked{};
  ASSERT_EQ(tcgetattr(slave_, &cooked), 0);
  EXPECT_NE(cooked.c_lflag & ICANON, 0u);
  LocalWrite(" while away");
  LocalFlush();
  EXPECT_EQ(Output(), "");

  ConsoleResume();
  EXPECT_EQ(Output(), kEnter);
  LocalFlush();
  const std::string frame = Output();
  EXPECT_EQ(Glyphs(frame), ScreenAsUtf8());
  EXPECT_NE(frame.find("before while away"), std::string::npos);
  EXPECT_EQ(LocalKeyFd(), slave_);
}

TEST_F(ConsoleTest, KeysFromTheTerminal) {
  OpenPty();
  ConsoleAttachFds(slave_, slave_);
  Output();
  EXPECT_FALSE(LocalKeyWaiting());
  Type("a\x1b[A\r\n\x1b[[J\x1bx");
  EXPECT_EQ(NextKey(), "a");
  EXPECT_EQ(NextKey(), Ext(scan::kUp));
  EXPECT_EQ(NextKey(), "\r");
  EXPECT_EQ(NextKey(), Ext(scan::kAltX));
  Type("\x1b");
  EXPECT_EQ(NextKey(), "\x1b");
  EXPECT_FALSE(LocalKeyWaiting());
}

// However it came to be attached, a terminal that is the caller's line
// never gives sysop keys nor gets the view; pushed sysop keys still come.
TEST_F(ConsoleTest, TheCallersLineIsNeverTheSysopsTerminal) {
  OpenPty();
  SerialAttach(slave_, slave_);
  ConsoleAttachFds(slave_, slave_);
  LocalWrite("\xc4\xc4 sysop only");
  LocalFlush();
  Type("\x1b[15~");
  EXPECT_FALSE(LocalKeyWaiting());
  EXPECT_EQ(LocalKeyFd(), -1);
  RunLocalShell();  // nothing to run it on
  EXPECT_EQ(Output(), "");
  LocalPushKey(Ext(scan::kF1 + 4));
  EXPECT_EQ(LocalReadKey(), Ext(scan::kF1 + 4));
  SerialClose();
}

TEST_F(ConsoleTest, AHungUpTerminalIsLeftAlone) {
  OpenPty();
  ConsoleAttachFds(slave_, slave_);
  Output();
  close(master_);
  master_ = -1;
  EXPECT_FALSE(LocalKeyWaiting());
  EXPECT_EQ(LocalKeyFd(), -1);  // nobody waits on a dead terminal
  LocalWrite("still here");
  LocalFlush();  // write errors are the view's problem, not the session's
  EXPECT_EQ(LocalScreen().RowText(1).substr(0, 10), "still here");
}

TEST_F(ConsoleTest, ShellRunsOnTheTerminalInCookedMode) {
  OpenPty();
  harness::ScratchDirectory dir;
  const std::string script = dir.path() + "/shell";
  const std::string mark = dir.path() + "/mark";
  harness::WriteBytes(script,
                      "#!/bin/sh\n"
                      "if [ -t 0 ] && [ -t 1 ] && [ -t 2 ]; then echo tty > \"$MRW_MARK\"; fi\n"
                      "stty -a >> \"$MRW_MARK\"\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  setenv("SHELL", script.c_str(), 1);
  setenv("MRW_MARK", mark.c_str(), 1);

  ConsoleAttachFds(slave_, slave_);
  Output();
  RunLocalShell();
  const std::string around = Output();
  const size_t left = around.find(kLeave);  // after the last frame before the shell
  ASSERT_NE(left, std::string::npos);
  EXPECT_EQ(around.substr(left + kLeave.size()), kEnter);

  const std::string seen = harness::ReadBytes(mark);
  EXPECT_EQ(seen.substr(0, 4), "tty\n");
  EXPECT_NE(seen.find(" icanon"), std::string::npos);
  EXPECT_NE(seen.find(" echo"), std::string::npos);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & ICANON, 0u);  // the view is back
}

}  // namespace
