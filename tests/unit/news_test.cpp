#include "game/news.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "game_testing.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {
using gametest::GameTest;

const std::string kHeader =
    "\r\n\x1b[0;1;32mToday's News Consists of the Following\x1b[37m:\r\n\r\n"
    "\x1b[0;1;34mRumours of dracula continue to circulate.\r\n\r\n";

class DailyMaintenanceTest : public GameTest {};

TEST_F(DailyMaintenanceTest, YesterdaysDateTurnsThePaperOver) {
  harness::WriteBytes("dayinfo.dat", "12-21-2026\r\n");
  harness::WriteBytes("tdynews.ans", "old news\r\n");
  harness::WriteBytes("yesnews.ans", "older news\r\n");
  DailyMaintenance();
  EXPECT_EQ(File("yesnews.ans"), "old news\r\n");
  EXPECT_EQ(File("tdynews.ans"), kHeader);
  EXPECT_EQ(File("dayinfo.dat"), "12-22-2026\r\n");
}

TEST_F(DailyMaintenanceTest, SecondCallOfTheDayChangesNothing) {
  harness::WriteBytes("dayinfo.dat", "12-22-2026, anything after a comma\r\n");
  harness::WriteBytes("tdynews.ans", "today\r\n");
  harness::WriteBytes("yesnews.ans", "yesterday\r\n");
  DailyMaintenance();
  EXPECT_EQ(File("tdynews.ans"), "today\r\n");
  EXPECT_EQ(File("yesnews.ans"), "yesterday\r\n");
  EXPECT_EQ(File("dayinfo.dat"), "12-22-2026, anything after a comma\r\n");
}

TEST_F(DailyMaintenanceTest, NoPaperYetLeavesNoYesterday) {
  harness::WriteBytes("dayinfo.dat", "  12-23-2025  \r\n");
  EXPECT_TRUE(DailyMaintenance());
  EXPECT_FALSE(Exists("yesnews.ans"));
  EXPECT_EQ(File("tdynews.ans"), kHeader);
  EXPECT_EQ(File("dayinfo.dat"), "12-22-2026\r\n");
}

// The paper turns over only on a day later than the stored one, by the
// calendar, not by the text: a host a little behind, or a clock set back,
// keeps today's paper and yesterday's as they are.
TEST_F(DailyMaintenanceTest, OnlyALaterDayTurnsThePaperOver) {
  const struct {
    const char* stored;
    bool turns;
  } cases[] = {
      {"12-23-2026", false},  // tomorrow: this host is behind
      {"01-05-2027", false},  // next year, an earlier month
      {"12-22-2027", false},
      {"12-21-2026", true},
      {"12-30-2025", true},   // last year, a later month
      {"01-01-1980", true},   // as shipped
      {"no date at all", true},
  };
  for (const auto& c : cases) {
    harness::WriteBytes("dayinfo.dat", std::string(c.stored) + "\r\n");
    harness::WriteBytes("tdynews.ans", "today\r\n");
    harness::WriteBytes("yesnews.ans", "yesterday\r\n");
    EXPECT_TRUE(DailyMaintenance()) << c.stored;
    EXPECT_EQ(File("yesnews.ans"), c.turns ? "today\r\n" : "yesterday\r\n") << c.stored;
    EXPECT_EQ(File("tdynews.ans"), c.turns ? kHeader : "today\r\n") << c.stored;
    EXPECT_EQ(File("dayinfo.dat"), c.turns ? "12-22-2026\r\n" : std::string(c.stored) + "\r\n")
        << c.stored;
  }
}

// Anyone who can open the day file can hold a lock on it: the wait for it
// is bounded, the day is left to a later call, and nothing is raised.
TEST_F(DailyMaintenanceTest, DayFileHeldElsewhereLeavesTheDayToALaterCall) {
  harness::WriteBytes("dayinfo.dat", "12-21-2026\r\n");
  harness::WriteBytes("tdynews.ans", "old news\r\n");
  const int reader = harness::HoldReadLock("dayinfo.dat");
  const int saved = FilesLockWaitMs();
  FilesSetLockWaitMs(20);
  bool turned = true;
  EXPECT_NO_THROW(turned = DailyMaintenance());
  FilesSetLockWaitMs(saved);
  close(reader);
  EXPECT_FALSE(turned);
  EXPECT_EQ(File("tdynews.ans"), "old news\r\n");
  EXPECT_FALSE(Exists("yesnews.ans"));
  EXPECT_EQ(File("dayinfo.dat"), "12-21-2026\r\n");
  EXPECT_TRUE(DailyMaintenance());  // the next call, the lock let go
  EXPECT_EQ(File("yesnews.ans"), "old news\r\n");
}

