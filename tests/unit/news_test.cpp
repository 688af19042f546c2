#include "game/news.h"

#include "game_testing.h"
#include "platform/error.h"

namespace {
using gametest::GameTest;

const std::string kHeader =
    "\r\n\x1b[0;1;32mToday's News Consists of the Following\x1b[37m:\r\n\r\n"
    "\x1b[0;1;34mRumours of dracula continue to circulate.\r\n\r\n";

class DailyMaintenanceTest : public GameTest {};

TEST_F(DailyMaintenanceTest, YesterdaysDateTurnsThePaperOver) {
  gametest::WriteBytes("dayinfo.dat", "12-21-2026\r\n");
  gametest::WriteBytes("tdynews.ans", "old news\r\n");
  gametest::WriteBytes("yesnews.ans", "older news\r\n");
  DailyMaintenance();
  EXPECT_EQ(File("yesnews.ans"), "old news\r\n");
  EXPECT_EQ(File("tdynews.ans"), kHeader);
  EXPECT_EQ(File("dayinfo.dat"), "12-22-2026\r\n");
}

TEST_F(DailyMaintenanceTest, SecondCallOfTheDayChangesNothing) {
  gametest::WriteBytes("dayinfo.dat", "12-22-2026, anything after a comma\r\n");
  gametest::WriteBytes("tdynews.ans", "today\r\n");
  gametest::WriteBytes("yesnews.ans", "yesterday\r\n");
  DailyMaintenance();
  EXPECT_EQ(File("tdynews.ans"), "today\r\n");
  EXPECT_EQ(File("yesnews.ans"), "yesterday\r\n");
  EXPECT_EQ(File("dayinfo.dat"), "12-22-2026, anything after a comma\r\n");
}

TEST_F(DailyMaintenanceTest, NoPaperYetLeavesNoYesterday) {
  gametest::WriteBytes("dayinfo.dat", "  12-23-2026  \r\n");  // a later date counts as a change too
  DailyMaintenance();
  EXPECT_FALSE(Exists("yesnews.ans"));
  EXPECT_EQ(File("tdynews.ans"), kHeader);
  EXPECT_EQ(File("dayinfo.dat"), "12-22-2026\r\n");
}

TEST_F(DailyMaintenanceTest, MissingOrEmptyDayFileIsAnError) {
  std::filesystem::remove("dayinfo.dat");
  EXPECT_THROW(DailyMaintenance(), DoorError);
  gametest::WriteBytes("dayinfo.dat", "");
  EXPECT_THROW(DailyMaintenance(), DoorError);
}

TEST(NewsSafe, DropsControlCharacters) {
  EXPECT_EQ(NewsSafe("Sir\x1b[2J Bob\x07\r\n"), "Sir[2J Bob");
  EXPECT_EQ(NewsSafe("\x81" "ber"), "\x81" "ber");
}
}  // namespace
