// The exchange through real files: drop files as a BBS writes them read by
// GetSys and written back by PutSys byte for byte, the missing-file stop,
// the write error for an unknown format, and bad input of every kind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <set>

#include "door/dostime.h"
#include "door/dropexchange.h"
#include "door/exit.h"
#include "door/session.h"
#include "dropfile/dropfile.h"
#include "dropfile_testing.h"
#include "harness/harness.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/screen.h"

namespace {
using droptest::DropFixturePath;
using droptest::ReadBytes;
using droptest::WriteBytes;

constexpr int kMinutesInDoor = 10;

class ExchangeTest : public droptest::DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    ClockSetTest({1994, 3, 15, 12, 0, 0});
  }
  void TearDown() override {
    ClockUseReal();
    DropFileTest::TearDown();
  }
  // Reads as start-up would, lets the door run kMinutesInDoor, writes back.
  static DropRecord RoundTrip(int dropType, const std::string& path,
                              const std::vector<std::string>& configLines = {}) {
    DropRecord r = droptest::GetSysRecord(dropType, droptest::In(path, configLines));
    r.localMode = r.baudText == "LOCAL" ? 1 : 0;
    r.timeLeftNow = static_cast<int16_t>(r.timeLeft - kMinutesInDoor);
    r.minutesUsed = static_cast<int16_t>(r.minutesUsed + kMinutesInDoor);
    PutSys(r);
    return r;
  }
  // Runs f in the test directory, where TrapReport writes LINTEL.ERR.
  template <typename F>
  void InTestDirectory(F f) {
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    f();
    ASSERT_EQ(chdir(saved), 0);
  }
};

struct GoldenCase {
  const char* fixture;
  const char* nameOnDisk;
  const char* pathName;  // as the configuration names it
  int dropType;
  const char* expected;
};

