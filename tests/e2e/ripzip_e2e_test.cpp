// The RIP package through the real binary: a RipTerm caller without the
// game's scenes is offered mrwrips.zip and receives it by Zmodem with rz,
// byte for byte; declining goes straight on; a missing sender still ends
// in the unzip instructions.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "harness/harness.h"

namespace {
namespace fs = std::filesystem;
using harness::DoorRun;
using harness::kEsc;

// Built next to the door, in its ready game directory.
fs::path BuiltPackage() { return fs::path(MORROWVANE_BINARY).parent_path() / "game" / "mrwrips.zip"; }

class RipPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(BuiltPackage())) << BuiltPackage();
    door.CopyGameData();
    fs::copy_file(BuiltPackage(), door.PathOf("mrwrips.zip"));
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys();
  }
  void Answer(const std::string& prompt, const std::string& keys) {
    door.ReadUntil(prompt);
    ASSERT_TRUE(door.Saw(prompt)) << door.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    door.Send(keys);
  }
  // RipTerm 1.54 without the game's files, up to the offer's key.
  void ReachTheOffer(const std::string& key) {
    door.Start({"DOOR.CFG", "/FD"});
    Answer("RipTerm? (y/N): ", "y");
    Answer(kEsc + "[!", "RIPSCRIP015400");
    Answer("dead.rip", "0");
    Answer("downldme.rip\r", "0");
    Answer("Q to skip.", key);
  }
  DoorRun door;
};

TEST_F(RipPackage, AnyKeySendsTheZipByZmodem) {
  ReachTheOffer("x");
  door.ReadUntil("Several times aborts");
  harness::ScratchDirectory inbox;
  EXPECT_EQ(door.RunOnCallerSide({"rz", "-q", "-y"}, inbox.path()), 0);
  EXPECT_EQ(inbox.Read("mrwrips.zip"), door.ReadFile("mrwrips.zip"));
  // What the door sends right after the transfer may still go to rz on a
  // busy machine, as it may to a terminal's own receiver: Enter is pressed
  // until the start-up has gone on past the instructions and the title.
  for (int tries = 0; tries < 100 && !door.Saw("Use your current alias?"); ++tries) {
    door.Send("\r");
    door.ReadUntil("Use your current alias?", 500);
  }
  EXPECT_TRUE(door.Saw("Use your current alias?")) << door.output();
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
}

TEST_F(RipPackage, QDeclinesAndTheStartUpGoesOn) {
  ReachTheOffer("q");
  door.ReadUntil("mrw.rip");
  EXPECT_TRUE(door.Saw("mrw.rip")) << door.output();
  EXPECT_FALSE(door.Saw("Preparing to send"));
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
}

TEST_F(RipPackage, MissingSenderStillGivesTheInstructions) {
  fs::remove_all(door.PathOf("gsz"));
  ReachTheOffer("x");
  Answer("Press enter twice when finished.", "\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  door.Send("\r");
  door.ReadUntil("mrw.rip");
  EXPECT_TRUE(door.Saw("mrw.rip")) << door.output();
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
}
}  // namespace
