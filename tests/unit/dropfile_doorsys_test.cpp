// DOOR.SYS: the line notations read into the record and written back, and
// the 32/33/52-line write-back rule.
#include <gtest/gtest.h>

#include "dropfile/convert.h"
#include "dropfile/textformats.h"
#include "dropfile_testing.h"
#include "platform/error.h"

namespace {
using droptest::kNoon;
using droptest::LinesWith;

DropLines DoorSys(const std::map<int, std::string>& entries) {
  return LinesWith(droplines::kDoorSys, entries);
}

struct PortCase {
  std::string line1, line2;
  std::string portText;
  int port;
  std::string baud;
};

TEST(DoorSys, PortLineDecidesLocalLogon) {
  const PortCase cases[] = {
      {"COM2:", "38400", "COM2:", 2, "38400"}, {"COM15", "2400", "COM15", 15, "2400"},
      {"local", "38400", "COM0:", 0, "LOCAL"}, {"LOCAL", "0", "COM0:", 0, "LOCAL"},
      {"COM16:", "38400", "COM16:", 0, "LOCAL"}, {"COM0:", "38400", "COM0:", 0, "LOCAL"},
      {"", "", "", 0, "LOCAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line1);
    DropRecord s;
    DoorSysFromLines(DoorSys({{1, c.line1}, {2, c.line2}}), kNoon, s);
    EXPECT_EQ(s.commPortText, c.portText);
    EXPECT_EQ(s.commPort, c.port);
    EXPECT_EQ(s.baudText, c.baud);
    DropLines out = DoorSysLines(s);
    EXPECT_EQ(out[0], c.portText);
    EXPECT_EQ(out[1], c.line2);  // the speed line comes back as read
  }
}

TEST(DoorSys, FlagsTakeOnlyCapitalY) {
  DropRecord s;
  DoorSysFromLines(DoorSys({{6, "y"}, {7, "Y"}, {8, "N"}, {9, "Yes"}, {38, "Y"}}), kNoon, s);
  EXPECT_EQ(s.localDisplay, 0);
  EXPECT_EQ(s.printerOn, -1);
  EXPECT_EQ(s.pageBell, 0);
  EXPECT_EQ(s.callerAlarm, 0);
  EXPECT_EQ(s.errorCorrected, -1);
  DropLines out = DoorSysLines(s);
  EXPECT_EQ((DropLines{out[5], out[6], out[7], out[8]}), (DropLines{"N", "Y", "N", "N"}));
}

// The status line shows the date cut and joined; the board gets its own
// line back unless the date was changed.
TEST(DoorSys, LastCallDateIsCutAndJoined) {
  const std::pair<std::string, std::string> cases[] = {{"01/31/94", "01-31-94"},
                                                       {"01/03/27", "01-03-27"},
                                                       {"Never.", "Ne-er-r."},
                                                       {"1/5/94", "1/-/9-94"},
                                                       {"94", "94--94"},
                                                       {"", "--"}};
  for (const auto& [line, date] : cases) {
    DropRecord s;
    DoorSysFromLines(DoorSys({{17, line}}), kNoon, s);
    EXPECT_EQ(s.lastCallDate, date) << line;
    EXPECT_EQ(DoorSysLines(s)[16], line);
    s.lastCallDate = "03-15-94";
    EXPECT_EQ(DoorSysLines(s)[16], "03-15-94") << line;
  }
}

// Boards number their users past 32767; whatever the line held comes back.
TEST(DoorSys, UserNumberIsReadWideAndWrittenAsItCame) {
  const std::pair<std::string, int32_t> cases[] = {
      {"1", 1},          {"32768", 32768},           {"65537", 65537},
      {"2147483647", 2147483647}, {"1.5", 2},        {"7x", 7},
      {"", 0},           {"007", 7}};
  for (const auto& [line, number] : cases) {
    DropRecord s;
    DoorSysFromLines(DoorSys({{26, line}}), kNoon, s);
    EXPECT_EQ(s.userRecord, number) << line;
    EXPECT_EQ(DoorSysLines(s)[25], line);
  }
  for (const char* line : {"99999999999", "2147483648", "-2147483649"}) {
    DropRecord s;
    try {
      DoorSysFromLines(DoorSys({{26, line}}), kNoon, s);
      ADD_FAILURE() << line << " accepted";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, err::kOverflow);
      EXPECT_NE(std::string(e.what()).find(std::string("DOOR.SYS line 26: user number ") + line),
                std::string::npos)
          << e.what();
    }
  }
}

// A board that reads line 18 gets the time the door used taken off it too.
TEST(DoorSys, SecondsLeftMoveWithMinutesLeft) {
  struct Case {
    std::string seconds;
    int16_t minutesNow;
    std::string written;
  } cases[] = {{"14340", 229, "13740"}, {"14355", 239, "14355"}, {"14340", 249, "14940"},
               {"0600", 239, "0600"},   {"600", 0, "0"},         {"", 200, ""},
               {"abc", 200, "abc"},     {"-5", 200, "-5"},       {"1e3", 200, "1e3"}};
  for (const Case& c : cases) {
    DropRecord s;
    DoorSysFromLines(DoorSys({{18, c.seconds}, {19, "239"}}), kNoon, s);
    s.timeLeftNow = c.minutesNow;
    DropLines out = DoorSysLines(s);
    EXPECT_EQ(out[17], c.written) << c.seconds << " " << c.minutesNow;
    EXPECT_EQ(out[18], NumberText(c.minutesNow));
  }
}

TEST(DoorSys, GraphicsModeSetsColour) {
  const std::tuple<std::string, std::string, int> cases[] = {
      {"gr", "GR", -1}, {"RIP", "RIP", -1}, {"NG", "NG", 0}, {"7E", "7E", 0}, {"", "", 0}};
  for (const auto& [line, text, colour] : cases) {
    DropRecord s;
    DoorSysFromLines(DoorSys({{20, line}}), kNoon, s);
    EXPECT_EQ(s.graphicsText, text);
    EXPECT_EQ(s.color, colour) << line;
    EXPECT_EQ(DoorSysLines(s)[19], text);
  }
}

TEST(DoorSys, KeptNumbersComeBackAsNumbers) {
  DropRecord s;
  DoorSysFromLines(DoorSys({{3, "08"}, {18, "0600"}, {33, "X"}, {34, "Y"}, {41, "07"},
                            {42, "-3"}, {46, "100000"}, {51, "abc"}}),
                   kNoon, s);
  DropLines out = DoorSysLines(s);
  ASSERT_EQ(out.size(), 52u);
  EXPECT_EQ(out[2], "8");
  EXPECT_EQ(out[17], "0600");  // kept as text while the minutes stand still
  EXPECT_EQ(out[40], "7");
  EXPECT_EQ(out[41], "-3");
  EXPECT_EQ(out[45], "100000");
  EXPECT_EQ(out[50], "0");
}

TEST(DoorSys, WritesTimeLeftNow) {
  DropRecord s;
  DoorSysFromLines(DoorSys({{19, "30"}}), kNoon, s);
  EXPECT_EQ(s.timeLeft, 30);
  s.timeLeftNow = 20;
  EXPECT_EQ(DoorSysLines(s)[18], "20");
}

TEST(DoorSys, LogonTimeFromFileOrClock) {
  DropRecord s;
  DoorSysFromLines(DoorSys({{44, "14:05"}}), kNoon, s);
  EXPECT_EQ(s.loginTime, "14:05");
  EXPECT_EQ(s.loginMinute, 14 * 60 + 5);
  DropRecord fromClock;
  DoorSysFromLines(DoorSys({}), kNoon, fromClock);
  EXPECT_EQ(fromClock.loginTime, "12:00");
  EXPECT_EQ(fromClock.loginMinute, 720);
}

TEST(DoorSys, WriteBackHas32Or33Or52Lines) {
  const std::tuple<std::string, std::string, size_t> cases[] = {
      {"C:\\BBS\\", "C:\\GEN\\", 52}, {"C:\\BBS\\", "", 33}, {"", "C:\\GEN\\", 32}, {"", "", 32}};
  for (const auto& [line33, line34, count] : cases) {
    DropRecord s;
    DoorSysFromLines(DoorSys({{33, line33}, {34, line34}}), kNoon, s);
    EXPECT_EQ(DoorSysLines(s).size(), count) << line33 << "|" << line34;
  }
}

TEST(DoorSys, ReaderEmptiesKeptLinesFirst) {
  DropRecord s;
  s.keptLines[33] = "left over from another format";
  DoorSysFromLines(DoorSys({}), kNoon, s);
  EXPECT_EQ(DoorSysLines(s).size(), 32u);
}

TEST(DoorSys, NumberOutOfRangeIsOverflow) {
  const std::pair<int, std::string> cases[] = {
      {4, "40000"}, {15, "99999999999"}, {19, "-32769"}, {41, "32768"}, {1, "COM99999"}};
  for (const auto& [line, text] : cases) {
    DropRecord s;
    try {
      DoorSysFromLines(DoorSys({{line, text}}), kNoon, s);
      ADD_FAILURE() << "line " << line << " " << text << " accepted";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, err::kOverflow);
    }
  }
}
}  // namespace
