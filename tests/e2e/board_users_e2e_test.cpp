// One character per board user through the real door: ENiGMA's DOOR.SYS
// gives every user the same phone, yet three users of one board play three
// characters, and the first of them is the same one under DOOR32.SYS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {
using harness::DoorRun;
using harness::ScratchDirectory;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// DOOR.SYS as ENiGMA writes it: the placeholder phone on lines 12 and 13,
// the user's id on line 26, the user name as the alias on line 36.
std::string EnigmaDoorSys(const std::string& name, int userId) {
  return Joined({"COM1:", "57600", "8", "1", "57600", "Y", "Y", "Y", "Y", name, "Anywhere",
                 "123-456-7890", "123-456-7890", "NOPE", "100", "4", "03/15/24", "15360", "256",
                 "GR", "25", "N", "1,2,3,4,5,6,7", "1", "01/01/99", std::to_string(userId), "Z",
                 "0", "0", "0", "999999", "01/01/90", "X:\\MAIN\\", "X:\\GEN\\", "sysop", name,
                 "00:05", "Y", "Y", "Y", "7", "256", "07/07/90", "10:00", "10:00", "9999", "0",
                 "0", "0", "None", "0", "0"});
}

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
    door.WriteFile("DOOR.SYS", EnigmaDoorSys(name, id));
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
  door.WriteFile("door32.sys", Joined({"2", "-1", "115200", "Morrowvane Test BBS", "1",
                                       "Door Tester", "doortester", "100", "546", "1", "1"}));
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
