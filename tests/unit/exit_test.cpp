// The exit: the LINTEL.ERR lines, the error names, the centring pad of the
// goodbye texts, and ExitDoor, TrapReport and RunDoor run in this process.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <new>

#include "door/exit.h"
#include "door/session.h"
#include "dropfile/dropfile.h"
#include "game/processstate.h"
#include "harness/harness.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/screen.h"

namespace {

TEST(ErrorLog, TrapLineForm) {
  EXPECT_EQ(TrapLogLine(53, 50, "03-15-2024", "10:00:00"),
            "Lintel: ERROR #  53  in Line 50  ON 03-15-2024 AT 10:00:00");
  EXPECT_EQ(TrapLogLine(62, 0, "12-31-1999", "23:59:59"),
            "Lintel: ERROR #  62  in Line 0  ON 12-31-1999 AT 23:59:59");
  EXPECT_EQ(TrapLogLine(-1, -20, "01-01-2000", "00:00:00"),
            "Lintel: ERROR # -1  in Line-20  ON 01-01-2000 AT 00:00:00");
}

TEST(ErrorLog, ExitLineForm) {
  EXPECT_EQ(ExitLogLine(61, 7, "03-15-2024", "10:00:00"),
            "Lintel: ERROR #  61  AT LINE  7  ON 03-15-2024 AT 10:00:00");
  EXPECT_EQ(ExitLogLine(-5, -1, "03-15-2024", "10:00:00"),
            "Lintel: ERROR # -5  AT LINE -1  ON 03-15-2024 AT 10:00:00");
}

TEST(ErrorName, KnownAndUnknown) {
  const std::pair<int, const char*> cases[] = {
      {1, "NEXT without FOR"},   {5, "Illegal Function Call"}, {7, "Out of Memory"},
      {53, "File not found"},    {61, "Disk Full"},            {62, "Input Past End"},
      {75, "Path/File access error"}, {76, "Path not found"},
      {0, "Undefined error"},    {8, "Undefined error"},       {77, "Undefined error"},
      {-1, "Undefined error"},   {32767, "Undefined error"},
  };
  for (const auto& [number, name] : cases) EXPECT_STREQ(ErrorName(number), name) << number;
}

TEST(CentringPad, HalvesGoToTheEvenNeighbour) {
  const std::pair<size_t, int> cases[] = {
      {0, 40},  {10, 35}, {29, 26},  // 25.5 -> 26
      {31, 24},                      // 24.5 -> 24
      {30, 25}, {77, 2},             // 1.5 -> 2
      {78, 1},  {79, 1}, {200, 1},   // at most 78 counted
  };
  for (const auto& [length, pad] : cases) EXPECT_EQ(CentringPad(length), pad) << length;
}

}  // namespace

// ExitDoor and TrapReport in this process, the caller on a socketpair.
namespace {

class ExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ClockSetTest({2024, 3, 15, 10, 0, 0});
    session.programName = "Morrowvane";
    session.bbsName = "  Test BBS ";
    session.localDisplay = -1;
  }
  void TearDown() override {
    if (SerialIsOpen()) SerialClose();
    for (int fd : pair_)
      if (fd >= 0) close(fd);
    ClockUseReal();
  }
  // A remote session whose caller is the other end of a socketpair.
  void Remote(int16_t ansi) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
    SerialAttach(pair_[0], pair_[0]);
    session.localMode = 0;
    session.ansi = ansi;
    session.color = -1;
    runtime.carrierArmed = true;
  }
  std::string CallerReceived() {
    SerialFlush();
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(pair_[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) text.append(buffer, n);
    return text;
  }
  void DoorSysSession() {
    session.dropType = drop::kDoorSys;
    session.dropFilePath = "DOOR.SYS";
    session.userName = "JOHN SMITH";
    session.timeLeftNow = 12;
  }
  template <typename F>
  void ExpectEnd(F f) {
    try {
      f();
      ADD_FAILURE() << "returned";
    } catch (const SessionEnd& end) {
      EXPECT_EQ(end.exitCode, 0);
    }
  }
  harness::ScratchDirectory dir_;
  int pair_[2] = {-1, -1};
};

TEST_F(ExitTest, PlainCallerGetsThePaddedGoodbyeAndTheDropFileIsWritten) {
  Remote(0);
  DoorSysSession();
  ExpectEnd([] { ExitDoor("y"); });
  EXPECT_EQ(CallerReceived(), "\r\n" + std::string(25, ' ') + "Thank you for using Morrowvane\r\n\r\n" +
                                  std::string(22, ' ') + "Please wait while Test BBS reloads. \r\n");
  std::vector<std::string> lines = harness::SplitLines(dir_.Read("DOOR.SYS"));
  ASSERT_GE(lines.size(), 19u);
  EXPECT_EQ(lines[9], "JOHN SMITH");
  EXPECT_EQ(lines[18], "12");
  EXPECT_FALSE(SerialIsOpen());
}

