// Whole remote sessions on a pty or a socket: a new caller plays to London
// and quits; the probe answered or not, the goodbye texts, the drop file
// written back (also after a hang-up, in its own letter case and line end),
// and a write-back that fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "harness/harness.h"

namespace {
using harness::DoorRun;
using harness::DoorSysCaller;
using harness::kEsc;
using harness::OnSocket;
using harness::RunOptions;
using harness::WithLine;

TEST(TrappedStartOnADevice, MissingSerialDeviceIsDeviceUnavailable) {
  DoorRun door;
  door.WriteConfig("DOOR.SYS");
  door.WriteDoorSys();
  std::string dropFile = door.ReadFile("DOOR.SYS");
  RunOptions options = OnSocket();
  options.env = {{"COM1", door.PathOf("no-such-device")}};
  door.Start({"DOOR.CFG"}, options);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ErrorLogLine(), "Lintel: ERROR #  68  in Line 0  ON 03-15-2024 AT hh:mm:ss");
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), dropFile);
}

// A remote DOOR.SYS session on a pty, as a Linux board starts a native door.
class RemoteSession : public ::testing::Test {
 protected:
  void SetUp() override {
    door.CopyGameData();
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys(caller);
  }
  DoorRun door;
  DoorSysCaller caller;
};

TEST_F(RemoteSession, NewCallerPlaysToLondonQuitsAndTheDropFileComesBack) {
  door.Start({"DOOR.CFG", "/FD"});
  harness::PlayToLondonAndQuit(door);
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_GE(door.ansiRequests(), 1);
  EXPECT_TRUE(door.Saw("[2;3f" + kEsc + "[1;33;40mWelcome to London." + kEsc + "[0m"))
      << door.output();
  EXPECT_TRUE(door.Saw(";25f" + kEsc + "[1;33;40mThank you for using " + kEsc + "[0m" + kEsc +
                       "[1;31;40mMorrowvane" + kEsc + "[0m" + kEsc + "[1;33;40m" + kEsc + "[0m"))
      << door.output();
  EXPECT_TRUE(door.Saw(";22f" + kEsc + "[1;36;40mPlease wait while " + kEsc + "[0m" + kEsc +
                       "[1;35;40mTest BBS" + kEsc + "[0m" + kEsc + "[1;36;40m reloads." + kEsc +
                       "[0m"))
      << door.output();
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), harness::JoinLines(WithLine(harness::DoorSysLines(caller), 19, "30")));
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
  EXPECT_EQ(door.errors(), "");
  // The new player's file (the alias kept) and the day's paper.
  EXPECT_EQ(door.ReadFile("users/MITH1234.dat").substr(0, 8), std::string("\x06\0Johnny", 8));
  EXPECT_NE(door.ReadFile("tdynews.ans").find("Rumours of dracula"), std::string::npos);
  EXPECT_EQ(door.ReadFile("dayinfo.dat"), "03-15-2024\r\n");
}

TEST_F(RemoteSession, SilentTerminalGetsPlainCentredGoodbyeAndTheTimeLeftAsLastComputed) {
  RunOptions options;
  options.clock = "2024-03-15 23:59:58";
  options.answerAnsi = false;  // the two probes take the clock past midnight
  options.clockGraceMs = 300;  // nothing is on its way
  door.Start({"DOOR.CFG", "/FD"}, options);
  // No RipTerm answer, no override of the ANSI warning: the call ends.
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ansiRequests(), 2);
  EXPECT_TRUE(door.Saw("You can't play this without ANSI!")) << door.output();
  const std::string goodbye = "\r\n" + std::string(25, ' ') + "Thank you for using Morrowvane\r\n\r\n" +
                              std::string(22, ' ') + "Please wait while Test BBS reloads. \r\n";
  const std::string& out = door.output();
  ASSERT_GE(out.size(), goodbye.size());
  EXPECT_EQ(out.substr(out.size() - goodbye.size()), goodbye) << out;
  // The time accounts were last brought up to date at 00:01:00, by the
  // status redraw during the ANSI question: two door minutes (23:59-00:01).
  EXPECT_EQ(door.ReadFile("DOOR.SYS"),
            harness::JoinLines(WithLine(WithLine(harness::DoorSysLines(caller), 18, "1680"), 19, "28")));
}

TEST_F(RemoteSession, OverASocket) {
  door.Start({"DOOR.CFG", "/FD"}, OnSocket());
  harness::PlayToLondonAndQuit(door);
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.Saw("Thank you for using ")) << door.output();
  EXPECT_EQ(door.ReadFile("DOOR.SYS"),
            harness::JoinLines(WithLine(harness::DoorSysLines(caller), 19, "30")));
}

// A board that copies the line a few bytes at a time and stops as soon as
// the door's process is gone still passes on the whole goodbye.
TEST(SlowBoard, GetsTheWholeGoodbyeBeforeTheDoorEnds) {
  for (bool socket : {false, true}) {
    SCOPED_TRACE(socket ? "socket" : "pty");
    DoorRun door;
    door.CopyGameData();
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys();
    RunOptions options;
    options.socket = socket;
    door.Start({"DOOR.CFG", "/FD"}, options);
    harness::PlayToLondon(door);
    const size_t quitAt = door.output().size();
    door.Send("Q");
    door.ReadSlowlyWhileRunning(16, 5);
    EXPECT_EQ(door.Wait(), 0);
    const std::string goodbye =
        kEsc + "[8;44f" + kEsc + "[1;33;40mQ" + kEsc + "[0m\r\n" + kEsc + "[1;37;40m" + kEsc +
        "[2J\r\n" + kEsc + "[2;25f" + kEsc + "[1;33;40mThank you for using " + kEsc + "[0m" +
        kEsc + "[1;31;40mMorrowvane" + kEsc + "[0m" + kEsc + "[1;33;40m" + kEsc + "[0m\r\n\r\n" +
        kEsc + "[4;22f" + kEsc + "[1;36;40mPlease wait while " + kEsc + "[0m" + kEsc +
        "[1;35;40mTest BBS" + kEsc + "[0m" + kEsc + "[1;36;40m reloads." + kEsc + "[0m" + kEsc +
        "[4;57f" + kEsc + "[1;37;40m " + kEsc + "[0m\r\n";
    EXPECT_EQ(door.output().substr(quitAt), goodbye);
  }
}

