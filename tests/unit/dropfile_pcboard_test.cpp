// PCBoard drop files: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the users
// file, built here byte by byte as PCBoard lays them out, read into a
// record and written back, compared byte for byte; and start-up's stops.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "door/dropexchange.h"
#include "door/exit.h"
#include "door/session.h"
#include "dropfile/dropfile.h"
#include "dropfile/pcboard.h"
#include "game/processstate.h"
#include "harness/harness.h"
#include "harness/pcboard_records.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/screen.h"

namespace {
using pcbtest::PcboardDat;
using pcbtest::PcboardSys;
using pcbtest::Record;
using pcbtest::UserRecord;
using pcbtest::UsersSys;

DropInputs In(const std::string& path) { return {.path = path}; }
// What a reader leaves in a record that starts as `record`.
DropRecord Read(DropReader reader, const DropInputs& in, DropRecord record = {}) {
  reader(in, record);
  return record;
}

// A record of someone else: its own pattern.
std::string OtherRecord(char fill) { return std::string(400, fill); }

class PcboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    std::filesystem::create_directory("main");
    unsetenv("PCBDAT");
    ClockSetTest({1994, 3, 15, 10, 25, 0});
    session.programName = "Morrowvane";
  }
  void TearDown() override {
    unsetenv("PCBDAT");
    ClockUseReal();
  }

  // Files by their names in the scratch directory, the current one.
  static void Put(const std::string& name, const std::string& bytes) {
    harness::WriteBytes(name, bytes);
  }
  static std::string Get(const std::string& name) { return harness::ReadBytes(name); }
  // The board of a code-1 call: PCBOARD.SYS, PCBOARD.DAT, a users file of
  // three records with the caller's second.
  void WriteBoard(const Record& sys, const Record& user = UserRecord()) {
    Put("PCBOARD.SYS", sys.str());
    Put("PCBOARD.DAT", PcboardDat("MAIN\\USERS"));
    Put("main/users", OtherRecord('a') + user.str() + OtherRecord('c'));
  }
  static std::string Users() { return Get("main/users"); }

  harness::ScratchDirectory scratch_;
};

// Expects a DoorError with this number from f.
template <typename F>
void ExpectDoorError(F f, int number, int location = pcb::kReadLocation) {
  try {
    f();
    ADD_FAILURE() << "no error raised, wanted " << number;
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, number) << e.what();
    EXPECT_EQ(e.location, location) << e.what();
  }
}

TEST_F(PcboardTest, ReadsPcboardSysAndTheCallersRecord) {
  WriteBoard(PcboardSys());
  DropRecord r = Read(ReadPcboardSys, In("PCBOARD.SYS"));

  EXPECT_EQ(r.dropType, 1);
  EXPECT_EQ(r.localDisplay, -1);
  EXPECT_EQ(r.printerOn, 0);
  EXPECT_EQ(r.pageBell, 0);
  EXPECT_EQ(r.callerAlarm, -1);
  EXPECT_EQ(r.sysopNextFlag, " ");
  EXPECT_EQ(r.errorCorrected, -1);
  EXPECT_EQ(r.graphicsText, "Y");
  EXPECT_EQ(r.color, -1);
  EXPECT_EQ(r.lockedBaudText, "38400");
  EXPECT_EQ(r.baudText, "14400");
  EXPECT_EQ(r.userRecord, 2);
  EXPECT_EQ(r.firstName, "JOHN");
  EXPECT_EQ(r.password, "SECRET");
  EXPECT_EQ(r.loginMinute, 600);
  EXPECT_EQ(r.minutesUsed, 15);
  EXPECT_EQ(r.loginTime, "10:00");
  EXPECT_EQ(r.userName, "JOHN DOE");
  EXPECT_EQ(r.timeLeft, 45);
  EXPECT_EQ(r.node, 2);
  EXPECT_EQ(r.commPort, 1);
  EXPECT_EQ(r.usersFilePath, "MAIN\\USERS");

  EXPECT_EQ(r.city, "SPRINGFIELD, IL");
  EXPECT_EQ(r.dataPhone, "555-123-4567");
  EXPECT_EQ(r.homePhone, "555-765-4321");
  EXPECT_EQ(r.lastCallDate, "01-31-94");
  EXPECT_EQ(r.expertMode, "N");
  EXPECT_EQ(r.protocol, "Z");
  EXPECT_EQ(r.lastScanDate, "940130");
  EXPECT_EQ(r.securityLevel, 20);
  EXPECT_EQ(r.timesOn, 42);
  EXPECT_EQ(r.pageLength, 23);
  EXPECT_EQ(r.uploads, 5);
  EXPECT_EQ(r.downloads, 7);
  EXPECT_EQ(r.comment, "Plays after midnight          ");
  EXPECT_EQ(r.elapsedToday, 12);
  EXPECT_EQ(r.expirationDate, "951231");
}

