// One character per board user: drop files as the boards write them, read by
// the door's own readers, and the player file each caller then gets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "door/session.h"
#include "dropfile/dropfile.h"
#include "game/player.h"
#include "harness/pcboard_records.h"

namespace {
namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Synchronet ends its lines with LF alone.
std::string SynchronetDoor32(const std::string& commType, const std::string& handle) {
  return Joined({commType, handle, "38400", "Synchronet BBS for Linux  Version 3.22a", "1",
                 "Pat Player", "Player", "50", "239", "1", "1"},
                "\n");
}

// Synchronet's DOOR.SYS: the user's one phone on lines 12 and 13, the user
// number on line 26.
std::string SynchronetDoorSys(const std::string& phone) {
  return Joined({"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Pat Player",
                 "Springfield", phone, phone, "SECRET", "50", "3", "12/24/26", "14340", "239",
                 "GR", "24", "N", "", "0", "00/00/00", "1", "Z", "0", "0", "0", "100",
                 "00/00/00", "/sbbs/node1/", "/sbbs/data/", "Sysop", "Player", "00:00", "Y",
                 "N", "Y", "7", "0", "12/24/26", "10:00", "09:00", "999", "0", "0", "0", "",
                 "0", "0"},
                "\n");
}

std::string EnigmaDoor32() {
  return Joined({"2", "-1", "115200", "Morrowvane Test BBS", "1", "Door Tester", "doortester",
                 "100", "546", "1", "1"},
                "\r\n");
}

// ENiGMA's DOOR.SYS: the same placeholder phone for every user.
std::string EnigmaDoorSys(const std::string& name, int userId) {
  std::string alias = name;
  return Joined({"COM1:", "57600", "8", "1", "57600", "Y", "Y", "Y", "Y", name, "Anywhere",
                 "123-456-7890", "123-456-7890", "NOPE", "100", "4", "12/24/26", "15360", "256",
                 "GR", "25", "N", "1,2,3,4,5,6,7", "1", "01/01/99", std::to_string(userId), "Z",
                 "0", "0", "0", "999999", "01/01/90", "X:\\MAIN\\", "X:\\GEN\\", "sysop", alias,
                 "00:05", "Y", "Y", "Y", "7", "256", "07/07/90", "10:00", "10:00", "9999", "0",
                 "0", "0", "None", "0", "0"},
                "\r\n");
}

std::string TribbsSys(const std::string& record, const std::string& phone) {
  return Joined({record, "Pat Player", "SECRET", "50", "N", "Y", "239", phone, "Springfield",
                 "01/01/90", "1", "1", "38400", "38400", "Y", "Y", "Test BBS", "Sysop Person"},
                "\r\n");
}

class BoardUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mrw_boards_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    oldDir_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directory("users");
    fs::create_directory("main");
    unsetenv("PCBDAT");
  }
  void TearDown() override {
    fs::current_path(oldDir_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // The drop file read as the board wrote it, and the file its caller plays.
  static std::string FileOf(const std::string& name, const std::string& bytes, void (*reader)()) {
    Put(name, bytes);
    session = DoorSession{};
    session.dropFilePath = name;
    reader();
    return ChoosePlayerFile(session.userName, session.homePhone, session.userRecord,
                            [](const std::string& file) { return fs::exists("users/" + file); });
  }

  fs::path dir_, oldDir_;
};

TEST_F(BoardUsersTest, EachBoardUserHasOneFile) {
  struct Case {
    const char* board;
    std::string dropFile, bytes;
    void (*reader)();
    std::string player;
  } cases[] = {
      {"Synchronet, Standard I/O", "DOOR32.SYS", SynchronetDoor32("0", "-1"), ReadDoor32,
       "user00001.dat"},
      {"Synchronet, Socket I/O", "DOOR32.SYS", SynchronetDoor32("2", "16"), ReadDoor32,
       "user00001.dat"},
      {"Synchronet DOOR.SYS, no phone", "DOOR.SYS", SynchronetDoorSys(""), ReadDoorSys,
       "user00001.dat"},
      {"Synchronet DOOR.SYS, a real phone", "DOOR.SYS", SynchronetDoorSys("800-555-0142"),
       ReadDoorSys, "ayer0142.dat"},
      {"ENiGMA DOOR32.SYS", "door32.sys", EnigmaDoor32(), ReadDoor32, "user00001.dat"},
      {"TRIBBS.SYS, no phone", "TRIBBS.SYS", TribbsSys("12", ""), ReadTribbs, "user00012.dat"},
      {"TRIBBS.SYS, a real phone", "TRIBBS.SYS", TribbsSys("12", "555-0142"), ReadTribbs,
       "ayer0142.dat"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileOf(c.dropFile, c.bytes, c.reader), c.player) << c.board;
}

TEST_F(BoardUsersTest, EnigmaUsersWithTheSamePhoneGetTheirOwnFiles) {
  std::set<std::string> files;
  const std::pair<const char*, int> users[] = {
      {"Door Tester", 1}, {"Other Tester", 2}, {"Fourth Tester", 4}};
  for (const auto& [name, id] : users) {
    std::string file = FileOf("DOOR.SYS", EnigmaDoorSys(name, id), ReadDoorSys);
    EXPECT_EQ(file, BoardUserFileName(id)) << name;
    files.insert(file);
  }
  EXPECT_EQ(files.size(), 3u);
  // And the same user under DOOR32.SYS plays the same character.
  EXPECT_EQ(FileOf("door32.sys", EnigmaDoor32(), ReadDoor32), BoardUserFileName(1));
}

// A player who moved to the user-number file (played under DOOR32.SYS
// first, or renamed by the sysop) is found there under DOOR.SYS too, real
// phone or not.
TEST_F(BoardUsersTest, TheUserNumberFileWinsOnceItExists) {
  Put("users/user00001.dat", "");
  EXPECT_EQ(FileOf("DOOR.SYS", SynchronetDoorSys("800-555-0142"), ReadDoorSys), "user00001.dat");
  EXPECT_EQ(FileOf("DOOR32.SYS", SynchronetDoor32("0", "-1"), ReadDoor32), "user00001.dat");
}

// PCBoard: the record number of PCBOARD.SYS, the phone of the users file.
TEST_F(BoardUsersTest, PcboardRecordNumberWithoutAPhone) {
  Put("PCBOARD.DAT", pcbtest::PcboardDat("MAIN\\USERS"));
  const std::pair<std::string, std::string> cases[] = {{"555-765-4321", "_DOE4321.dat"},
                                                       {"", "user00002.dat"}};
  for (const auto& [phone, player] : cases) {
    Put("main/users", std::string(400, 'a') +
                          pcbtest::UserRecord().Text(74, 13, phone).str());
    EXPECT_EQ(FileOf("PCBOARD.SYS", pcbtest::PcboardSys().str(), ReadPcboardSys), player)
        << "[" << phone << "]";
  }
}

}  // namespace
