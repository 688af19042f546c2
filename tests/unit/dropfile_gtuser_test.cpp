// GTUSER.BBS: the security level from the first character, the fields
// between the nine blanks, the time left from the limits and the logon.
#include <gtest/gtest.h>

#include "dropfile/textformats.h"
#include "dropfile_testing.h"
#include "platform/error.h"

namespace {
using droptest::kNoon;

DropRecord Read(const std::string& line, const DropClock& now = kNoon) {
  DropRecord s;
  GtuserFromLine(line, now, s);
  return s;
}

std::string Line(const std::string& privilege, const std::string& last = "SMITH",
                 const std::string& speed = "2400", const std::string& limits = "60 45",
                 const std::string& logon = "11:50") {
  return privilege + " JOHN " + last + " X " + speed + " ANSI 03/15/94 " + limits + " " + logon;
}

TEST(Gtuser, SecurityLevelFromFirstCharacter) {
  const std::pair<char, int> cases[] = {{'0', 62}, {'9', 53}, {'A', 52}, {'Z', 27},
                                        {'a', 26}, {'z', 1},  {'#', 63}, {'~', 63}};
  for (const auto& [c, level] : cases) {
    EXPECT_EQ(GtuserSecurityLevel(c), level) << c;
    EXPECT_EQ(Read(std::string(1, c) + "PRIV" + Line("").substr(0)).securityLevel, level);
  }
}

TEST(Gtuser, NamesAndFields) {
  DropRecord s = Read("  " + Line("A") + "  ");
  EXPECT_EQ(s.firstName, "JOHN");
  EXPECT_EQ(s.lastName, "SMITH");
  EXPECT_EQ(s.userName, "JOHN SMITH");
  EXPECT_EQ(s.color, -1);
  EXPECT_EQ(s.lastCallDate, "03/15/94");
  EXPECT_EQ(s.loginTime, "11:50");
  EXPECT_EQ(s.localDisplay, -1);
  DropRecord noLast = Read(Line("A", ";"));
  EXPECT_EQ(noLast.lastName, " ");
  EXPECT_EQ(noLast.userName, "JOHN  ");
  EXPECT_EQ(Read(Line("A", "SMITH", "2400", "60 45").replace(20, 4, "ansi")).color, 0);
}

TEST(Gtuser, SpeedField) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"19200,2400", "19200", "2400"}, {"2400", "", "2400"},
      {"LOCAL", "", "LOCAL"},          {"19200,LOCAL", "19200", "LOCAL"}};
  for (const auto& [field, locked, baud] : cases) {
    DropRecord s = Read(Line("A", "SMITH", field));
    EXPECT_EQ(s.lockedBaudText, locked) << field;
    EXPECT_EQ(s.baudText, baud);
  }
}

TEST(Gtuser, TimeLeftIsSmallerLimitLessMinutesSinceLogon) {
  EXPECT_EQ(Read(Line("A", "SMITH", "2400", "60 45", "11:50")).timeLeft, 35);
  EXPECT_EQ(Read(Line("A", "SMITH", "2400", "30 90", "12:00")).timeLeft, 30);
  DropClock afterMidnight{"03-16-1994", "00:05:00"};
  EXPECT_EQ(Read(Line("A", "SMITH", "2400", "60 45", "23:55"), afterMidnight).timeLeft, 35);
}

TEST(Gtuser, TooFewBlanksOrEmptyIsAnError) {
  for (const std::string& line : {std::string(""), std::string("   "),
                                 std::string("A JOHN SMITH X 2400 ANSI 03/15/94 60 11:50"),
                                 std::string("A")}) {
    try {
      Read(line);
      ADD_FAILURE() << "accepted: " << line;
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, err::kIllegalFunctionCall);
    }
  }
}
}  // namespace