TEST_F(PcboardTest, WritesBackOnlyWhatTheSessionChanged) {
  WriteBoard(PcboardSys());
  DropRecord r = Read(ReadPcboardSys, In("PCBOARD.SYS"));
  r.timeLeftNow = 30;
  r.minutesUsed = 25;
  r.localDisplay = 0;
  r.pageBell = -1;
  r.sysopNextFlag = "N";
  r.securityLevel = 30;
  WritePcboardSys(r);

  Record sys = PcboardSys();
  sys.Text(0, 2, " 0").Text(4, 2, "-1").Text(8, 1, "N").Int16(54, 25).Int16(109, 30);
  EXPECT_BYTES(sys.str(), Get("PCBOARD.SYS"));
  EXPECT_BYTES(OtherRecord('a') + UserRecord().Byte(107, 30).str() + OtherRecord('c'), Users());
  EXPECT_BYTES(PcboardDat("MAIN\\USERS"), Get("PCBOARD.DAT"));
}

TEST_F(PcboardTest, LocalConnectSpeedIsALocalLogonStillWrittenBack) {
  WriteBoard(PcboardSys().Text(18, 5, "Local"));
  DropRecord r = Read(ReadPcboardSys, In("PCBOARD.SYS"));
  EXPECT_EQ(r.baudText, "LOCAL");
  r.timeLeftNow = 44;
  r.minutesUsed = 16;
  WritePcboardSys(r);
  EXPECT_BYTES(PcboardSys().Text(18, 5, "Local").Int16(54, 16).Int16(109, 44).str(),
               Get("PCBOARD.SYS"));
}

TEST_F(PcboardTest, GraphicsOtherThanYComesBackAsN) {
  WriteBoard(PcboardSys().Byte(11, 7));
  DropRecord r = Read(ReadPcboardSys, In("PCBOARD.SYS"));
  EXPECT_EQ(r.graphicsText, "N");
  EXPECT_EQ(r.color, 0);
  r.timeLeftNow = 45;
  r.minutesUsed = 15;
  WritePcboardSys(r);
  EXPECT_BYTES(PcboardSys().Text(11, 1, "N").str(), Get("PCBOARD.SYS"));
}

TEST_F(PcboardTest, NodeIsABinaryByteAndCommPortADigit) {
  struct Case {
    uint8_t nodeByte;
    char portChar;
    int node, port;
  };
  for (const Case& c : {Case{2, '2', 2, 2}, Case{200, '0', 200, 0}, Case{255, 'x', 255, 0}}) {
    WriteBoard(PcboardSys().Byte(111, c.nodeByte).Byte(125, c.portChar));
    DropRecord r = Read(ReadPcboardSys, In("PCBOARD.SYS"));
    EXPECT_EQ(r.node, c.node);
    EXPECT_EQ(r.commPort, c.port);
  }
}

