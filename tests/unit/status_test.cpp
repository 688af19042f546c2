// The status line and key help on rows 24-25, the time accounts, the idle
// and time limits with the idle re-open, and carrier loss.
#include <gtest/gtest.h>

#include <string>

#include "door/session.h"
#include "door/status.h"
#include "platform/clock.h"

namespace {

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = DoorSession{};
    runtime = DoorRuntime{};
    ClockSetTest({2024, 3, 9, 12, 0, 0});
  }
  void TearDown() override { ClockUseReal(); }
};

struct TimeCase {
  const char* name;
  int nowHour, nowMinute;
  int16_t startMinute, loginMinute, timeLeft, timeAdjust;
  int16_t wantUsed, wantLeft;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class TimeAccountsTest : public StatusTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeAccountsTest, Recomputed) {
  const TimeCase& c = GetParam();
  ClockSetTest({2024, 3, 10, c.nowHour, c.nowMinute, 0});
  session.startMinute = c.startMinute;
  session.loginMinute = c.loginMinute;
  session.timeLeft = c.timeLeft;
  session.timeAdjust = c.timeAdjust;
  UpdateTimeAccounts();
  EXPECT_EQ(session.minutesUsed, c.wantUsed);
  EXPECT_EQ(session.timeLeftNow, c.wantLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Time, TimeAccountsTest,
    ::testing::Values(
        TimeCase{"TwentyNineMinutesIn", 12, 29, 12 * 60, 11 * 60 + 50, 30, 0, 39, 1},
        TimeCase{"SysopGaveTen", 12, 29, 12 * 60, 12 * 60, 30, -10, 29, 11},
        // 23:50 start, 00:05 now: 15 door minutes.
        TimeCase{"AcrossMidnight", 0, 5, 23 * 60 + 50, 23 * 60 + 40, 60, 0, 25, 45},
        TimeCase{"NeverBelowZero", 13, 0, 12 * 60, 12 * 60, 30, 0, 60, 0},
        TimeCase{"SysopTookMoreThanLeft", 12, 1, 12 * 60, 12 * 60, 30, 100, 1, 0},
        TimeCase{"NoOverflowOnHugeGift", 12, 0, 12 * 60, 12 * 60, 32000, -32000, 0, 32767}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
