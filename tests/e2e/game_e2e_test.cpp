// The game's own ends through the real binary: a damaged player file and the
// game's error notice, each ending the call cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>

#include "game/datafiles.h"
#include "game/datasource.h"
#include "game/player.h"
#include "harness/harness.h"
#include "harness/sysopconsole.h"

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

// A death on a trek ends the call as every death does: the death screen's
// key, the farewell and the drop file written back for the board.
TEST_F(Limits, DeathOnATrekWritesTheDropFileBack) {
  harness::CopyBuiltDataTo(door.dir());
  std::string monsters = "format: monsters\n";
  for (int m = 1; m <= kMonstersDrawn; ++m)
    monsters += "monster " + std::to_string(m) +
                "\nname: Doom\nhitPoints: 32000\ndefence: 0\nattack: 30000\nmaxGold: 0\n"
                "maxExperience: 0\npictureFile: screens\\mon01.ans\n";
  door.WriteFile(kMonstersFile, BuildDataFile(monsters, "monsters.txt"));
  std::string player = NewPlayerBytes("Johnny");
  auto number = [&](int record, int16_t value) {
    player[(record - 1) * 128] = static_cast<char>(value & 0xff);
    player[(record - 1) * 128 + 1] = static_cast<char>((value >> 8) & 0xff);
  };
  number(field::kHasCompass, 1);
  number(field::kHitPoints, 1);
  door.WriteFile("users/MITH1234.dat", player);
  constexpr time_t kOldStamp = 946684800;  // 2000-01-01
  struct utimbuf old = {kOldStamp, kOldStamp};
  ASSERT_EQ(utime(door.PathOf("DOOR.SYS").c_str(), &old), 0);
  RunOptions options;
  options.clockGraceMs = 150;  // the trek's days pass quickly
  door.Start({"DOOR.CFG", "/FD"}, options);
  door.ReadUntil("RipTerm? (y/N): ");
  door.Send("n");
  door.ReadUntil("to continue...");
  usleep(50000);
  door.Send("\r");
  door.ReadUntil("Your selection: ");
  usleep(50000);
  door.Send("C");
  door.ReadUntil("ttack");
  usleep(50000);
  door.Send("A");
  door.ReadUntil("Press a key...");
  usleep(50000);
  door.Send("\r");
  door.ReadUntil("Thy journey ends here");
  usleep(50000);
  door.Send("\r");
  door.ReadUntil("\x1b[8;3f");
  usleep(50000);
  door.Send("\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.Saw("Thank you for using")) << door.output();
  struct stat st = {};
  ASSERT_EQ(stat(door.PathOf("DOOR.SYS").c_str(), &st), 0);
  EXPECT_NE(st.st_mtime, kOldStamp) << "the drop file was not written back";
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), DropFileWithTimeLeft("1800", "30"));
  EXPECT_EQ(harness::PlayerNumber(door.PathOf("users/MITH1234.dat"), field::kGold), 3);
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

// ---------------------------------------------------------------------------
// A shared host: whoever holds a lock on the day file or on the caller's
// player file (any account that can open them, in the end) never ends the
// call in the error notice; the caller is told, plays on, and the drop file
// is written back. What the door creates gives other accounts no access.
namespace {
class SharedHost : public ::testing::Test {
 protected:
  void SetUp() override {
    door.CopyGameData();
    harness::CopyBuiltDataTo(door.dir());
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys();
  }
  ino_t Inode(const std::string& relative) {
    struct stat st = {};
    EXPECT_EQ(stat(door.PathOf(relative).c_str(), &st), 0) << relative;
    return st.st_ino;
  }
  int HoldReadLock(const std::string& relative) { return harness::HoldReadLock(door.PathOf(relative)); }
  void Answer(const std::string& prompt, const std::string& keys) {
    ASSERT_GE(door.ReadUntilAny({prompt}, from_), 0) << door.output();
    from_ = door.output().find(prompt, from_) + prompt.size();
    usleep(50000);
    door.Send(keys);
  }
  DoorRun door;
  size_t from_ = 0;
};

TEST_F(SharedHost, LocksHeldElsewhereAreToldOfAndTheCallGoesOn) {
  const std::string player = door.PathOf("users/MITH1234.dat");
  WriteNewPlayer(player, "Johnny");  // JOHN SMITH / 555-1234
  WriteNumberField(player, field::kHitPoints, 2);
  door.WriteFile("dayinfo.dat", "03-14-2024\r\n");  // the day's first call
  door.WriteFile("tdynews.ans", "yesterday's paper\r\n");
  const int day = HoldReadLock("dayinfo.dat");
  const int records = HoldReadLock("users/MITH1234.dat");
  const ino_t dropFile = Inode("DOOR.SYS");
  harness::RunOptions options;
  options.env = {{"MORROWVANE_LOCK_WAIT_MS", "100"}};
  door.Start({"DOOR.CFG", "/FD"}, options);
  Answer("RipTerm? (y/N): ", "n");
  Answer("to continue...", "\r");
  Answer("It is turned over on a later call.", "");
  Answer("to Continue", "\r");
  Answer("Your selection: ", "T");
  Answer("Pay 75 GP for a rest? ", "y");
  Answer("could not get at your records in time.", "");
  Answer("to Continue", "\r");
  Answer("Your selection: ", "Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  close(day);
  close(records);
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  EXPECT_NE(Inode("DOOR.SYS"), dropFile);  // written back, by a replacement
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), harness::JoinLines(harness::DoorSysLines()));
  EXPECT_EQ(door.ReadFile("dayinfo.dat"), "03-14-2024\r\n");
  EXPECT_EQ(door.ReadFile("tdynews.ans"), "yesterday's paper\r\n");
  EXPECT_EQ(harness::PlayerNumber(player, field::kGold), 250);
  EXPECT_EQ(harness::PlayerNumber(player, field::kHitPoints), 2);
}

TEST_F(SharedHost, WhatTheDoorCreatesGivesOthersNoAccess) {
  door.WriteFile("dayinfo.dat", "03-14-2024\r\n");
  const mode_t boards = umask(022);  // a board's usual umask, which the door inherits
  door.Start({"DOOR.CFG", "/FD"});
  umask(boards);
  harness::PlayToLondonAndQuit(door);
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  auto expectClosed = [&](const char* made) {
    struct stat st = {};
    ASSERT_EQ(stat(door.PathOf(made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & S_IRWXO, 0u) << made;
    EXPECT_NE(st.st_mode & S_IRUSR, 0u) << made;
  };
  expectClosed("users/MITH1234.dat");
  expectClosed("tdynews.ans");
  // And the sysop's tool: today's paper made afresh where there was none.
  unlink(door.PathOf("tdynews.ans").c_str());
  const mode_t sysops = umask(022);
  const harness::ToolResult reset = harness::RunSysopTool(door.dir(), {"reset-news"});
  umask(sysops);
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  expectClosed("tdynews.ans");
}
}  // namespace