TEST_F(PcboardTest, ExitLineOfPcboardDatTurnsABlankSysopFlagIntoX) {
  struct Case {
    std::string line78, flagByte, want;
  };
  for (const Case& c : {Case{"-1", " ", "X"}, Case{"-1", "N", "N"}, Case{"0", " ", " "},
                        Case{" -1 ", " ", "X"}}) {
    WriteBoard(PcboardSys().Text(8, 1, c.flagByte));
    Put("PCBOARD.DAT", PcboardDat("MAIN\\USERS", c.line78));
    DropRecord r = Read(ReadPcboardSys, In("PCBOARD.SYS"));
    EXPECT_EQ(r.sysopNextFlag, c.want) << "line 78 '" << c.line78 << "'";
  }
}

TEST_F(PcboardTest, OneByteFieldsAreClampedAtExit) {
  struct Case {
    int32_t security;
    int16_t pageLength;
    uint8_t wantSecurity, wantPageLength;
  };
  for (const Case& c : {Case{300, 1000, 255, 255}, Case{255, 255, 255, 255},
                        Case{-5, -1, 0, 0}, Case{100, 0, 100, 0}}) {
    WriteBoard(PcboardSys());
    DropRecord r = Read(ReadPcboardSys, In("PCBOARD.SYS"));
    r.securityLevel = c.security;
    r.pageLength = c.pageLength;
    WritePcboardSys(r);
    Record want = UserRecord().Byte(107, c.wantSecurity).Byte(110, c.wantPageLength);
    EXPECT_BYTES(OtherRecord('a') + want.str() + OtherRecord('c'), Users())
        << "security " << c.security << ", page length " << c.pageLength;
  }
}

TEST_F(PcboardTest, PcbdatVariableNamesPcboardDat) {
  WriteBoard(PcboardSys());
  std::filesystem::remove("PCBOARD.DAT");
  Put("other.dat", PcboardDat("MAIN\\USERS"));
  setenv("PCBDAT", "other.dat", 1);
  DropRecord r = Read(ReadPcboardSys, In("PCBOARD.SYS"));
  EXPECT_EQ(r.usersFilePath, "MAIN\\USERS");
}

TEST(PcboardPaths, PcboardDatBesideTheDropFile) {
  unsetenv("PCBDAT");
  struct Case {
    int dropType;
    std::string dropFile, want;
  };
  for (const Case& c : {Case{1, "C:\\PCB\\PCBOARD.SYS", "C:\\PCB\\PCBOARD.DAT"},
                        Case{1, "C:\\PCB\\PCBOARD.SYS  ", "C:\\PCB\\PCBOARD.DAT"},
                        Case{2, "C:\\PCB\\USERS.SYS", "C:\\PCB\\PCBOARD.DAT"},
                        Case{2, "SYS", "PCBOARD.DAT"}}) {
    EXPECT_EQ(PcboardDatPath(c.dropType, c.dropFile), c.want) << c.dropFile;
  }
  setenv("PCBDAT", "", 1);
  EXPECT_EQ(PcboardDatPath(drop::kUsersSys, "SYS"), "PCBOARD.DAT");
  setenv("PCBDAT", "D:\\CFG\\PCB.DAT", 1);
  EXPECT_EQ(PcboardDatPath(drop::kUsersSys, "SYS"), "D:\\CFG\\PCB.DAT");
  unsetenv("PCBDAT");
}