TEST_F(ExchangeTest, DropFilesComeBackAsExpected) {
  const GoldenCase cases[] = {
      {"door52.sys", "DOOR.SYS", "DOOR.SYS", drop::kDoorSys, "door52.expected"},
      {"door52-lf.sys", "door.sys", "DOOR.SYS", drop::kDoorSys, "door52-lf.expected"},
      {"wwiv-door.sys", "door.sys", "DOOR.SYS", drop::kDoorSys, "wwiv-door.expected"},
      {"door33.sys", "DOOR.SYS", "DOOR.SYS", drop::kDoorSys, "door33.expected"},
      {"door32.sys", "DOOR.SYS", "DOOR.SYS", drop::kDoorSys, "door32.expected"},
      {"door20.sys", "DOOR.SYS", "DOOR.SYS", drop::kDoorSys, "door20.expected"},
      {"dorinfo.def", "DORINFO5.DEF", "DORINFO5.DEF", drop::kDorinfo, "dorinfo.expected"},
      {"dorinfo-local.def", "dorinfoa.def", "DORINFOA.DEF", drop::kDorinfo,
       "dorinfo-local.expected"},
      {"callinfo.bbs", "CALLINFO.BBS", "CALLINFO.BBS", drop::kCallinfo, "callinfo.expected"},
      {"callinfo30.bbs", "CALLINFO.BBS", "CALLINFO.BBS", drop::kCallinfo,
       "callinfo30.expected"},
      {"sfdoors.dat", "SFDOORS.DAT", "SFDOORS.DAT", drop::kSfdoors, "sfdoors.expected"},
      {"tribbs.sys", "TRIBBS.SYS", "TRIBBS.SYS", drop::kTribbs, "tribbs.expected"},
      {"tribbs-local.sys", "TRIBBS.SYS", "TRIBBS.SYS", drop::kTribbs, "tribbs-local.expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    EmptyDirectory();
    Install(c.fixture, c.nameOnDisk);
    EXPECT_EQ(RoundTrip(c.dropType, PathOf(c.pathName)).dropType, c.dropType);
    EXPECT_EQ(ReadBytes(PathOf(c.nameOnDisk)), ReadBytes(DropFixturePath(c.expected)));
  }
}

TEST_F(ExchangeTest, DoorSysFieldsOfTheGoldenFile) {
  DropRecord r = RoundTrip(drop::kDoorSys, Install("door52.sys", "DOOR.SYS"));
  EXPECT_EQ(r.commPort, 2);
  EXPECT_EQ(r.node, 3);
  EXPECT_EQ(r.timeLeft, 30);
  EXPECT_EQ(r.securityLevel, 100);
  EXPECT_EQ(r.lastCallDate, "01-31-94");
  EXPECT_EQ(r.loginMinute, 14 * 60 + 5);
  EXPECT_EQ(r.alias, "Johnny");
  EXPECT_EQ(r.color, -1);
  EXPECT_EQ(r.localMode, 0);
}

// WWIV 5 on Linux: "COM1" without a colon for a remote caller, LF line
// ends, the name in lower case, an empty line for an empty note.
TEST_F(ExchangeTest, WwivDoorSysIsARemoteCallerOnPortOne) {
  DropRecord r = RoundTrip(drop::kDoorSys, Install("wwiv-door.sys", "door.sys"));
  EXPECT_EQ(r.commPort, 1);
  EXPECT_EQ(r.baudText, "38400");
  EXPECT_EQ(r.localMode, 0);
  EXPECT_EQ(r.node, 1);
  EXPECT_EQ(r.userName, "John Smith");
  EXPECT_EQ(r.alias, "Johnny");
  EXPECT_EQ(r.timeLeft, 59);
  EXPECT_EQ(r.loginMinute, 14 * 60 + 5);
}

TEST_F(ExchangeTest, DorinfoNodeFromTheFileName) {
  DropRecord r = RoundTrip(drop::kDorinfo, Install("dorinfo.def", "DORINFO5.DEF"));
  EXPECT_EQ(r.node, 5);
  EXPECT_EQ(r.commPort, 2);
  EXPECT_EQ(r.baudText, "2400");
  EXPECT_EQ(r.userName, "JOHN SMITH");
  r = RoundTrip(drop::kDorinfo, Install("dorinfo-local.def", "DORINFOA.DEF"));
  EXPECT_EQ(r.node, 1);
  EXPECT_EQ(r.lockedBaudText, "LOCAL");
}

TEST_F(ExchangeTest, CallinfoLocalFromLine28) {
  DropRecord r = RoundTrip(drop::kCallinfo, Install("callinfo30.bbs", "CALLINFO.BBS"));
  EXPECT_EQ(r.baudText, "LOCAL");
  EXPECT_EQ(r.commPort, 1);
  EXPECT_EQ(r.node, 1);
  r = RoundTrip(drop::kCallinfo, Install("callinfo.bbs", "CALLINFO.BBS"));
  EXPECT_EQ(r.baudText, "2400");
  EXPECT_EQ(r.errorCorrected, -1);
  EXPECT_EQ(r.lastCallDate, "01-31-94");
}

TEST_F(ExchangeTest, SfdoorsLogonSecondsShowAsHoursAndMinutes) {
  DropRecord r = RoundTrip(drop::kSfdoors, Install("sfdoors.dat", "SFDOORS.DAT"));
  EXPECT_EQ(r.loginTime, "14:0");
  EXPECT_EQ(r.loginMinute, 12 * 60);  // minutes used count from the door's start
  EXPECT_EQ(r.ansi, -1);
  EXPECT_EQ(r.lastCallDate, "03-15-94");
}

TEST_F(ExchangeTest, UserinfoRewritesOnlyItselfAndLeavesDoorSys) {
  std::string doorSys = Install("door52.sys", "DOOR.SYS");
  DropRecord r = RoundTrip(drop::kUserinfo, Install("userinfo.dat", "USERINFO.DAT"));
  EXPECT_EQ(r.dropType, drop::kUserinfo);
  EXPECT_EQ(r.dropFilePath, PathOf("USERINFO.DAT"));
  EXPECT_EQ(r.node, 3);  // from DOOR.SYS
  EXPECT_EQ(r.loginTime, "14:05");
  EXPECT_EQ(ReadBytes(doorSys), ReadBytes(DropFixturePath("door52.sys")));
  EXPECT_EQ(ReadBytes(PathOf("USERINFO.DAT")), ReadBytes(DropFixturePath("userinfo.expected")));
}

TEST_F(ExchangeTest, UserinfoSpeedOverridesDoorSysPort) {
  Install("door20.sys", "DOOR.SYS");  // line 1 "local"
  Install("userinfo.dat", "USERINFO.DAT");
  DropRecord r = droptest::GetSysRecord(drop::kUserinfo, droptest::In(PathOf("USERINFO.DAT")));
  EXPECT_EQ(r.baudText, "2400");
  EXPECT_EQ(r.commPort, 0);
}

TEST_F(ExchangeTest, GtuserTakesPortAndNodeFromConfigurationAndIsNotWritten) {
  const struct {
    std::vector<std::string> config;
    int port, node;
  } cases[] = {{{"a", "b", "c", "d", "2", "4"}, 2, 4},
               {{"a", "b", "c", "d", "0", "-3"}, 1, 1},
               {{"a", "b", "c", "d"}, 1, 1}};
  std::string path = Install("gtuser.bbs", "GTUSER.BBS");
  for (const auto& c : cases) {
    DropRecord r = RoundTrip(drop::kGtuser, path, c.config);
    EXPECT_EQ(r.commPort, c.port);
    EXPECT_EQ(r.node, c.node);
    EXPECT_EQ(r.timeLeft, 35);
    EXPECT_EQ(ReadBytes(path), ReadBytes(DropFixturePath("gtuser.bbs")));
  }
}

// A reader's clock is the time of its first use, read only then: start-up
// takes no local time for a drop file that gives the login time.
TEST_F(ExchangeTest, TheReadersClockIsAskedAtItsFirstUse) {
  const DropClock now;
  ClockAdvanceSeconds(61);
  EXPECT_EQ(now.time(), "12:01:01");
  ClockAdvanceSeconds(3600);
  EXPECT_EQ(now.date() + " " + now.time(), "03-15-1994 12:01:01");
  const DropClock given{"01-02-2003", "04:05:06"};
  EXPECT_EQ(given.date() + " " + given.time(), "01-02-2003 04:05:06");
}

// Start-up reads into a copy of what it has set and places the drop file's
// part back whole: the configuration's names, the start minute and the
// framework's own fields survive, and a sysop name of one word still
// leaves the configured first and last names.
TEST_F(ExchangeTest, StartUpKeepsWhatItSetBeforeTheRead) {
  const auto configure = [&](const std::string& path) {
    session.dropFilePath = path;
    session.bbsName = "Lintel Board";
    session.sysopFirstName = "Conf";
    session.sysopLastName = "Igured";
    session.sysopName = "Conf Igured";
    session.startMinute = 11 * 60 + 58;
    session.programName = "Morrowvane";
    session.useFossil = 1;
    session.irq = 5;
    session.lastActivity = 43000;
  };
  configure(Install("door52.sys", "DOOR.SYS"));
  ReadDropFileOrEnd(drop::kDoorSys);
  EXPECT_EQ(session.dropType, drop::kDoorSys);
  EXPECT_EQ(session.dropFilePath, PathOf("DOOR.SYS"));
  EXPECT_EQ(session.userName, "John Smith");
  EXPECT_EQ(session.node, 3);
  EXPECT_EQ(session.bbsName, "Lintel Board");
  EXPECT_EQ(session.sysopName, "Conf Igured");
  EXPECT_EQ(session.startMinute, 11 * 60 + 58);
  EXPECT_EQ(session.programName, "Morrowvane");
  EXPECT_EQ(session.useFossil, 1);
  EXPECT_EQ(session.irq, 5);
  EXPECT_EQ(session.lastActivity, 43000);

  std::string tribbs = ReadBytes(DropFixturePath("tribbs.sys"));
  tribbs.replace(tribbs.rfind("Sam Sysop"), 9, "Sam");
  WriteBytes(PathOf("TRIBBS.SYS"), tribbs);
  configure(PathOf("TRIBBS.SYS"));
  ReadDropFileOrEnd(drop::kTribbs);
  EXPECT_EQ(session.sysopName, "Sam");
  EXPECT_EQ(session.sysopFirstName, "Conf");
  EXPECT_EQ(session.sysopLastName, "Igured");
  EXPECT_EQ(session.bbsName, "Lintel Board");
}

// A read that stops at the file's last line, after the rest was taken,
// leaves the session exactly as start-up had set it.
TEST_F(ExchangeTest, ReadThatFailsLeavesTheSessionAsItWas) {
  std::string bytes = ReadBytes(DropFixturePath("door52.sys"));
  const size_t last = bytes.rfind("\r\n", bytes.size() - 3) + 2;
  bytes.replace(last, bytes.size() - last, "99999999999\r\n");
  WriteBytes(PathOf("DOOR.SYS"), bytes);
  session.dropFilePath = PathOf("DOOR.SYS");
  session.userName = "Set Before";
  session.node = 9;
  session.bbsName = "Lintel Board";
  const DropRecord before = session;
  EXPECT_THROW(ReadDropFileOrEnd(drop::kDoorSys), DoorError);
  EXPECT_EQ(session.dropType, before.dropType);
  EXPECT_EQ(session.userName, "Set Before");
  EXPECT_EQ(session.node, 9);
  EXPECT_EQ(session.commPortText, before.commPortText);
  EXPECT_EQ(session.keptLines, before.keptLines);
  EXPECT_EQ(session.bbsName, "Lintel Board");
}

TEST_F(ExchangeTest, NothingWrittenForFormatsWithoutWriter) {
  for (int type : {drop::kNone, drop::kGtuser, drop::kDoor32}) {
    session.dropType = static_cast<int16_t>(type);
    session.dropFilePath = PathOf("DOOR.SYS");
    WriteDropFileBack();
    EXPECT_FALSE(std::filesystem::exists(PathOf("DOOR.SYS")));
    EXPECT_EQ(LocalScreen().RowText(20), std::string(80, ' '));
  }
}

TEST_F(ExchangeTest, UnknownFormatShowsWriteErrorAndWritesNothing) {
  for (int type : {0, 12, -1}) {
    session.dropType = static_cast<int16_t>(type);
    session.dropFilePath = PathOf("DOOR.SYS");
    int64_t before = ClockMillis();
    WriteDropFileBack();
    EXPECT_GE(ClockMillis() - before, 3900);  // DelaySeconds 4 on the test clock
    EXPECT_FALSE(std::filesystem::exists(PathOf("DOOR.SYS")));
    EXPECT_EQ(LocalScreen().RowText(20).substr(19, 27), "Error writing System File!!");
    // The banner's pixel character, blinking bright white on red.
    bool bannerDrawn = false;
    for (int row = 8; row < 16; ++row)
      for (int col = 20; col <= 80; ++col)
        if (LocalScreen().at(row, col).ch == '#') {
          bannerDrawn = true;
          EXPECT_EQ(LocalScreen().at(row, col).attr, 0xCF);
        }
    EXPECT_TRUE(bannerDrawn);
  }
}

struct MissingCase {
  int dropType;
  const char* name;
  const char* present;  // a file that is there, or ""
  int location;
};

TEST_F(ExchangeTest, MissingDropFileStopsWithErrorReadingSystemFile) {
  const MissingCase cases[] = {
      {drop::kCallinfo, "CALLINFO.BBS", "", 20}, {drop::kDoorSys, "DOOR.SYS", "", 30},
      {drop::kDorinfo, "DORINFO1.DEF", "", 40},  {drop::kGtuser, "GTUSER.BBS", "", 45},
      {drop::kTribbs, "TRIBBS.SYS", "", 73},     {drop::kSfdoors, "SFDOORS.DAT", "", 120},
      {drop::kDoor32, "DOOR32.SYS", "", 32},
      {drop::kUserinfo, "USERINFO.DAT", "USERINFO.DAT", 30},
      {drop::kUserinfo, "USERINFO.DAT", "DOOR.SYS", 75},
  };
  InTestDirectory([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      LocalScreen() = ScreenModel{};
      EmptyDirectory();
      if (*c.present) WriteBytes(PathOf(c.present), "x\r\n");
      session.dropFilePath = PathOf(c.name);
      EXPECT_THROW(ReadDropFileOrEnd(c.dropType), SessionEnd);
      EXPECT_EQ(ReadBytes(PathOf("LINTEL.ERR")),
                TrapLogLine(53, c.location, ClockDateText(), ClockTimeText()) + "\r\n");
    }
  });
}

