// DORINFOx.DEF: node from the file name, local logon by port, the numbers
// written with their leading blank, the optional thirteenth line.
#include <gtest/gtest.h>

#include "dropfile/textformats.h"
#include "dropfile_testing.h"

namespace {
using droptest::kNoon;
using droptest::LinesWith;

DropRecord Read(const std::map<int, std::string>& entries,
                 const std::string& path = "C:\\BBS\\DORINFO1.DEF") {
  DropRecord s;
  DorinfoFromLines(LinesWith(droplines::kDorinfo, entries), path, kNoon, s);
  s.localMode = s.baudText == "LOCAL" ? 1 : 0;  // as start-up decides it
  return s;
}

TEST(Dorinfo, NodeIsTheXOfTheFileName) {
  const std::pair<std::string, int> cases[] = {{"C:\\BBS\\DORINFO1.DEF", 1},
                                               {"C:\\BBS\\DORINFO5.DEF", 5},
                                               {"DORINFO9.DEF", 9},
                                               {"C:\\BBS\\DORINFOA.DEF", 1},
                                               {"C:\\BBS\\DORINFO0.DEF", 1}};
  for (const auto& [path, node] : cases) EXPECT_EQ(Read({}, path).node, node) << path;
}

TEST(Dorinfo, PortLineMarksLocalLogon) {
  const std::tuple<std::string, std::string, int, std::string, std::string> cases[] = {
      {"COM2", "2400 BAUD,N,8,1", 2, "2400", "COM2"},
      {"COM2", "2400", 2, "", "COM2"},  // no blank: the speed stays unknown
      {"COM0", "2400 BAUD", 0, "LOCAL", "COM0"},
      {"", "0 BAUD", 0, "LOCAL", "COM0"},
      {"COM16", "9600 BAUD", 0, "LOCAL", "COM0"}};
  for (const auto& [port, speed, number, baud, written] : cases) {
    DropRecord s = Read({{4, port}, {5, speed}});
    EXPECT_EQ(s.commPort, number) << port;
    EXPECT_EQ(s.baudText, baud);
    EXPECT_EQ(s.lockedBaudText, baud);
    DropLines out = DorinfoLines(s);
    EXPECT_EQ(out[3], written);
    EXPECT_EQ(out[4], speed);
  }
}

TEST(Dorinfo, GraphicsZeroAloneIsMonochrome) {
  for (const auto& [line, colour] :
       {std::pair<std::string, int>{"0", 0}, {"1", -1}, {"2", -1}, {"", -1}}) {
    EXPECT_EQ(Read({{10, line}}).color, colour) << line;
  }
}

TEST(Dorinfo, CallerAndFixedValues) {
  DropRecord s = Read({{7, "JOHN"}, {8, "SMITH"}, {11, "10"}, {12, "25"}});
  EXPECT_EQ(s.userName, "JOHN SMITH");
  EXPECT_EQ(s.securityLevel, 10);
  EXPECT_EQ(s.timeLeft, 25);
  EXPECT_EQ(s.timesOn, 1);
  EXPECT_EQ(s.lastCallDate, "01-01-80");
  EXPECT_EQ(s.loginTime, "12:00");
  EXPECT_EQ(s.localDisplay, -1);
}

TEST(Dorinfo, NumbersKeepTheirLeadingBlank) {
  DropRecord s = Read({{11, "10"}});
  s.timeLeftNow = 25;
  DropLines out = DorinfoLines(s);
  EXPECT_EQ(out[10], " 10");
  EXPECT_EQ(out[11], " 25");
  s.securityLevel = -5;
  EXPECT_EQ(DorinfoLines(s)[10], "-5");
}

TEST(Dorinfo, ThirteenthLineOnlyWhenThere) {
  EXPECT_EQ(DorinfoLines(Read({})).size(), 12u);
  DropLines out = DorinfoLines(Read({{13, "EXTRA"}}));
  ASSERT_EQ(out.size(), 13u);
  EXPECT_EQ(out[12], "EXTRA");
}
}  // namespace