TEST(PcboardDates, JulianDayNumbers) {
  EXPECT_EQ(PcbJulianDate(1994, 3, 15), 34407);
  EXPECT_EQ(PcbJulianDate(1900, 1, 1), 1);
  EXPECT_EQ(PcbJulianDate(1995, 12, 31), 35063);
  EXPECT_EQ(PcbJulianDate(1994, 13, 15), 34333 + 15);  // no month: no days before it
  EXPECT_EQ(PcbJulianDate(1899, 1, 1), 65536 - 365 + 1);  // toward zero: -365.25 -> -365
  // 2080 is past 65535 days: only the low 16 bits are kept.
  EXPECT_EQ(PcbJulianDate(2080, 1, 1), 65745 + 1 - 65536);
  EXPECT_EQ(PcbJulianDate("940315"), 34407);
  EXPECT_EQ(PcbJulianDate("951231"), 35063);
  EXPECT_EQ(PcbJulianDate("      "), PcbJulianDate(1900, 0, 0));
  EXPECT_EQ(PcbJulianDate(""), 0);
  ClockSetTest({1994, 3, 15, 12, 0, 0});
  EXPECT_EQ(PcbJulianToday(), 34407);
  ClockUseReal();
}

TEST(PcboardDates, RearrangedBetweenYymmddAndMmDdYy) {
  EXPECT_EQ(PcbDateToMmDdYy("940131"), "01-31-94");
  EXPECT_EQ(MmDdYyToPcbDate("01-31-94"), "940131");
  // A blank or damaged field is carried as it is, both ways.
  for (const std::string damaged : {"", "9401", "01/31/94", "1-31-94"}) {
    EXPECT_EQ(MmDdYyToPcbDate(PcbDateToMmDdYy(damaged)), damaged);
  }
}

// USERS.SYS of both sizes: read beside PCBOARD.SYS and written back.
class UsersSysTest : public PcboardTest, public ::testing::WithParamInterface<int> {};

TEST_P(UsersSysTest, ReadsAndWritesItsOwnSize) {
  const int version = GetParam();
  const bool longForm = version >= 1500;
  WriteBoard(PcboardSys());
  Put("USERS.SYS", UsersSys(version).str() + "tail");
  DropRecord r = Read(ReadUsersSys, In("USERS.SYS"));

  EXPECT_EQ(r.dropType, 2);
  EXPECT_EQ(r.usersSysVersion, version);
  EXPECT_EQ(r.usersSysRecord.size(), longForm ? 285u : 258u);
  EXPECT_EQ(r.baudText, "14400");
  EXPECT_EQ(r.firstName, "JOHN");
  EXPECT_EQ(r.password, "HUSH");  // not PCBOARD.SYS's
  EXPECT_EQ(r.minutesUsed, 0);    // code 1 only
  EXPECT_EQ(r.userName, "JANE ROE");
  EXPECT_EQ(r.city, "SHELBYVILLE");
  EXPECT_EQ(r.dataPhone, "555-000-1111");
  EXPECT_EQ(r.homePhone, "555-222-3333");
  EXPECT_EQ(r.expertMode, "Y");
  EXPECT_EQ(r.protocol, "G");
  EXPECT_EQ(r.securityLevel, 110);
  EXPECT_EQ(r.timesOn, 77);
  EXPECT_EQ(r.pageLength, 24);
  EXPECT_EQ(r.uploads, 300);
  EXPECT_EQ(r.downloads, -2);
  EXPECT_EQ(r.comment, "New here");
  EXPECT_EQ(r.elapsedToday, 12);
  EXPECT_EQ(r.messagesLeft, 123456);
  EXPECT_EQ(r.alias, longForm ? "DARK KNIGHT" : "");
  // From the users file only the three dates.
  EXPECT_EQ(r.lastCallDate, "01-31-94");
  EXPECT_EQ(r.lastScanDate, "940130");
  EXPECT_EQ(r.expirationDate, "951231");

  r.timeLeftNow = 40;
  r.minutesUsed = 20;
  r.timeAdjust = 5;
  r.securityLevel = 70000;  // 16 bits in USERS.SYS, one byte in the users file
  r.alias = "SIR LOIN";
  WriteUsersSys(r);

  Record usersSys = UsersSys(version);
  usersSys.Byte(39, 1).Text(134, 6, "10:25 ").Int16(145, 70000 & 0xFFFF);
  usersSys.Int16(220, 17).Int16(222, 35063);
  if (longForm) usersSys.Text(259, 26, "SIR LOIN");
  EXPECT_BYTES(usersSys.str() + "tail", Get("USERS.SYS"));

  // Offset 80 is left alone for code 2; minutes used and time left are written.
  EXPECT_BYTES(PcboardSys().Int16(54, 20).Int16(109, 40).str(), Get("PCBOARD.SYS"));

  Record user = UserRecord();
  user.Text(25, 24, "SHELBYVILLE").Text(61, 13, "555-000-1111").Text(74, 13, "555-222-3333");
  user.Text(98, 1, "Y").Text(99, 1, "G").Byte(107, 255).Int16(108, 77).Byte(110, 24);
  user.Int16(111, 300).Int16(113, -2).Text(123, 30, "New here");
  EXPECT_BYTES(OtherRecord('a') + user.str() + OtherRecord('c'), Users());
}

