// One character per board user: drop files as the boards write them, read by
// the door's own readers, and the player file each caller then gets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "dropfile/dropfile.h"
#include "game/player.h"
#include "harness/boards.h"
#include "harness/harness.h"
#include "harness/pcboard_records.h"

namespace {
namespace fs = std::filesystem;

using boards::EnigmaDoor32;
using boards::SynchronetDoor32;
using boards::SynchronetDoorSys;
using boards::TribbsSys;

class BoardUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("users");
    fs::create_directory("main");
    unsetenv("PCBDAT");
  }
  static void Put(const std::string& name, const std::string& bytes) {
    harness::WriteBytes(name, bytes);
  }
  // The drop file read as the board wrote it.
  static DropRecord ReadAs(const std::string& name, const std::string& bytes, DropReader reader) {
    Put(name, bytes);
    DropRecord record;
    reader({.path = name}, record);
    return record;
  }
  // The file its caller plays.
  static std::string FileOf(const std::string& name, const std::string& bytes, DropReader reader) {
    const DropRecord r = ReadAs(name, bytes, reader);
    return ChoosePlayerFile(r.userName, r.homePhone, r.userRecord);
  }

  harness::ScratchDirectory scratch_;
};

TEST_F(BoardUsersTest, EachBoardUserHasOneFile) {
  struct Case {
    const char* board;
    std::string dropFile, bytes;
    DropReader reader;
    std::string player;
  } cases[] = {
      {"Synchronet, Standard I/O", "DOOR32.SYS", SynchronetDoor32("0", "-1"), ReadDoor32,
       "user00001.dat"},
      {"Synchronet, Socket I/O", "DOOR32.SYS", SynchronetDoor32("2", "16"), ReadDoor32,
       "user00001.dat"},
      {"Synchronet DOOR.SYS, no phone", "DOOR.SYS", SynchronetDoorSys(""), ReadDoorSys,
       "user00001.dat"},
      {"Synchronet DOOR.SYS, a real phone", "DOOR.SYS", SynchronetDoorSys("800-555-0142"),
       ReadDoorSys, "user00001.dat"},
      {"ENiGMA DOOR32.SYS", "door32.sys", EnigmaDoor32(), ReadDoor32, "user00001.dat"},
      {"TRIBBS.SYS, no phone", "TRIBBS.SYS", TribbsSys("12", ""), ReadTribbs, "user00012.dat"},
      {"TRIBBS.SYS, a real phone", "TRIBBS.SYS", TribbsSys("12", "555-0142"), ReadTribbs,
       "user00012.dat"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileOf(c.dropFile, c.bytes, c.reader), c.player) << c.board;
}

TEST_F(BoardUsersTest, EnigmaUsersWithTheSamePhoneGetTheirOwnFiles) {
  std::set<std::string> files;
  const std::pair<const char*, int> users[] = {
      {"Door Tester", 1}, {"Other Tester", 2}, {"Fourth Tester", 4}};
  for (const auto& [name, id] : users) {
    std::string file = FileOf("DOOR.SYS", boards::EnigmaDoorSys(name, id, "12/24/26"), ReadDoorSys);
    EXPECT_EQ(file, BoardUserFileName(id)) << name;
    files.insert(file);
  }
  EXPECT_EQ(files.size(), 3u);
  // And the same user under DOOR32.SYS plays the same character.
  EXPECT_EQ(FileOf("door32.sys", EnigmaDoor32(), ReadDoor32), BoardUserFileName(1));
}

// Synchronet's Pat Player, who played under DOOR.SYS (phone 800-555-0142)
// before numbers named characters: DOOR.SYS finds his old file, DOOR32.SYS
// cannot; once it has moved both find user00001.dat.
TEST_F(BoardUsersTest, TheOldFileIsFoundOnlyWhereThePhoneTellsIt) {
  Put("users/ayer0142.dat", "");
  auto carried = [](const std::string& name, const std::string& bytes, DropReader reader) {
    const DropRecord r = ReadAs(name, bytes, reader);
    return PlayerFileToCarryOver(r.userName, r.homePhone, r.userRecord,
                                 [](const std::string& f) { return fs::exists("users/" + f); });
  };
  EXPECT_EQ(carried("DOOR32.SYS", SynchronetDoor32("2", "16"), ReadDoor32), "");
  EXPECT_EQ(carried("DOOR.SYS", SynchronetDoorSys("800-555-0142"), ReadDoorSys), "ayer0142.dat");
  fs::rename("users/ayer0142.dat", "users/user00001.dat");
  EXPECT_EQ(carried("DOOR.SYS", SynchronetDoorSys("800-555-0142"), ReadDoorSys), "");
}

// PCBoard: the record number of PCBOARD.SYS, whatever the users file's phone.
TEST_F(BoardUsersTest, PcboardRecordNumberNamesTheCharacter) {
  Put("PCBOARD.DAT", pcbtest::PcboardDat("MAIN\\USERS"));
  const std::pair<std::string, std::string> cases[] = {{"555-765-4321", "user00002.dat"},
                                                       {"", "user00002.dat"}};
  for (const auto& [phone, player] : cases) {
    Put("main/users", std::string(400, 'a') +
                          pcbtest::UserRecord().Text(74, 13, phone).str());
    EXPECT_EQ(FileOf("PCBOARD.SYS", pcbtest::PcboardSys().str(), ReadPcboardSys), player)
        << "[" << phone << "]";
  }
}

}  // namespace