TEST_F(RemoteSession, HangUpDuringTheProbeStillWritesTheDropFileBack) {
  for (bool socket : {false, true}) {
    SCOPED_TRACE(socket ? "socket" : "pty");
    door.WriteDoorSys(caller);
    RunOptions options;
    options.socket = socket;
    options.answerAnsi = false;
    door.Start({"DOOR.CFG", "/FD"}, options);
    door.ReadUntil(kEsc + "[6n");
    door.HangUp();
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.ReadFile("DOOR.SYS"),
              harness::JoinLines(WithLine(harness::DoorSysLines(caller), 19, "30")));
    EXPECT_FALSE(door.Exists("LINTEL.ERR"));
  }
}

// Without /FD the caller is on the serial device COM1 names, and the door's
// own terminal is the sysop's screen.
TEST_F(RemoteSession, OnASerialDeviceWithTheSysopWatching) {
  RunOptions options;
  options.serialDevice = true;
  door.Start({"DOOR.CFG"}, options);
  harness::PlayToLondonAndQuit(door);
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_GE(door.ansiRequests(), 1);
  EXPECT_TRUE(door.Saw("Thank you for using ")) << door.output();
  // The status line is the sysop's alone.
  EXPECT_TRUE(door.console().find("(38400E) JOHN SMITH") != std::string::npos)
      << ::testing::PrintToString(door.console());
  EXPECT_FALSE(door.Saw("(38400E) JOHN SMITH")) << door.output();
  EXPECT_TRUE(door.console().find("Thank you for using ") != std::string::npos);
  EXPECT_EQ(door.ReadFile("DOOR.SYS"),
            harness::JoinLines(WithLine(harness::DoorSysLines(caller), 19, "30")));
}

TEST_F(RemoteSession, FossilWithoutAConnection) {
  RunOptions options;
  options.noLine = true;
  door.Start({"DOOR.CFG", "/FD"}, options);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ReadFile("DOOR.SYS"),
            harness::JoinLines(WithLine(harness::DoorSysLines(caller), 19, "30")));
}

TEST(DropFileOnDisk, LowerCaseNameFoundAndRewrittenInPlace) {
  DoorRun door;
  DoorSysCaller caller;
  door.CopyGameData();
  door.WriteDoorSys(caller, "door.sys");
  door.WriteConfig(door.dir() + "/door.sys");  // the door upper-cases the path
  door.Start({"door.cfg", "/fd"}, OnSocket());
  harness::PlayToLondonAndQuit(door);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_FALSE(door.Exists("DOOR.SYS"));
  EXPECT_EQ(door.ReadFile("door.sys"),
            harness::JoinLines(WithLine(harness::DoorSysLines(caller), 19, "30")));
}

TEST(DropFileOnDisk, LfOnlyComesBackLfOnly) {
  DoorRun door;
  DoorSysCaller caller;
  door.CopyGameData();
  door.WriteDoorSys(caller, "DOOR.SYS", "\n");
  door.WriteConfig("DOOR.SYS");
  door.Start({"DOOR.CFG", "/FD"}, OnSocket());
  harness::PlayToLondonAndQuit(door);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ReadFile("DOOR.SYS"),
            harness::JoinLines(WithLine(harness::DoorSysLines(caller), 19, "30"), "\n"));
}

TEST(DropFileOnDisk, LocalLogonIsWrittenBackWithoutTouchingTheLine) {
  DoorRun door;
  DoorSysCaller caller;
  caller.port = "COM0:";
  door.CopyGameData();
  door.WriteDoorSys(caller);
  door.WriteConfig("DOOR.SYS");
  // No terminal for a local keyboard either: the call ends at once, with
  // no time used. Without /FD: with it, stdio would be the caller's line.
  door.Start({"DOOR.CFG"}, OnSocket());
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.output(), "");
  EXPECT_EQ(door.ReadFile("DOOR.SYS"),
            harness::JoinLines(WithLine(harness::DoorSysLines(caller), 19, "30")));
  EXPECT_NE(door.errors().find("a local logon needs a terminal"), std::string::npos)
      << door.errors();
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
}

// The drop file turns into a directory while the door runs (so that root,
// who ignores permission bits, meets a write that fails too).
TEST(DropFileOnDisk, WriteBackThatFailsIsTrapped) {
  DoorRun door;
  door.CopyGameData();
  door.WriteDoorSys();
  door.WriteConfig("DOOR.SYS");
  door.Start({"DOOR.CFG", "/FD"}, OnSocket());
  harness::PlayToLondon(door);
  std::filesystem::remove(door.PathOf("DOOR.SYS"));
  std::filesystem::create_directory(door.PathOf("DOOR.SYS"));
  door.Send("Q");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ErrorLogLine(), "Lintel: ERROR #  75  in Line 0  ON 03-15-2024 AT hh:mm:ss");
  EXPECT_TRUE(std::filesystem::is_directory(door.PathOf("DOOR.SYS")));
}

}  // namespace