INSTANTIATE_TEST_SUITE_P(Versions, UsersSysTest, ::testing::Values(1499, 1500, 1600));

// The header's record size decides, whatever the version says: Synchronet
// writes version 1530 with 218 (258 bytes, no alias), and a header of 245
// carries the alias below version 1500 too.
TEST_F(PcboardTest, UsersSysTakesTheSizeItsHeaderGives) {
  struct Case {
    int version, headerSize;
    size_t size;
    const char* alias;
  } cases[] = {{1530, 218, 258, ""}, {1499, 245, 285, "DARK KNIGHT"}, {1600, 245, 285, "DARK KNIGHT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Record written = UsersSys(c.size == 285 ? 1500 : 1499);
    written.Int16(0, c.version).Int16(6, c.headerSize);
    WriteBoard(PcboardSys());
    Put("USERS.SYS", written.str() + "tail");
    DropRecord before;
    before.alias = "left over";
    DropRecord r = Read(ReadUsersSys, In("USERS.SYS"), before);
    EXPECT_EQ(r.usersSysRecord.size(), c.size);
    EXPECT_EQ(r.userName, "JANE ROE");
    EXPECT_EQ(r.messagesLeft, 123456);
    EXPECT_EQ(r.alias, c.alias);

    r.timeAdjust = 5;
    WriteUsersSys(r);
    written.Byte(39, 1).Text(134, 6, "10:25 ").Int16(220, 17).Int16(222, 35063);
    if (c.size == 285) written.Text(259, 26, "DARK KNIGHT");  // blank-padded, as every text
    EXPECT_BYTES(written.str() + "tail", Get("USERS.SYS"));
  }
}

// Synchronet's USERS.SYS as it writes it: a zeroed header with version and
// record size, the 218-byte record NUL-padded, nothing after it.
TEST_F(PcboardTest, UsersSysAsSynchronetWritesIt) {
  Record written(258);
  for (size_t i = 0; i < 258; ++i) written.Byte(i, 0);
  written.Int16(0, 1530).Int16(6, 218);
  written.Text(40, 26, "Pat Player", '\0').Text(66, 25, "Springfield", '\0');
  written.Text(91, 13, "SECRET", '\0').Text(104, 14, "", '\0').Text(118, 14, "555-0142", '\0');
  written.Byte(140, 1).Text(141, 1, "Z");
  written.Int16(145, 50).Int16(147, 3).Byte(149, 24).Int16(222, 0);
  WriteBoard(PcboardSys());
  Put("USERS.SYS", written.str());
  DropRecord r = Read(ReadUsersSys, In("USERS.SYS"));
  EXPECT_EQ(r.usersSysVersion, 1530);
  EXPECT_EQ(r.userName, "Pat Player");
  EXPECT_EQ(r.dataPhone, "");
  EXPECT_EQ(r.homePhone, "555-0142");
  EXPECT_EQ(r.alias, "");
  EXPECT_EQ(r.securityLevel, 50);

  r.timeAdjust = 0;
  WriteUsersSys(r);
  written.Byte(39, 1).Text(134, 6, "10:25 ").Int16(222, 35063);
  EXPECT_BYTES(written.str(), Get("USERS.SYS"));
}

TEST_F(PcboardTest, AliasFlagZeroMeansNoAlias) {
  WriteBoard(PcboardSys());
  Put("USERS.SYS", UsersSys(1500).Text(258, 1, "0").str());
  DropRecord r = Read(ReadUsersSys, In("USERS.SYS"));
  EXPECT_EQ(r.alias, "");
}

TEST_F(PcboardTest, BlankConnectSpeedEndsAtOnceWritingNothing) {
  WriteBoard(PcboardSys().Text(18, 5, ""));
  session.dropFilePath = "PCBOARD.SYS";
  EXPECT_THROW(ReadDropFileOrEnd(drop::kPcboardSys), SessionEnd);
  EXPECT_BYTES(PcboardSys().Text(18, 5, "").str(), Get("PCBOARD.SYS"));
}

TEST_F(PcboardTest, UsersSysWithoutPcboardSysEndsWithItsMessage) {
  for (const std::string& sys : {std::string(), PcboardSys().str().substr(0, 127)}) {
    WriteBoard(PcboardSys());
    if (sys.empty()) std::filesystem::remove("PCBOARD.SYS");
    else Put("PCBOARD.SYS", sys);
    Put("USERS.SYS", UsersSys(1500).str());
    LocalScreen() = ScreenModel{};
    session.dropFilePath = "USERS.SYS";
    EXPECT_THROW(ReadDropFileOrEnd(drop::kUsersSys), SessionEnd);
    EXPECT_EQ(LocalScreen().RowText(1).substr(0, 25), "Error reading PCBOARD.SYS");
    EXPECT_BYTES(UsersSys(1500).str(), Get("USERS.SYS"));
  }
}

// A missing drop file of either format ends through the drop-file check:
// error 53 at the PCBoard readers' location in the log.
TEST_F(PcboardTest, MissingDropFileStopsTheDoorThroughTheTrap) {
  for (int dropType : {1, 2}) {
    SCOPED_TRACE(dropType);
    WriteBoard(PcboardSys());
    std::filesystem::remove(dropType == 1 ? "PCBOARD.SYS" : "USERS.SYS");
    std::filesystem::remove("LINTEL.ERR");
    session.dropFilePath = dropType == 1 ? "PCBOARD.SYS" : "USERS.SYS";
    EXPECT_THROW(ReadDropFileOrEnd(dropType), SessionEnd);
    EXPECT_NE(Get("LINTEL.ERR").find(TrapLogLine(53, 50, ClockDateText(), ClockTimeText())),
              std::string::npos)
        << Get("LINTEL.ERR");
    EXPECT_BYTES(OtherRecord('a') + UserRecord().str() + OtherRecord('c'), Users());
  }
}

// Damaged input: each case ends through the trap with a clear number.
TEST_F(PcboardTest, DamagedFilesRaiseTheirErrors) {
  struct Case {
    const char* what;
    void (*damage)();
    int dropType;
    int number;
  };
  const Case cases[] = {
      {"PCBOARD.SYS of 127 bytes", [] { Put("PCBOARD.SYS", PcboardSys().str().substr(0, 127)); },
       1, err::kInputPastEnd},
      {"PCBOARD.DAT missing", [] { std::filesystem::remove("PCBOARD.DAT"); }, 1,
       err::kFileNotFound},
      {"PCBOARD.DAT of 118 lines", [] { Put("PCBOARD.DAT", PcboardDat("MAIN\\USERS", "0", 118)); },
       1, err::kInputPastEnd},
      {"PCBOARD.DAT line 78 out of range",
       [] { Put("PCBOARD.DAT", PcboardDat("MAIN\\USERS", "99999")); }, 1, err::kOverflow},
      {"users file missing", [] { std::filesystem::remove("main/users"); }, 1,
       err::kFileNotFound},
      {"users file ends inside the record",
       [] { Put("main/users", OtherRecord('a') + UserRecord().str().substr(0, 399)); }, 1,
       err::kInputPastEnd},
      {"record number beyond the users file",
       [] { Put("PCBOARD.SYS", PcboardSys().Int16(23, 9).str()); }, 1, err::kInputPastEnd},
      {"record number 0", [] { Put("PCBOARD.SYS", PcboardSys().Int16(23, 0).str()); }, 1,
       err::kBadRecordNumber},
      {"record number negative", [] { Put("PCBOARD.SYS", PcboardSys().Int16(23, -3).str()); },
       1, err::kBadRecordNumber},
      {"USERS.SYS of 257 bytes", [] { Put("USERS.SYS", UsersSys(1499).str().substr(0, 257)); },
       2, err::kInputPastEnd},
      {"USERS.SYS of version 1500 with 258 bytes",
       [] { Put("USERS.SYS", UsersSys(1500).str().substr(0, 258)); }, 2, err::kInputPastEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBoard(PcboardSys());
    Put("USERS.SYS", UsersSys(1500).str());
    c.damage();
    const DropReader read = c.dropType == 1 ? ReadPcboardSys : ReadUsersSys;
    const char* name = c.dropType == 1 ? "PCBOARD.SYS" : "USERS.SYS";
    ExpectDoorError([&] { Read(read, In(name)); }, c.number);
  }
}

TEST_F(PcboardTest, UsersFileThatShrankIsNotWrittenPastItsEnd) {
  WriteBoard(PcboardSys());
  DropRecord r = Read(ReadPcboardSys, In("PCBOARD.SYS"));
  Put("main/users", OtherRecord('a'));
  ExpectDoorError([&] { WritePcboardSys(r); }, err::kInputPastEnd, 0);
  EXPECT_BYTES(OtherRecord('a'), Users());
  EXPECT_BYTES(PcboardSys().str(), Get("PCBOARD.SYS"));
}

// Every byte value in every field: the reader stops through one of the
// door's own ways out with the board's files as they were, or takes the call;
// then the other callers' records are untouched and a second round trip
// writes the same bytes as the first.
TEST_F(PcboardTest, GarbageStopsCleanlyOrComesBackTheSame) {
  auto roundTrip = [](int dropType) {
    if (dropType == 1) {
      WritePcboardSys(Read(ReadPcboardSys, In("PCBOARD.SYS")));
    } else {
      WriteUsersSys(Read(ReadUsersSys, In("USERS.SYS")));
    }
  };
  auto files = [] { return Get("PCBOARD.SYS") + "|" + Get("USERS.SYS") + "|" + Users(); };
  int taken = 0;
  for (int fill = 0; fill < 256; fill += 15) {
    for (int dropType : {1, 2}) {
      SCOPED_TRACE("fill " + std::to_string(fill) + ", code " + std::to_string(dropType));
      Record sys(128);
      sys.Text(0, 128, std::string(128, static_cast<char>(fill)));
      WriteBoard(sys.Int16(23, 2));
      Put("USERS.SYS", std::string(300, static_cast<char>(fill)));
      const std::string before = files();
      try {
        roundTrip(dropType);
      } catch (const DoorError& e) {
        EXPECT_BYTES(before, files()) << "error " << e.number;
        continue;
      } catch (const NoDropSession&) {
        EXPECT_BYTES(before, files());
        continue;
      }
      ++taken;
      const std::string once = files();
      EXPECT_EQ(Users().substr(0, 400), OtherRecord('a'));
      EXPECT_EQ(Users().substr(Users().size() - 400), OtherRecord('c'));
      try {
        roundTrip(dropType);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "what was written back does not read: " << e.what();
        continue;
      }
      EXPECT_BYTES(once, files());
    }
  }
  EXPECT_GT(taken, 0) << "no garbage was ever taken: the second half tests nothing";
}

}  // namespace