TEST_F(ExchangeTest, ReadErrorNoticeInBrightRedAtRow19) {
  LocalPutCell(5, 5, 'x', 0x07);
  int64_t before = ClockMillis();
  ShowReadError();
  EXPECT_GE(ClockMillis() - before, 3900);
  EXPECT_EQ(LocalScreen().at(5, 5).ch, ' ');
  EXPECT_EQ(LocalScreen().RowText(19).substr(19, 27), "Error reading System File!!");
  EXPECT_EQ(LocalScreen().at(19, 20).attr, 0x0C);
}

TEST_F(ExchangeTest, CanOpenFileNeverRaises) {
  EXPECT_FALSE(CanOpenFile(""));
  EXPECT_FALSE(CanOpenFile(PathOf("DOOR.SYS")));
  EXPECT_FALSE(CanOpenFile(dir_));
  EXPECT_TRUE(CanOpenFile(Install("door52.sys", "DOOR.SYS")));
}

struct BadCase {
  int dropType;
  const char* name;
  std::string content;
  int error;
  int location;
};

TEST_F(ExchangeTest, BadInputEndsWithTheReadersLocation) {
  const std::string longLine(40000, 'x');
  const BadCase cases[] = {
      {drop::kDoorSys, "DOOR.SYS", "COM1:\r\n2400\r\n8\r\n99999\r\n", err::kOverflow, 30},
      {drop::kCallinfo, "CALLINFO.BBS", "x\r\n0\r\nx\r\n1\r\n70000\r\n", err::kOverflow, 20},
      {drop::kDorinfo, "DORINFO1.DEF", "x\r\nx\r\nx\r\nCOM1:\r\n" + std::string(7, '\n') +
                                           "40000\r\n", err::kOverflow, 40},
      {drop::kSfdoors, "SFDOORS.DAT", "1\r\nx\r\nx\r\nx\r\n0\r\n1\r\n2\r\n3\r\nx\r\nx\r\n1\r\n" +
                                          std::string(4, '\n') + "99999999999\r\n",
       err::kOverflow, 120},
      {drop::kTribbs, "TRIBBS.SYS", "-99999999999\r\n", err::kOverflow, 73},
      {drop::kGtuser, "GTUSER.BBS", "A JOHN SMITH X 2400 ANSI 03/15/94 60 11:50\r\n",
       err::kIllegalFunctionCall, 45},
      {drop::kGtuser, "GTUSER.BBS", "", err::kIllegalFunctionCall, 45},
      {drop::kGtuser, "GTUSER.BBS", "A JOHN SMITH X 2400 ANSI 03/15/94 99999 45 11:50\r\n",
       err::kOverflow, 45},
      {drop::kDoorSys, "DOOR.SYS", longLine + "\r\n", 14, 30},
      {drop::kTribbs, "TRIBBS.SYS", "1\r\n" + longLine, 14, 73},
      {drop::kDoor32, "DOOR32.SYS", "2\r\n7\r\n", err::kInputPastEnd, 32},
      {drop::kDoor32, "DOOR32.SYS", "telnet\r\n" + std::string(10, '\n'), err::kTypeMismatch, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + c.content.substr(0, 40));
    EmptyDirectory();
    WriteBytes(PathOf(c.name), c.content);
    try {
      droptest::GetSysRecord(c.dropType, droptest::In(PathOf(c.name)));
      ADD_FAILURE() << "accepted";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, c.error) << e.what();
      EXPECT_EQ(e.location, c.location);
    }
  }
}

