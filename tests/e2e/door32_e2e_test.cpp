// Logons from a DOOR32.SYS as today's boards make them: the caller on an
// inherited socket descriptor (stdin/stdout /dev/null), a stdio board's
// handle 0 on a pty, a handle that is no socket, and a local logon (on a
// pty, without one, and WWIV's on the caller's socket).
#include <gtest/gtest.h>

#include "harness/harness.h"

namespace {
using harness::DoorRun;
using harness::RunOptions;

constexpr int kSocketFd = 5;

std::string Door32(int commType, int handle) {
  return std::to_string(commType) + "\r\n" + std::to_string(handle) +
         "\r\n38400\r\nMystic 1.12 A48\r\n17\r\nJohn Smith\r\nJohnny\r\n100\r\n45\r\n1\r\n3\r\n";
}

class Door32Logon : public ::testing::Test {
 protected:
  void Prepare(int commType, int handle) {
    door.CopyGameData();
    door.WriteConfig("DOOR32.SYS");
    dropFile = Door32(commType, handle);
    door.WriteFile("DOOR32.SYS", dropFile);
  }
  // Nothing is written back and nothing went wrong.
  void ExpectCleanEnd() {
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.ReadFile("DOOR32.SYS"), dropFile);
    EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  }
  // A caller on the socket handed over at kSocketFd plays to London and quits.
  void PlayOnTheInheritedSocket(int commType) {
    Prepare(commType, kSocketFd);
    RunOptions options;
    options.inheritedSocketFd = kSocketFd;
    door.Start({"DOOR.CFG"}, options);
    harness::PlayToLondonAndQuit(door);
    door.ReadUntil("reloads.");
    EXPECT_TRUE(door.Saw("Welcome to London.")) << door.output();
    EXPECT_GE(door.ansiRequests(), 1);  // probed and answered on the socket
    ExpectCleanEnd();
  }
  DoorRun door;
  std::string dropFile;
};

TEST_F(Door32Logon, CallerOnTheInheritedSocket) { PlayOnTheInheritedSocket(2); }

TEST_F(Door32Logon, HangUpOnTheSocketEndsTheDoor) {
  Prepare(2, kSocketFd);
  RunOptions options;
  options.inheritedSocketFd = kSocketFd;
  options.answerAnsi = false;
  door.Start({"DOOR.CFG"}, options);
  door.ReadUntil(harness::kEsc + "[6n");
  door.HangUp();
  ExpectCleanEnd();
}

class Door32StdioHandle : public Door32Logon, public ::testing::WithParamInterface<int> {};

TEST_P(Door32StdioHandle, FallsBackToStandardInputOutput) {
  Prepare(2, GetParam());
  door.Start({"DOOR.CFG"});
  harness::PlayToLondonAndQuit(door);
  door.ReadUntil("reloads.");
  EXPECT_TRUE(door.Saw("Welcome to London."));
  ExpectCleanEnd();
}
// 9: a descriptor that is not open in the door.
INSTANTIATE_TEST_SUITE_P(Handles, Door32StdioHandle, ::testing::Values(0, -1, 9));

TEST_F(Door32Logon, DeadHandleAndNoStdioEndsWithoutHanging) {
  Prepare(2, 9);
  RunOptions options;
  options.noLine = true;
  door.Start({"DOOR.CFG"}, options);
  ExpectCleanEnd();
}

TEST_F(Door32Logon, CommTypeZeroIsALocalLogonOnThePty) {
  Prepare(0, 0);
  door.Start({"DOOR.CFG"});
  harness::PlayToLondonAndQuit(door);
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.ansiRequests(), 0);  // no line, so no probe
  ExpectCleanEnd();
}

// WWIV's socket chains on Linux write comm type 0 with the caller's socket.
TEST_F(Door32Logon, CommTypeZeroOnAConnectedSocketIsTheCaller) { PlayOnTheInheritedSocket(0); }

// Nobody can play a local logon without a terminal: it ends at once.
TEST_F(Door32Logon, LocalLogonWithoutATerminalEndsAtOnce) {
  Prepare(0, 0);
  RunOptions options;
  options.noLine = true;
  options.clockGraceMs = 60000;  // a wait for a key would outlast the test's deadline
  door.Start({"DOOR.CFG"}, options);
  ExpectCleanEnd();
  EXPECT_NE(door.errors().find("a local logon needs a terminal"), std::string::npos)
      << door.errors();
}

TEST_F(Door32Logon, GarbageIsTrappedWithTheReadersLocation) {
  door.WriteConfig("DOOR32.SYS");
  door.WriteFile("DOOR32.SYS", "telnet" + Door32(2, 5).substr(1));
  door.Start({"DOOR.CFG"}, harness::OnSocket());
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ErrorLogLine(), "Lintel: ERROR #  13  in Line 32  ON 03-15-2024 AT hh:mm:ss");
}
}  // namespace
