// Every drop-file format of the door's table through the real binary: the
// files a BBS leaves, a configuration naming the drop file, a remote caller
// on a serial device while the sysop watches; the status line the sysop
// sees and the files written back at the end, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "door/startup.h"
#include "dropfile/formats.h"
#include "harness/harness.h"
#include "harness/pcboard_records.h"
#include "harness/sysopview.h"

namespace {
using harness::DoorRun;
using harness::RunOptions;
using pcbtest::PcboardSys;
using pcbtest::Record;
using pcbtest::UserRecord;

// What the e2e runs give PCBoard: USERS.SYS of version 1500 (with the
// alias), and PCBOARD.DAT naming the users file MAIN\USERS.
Record UsersSys() { return pcbtest::UsersSys(1500); }
std::string PcboardDat() { return pcbtest::PcboardDat("MAIN\\USERS"); }

std::string Fixture(const std::string& name) {
  return harness::ReadBytes(harness::DropFixturePath(name));
}

// A golden file with the lines the session's own clock decides put in.
std::string Patched(const std::string& fixture, const std::map<int, std::string>& lines) {
  std::vector<std::string> all = harness::SplitLines(Fixture(fixture));
  for (const auto& [number, text] : lines) all = harness::WithLine(all, number, text);
  return harness::JoinLines(all);
}

// A status row: blanks with the texts placed at their columns.
std::string Row(const std::map<int, std::string>& texts) {
  std::string row(80, ' ');
  for (const auto& [col, text] : texts) row.replace(col - 1, text.size(), text);
  return row;
}

std::string UsersFile(const Record& caller) {
  return std::string(400, 'a') + caller.str() + std::string(400, 'c');
}

using Files = std::vector<std::pair<std::string, std::string>>;  // name on disk, bytes

struct FormatCase {
  const char* name;
  std::string dropPath;                // configuration line 1
  std::vector<std::string> moreConfig;  // lines 5 and 6
  std::string clock;                   // MORROWVANE_CLOCK
  int port;                            // the COMn the caller is on
  Files before;                        // as the BBS left them
  Files after;                         // as the door must leave them
  std::string row24, row25;            // the sysop's status line
  int deviceFd = -1;                   // the serial device also handed over as this descriptor
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

const std::string kProgram = "Morrowvane    v2.00";
constexpr int kDoor32Fd = 6;

std::vector<FormatCase> Cases() {
  const std::string door52 = Fixture("door52.sys");
  Record sysAfter = PcboardSys().Int16(54, 25).Int16(109, 45);
  Record usersAfter = UsersSys();
  usersAfter.Byte(39, 1).Text(134, 6, "10:25 ").Int16(222, 35063).Text(259, 26, "DARK KNIGHT");
  Record userFromUsersSys = UserRecord();
  userFromUsersSys.Text(25, 24, "SHELBYVILLE").Text(61, 13, "555-000-1111")
      .Text(74, 13, "555-222-3333").Text(98, 1, "Y").Text(99, 1, "G").Byte(107, 110)
      .Int16(108, 77).Byte(110, 24).Int16(111, 300).Int16(113, -2).Text(123, 30, "New here");
  const std::string door32 = Patched("d32-telnet.sys", {{1, "1"}, {2, std::to_string(kDoor32Fd)}});
  return {
      {"DoorSys", "DOOR.SYS", {}, "1994-03-15 14:25:00", 2,
       {{"DOOR.SYS", door52}},
       {{"DOOR.SYS", Patched("door52.expected", {{18, "3600"}, {19, "30"}})}},
       Row({{1, "3 "}, {3, "(38400E) John Smith"}, {30, kProgram}, {71, " 20"}, {75, "14:05"}}),
       Row({{1, "G"}, {3, "(01-31-94)  "}, {15, "Sec(0)=100"},
            {27, "Times On=42  Up:Dn=12:34"}, {60, "HOME=Help"}, {71, " 30"}, {75, "14:25"}})},
      {"Dorinfo", "DORINFO5.DEF", {}, "1994-03-15 12:00:00", 2,
       {{"DORINFO5.DEF", Fixture("dorinfo.def")}},
       {{"DORINFO5.DEF", Patched("dorinfo.expected", {{12, " 25"}})}},
       Row({{1, "5 "}, {3, "(2400) JOHN SMITH"}, {30, kProgram}, {71, "  0"}, {75, "12:00"}}),
       Row({{1, "G"}, {3, "(01-01-80)  "}, {15, "Sec(0)=10"},
            {27, "Times On= 1   Up:Dn=0:0"}, {60, "HOME=Help"}, {71, " 25"}, {75, "12:00"}})},
      {"Callinfo", "CALLINFO.BBS", {}, "1994-03-15 14:25:00", 2,
       {{"CALLINFO.BBS", Fixture("callinfo.bbs")}},
       {{"CALLINFO.BBS", Patched("callinfo.expected", {{5, "60"}, {9, "20"}})}},
       Row({{1, "3 "}, {3, "(2400E) John Smith"}, {30, kProgram}, {71, " 20"}, {75, "14:05"}}),
       Row({{1, "G"}, {3, "(01-31-94)  "}, {15, "Sec(0)=100"},
            {27, "Times On=42  Up:Dn=12:34"}, {60, "HOME=Help"}, {71, " 60"}, {75, "14:25"}})},
      // Line 15's 50400 seconds show as the logon time 14:0.
      {"Sfdoors", "SFDOORS.DAT", {}, "1994-03-15 12:00:00", 2,
       {{"SFDOORS.DAT", Fixture("sfdoors.dat")}},
       {{"SFDOORS.DAT", Patched("sfdoors.expected", {{7, "60"}})}},
       Row({{1, "3 "}, {3, "(2400E) JOHN SMITH"}, {30, kProgram}, {71, "  0"}, {75, "14:0"}}),
       Row({{1, "G"}, {3, "(03-15-94)  "}, {15, "Sec(0)=100"},
            {27, "Times On= 1   Up:Dn=12:34"}, {60, "HOME=Help"}, {71, " 60"}, {75, "12:00"}})},
      // DOOR.SYS beside it gives the line and the node and stays as it was.
      {"Userinfo", "USERINFO.DAT", {}, "1994-03-15 14:25:00", 2,
       {{"DOOR.SYS", door52}, {"USERINFO.DAT", Fixture("userinfo.dat")}},
       {{"DOOR.SYS", door52}, {"USERINFO.DAT", Patched("userinfo.expected", {{8, "60"}})}},
       Row({{1, "3 "}, {3, "(2400E) John Smith"}, {30, kProgram}, {71, " 20"}, {75, "14:05"}}),
       Row({{1, "G"}, {3, "(01-31-94)  "}, {15, "Sec(0)=100"},
            {27, "Times On=42  Up:Dn=12:34"}, {60, "HOME=Help"}, {71, " 60"}, {75, "14:25"}})},
      // Port and node from configuration lines 5 and 6; the smaller limit
      // (45) less the ten minutes since the logon; never written.
      {"Gtuser", "GTUSER.BBS", {"2", "4"}, "1994-03-15 12:00:00", 2,
       {{"GTUSER.BBS", Fixture("gtuser.bbs")}},
       {{"GTUSER.BBS", Fixture("gtuser.bbs")}},
       Row({{1, "4 "}, {3, "(2400) JOHN SMITH"}, {30, kProgram}, {71, " 10"}, {75, "11:50"}}),
       Row({{1, "G"}, {3, "(03/15/94)  "}, {15, "Sec(0)=52"},
            {27, "Times On= 0   Up:Dn=0:0"}, {60, "HOME=Help"}, {71, " 35"}, {75, "12:00"}})},
      {"Tribbs", "TRIBBS.SYS", {}, "1994-03-15 12:00:00", 2,
       {{"TRIBBS.SYS", Fixture("tribbs.sys")}},
       {{"TRIBBS.SYS", Patched("tribbs.expected", {{7, "60"}})}},
       Row({{1, "3 "}, {3, "(2400) John Smith"}, {30, kProgram}, {71, "  0"}, {75, "12:00"}}),
       Row({{1, "G"}, {3, "(01-01-80)  "}, {15, "Sec(0)=100"},
            {27, "Times On= 1   Up:Dn=0:0"}, {60, "HOME=Help"}, {71, " 60"}, {75, "12:00"}})},
      // Minutes used and time left patched into PCBOARD.SYS; the users
      // record goes back as it came.
      {"PcboardSys", "PCBOARD.SYS", {}, "1994-03-15 10:25:00", 1,
       {{"PCBOARD.SYS", PcboardSys().str()}, {"PCBOARD.DAT", PcboardDat()},
        {"main/users", UsersFile(UserRecord())}},
       {{"PCBOARD.SYS", sysAfter.str()}, {"PCBOARD.DAT", PcboardDat()},
        {"main/users", UsersFile(UserRecord())}},
       Row({{1, "2 "}, {3, "(14400E) JOHN DOE"}, {30, kProgram}, {71, " 25"}, {75, "10:00"}}),
       Row({{1, "G"}, {3, "(01-31-94)  "}, {15, "Sec(0)=20"},
            {27, "Times On=42  Up:Dn=5:7"}, {60, "HOME=Help"}, {71, " 45"}, {75, "10:25"}})},
      // USERS.SYS's caller replaces PCBOARD.SYS's in the users record.
      {"UsersSys", "USERS.SYS", {}, "1994-03-15 10:25:00", 1,
       {{"USERS.SYS", UsersSys().str()}, {"PCBOARD.SYS", PcboardSys().str()},
        {"PCBOARD.DAT", PcboardDat()}, {"main/users", UsersFile(UserRecord())}},
       {{"USERS.SYS", usersAfter.str()}, {"PCBOARD.SYS", sysAfter.str()},
        {"PCBOARD.DAT", PcboardDat()}, {"main/users", UsersFile(userFromUsersSys)}},
       Row({{1, "2 "}, {3, "(14400E) JANE ROE"}, {30, kProgram}, {71, " 25"}, {75, "10:00"}}),
       Row({{1, "G"}, {3, "(01-31-94)  "}, {15, "Sec(0)=110"},
            {27, "Times On=77  Up:Dn=300:-2"}, {60, "HOME=Help"}, {71, " 45"}, {75, "10:25"}})},
      // The serial line handed over by its descriptor; never written.
      {"Door32", "DOOR32.SYS", {}, "1994-03-15 12:00:00", 1,
       {{"DOOR32.SYS", door32}},
       {{"DOOR32.SYS", door32}},
       Row({{1, "3 "}, {3, "(38400) John Smith"}, {30, kProgram}, {71, "  0"}, {75, "12:00"}}),
       Row({{1, "G"}, {3, "(01-01-80)  "}, {15, "Sec(0)=100"},
            {27, "Times On= 1   Up:Dn=0:0"}, {60, "HOME=Help"}, {71, " 45"}, {75, "12:00"}}),
       kDoor32Fd},
  };
}

class DropFileFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DropFileFormat, SessionShowsTheCallerAndWritesTheFileBack) {
  const FormatCase& c = GetParam();
  DoorRun door;
  door.CopyGameData();
  std::filesystem::create_directory(door.PathOf("main"));
  for (const auto& [name, bytes] : c.before) door.WriteFile(name, bytes);
  door.WriteConfig(c.dropPath, c.moreConfig);
  RunOptions options;
  options.clock = c.clock;
  options.serialDevice = true;
  options.serialPort = c.port;
  options.serialDeviceFd = c.deviceFd;
  door.Start({"DOOR.CFG"}, options);
  harness::PlayToLondonAndQuit(door);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.Saw("Your selection: ")) << door.output();
  EXPECT_GE(door.ansiRequests(), 1);
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");

  for (const auto& [name, bytes] : c.after) {
    SCOPED_TRACE(name);
    EXPECT_EQ(door.ReadFile(name), bytes);
  }

  const ScreenModel screen = harness::DecodeSysopView(door.console());
  EXPECT_EQ(screen.RowText(24), c.row24);
  EXPECT_EQ(screen.RowText(25), c.row25);
  EXPECT_EQ(screen.at(24, 1).attr, harness::kStatusNode);
  EXPECT_EQ(screen.at(24, 3).attr, harness::kStatusBar);
  EXPECT_EQ(screen.at(25, 71).attr, harness::kStatusBar);
}

// Every row of the door's format table has its case above.
TEST(DropFileFormats, EveryFormatHasACase) {
  std::set<int> covered;
  for (const FormatCase& c : Cases()) covered.insert(DropTypeForPath(c.dropPath));
  for (const DropFormat& format : DropFormats())
    EXPECT_TRUE(covered.count(format.code)) << format.name << " has no case";
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, DropFileFormat, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
