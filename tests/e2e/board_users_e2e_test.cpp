// One character per board user through the real door: ENiGMA's DOOR.SYS
// gives every user the same phone, yet three users of one board play three
// characters, and the first of them is the same one under DOOR32.SYS;
// Synchronet's user plays one character through its DOOR.SYS and its
// DOOR32.SYS entries in either order, and keeps the one he had before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/boards.h"
#include "harness/harness.h"

namespace {
using harness::DoorRun;
using harness::ScratchDirectory;

// The name record of a player file: length word, then the name.
std::string NameRecord(const std::string& name) {
  return std::string(1, static_cast<char>(name.size())) + '\0' + name;
}

TEST(BoardUsers, EnigmaUsersWithOnePhonePlayTheirOwnCharacters) {
  ScratchDirectory shared;
  harness::CopyGameDataTo(shared.path());
  const std::pair<std::string, int> users[] = {
      {"Door Tester", 1}, {"Other Tester", 2}, {"Fourth Tester", 4}};
  for (const auto& [name, id] : users) {
    SCOPED_TRACE(name);
    DoorRun door(shared.path());
    door.WriteConfig("DOOR.SYS");
    door.WriteFile("DOOR.SYS", boards::EnigmaDoorSys(name, id, "03/15/24"));
    door.Start({"DOOR.CFG", "/FD"});
    harness::PlayToLondonAndQuit(door);  // a new player each time
    door.ReadUntil("reloads.");
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  }
  EXPECT_EQ(shared.Read("users/user00001.dat").substr(0, 13), NameRecord("Door Tester"));
  EXPECT_EQ(shared.Read("users/user00002.dat").substr(0, 14), NameRecord("Other Tester"));
  EXPECT_EQ(shared.Read("users/user00004.dat").substr(0, 15), NameRecord("Fourth Tester"));
  EXPECT_EQ(shared.Read("users/ster.dat"), "");

  // Door Tester again, under ENiGMA's DOOR32.SYS: no new-player dialogue.
  DoorRun door(shared.path());
  door.WriteConfig("door32.sys");
  door.WriteFile("door32.sys", boards::EnigmaDoor32());
  door.Start({"DOOR.CFG", "/FD"});
  door.ReadUntil("RipTerm? (y/N): ");
  door.Send("n");
  door.ReadUntil("to continue...");
  door.Send("\r");
  door.ReadUntil("Your selection: ");
  door.Send("Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_FALSE(door.Saw("Use your current alias?")) << door.output();
  EXPECT_TRUE(door.Saw("Welcome to London.")) << door.output();
}

// Synchronet's two entries for the same user: DOOR.SYS (phone 800-555-0142)
// and DOOR32.SYS (Standard I/O: comm type 0, the caller on stdio with /FD).
struct Entry {
  const char* name;
  std::string bytes;
};
const Entry kDoorSys{"DOOR.SYS", boards::SynchronetDoorSys("800-555-0142")};
const Entry kDoor32{"DOOR32.SYS", boards::SynchronetDoor32("0", "-1")};

// One call through an entry; a new player answers the new-player dialogue.
// Returns whether the caller was a new player.
bool Call(const std::string& dir, const Entry& entry) {
  DoorRun door(dir);
  door.WriteConfig(entry.name);
  door.WriteFile(entry.name, entry.bytes);
  door.Start({"DOOR.CFG", "/FD"});
  door.ReadUntil("RipTerm? (y/N): ");
  door.Send("n");
  door.ReadUntil("to continue...");
  const size_t from = door.output().size();
  door.Send("\r");
  const int next = door.ReadUntilAny({"(Y or N): ", "Your selection: "}, from);
  EXPECT_GE(next, 0) << door.output();
  const bool created = next == 0;
  if (created) {
    door.Send("y");
    door.ReadUntil("TOO long... ");
    door.Send("n");
    door.ReadUntil("to Continue");
    door.Send("\r");
    door.ReadUntil("Your selection: ");
  }
  door.Send("Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  return created;
}

// The player files of users/ (its placeholder aside).
std::vector<std::string> Players(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/users"))
    if (entry.path().filename() != ".keep") names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BoardUsers, SynchronetUserPlaysOneCharacterThroughBothEntries) {
  const std::pair<Entry, Entry> orders[] = {{kDoorSys, kDoor32}, {kDoor32, kDoorSys}};
  for (const auto& [first, second] : orders) {
    SCOPED_TRACE(std::string(first.name) + " first");
    ScratchDirectory shared;
    harness::CopyGameDataTo(shared.path());
    EXPECT_TRUE(Call(shared.path(), first));
    EXPECT_FALSE(Call(shared.path(), second));
    EXPECT_FALSE(Call(shared.path(), first));
    EXPECT_EQ(Players(shared.path()), std::vector<std::string>{"user00001.dat"});
  }
}

// He played under DOOR.SYS while its user number named nothing: his
// character moves to user00001.dat at his next DOOR.SYS call, and is the
// one DOOR32.SYS plays from then on.
TEST(BoardUsers, SynchronetUserKeepsTheCharacterHeHadBefore) {
  ScratchDirectory shared;
  harness::CopyGameDataTo(shared.path());
  EXPECT_TRUE(Call(shared.path(), {"DOOR.SYS", boards::SynchronetDoorSys("800-555-0142", "0")}));
  ASSERT_EQ(Players(shared.path()), std::vector<std::string>{"ayer0142.dat"});
  const std::string character = shared.Read("users/ayer0142.dat");

  EXPECT_FALSE(Call(shared.path(), kDoorSys));
  EXPECT_EQ(Players(shared.path()), std::vector<std::string>{"user00001.dat"});
  EXPECT_FALSE(Call(shared.path(), kDoor32));
  EXPECT_FALSE(Call(shared.path(), kDoorSys));
  EXPECT_EQ(Players(shared.path()), std::vector<std::string>{"user00001.dat"});
  EXPECT_EQ(shared.Read("users/user00001.dat").substr(0, 128), character.substr(0, 128));
}

// Boards number their users past 32767: such a user plays, under his
// number, and gets his line back as the board wrote it.
TEST(BoardUsers, UserNumbersPastSixteenBitsPlay) {
  ScratchDirectory shared;
  harness::CopyGameDataTo(shared.path());
  EXPECT_TRUE(Call(shared.path(), {"DOOR.SYS", boards::SynchronetDoorSys("", "65537")}));
  EXPECT_EQ(Players(shared.path()), std::vector<std::string>{"user65537.dat"});
  const std::vector<std::string> lines = harness::SplitLines(shared.Read("DOOR.SYS"));
  ASSERT_GE(lines.size(), 26u);
  EXPECT_EQ(lines[25], "65537");
}

}  // namespace
