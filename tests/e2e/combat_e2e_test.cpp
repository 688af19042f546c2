// Fights and shops through the real binary: a forest visit fought to its end
// and a compass and a weapon bought in London, each checked in the player
// file afterwards.
#include <gtest/gtest.h>
#include <unistd.h>


#include "game/player.h"
#include "harness/harness.h"

namespace {
using harness::DoorRun;

class LondonRun : public ::testing::Test {
 protected:
  void SetUp() override {
    door.CopyGameData();
    harness::CopyBuiltDataTo(door.dir());
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys();
    WriteNewPlayer(Player(), "Johnny");  // JOHN SMITH / 555-1234
  }
  std::string Player() { return door.PathOf("users/MITH1234.dat"); }
  int16_t Number(int record) { return harness::PlayerNumber(Player(), record); }
  std::string Text(int record) { return harness::PlayerText(Player(), record); }
  // Reads on until text arrives after everything answered so far.
  bool WaitFor(const std::string& text, int timeoutMs = harness::kDefaultTimeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      if (door.output().find(text, from_) != std::string::npos) return true;
      door.ReadUntil("\x01 never sent", 100);
    }
    return door.output().find(text, from_) != std::string::npos;
  }
  void Answer(const std::string& expect, const std::string& keys) {
    ASSERT_TRUE(WaitFor(expect)) << door.output();
    from_ = door.output().find(expect, from_) + expect.size();
    usleep(50000);
    door.Send(keys);
  }
  void ToLondon() {
    door.Start({"DOOR.CFG", "/FD"});
    Answer("RipTerm? (y/N): ", "n");
    Answer("to continue...", "\r");
  }
  DoorRun door;
  size_t from_ = 0;
};

TEST_F(LondonRun, CompassAndWeaponBoughtLandInThePlayerFile) {
  WriteNumberField(Player(), field::kWeaponNumber, 1);  // the walking stick he bought
  ToLondon();
  Answer("Your selection: ", "I");
  Answer("Q to quit: ", "2\r");
  Answer("of that item.", "\r");
  Answer("Q to quit: ", "Q\r");
  Answer("Your selection: ", "W");
  Answer("to Continue", "\r");  // after the smithy's picture
  Answer("Q to quit: ", "2\r");
  Answer("Agreed? (y/N): ", "y");
  Answer("Your selection: ", "Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(Number(field::kHasCompass), 1);
  EXPECT_EQ(Number(field::kWeaponNumber), 2);
  EXPECT_EQ(Text(field::kStrength), "8");
  // 250, less the compass (150) and the dagger (90), plus 9 for the stick.
  EXPECT_EQ(Number(field::kGold), 250 - 150 - 90 + 9);
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
}

TEST_F(LondonRun, ForestVisitFoughtToItsEnd) {
  WriteNumberField(Player(), field::kLevel, 6);     // 15 searches: one finds
  WriteNumberField(Player(), field::kGarlic, 100);  // every blow kills
  WriteTextField(Player(), field::kDefence, "999");  // nothing hurts
  ToLondon();
  Answer("Your selection: ", "F");
  Answer("Press ENTER to continue...", "\r");
  // Attack at every fight prompt, a key at every pause, until London's
  // menu comes back.
  const std::pair<std::string, std::string> answers[] = {
      {"\xaf", "A"}, {"Press a key...", "x"}, {"proceed...", "\r"}};
  size_t& from = from_;
  for (int rounds = 0; rounds < 400; ++rounds) {
    WaitFor("\xaf", 100);
    const std::string& out = door.output();
    size_t menu = out.find("Your selection: ", from);
    size_t best = std::string::npos;
    const std::pair<std::string, std::string>* answer = nullptr;
    for (const auto& a : answers) {
      size_t at = out.find(a.first, from);
      if (at < best) best = at, answer = &a;
    }
    if (menu != std::string::npos && (answer == nullptr || menu < best)) break;
    if (answer == nullptr) continue;
    from = best + answer->first.size();
    usleep(30000);
    door.Send(answer->second);
  }
  ASSERT_TRUE(door.Saw("He is ")) << door.output();
  Answer("Your selection: ", "Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_GT(Number(field::kExperience), 0);
  EXPECT_GE(Number(field::kGold), 250);
  EXPECT_EQ(Number(field::kHitPoints), 7);
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
}

}  // namespace