TEST_F(ExitTest, ModeNSaysNothing) {
  Remote(-1);
  DoorSysSession();
  ExpectEnd([] { ExitDoor("N"); });
  EXPECT_EQ(CallerReceived(), "");
  EXPECT_NE(dir_.Read("DOOR.SYS"), "");
}

TEST_F(ExitTest, CommandLineLocalWritesNothingBack) {
  runtime.commandLineLocal = true;
  session.localMode = 1;
  DoorSysSession();
  ExpectEnd([] { ExitDoor("Y"); });
  EXPECT_EQ(dir_.Read("DOOR.SYS"), "");
  bool found = false;
  for (int r = 1; r <= 25; ++r)
    found = found || LocalScreen().RowText(r).rfind("Returning you to DOS", 0) == 0;
  EXPECT_TRUE(found);
}

TEST_F(ExitTest, PendingErrorIsLogged) {
  session.localMode = 1;
  session.dropType = drop::kGtuser;  // writes nothing
  runtime.pendingErrorNumber = 61;
  runtime.pendingErrorLocation = 12;
  ExpectEnd([] { ExitDoor("N"); });
  EXPECT_EQ(dir_.Read("LINTEL.ERR"),
            "Lintel: ERROR #  61  AT LINE  12  ON 03-15-2024 AT 10:00:00\r\n");
}

// The hang-up is noticed while the goodbye goes out; CarrierLost's own
// ExitDoor("N") ends the program, once.
TEST_F(ExitTest, HangUpDuringTheGoodbyeEndsThroughCarrierLost) {
  Remote(-1);
  DoorSysSession();
  close(pair_[1]);
  pair_[1] = -1;
  ExpectEnd([] { ExitDoor("Y"); });
  EXPECT_TRUE(runtime.inCarrierLost);
  EXPECT_NE(dir_.Read("DOOR.SYS"), "");
}

TEST_F(ExitTest, TrapReportDrawsTheBannerAndAppendsItsLine) {
  AppendTextLine("LINTEL.ERR", "earlier line");
  ExpectEnd([] { TrapReport(53, 50); });
  EXPECT_EQ(dir_.Read("LINTEL.ERR"),
            "earlier line\r\nLintel: ERROR #  53  in Line 50  ON 03-15-2024 AT 10:00:01\r\n");
  const ScreenModel& screen = LocalScreen();
  // "E" of "ERROR!" has its top row full: eight "#" from column 20.
  for (int c = 20; c < 28; ++c) EXPECT_EQ(screen.at(8, c), (Cell{'#', 207})) << c;
  EXPECT_EQ(screen.RowText(20).substr(19, 31), "File not found  Aborting.......");
  EXPECT_EQ(screen.at(20, 20).attr, 12 | 0x80);
  EXPECT_EQ(screen.at(20, 36).attr & 0x0F, 15);
  EXPECT_EQ(dir_.Read("DOOR.SYS"), "");
}

TEST_F(ExitTest, TrapReportEndsEvenWhenTheLogCannotBeWritten) {
  std::filesystem::create_directory("LINTEL.ERR");
  ExpectEnd([] { TrapReport(61, 3); });
  EXPECT_TRUE(std::filesystem::is_directory("LINTEL.ERR"));
}

void Throws(int number) { throw DoorError(number, 44, "test"); }
void ThrowsBadAlloc() { throw std::bad_alloc(); }
void Ends() { throw SessionEnd{0}; }

TEST_F(ExitTest, RunDoorTrapsEveryWayOut) {
  const std::pair<void (*)(), const char*> cases[] = {
      {[] { Throws(62); }, "Lintel: ERROR #  62  in Line 44  ON"},
      {ThrowsBadAlloc, "Lintel: ERROR #  7  in Line 0  ON"},
      {[] { throw std::runtime_error("odd"); }, "Lintel: ERROR #  5  in Line 0  ON"},
      {Ends, nullptr},
  };
  char name[] = "morrowvane";
  char* argv[] = {name, nullptr};
  for (const auto& [entry, line] : cases) {
    std::filesystem::remove("LINTEL.ERR");
    EXPECT_EQ(RunDoor(1, argv, entry), 0);
    std::string log = dir_.Read("LINTEL.ERR");
    if (line == nullptr)
      EXPECT_EQ(log, "");
    else
      EXPECT_EQ(log.rfind(line, 0), 0u) << log;
  }
}

}  // namespace