TEST_F(DailyMaintenanceTest, MissingOrEmptyDayFileIsAnError) {
  std::filesystem::remove("dayinfo.dat");
  EXPECT_THROW(DailyMaintenance(), DoorError);
  harness::WriteBytes("dayinfo.dat", "");
  EXPECT_THROW(DailyMaintenance(), DoorError);
}

// Interrupted at each of its steps (a full disk, a failing rename), then
// run again: yesterday's paper is the old day's, whole, never lost.
TEST_F(DailyMaintenanceTest, RepeatAfterAFailureAtAnyStepKeepsYesterdaysPaper) {
  bool failedLate = false;
  for (int n = 1;; ++n) {
    harness::WriteBytes("dayinfo.dat", "12-21-2026\r\n");
    harness::WriteBytes("tdynews.ans", "old news\r\n");
    harness::WriteBytes("yesnews.ans", "older news\r\n");
    FilesFailAfter(n, ENOSPC);
    bool failed = false;
    try {
      DailyMaintenance();
    } catch (const DoorError& e) {
      failed = true;
      EXPECT_EQ(e.number, err::kDiskFull) << n;
    }
    FilesFailAfter(0, 0);
    failedLate = failedLate || (failed && File("dayinfo.dat") == "12-22-2026\r\n");
    DailyMaintenance();
    EXPECT_EQ(File("yesnews.ans"), "old news\r\n") << "failure " << n;
    EXPECT_EQ(File("dayinfo.dat"), "12-22-2026\r\n") << n;
    // Cut short before it was started, today's paper is begun by the first
    // news of the day or the Town Crier.
    EXPECT_TRUE(!Exists("tdynews.ans") || File("tdynews.ans") == kHeader) << n;
    for (const std::string& name : ListDirectory("."))
      EXPECT_EQ(name.find(".new"), std::string::npos) << name;
    if (!failed) break;
  }
  EXPECT_TRUE(failedLate);
}

TEST_F(DailyMaintenanceTest, PlantedLinksAreNeitherFollowedNorTurnedOver) {
  harness::WriteBytes("outside", "keep\r\n");
  const std::string outside = std::filesystem::absolute("outside").string();
  for (const char* name : {"tdynews.ans", "dayinfo.dat"}) {
    harness::WriteBytes("dayinfo.dat", "12-21-2026\r\n");
    harness::WriteBytes("tdynews.ans", "old news\r\n");
    std::filesystem::remove(name);
    std::filesystem::create_symlink(outside, name);
    try {
      DailyMaintenance();
      ADD_FAILURE() << name;
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, err::kPathFileAccessError) << name;
    }
    EXPECT_EQ(File("outside"), "keep\r\n") << name;
    EXPECT_TRUE(std::filesystem::is_symlink(name)) << name;
    std::filesystem::remove(name);
  }
  // Appending news, as every announcement does, never goes through one.
  std::filesystem::remove("tdynews.ans");
  std::filesystem::create_symlink(outside, "tdynews.ans");
  EXPECT_THROW(AppendNews(news::kToday, {"a line a shell would run"}), DoorError);
  EXPECT_EQ(File("outside"), "keep\r\n");
}

// Two nodes making the day's first call at once: the second waits for the
// first's lock and then finds the day turned over, instead of turning the
// fresh paper into yesterday's.
TEST_F(DailyMaintenanceTest, TwoNodesAtOnceTurnTheDayOverOnce) {
  harness::WriteBytes("dayinfo.dat", "12-21-2026\r\n");
  harness::WriteBytes("tdynews.ans", "old news\r\n");
  harness::WriteBytes("yesnews.ans", "older news\r\n");
  pid_t other;
  {
    FileLock first("dayinfo.dat");  // this node is turning the day over
    other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      try {
        DailyMaintenance();
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    poll(nullptr, 0, 200);  // the other node reaches the lock meanwhile, or later
    ReplaceName("tdynews.ans", "yesnews.ans");
    WriteTextFile("dayinfo.dat", {"12-22-2026"});
    WriteTextFile("tdynews.ans", NewDayHeader());
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(File("yesnews.ans"), "old news\r\n");
  EXPECT_EQ(File("tdynews.ans"), kHeader);
}

TEST(NewsSafe, DropsControlCharacters) {
  EXPECT_EQ(NewsSafe("Sir\x1b[2J Bob\x07\r\n"), "Sir[2J Bob");
  EXPECT_EQ(NewsSafe("\x81" "ber"), "\x81" "ber");
}
}  // namespace