// Garbage either stops with one of the readers' own data errors, leaving
// the file as it was, or is taken; what is then written back must read
// again and write back the same bytes, or the board gets a file it cannot use.
TEST_F(ExchangeTest, GarbageIsRejectedCleanlyOrComesBackReadable) {
  const struct {
    int dropType;
    const char* name;
  } formats[] = {{drop::kDoorSys, "DOOR.SYS"},      {drop::kCallinfo, "CALLINFO.BBS"},
                 {drop::kDorinfo, "DORINFO1.DEF"},  {drop::kSfdoors, "SFDOORS.DAT"},
                 {drop::kUserinfo, "USERINFO.DAT"}, {drop::kGtuser, "GTUSER.BBS"},
                 {drop::kTribbs, "TRIBBS.SYS"},     {drop::kDoor32, "DOOR32.SYS"}};
  const std::set<int> dataErrors = {err::kIllegalFunctionCall, err::kOverflow, err::kTypeMismatch,
                                    err::kInputPastEnd};
  auto readAndWrite = [&](int dropType, const std::string& path) {
    PutSys(droptest::GetSysRecord(dropType, droptest::In(path)));
  };
  uint32_t seed = 12345;
  int taken = 0;
  for (int round = 0; round < 20; ++round) {
    std::string bytes;
    for (int i = 0; i < 600; ++i) {
      seed = seed * 1103515245u + 12345u;
      uint8_t b = static_cast<uint8_t>(seed >> 16);
      bytes += static_cast<char>(round % 2 == 0 ? b : " 0123456789:-,\n"[b % 15]);
    }
    for (const auto& f : formats) {
      SCOPED_TRACE(std::string(f.name) + " round " + std::to_string(round));
      WriteBytes(PathOf(f.name), bytes);
      if (f.dropType == drop::kUserinfo) WriteBytes(PathOf("DOOR.SYS"), bytes);
      try {
        readAndWrite(f.dropType, PathOf(f.name));
      } catch (const DoorError& e) {
        EXPECT_TRUE(dataErrors.count(e.number)) << "error " << e.number << ": " << e.what();
        EXPECT_BYTES(bytes, ReadBytes(PathOf(f.name)));
        continue;
      }
      ++taken;
      const std::string once = ReadBytes(PathOf(f.name));
      try {
        readAndWrite(f.dropType, PathOf(f.name));
      } catch (const DoorError& e) {
        ADD_FAILURE() << "what was written back does not read: error " << e.number;
        continue;
      }
      EXPECT_BYTES(once, ReadBytes(PathOf(f.name)));
    }
  }
  EXPECT_GT(taken, 0) << "no garbage was ever taken: the second half tests nothing";
}
}  // namespace
