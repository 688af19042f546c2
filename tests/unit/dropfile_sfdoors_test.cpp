// SFDOORS.DAT: local logon from the speed line, the TRUE/FALSE switches,
// the logon seconds, line 16 back in its own unit, 32 or 33 lines.
#include <gtest/gtest.h>

#include "dropfile/textformats.h"
#include "dropfile_testing.h"
#include "platform/error.h"

namespace {
using droptest::kNoon;
using droptest::LinesWith;

DropRecord Read(const std::map<int, std::string>& entries, DropRecord s = {}) {
  SfdoorsFromLines(LinesWith(droplines::kSfdoors, entries), kNoon, s);
  return s;
}

TEST(Sfdoors, SpeedLineZeroOrNoNumberIsLocal) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"0", "LOCAL", "0"}, {"2400", "2400", "2400"}, {"Local", "LOCAL", "0"}, {"", "LOCAL", "0"}};
  for (const auto& [line, baud, written] : cases) {
    DropRecord s = Read({{5, line}});
    EXPECT_EQ(s.baudText, baud) << line;
    EXPECT_EQ(SfdoorsLines(s)[4], written);
  }
}

TEST(Sfdoors, TrueSwitchesOnFalseLeavesAsTheyWere) {
  DropRecord on = Read({{10, "true"}, {21, "True"}});
  EXPECT_EQ(on.ansi, -1);
  EXPECT_EQ(on.color, -1);
  EXPECT_EQ(on.errorCorrected, -1);
  EXPECT_EQ(SfdoorsLines(on)[9], "true");  // kept as read
  EXPECT_EQ(SfdoorsLines(on)[20], "TRUE");

  DropRecord off = Read({{10, "FALSE"}, {21, "yes"}});
  EXPECT_EQ(off.ansi, 0);
  EXPECT_EQ(off.errorCorrected, 0);
  EXPECT_EQ(SfdoorsLines(off)[20], "FALSE");

  DropRecord before;
  before.ansi = before.errorCorrected = -1;
  DropRecord kept = Read({{10, "FALSE"}, {21, "FALSE"}}, before);
  EXPECT_EQ(kept.ansi, -1);
  EXPECT_EQ(SfdoorsLines(kept)[20], "TRUE");
}

TEST(Sfdoors, LogonSecondsBecomeHoursAndMinutes) {
  const std::pair<std::string, std::string> cases[] = {
      {"50400", "14:0"}, {"3725", "1:2"}, {"0", "0:0"}, {"86399", "23:59"}};
  for (const auto& [seconds, time] : cases) {
    DropRecord s = Read({{15, seconds}});
    EXPECT_EQ(s.loginTime, time) << seconds;
    EXPECT_EQ(s.loginMinute, 720);  // the door's start, not the logon
    EXPECT_EQ(SfdoorsLines(s)[14], seconds);
  }
}

TEST(Sfdoors, Line16ComesBackInItsOwnUnit) {
  for (const char* value : {"5", "0", "-3", "35791394"}) {
    DropRecord s = Read({{16, value}});
    EXPECT_EQ(s.keptLines[16], std::to_string(std::stoll(value) * 60));
    EXPECT_EQ(SfdoorsLines(s)[15], value);
  }
  EXPECT_THROW(Read({{16, "35791395"}}), DoorError);  // times 60 leaves 32 bits
}

TEST(Sfdoors, ValuesSetBeforeReading) {
  DropRecord s = Read({});
  EXPECT_EQ(s.lastCallDate, "03-15-94");
  EXPECT_EQ(s.timesOn, 1);
  EXPECT_EQ(s.localDisplay, -1);
}

TEST(Sfdoors, ThirtyThirdLineOnlyWhenThere) {
  EXPECT_EQ(SfdoorsLines(Read({})).size(), 32u);
  DropLines out = SfdoorsLines(Read({{33, "EXTRA"}}));
  ASSERT_EQ(out.size(), 33u);
  EXPECT_EQ(out[32], "EXTRA");
}
}  // namespace
