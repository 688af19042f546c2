// PCBoard drop files: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the users
// file, built here byte by byte as PCBoard lays them out, read into the
// session and written back, compared byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "door/exit.h"
#include "door/session.h"
#include "dropfile/dropfile.h"
#include "dropfile/pcboard.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/screen.h"

namespace {

// A record under construction: fields placed at their offsets.
class Record {
 public:
  explicit Record(size_t size) : bytes_(size, '\0') {
    // Bytes no field names get a pattern, so that any stray write shows.
    for (size_t i = 0; i < size; ++i) bytes_[i] = static_cast<char>((i * 7 + 3) % 251);
  }
  Record& Text(size_t at, size_t width, std::string_view text, char pad = ' ') {
    for (size_t i = 0; i < width; ++i) bytes_[at + i] = i < text.size() ? text[i] : pad;
    return *this;
  }
  Record& Byte(size_t at, uint8_t value) {
    bytes_[at] = static_cast<char>(value);
    return *this;
  }
  Record& Int16(size_t at, int value) {
    bytes_[at] = static_cast<char>(value & 0xFF);
    bytes_[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    return *this;
  }
  Record& Int32(size_t at, int64_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

// PCBOARD.SYS of a remote caller on node 2, as PCBoard writes it.
Record PcboardSys() {
  Record r(128);
  r.Text(0, 2, "-1").Text(2, 2, " 0").Text(4, 2, " 0").Text(6, 2, "-1");
  r.Text(8, 1, " ").Text(9, 2, "-1").Text(11, 1, "Y").Text(12, 1, "A");
  r.Text(13, 5, "38400").Text(18, 5, "14400").Int16(23, 2);
  r.Text(25, 15, "JOHN").Text(40, 12, "SECRET");
  r.Int16(52, 600).Int16(54, 15).Text(56, 5, "10:00").Int16(61, 60).Int16(63, 1024);
  r.Text(80, 4, ".FR").Text(84, 25, "JOHN DOE").Int16(109, 45).Byte(111, 2);
  r.Text(125, 1, "1");
  return r;
}

// The caller's record (number 2) of the users file.
Record UserRecord() {
  Record r(400);
  r.Text(25, 24, "SPRINGFIELD, IL").Text(61, 13, "555-123-4567").Text(74, 13, "555-765-4321");
  r.Text(87, 6, "940131").Text(98, 1, "N").Text(99, 1, "Z").Text(101, 6, "940130");
  r.Byte(107, 20).Int16(108, 42).Byte(110, 23).Int16(111, 5).Int16(113, 7);
  r.Text(123, 30, "Plays after midnight").Int16(183, 12).Text(185, 6, "951231");
  return r;
}

// A record of someone else: its own pattern.
std::string OtherRecord(char fill) { return std::string(400, fill); }

// USERS.SYS; version 1500 and later carry the alias.
Record UsersSys(int version) {
  Record r(version >= 1500 ? 285 : 258);
  r.Int16(0, version).Byte(39, 0);
  r.Text(40, 26, "JANE ROE", '\0').Text(66, 25, "SHELBYVILLE", '\0').Text(91, 13, "HUSH", '\0');
  r.Text(104, 14, "555-000-1111").Text(118, 14, "555-222-3333");
  r.Int16(132, 34400).Text(134, 6, "09:59 ").Byte(140, 1).Text(141, 1, "G");
  r.Int16(145, 110).Int16(147, 77).Byte(149, 24).Int16(150, 300).Int16(152, -2);
  r.Text(158, 31, "New here", '\0').Int16(220, 12).Int16(222, 34000);
  r.Int32(254, 123456);
  if (version >= 1500) r.Text(258, 1, "1").Text(259, 26, "DARK KNIGHT", '\0');
  return r;
}

std::string PcboardDat(const std::string& usersPath, const std::string& line78 = "0",
                       size_t lines = 119) {
  std::string text;
  for (size_t n = 1; n <= lines; ++n) {
    if (n == 29) text += usersPath;
    else if (n == 78) text += line78;
    else text += "setting " + std::to_string(n);
    text += "\r\n";
  }
  return text;
}

// Where two byte strings part, for a readable failure.
std::string FirstDifference(const std::string& want, const std::string& got) {
  if (want == got) return "same";
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  std::ostringstream out;
  out << "sizes " << want.size() << "/" << got.size() << ", first difference at offset " << i;
  return out.str();
}

#define EXPECT_BYTES(want, got) EXPECT_EQ(FirstDifference(want, got), "same")

class PcboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mrw_pcb_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directory("main");
    unsetenv("PCBDAT");
    ClockSetTest({1994, 3, 15, 10, 25, 0});
    session = DoorSession{};
    session.programName = "Morrowvane";
  }
  void TearDown() override {
    std::filesystem::current_path(oldDir_);
    std::filesystem::remove_all(dir_);
    unsetenv("PCBDAT");
    ClockUseReal();
  }

  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The board of a code-1 call: PCBOARD.SYS, PCBOARD.DAT, a users file of
  // three records with the caller's second.
  void WriteBoard(const Record& sys, const Record& user = UserRecord()) {
    Put("PCBOARD.SYS", sys.str());
    Put("PCBOARD.DAT", PcboardDat("MAIN\\USERS"));
    Put("main/users", OtherRecord('a') + user.str() + OtherRecord('c'));
  }
  static std::string Users() { return Get("main/users"); }

  std::filesystem::path dir_, oldDir_;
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
  session.dropFilePath = "PCBOARD.SYS";
  ReadPcboardSys();

  EXPECT_EQ(session.dropType, 1);
  EXPECT_EQ(session.localDisplay, -1);
  EXPECT_EQ(session.printerOn, 0);
  EXPECT_EQ(session.pageBell, 0);
  EXPECT_EQ(session.callerAlarm, -1);
  EXPECT_EQ(session.sysopNextFlag, " ");
  EXPECT_EQ(session.errorCorrected, -1);
  EXPECT_EQ(session.graphicsText, "Y");
  EXPECT_EQ(session.color, -1);
  EXPECT_EQ(session.lockedBaudText, "38400");
  EXPECT_EQ(session.baudText, "14400");
  EXPECT_EQ(session.userRecord, 2);
  EXPECT_EQ(session.firstName, "JOHN");
  EXPECT_EQ(session.password, "SECRET");
  EXPECT_EQ(session.loginMinute, 600);
  EXPECT_EQ(session.minutesUsed, 15);
  EXPECT_EQ(session.loginTime, "10:00");
  EXPECT_EQ(session.userName, "JOHN DOE");
  EXPECT_EQ(session.timeLeft, 45);
  EXPECT_EQ(session.node, 2);
  EXPECT_EQ(session.commPort, 1);
  EXPECT_EQ(session.usersFilePath, "MAIN\\USERS");

  EXPECT_EQ(session.city, "SPRINGFIELD, IL");
  EXPECT_EQ(session.dataPhone, "555-123-4567");
  EXPECT_EQ(session.homePhone, "555-765-4321");
  EXPECT_EQ(session.lastCallDate, "01-31-94");
  EXPECT_EQ(session.expertMode, "N");
  EXPECT_EQ(session.protocol, "Z");
  EXPECT_EQ(session.lastScanDate, "940130");
  EXPECT_EQ(session.securityLevel, 20);
  EXPECT_EQ(session.timesOn, 42);
  EXPECT_EQ(session.pageLength, 23);
  EXPECT_EQ(session.uploads, 5);
  EXPECT_EQ(session.downloads, 7);
  EXPECT_EQ(session.comment, "Plays after midnight          ");
  EXPECT_EQ(session.elapsedToday, 12);
  EXPECT_EQ(session.expirationDate, "951231");
}

TEST_F(PcboardTest, WritesBackOnlyWhatTheSessionChanged) {
  WriteBoard(PcboardSys());
  session.dropFilePath = "PCBOARD.SYS";
  ReadPcboardSys();
  session.timeLeftNow = 30;
  session.minutesUsed = 25;
  session.localDisplay = 0;
  session.pageBell = -1;
  session.sysopNextFlag = "N";
  session.securityLevel = 30;
  WritePcboardSys();

  Record sys = PcboardSys();
  sys.Text(0, 2, " 0").Text(4, 2, "-1").Text(8, 1, "N").Int16(54, 25).Int16(109, 30);
  EXPECT_BYTES(sys.str(), Get("PCBOARD.SYS"));
  EXPECT_BYTES(OtherRecord('a') + UserRecord().Byte(107, 30).str() + OtherRecord('c'), Users());
  EXPECT_BYTES(PcboardDat("MAIN\\USERS"), Get("PCBOARD.DAT"));
}

TEST_F(PcboardTest, LocalConnectSpeedIsALocalLogonStillWrittenBack) {
  WriteBoard(PcboardSys().Text(18, 5, "Local"));
  session.dropFilePath = "PCBOARD.SYS";
  ReadPcboardSys();
  EXPECT_EQ(session.baudText, "LOCAL");
  session.timeLeftNow = 44;
  session.minutesUsed = 16;
  WritePcboardSys();
  EXPECT_BYTES(PcboardSys().Text(18, 5, "Local").Int16(54, 16).Int16(109, 44).str(),
               Get("PCBOARD.SYS"));
}

TEST_F(PcboardTest, GraphicsOtherThanYComesBackAsN) {
  WriteBoard(PcboardSys().Byte(11, 7));
  session.dropFilePath = "PCBOARD.SYS";
  ReadPcboardSys();
  EXPECT_EQ(session.graphicsText, "N");
  EXPECT_EQ(session.color, 0);
  session.timeLeftNow = 45;
  session.minutesUsed = 15;
  WritePcboardSys();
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
    session = DoorSession{};
    session.dropFilePath = "PCBOARD.SYS";
    ReadPcboardSys();
    EXPECT_EQ(session.node, c.node);
    EXPECT_EQ(session.commPort, c.port);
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
    session = DoorSession{};
    session.dropFilePath = "PCBOARD.SYS";
    ReadPcboardSys();
    EXPECT_EQ(session.sysopNextFlag, c.want) << "line 78 '" << c.line78 << "'";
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
    session = DoorSession{};
    session.dropFilePath = "PCBOARD.SYS";
    ReadPcboardSys();
    session.securityLevel = c.security;
    session.pageLength = c.pageLength;
    WritePcboardSys();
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
  session.dropFilePath = "PCBOARD.SYS";
  ReadPcboardSys();
  EXPECT_EQ(session.usersFilePath, "MAIN\\USERS");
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
    session = DoorSession{};
    session.dropType = static_cast<int16_t>(c.dropType);
    session.dropFilePath = c.dropFile;
    EXPECT_EQ(PcboardDatPath(), c.want) << c.dropFile;
  }
  setenv("PCBDAT", "", 1);
  EXPECT_EQ(PcboardDatPath(), "PCBOARD.DAT");
  setenv("PCBDAT", "D:\\CFG\\PCB.DAT", 1);
  EXPECT_EQ(PcboardDatPath(), "D:\\CFG\\PCB.DAT");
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
  session.dropFilePath = "USERS.SYS";
  ReadUsersSys();

