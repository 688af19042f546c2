// One character per board user through the real door: ENiGMA's DOOR.SYS
// gives every user the same phone, yet three users of one board play three
// characters, and the first of them is the same one under DOOR32.SYS.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
