// CALLINFO.BBS: the speed codes both ways, the lines that force a local
// logon, the dates, the error-correction mark and the node line.
#include <gtest/gtest.h>

#include "dropfile/textformats.h"
#include "dropfile_testing.h"

namespace {
using droptest::LinesWith;

DropRecord Read(const std::map<int, std::string>& entries) {
  DropRecord s;
  CallinfoFromLines(LinesWith(droplines::kCallinfo, entries), s);
  return s;
}

TEST(Callinfo, SpeedCodesBothWays) {
  const std::pair<std::string, std::string> cases[] = {
      {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"},
      {"4", "19200"}, {"5", "LOCAL"}, {"7", "7"}};  // unknown: back as line 2 held it
  for (const auto& [code, speed] : cases) {
    DropRecord s = Read({{2, code}, {29, "COM1"}});
    EXPECT_EQ(s.baudText, speed) << code;
    EXPECT_EQ(CallinfoLines(s)[1], code);
  }
}

TEST(Callinfo, LocalFromLine28OrAnUnusablePort) {
  const std::tuple<std::string, std::string, std::string, int> cases[] = {
      {"local", "COM1", "LOCAL", 1}, {"REMOTE", "COM0", "LOCAL", 0},
      {"", "", "LOCAL", 0},          {"REMOTE", "COM3", "9600", 3}};
  for (const auto& [line28, line29, baud, port] : cases) {
    DropRecord s = Read({{2, "3"}, {28, line28}, {29, line29}});
    EXPECT_EQ(s.baudText, baud) << line28 << "|" << line29;
    EXPECT_EQ(s.commPort, port);
    DropLines out = CallinfoLines(s);
    EXPECT_EQ(out[1], baud == "LOCAL" ? "5" : "3");
    EXPECT_EQ(out[27], line28);
    EXPECT_EQ(out[28], line29);
  }
}

TEST(Callinfo, DatesAndLogonTime) {
  DropRecord s = Read({{11, "09:30:15"}, {18, "01/31/94 extra"}});
  EXPECT_EQ(s.loginTime, "09:30");
  EXPECT_EQ(s.loginMinute, 570);
  EXPECT_EQ(s.lastCallDate, "01-31-94");
  EXPECT_EQ(CallinfoLines(s)[17], "01/31/94 extra");
}

TEST(Callinfo, ColourOnlyForExactCOLOR) {
  EXPECT_EQ(Read({{6, "COLOR"}}).color, -1);
  EXPECT_EQ(Read({{6, "color"}}).color, 0);
  EXPECT_EQ(Read({{6, "MONO"}}).color, 0);
}

TEST(Callinfo, MnpAnywhereInLine33MeansErrorCorrection) {
  EXPECT_EQ(Read({{33, "14400/ARQ/V42BIS/MNP5"}}).errorCorrected, -1);
  EXPECT_EQ(Read({{33, "14400/ARQ"}}).errorCorrected, 0);
  EXPECT_EQ(Read({{33, "mnp"}}).errorCorrected, 0);
}

TEST(Callinfo, NodeLineDefaultsToOne) {
  for (const auto& [line, node] : {std::pair<std::string, int>{"", 1}, {"0", 1}, {"-4", 1},
                                   {"7", 7}}) {
    DropRecord s = Read({{35, line}});
    EXPECT_EQ(s.node, node) << line;
    EXPECT_EQ(CallinfoLines(s)[34], std::to_string(node));
  }
}

TEST(Callinfo, AlwaysWrites36LinesWithTimeAndMinutesAsTheyStand) {
  DropRecord s = Read({{5, "60"}, {9, "5"}, {16, "007"}});
  s.timeLeftNow = 50;
  s.minutesUsed = 15;
  DropLines out = CallinfoLines(s);
  ASSERT_EQ(out.size(), 36u);
  EXPECT_EQ(out[4], "50");
  EXPECT_EQ(out[8], "15");
  EXPECT_EQ(out[15], "7");
}
}  // namespace
