// The clock: date and time texts, the settable test clock and its waits.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/error.h"

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClockUseReal();
    unsetenv("MORROWVANE_CLOCK");
    unsetenv("MORROWVANE_CLOCK_GRACE_MS");
  }
};

TEST_F(ClockTest, TestClockStandsStillAndGivesItsTexts) {
  ClockSetTest({2024, 3, 7, 9, 5, 2});
  EXPECT_TRUE(ClockIsTest());
  EXPECT_EQ(ClockDateText(), "03-07-2024");
  EXPECT_EQ(ClockTimeText(), "09:05:02");
  EXPECT_EQ(ClockSecondsSinceMidnight(), 9 * 3600 + 5 * 60 + 2);
  int64_t ms = ClockMillis();
  EXPECT_EQ(ClockMillis(), ms);
  EXPECT_EQ(ClockTimeText(), "09:05:02");
}

struct Rollover {
  ClockTime start;
  int64_t seconds;
  const char* date;
  const char* time;
};

TEST_F(ClockTest, AdvanceRollsOverMidnightMonthsAndYears) {
  const Rollover cases[] = {
      {{2024, 3, 7, 23, 59, 59}, 1, "03-08-2024", "00:00:00"},
      {{2024, 1, 31, 23, 30, 0}, 1800, "02-01-2024", "00:00:00"},
      {{2024, 2, 28, 23, 59, 0}, 60, "02-29-2024", "00:00:00"},  // leap year
      {{2023, 2, 28, 23, 59, 0}, 60, "03-01-2023", "00:00:00"},
      {{1999, 12, 31, 23, 59, 58}, 3, "01-01-2000", "00:00:01"},
      {{2024, 3, 8, 0, 0, 10}, -20, "03-07-2024", "23:59:50"},
      {{2024, 3, 7, 12, 0, 0}, 86400 * 366, "03-08-2025", "12:00:00"},
  };
  for (const Rollover& c : cases) {
    ClockSetTest(c.start);
    ClockAdvanceSeconds(c.seconds);
    EXPECT_EQ(ClockDateText(), c.date) << c.seconds;
    EXPECT_EQ(ClockTimeText(), c.time) << c.seconds;
  }
}

TEST_F(ClockTest, MillisAndSleepMoveWithTheTestClock) {
  ClockSetTest({2024, 3, 7, 10, 0, 0});
  int64_t start = ClockMillis();
  ClockAdvanceSeconds(2);
  EXPECT_EQ(ClockMillis() - start, 2000);
  ClockSleepMs(1500);
  EXPECT_EQ(ClockMillis() - start, 3500);
  EXPECT_EQ(ClockTimeText(), "10:00:03");
  ClockSleepMs(500);
  EXPECT_EQ(ClockTimeText(), "10:00:04");
}

TEST_F(ClockTest, WaitWithNothingReadyJumpsToItsDeadline) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ClockSetTest({2024, 3, 7, 23, 59, 0});
  EXPECT_EQ(ClockWaitReadable(&p[0], 1, 180000), 0);
  EXPECT_EQ(ClockDateText(), "03-08-2024");
  EXPECT_EQ(ClockTimeText(), "00:02:00");
  EXPECT_EQ(ClockWaitReadable(nullptr, 0, 30000), 0);
  EXPECT_EQ(ClockTimeText(), "00:02:30");
  close(p[0]);
  close(p[1]);
}

TEST_F(ClockTest, WaitReturnsAtOnceForInputOrHangUpWithoutMovingTheClock) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ClockSetTest({2024, 3, 7, 10, 0, 0});
  ASSERT_EQ(write(p[1], "x", 1), 1);
  int fds[2] = {-1, p[0]};  // a negative descriptor is left out, as poll() does
  EXPECT_EQ(ClockWaitReadable(fds, 2, 60000), 1);
  EXPECT_EQ(ClockTimeText(), "10:00:00");
  char c;
  ASSERT_EQ(read(p[0], &c, 1), 1);
  close(p[1]);
  EXPECT_EQ(ClockWaitReadable(&p[0], 1, 60000), 1);  // POLLHUP counts as ready
  EXPECT_EQ(ClockTimeText(), "10:00:00");
  close(p[0]);
}

TEST_F(ClockTest, RealClockWaitTimesOutWithNothingReady) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_FALSE(ClockIsTest());
  EXPECT_EQ(ClockWaitReadable(&p[0], 1, 0), 0);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  EXPECT_EQ(ClockWaitReadable(&p[0], 1, -1), 1);
  close(p[0]);
  close(p[1]);
}

TEST_F(ClockTest, EnvironmentSetsTheTestClock) {
  setenv("MORROWVANE_CLOCK", "2025-12-31 23:59:30", 1);
  setenv("MORROWVANE_CLOCK_GRACE_MS", "0", 1);
  ClockInitFromEnvironment();
  ASSERT_TRUE(ClockIsTest());
  EXPECT_EQ(ClockDateText(), "12-31-2025");
  EXPECT_EQ(ClockTimeText(), "23:59:30");
  EXPECT_EQ(ClockWaitReadable(nullptr, 0, 30000), 0);
  EXPECT_EQ(ClockDateText(), "01-01-2026");
}

TEST_F(ClockTest, EnvironmentWithoutClockKeepsTheRealOne) {
  ClockInitFromEnvironment();
  EXPECT_FALSE(ClockIsTest());
}

TEST_F(ClockTest, MalformedEnvironmentIsAnError) {
  const char* const clocks[] = {"2025-12-31", "2025-13-01 00:00:00", "2025-12-31 24:00:00", "2025-02-29 10:00:00",
                                "2025-12-31 10:00:00x", "tomorrow"};
  for (const char* text : clocks) {
    setenv("MORROWVANE_CLOCK", text, 1);
    EXPECT_THROW(ClockInitFromEnvironment(), DoorError) << text;
    EXPECT_FALSE(ClockIsTest()) << text;
  }
  setenv("MORROWVANE_CLOCK", "2025-12-31 10:00:00", 1);
  setenv("MORROWVANE_CLOCK_GRACE_MS", "soon", 1);
  EXPECT_THROW(ClockInitFromEnvironment(), DoorError);
}

}  // namespace
