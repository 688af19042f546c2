// The game's own ends through the real binary: a damaged player file and the
// game's error notice, each ending the call cleanly.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/harness.h"

namespace {
using harness::DoorRun;

class GameEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    door.CopyGameData();
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys();
  }
  // A player file for JOHN SMITH / 555-1234 whose records are these bytes.
  void WritePlayer(const std::string& bytes) { door.WriteFile("users/MITH1234.dat", bytes); }
  // Answers the start-up questions up to the first key at the title.
  void PlayPastTheTitle() {
    door.ReadUntil("RipTerm? (y/N): ");
    door.Send("n");
    door.ReadUntil("to continue...");
    usleep(50000);
    door.Send("\r");
  }
  DoorRun door;
};

std::string Record(const std::string& value) {
  std::string record(128, '\0');
  record[0] = static_cast<char>(value.size());
  record.replace(2, value.size(), value);
  return record;
}

TEST_F(GameEnds, AreaOutsideTheQuestEndsWithTheFatalNotice) {
  std::string file = Record("Johnny") + Record("6");
  for (int n = 3; n <= 21; ++n) file += std::string(128, '\0');
  WritePlayer(file);
  door.Start({"DOOR.CFG", "/FD"});
  PlayPastTheTitle();
  door.ReadUntil("Fatal error.");
  usleep(50000);
  door.Send("x");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.Saw("\x1b[10;18f\x1b[1;32;40mFatal error. Tell sysop to reset game or call the "
                       "maintainers."))
      << door.output();
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
}

TEST_F(GameEnds, TruncatedPlayerFileGoesThroughTheErrorNotice) {
  WritePlayer(Record("Johnny") + "\x01");
  door.Start({"DOOR.CFG", "/FD"});
  PlayPastTheTitle();
  door.ReadUntil("Tell yer sysop dude please.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.Saw("\x1b[13;1f\x1b[1;32;40mThere was an error trapped in the game. You will be "
                       "returned to the BBS soon."))
      << door.output();
  EXPECT_TRUE(door.Saw("\x1b[14;1f\x1b[1;32;40mTell yer sysop dude please.")) << door.output();
  EXPECT_FALSE(door.Saw("There is an Error in Morrowvane"));  // the sysop's lines stay local
  EXPECT_EQ(door.ErrorLogLine(), "Lintel: ERROR #  62  in Line 0  ON 03-15-2024 AT hh:mm:ss");
  // Nothing written back after an error.
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), harness::JoinLines(harness::DoorSysLines()));
}

TEST_F(GameEnds, MissingDayFileGoesThroughTheErrorNotice) {
  std::filesystem::remove(door.PathOf("dayinfo.dat"));
  door.Start({"DOOR.CFG", "/FD"});
  PlayPastTheTitle();
  door.ReadUntil("Tell yer sysop dude please.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ErrorLogLine(), "Lintel: ERROR #  53  in Line 0  ON 03-15-2024 AT hh:mm:ss");
}

TEST_F(GameEnds, UsersThatIsNotADirectoryGoesThroughTheErrorNotice) {
  std::filesystem::remove_all(door.PathOf("users"));
  door.WriteFile("users", "not a directory");
  door.Start({"DOOR.CFG", "/FD"});
  PlayPastTheTitle();
  door.ReadUntil("Tell yer sysop dude please.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_NE(door.ErrorLogLine().find("Lintel: ERROR #  76  in Line 0"), std::string::npos);
}
}  // namespace

namespace {
using harness::RunOptions;

class Limits : public ::testing::Test {
 protected:
  void SetUp() override {
    door.CopyGameData();
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys();
  }
  // Lines 18 and 19: the seconds and the minutes left, of 1800 and 30 given.
  std::string DropFileWithTimeLeft(const std::string& seconds, const std::string& minutes) {
    return harness::JoinLines(
        harness::WithLine(harness::WithLine(harness::DoorSysLines(), 18, seconds), 19, minutes));
  }
  DoorRun door;
};

// Nobody presses a key at the title: after 5 idle minutes the keyboard
// limit ends the call. (London's menu times out after 3 minutes and is
// shown again, which starts the idle count afresh.)
TEST_F(Limits, IdleCallerIsSentBackAfterFiveMinutes) {
  RunOptions options;
  options.clockGraceMs = 300;
  door.Start({"DOOR.CFG", "/FD"}, options);
  door.ReadUntil("RipTerm? (y/N): ");
  door.Send("n");
  door.ReadUntil("Keyboard timeout after 5.0 minutes . . .", 60000);
  EXPECT_EQ(door.Wait(60000), 0);
  EXPECT_TRUE(door.Saw("Keyboard timeout after 5.0 minutes . . .")) << door.output();
  EXPECT_TRUE(door.Saw("reloads."));
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), DropFileWithTimeLeft("1500", "25"));
}

TEST_F(Limits, HangUpAtTheMenuWritesTheDropFileBack) {
  door.Start({"DOOR.CFG", "/FD"});
  harness::PlayToLondon(door);
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), DropFileWithTimeLeft("1800", "30"));
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
}

TEST_F(Limits, CallerWhoseTimeRunsOutIsToldSo) {
  harness::DoorSysCaller caller;
  caller.minutesLeft = 3;
  door.WriteDoorSys(caller);
  RunOptions options;
  options.clockGraceMs = 300;  // the minutes at the menu pass quickly
  door.Start({"DOOR.CFG", "/FD"}, options);
  harness::PlayToLondon(door);
  door.ReadUntil("Sorry, but your time has expired!", 60000);
  EXPECT_EQ(door.Wait(60000), 0);
  EXPECT_TRUE(door.Saw("Sorry, but your time has expired!")) << door.output();
}
}  // namespace

namespace {
// The player menu's "*" reaches a caller on the board's own connection.
TEST(PlayerMenuKey, StarOpensThePlayerMenuOverFd) {
  DoorRun door;
  door.CopyGameData();
  door.WriteConfig("DOOR.SYS");
  door.WriteDoorSys();
  door.Start({"DOOR.CFG", "/FD"});
  harness::PlayToLondon(door);
  usleep(50000);
  door.Send("*");
  door.ReadUntil("ther Warriors");
  EXPECT_TRUE(door.Saw("ther Warriors")) << door.output();
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
}
}  // namespace