  EXPECT_EQ(session.dropType, 2);
  EXPECT_EQ(session.usersSysVersion, version);
  EXPECT_EQ(session.usersSysRecord.size(), longForm ? 285u : 258u);
  EXPECT_EQ(session.baudText, "14400");
  EXPECT_EQ(session.firstName, "JOHN");
  EXPECT_EQ(session.password, "HUSH");  // not PCBOARD.SYS's
  EXPECT_EQ(session.minutesUsed, 0);    // code 1 only
  EXPECT_EQ(session.userName, "JANE ROE");
  EXPECT_EQ(session.city, "SHELBYVILLE");
  EXPECT_EQ(session.dataPhone, "555-000-1111");
  EXPECT_EQ(session.homePhone, "555-222-3333");
  EXPECT_EQ(session.expertMode, "Y");
  EXPECT_EQ(session.protocol, "G");
  EXPECT_EQ(session.securityLevel, 110);
  EXPECT_EQ(session.timesOn, 77);
  EXPECT_EQ(session.pageLength, 24);
  EXPECT_EQ(session.uploads, 300);
  EXPECT_EQ(session.downloads, -2);
  EXPECT_EQ(session.comment, "New here");
  EXPECT_EQ(session.elapsedToday, 12);
  EXPECT_EQ(session.messagesLeft, 123456);
  EXPECT_EQ(session.alias, longForm ? "DARK KNIGHT" : "");
  // From the users file only the three dates.
  EXPECT_EQ(session.lastCallDate, "01-31-94");
  EXPECT_EQ(session.lastScanDate, "940130");
  EXPECT_EQ(session.expirationDate, "951231");

  session.timeLeftNow = 40;
  session.minutesUsed = 20;
  session.timeAdjust = 5;
  session.securityLevel = 70000;  // 16 bits in USERS.SYS, one byte in the users file
  session.alias = "SIR LOIN";
  WriteUsersSys();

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

TEST_F(PcboardTest, AliasFlagZeroMeansNoAlias) {
  WriteBoard(PcboardSys());
  Put("USERS.SYS", UsersSys(1500).Text(258, 1, "0").str());
  session.dropFilePath = "USERS.SYS";
  ReadUsersSys();
  EXPECT_EQ(session.alias, "");
}

TEST_F(PcboardTest, BlankConnectSpeedEndsAtOnceWritingNothing) {
  WriteBoard(PcboardSys().Text(18, 5, ""));
  session.dropFilePath = "PCBOARD.SYS";
  EXPECT_THROW(ReadPcboardSys(), SessionEnd);
  EXPECT_BYTES(PcboardSys().Text(18, 5, "").str(), Get("PCBOARD.SYS"));
}

TEST_F(PcboardTest, UsersSysWithoutPcboardSysEndsWithItsMessage) {
  for (const std::string& sys : {std::string(), PcboardSys().str().substr(0, 127)}) {
    WriteBoard(PcboardSys());
    if (sys.empty()) std::filesystem::remove("PCBOARD.SYS");
    else Put("PCBOARD.SYS", sys);
    Put("USERS.SYS", UsersSys(1500).str());
    LocalScreen() = ScreenModel{};
    session = DoorSession{};
    session.dropFilePath = "USERS.SYS";
    EXPECT_THROW(ReadUsersSys(), SessionEnd);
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
    session = DoorSession{};
    session.dropFilePath = dropType == 1 ? "PCBOARD.SYS" : "USERS.SYS";
    EXPECT_THROW(dropType == 1 ? ReadPcboardSys() : ReadUsersSys(), SessionEnd);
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
    session = DoorSession{};
    session.dropFilePath = c.dropType == 1 ? "PCBOARD.SYS" : "USERS.SYS";
    ExpectDoorError(c.dropType == 1 ? ReadPcboardSys : ReadUsersSys, c.number);
  }
}

TEST_F(PcboardTest, UsersFileThatShrankIsNotWrittenPastItsEnd) {
  WriteBoard(PcboardSys());
  session.dropFilePath = "PCBOARD.SYS";
  ReadPcboardSys();
  Put("main/users", OtherRecord('a'));
  ExpectDoorError(WritePcboardSys, err::kInputPastEnd, 0);
  EXPECT_BYTES(OtherRecord('a'), Users());
  EXPECT_BYTES(PcboardSys().str(), Get("PCBOARD.SYS"));
}

TEST_F(PcboardTest, GarbageNeverCrashes) {
  // Every byte value in every field: the reader either fills the session or
  // ends through one of the door's own ways out.
  for (int fill = 0; fill < 256; fill += 15) {
    Record sys(128);
    sys.Text(0, 128, std::string(128, static_cast<char>(fill)));
    WriteBoard(sys.Int16(23, 2));
    Put("USERS.SYS", std::string(300, static_cast<char>(fill)));
    for (int dropType : {1, 2}) {
      session = DoorSession{};
      session.dropFilePath = dropType == 1 ? "PCBOARD.SYS" : "USERS.SYS";
      try {
        if (dropType == 1) ReadPcboardSys();
        else ReadUsersSys();
        if (dropType == 1) WritePcboardSys();
        else WriteUsersSys();
      } catch (const DoorError&) {
      } catch (const SessionEnd&) {
      }
    }
  }
}

}  // namespace
