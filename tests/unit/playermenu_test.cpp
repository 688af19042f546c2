// The player menu with a scripted caller: the roster's pages, the prayer
// once a day and its mending, suicide declined or done, and an unreadable roster file.
#include <sys/stat.h>

#include <filesystem>

#include "door/input.h"
#include "game/areas.h"
#include "game/player.h"
#include "game_testing.h"
#include "harness/terminal.h"
#include "platform/clock.h"
#include "platform/error.h"

namespace {
using gametest::GameTest;
using gametest::ScriptedCaller;
using gametest::Step;

class PlayerMenuTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ConnectCaller();
    NewPlayer();
  }
  int16_t Experience() {
    int16_t value;
    ReadNumberField(Path(), field::kExperience, value);
    return value;
  }
  // Runs the menu `visits` times; returns what the caller saw.
  std::string Play(std::vector<Step> steps, size_t* done = nullptr, int visits = 1) {
    ScriptedCaller caller(callerFd_, std::move(steps));
    try {
      for (int i = 0; i < visits; ++i) PlayerMenu();
    } catch (const SessionEnd&) {
    } catch (const DoorError& e) {
      error_ = e.number;
    }
    std::string seen = caller.Finish();
    if (done) *done = caller.stepsDone();
    return seen;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  int error_ = 0;
};

constexpr const char* kPagePrompt = "\x1b[22;1f";

TEST_F(PlayerMenuTest, RosterPagesAfterEveryTwentyPlayers) {
  struct Case {
    int others;  // players besides the caller
    size_t pages;
  } cases[] = {{18, 0}, {19, 1}, {39, 2}};
  int made = 0;
  for (const Case& c : cases) {
    for (; made < c.others; ++made) {
      char name[32];
      snprintf(name, sizeof name, "P%07d.DAT", made);
      WriteNewPlayer(std::string("users\\") + name, "Warrior " + std::to_string(made));
    }
    std::vector<Step> steps = {{"Your selection: ", "O"}};
    for (size_t p = 0; p < c.pages; ++p) steps.push_back({kPagePrompt, "x"});
    steps.push_back({"hit ", "x"});
    steps.push_back({"Your selection: ", "R"});
    size_t done = 0;
    std::string seen = Play(steps, &done);
    EXPECT_EQ(done, steps.size()) << c.others;
    EXPECT_EQ(Count(seen, kPagePrompt), c.pages) << c.others;
    EXPECT_EQ(Count(seen, "Warrior: "), static_cast<size_t>(c.others + 1)) << c.others;
    // Name order: P0000000 ... then the caller's own TEST0001.
    EXPECT_LT(seen.find("Warrior 0\x1b"), seen.find("Warrior 1\x1b"));
    EXPECT_LT(seen.find("Warrior 1\x1b"), seen.find("Sir Test"));
    EXPECT_EQ(std::filesystem::current_path(), dir_);
  }
}

TEST_F(PlayerMenuTest, RosterShowsExperienceAndLevelWithoutTouchingTheCaller) {
  WriteNewPlayer("users\\OTHER001.dat", "Lady Other");
  WriteNumberField("users\\OTHER001.dat", field::kExperience, 321);
  WriteNumberField("users\\OTHER001.dat", field::kLevel, 4);
  std::string alias = session.alias;
  std::string seen = Play({{"Your selection: ", "O"}, {"hit ", "x"}, {"Your selection: ", "R"}});
  EXPECT_NE(seen.find("\x1b[1;1f\x1b[1;32;40mWarrior: \x1b[0m\x1b[1;31;40mLady Other\x1b[0m"),
            std::string::npos);
  EXPECT_NE(seen.find("\x1b[1;30f\x1b[1;32;40mExperience: \x1b[0m\x1b[1;31;40m321\x1b[0m"), std::string::npos);
  EXPECT_NE(seen.find("\x1b[1;60f\x1b[1;32;40mLevel: \x1b[0m\x1b[1;31;40m4\x1b[0m"), std::string::npos);
  EXPECT_EQ(session.alias, alias);
}

// What a damaged users/ may hold beside the good players: nothing of it
// ends anyone's listing, and nothing outside is read.
TEST_F(PlayerMenuTest, RosterPassesOverWhatIsNoPlayerFile) {
  WriteNewPlayer("users\\GOOD0001.dat", "Lady Good");
  gametest::WriteBytes(dir_ + "/outside.dat", NewPlayerBytes("Outsider"));
  gametest::WriteBytes(dir_ + "/users/EMPTY.DAT", "");
  gametest::WriteBytes(dir_ + "/users/SHORT.dat", NewPlayerBytes("Short").substr(0, 640));
  ASSERT_EQ(mkfifo((dir_ + "/users/FIFO.dat").c_str(), 0666), 0);
  std::filesystem::create_directory(dir_ + "/users/DIR.dat");
  std::filesystem::create_symlink(dir_ + "/nowhere", dir_ + "/users/GONE.dat");
  std::filesystem::create_symlink(dir_ + "/users", dir_ + "/users/LOOP.dat");
  std::filesystem::create_symlink(dir_ + "/outside.dat", dir_ + "/users/OUT.dat");
  std::string seen = Play({{"Your selection: ", "O"}, {"hit ", "x"}, {"Your selection: ", "R"}});
  EXPECT_EQ(error_, 0);
  EXPECT_EQ(Count(seen, "Warrior: "), 2u);
  EXPECT_NE(seen.find("Lady Good"), std::string::npos);
  EXPECT_NE(seen.find("Sir Test"), std::string::npos);
  EXPECT_EQ(seen.find("Outsider"), std::string::npos);
  EXPECT_EQ(std::filesystem::current_path(), dir_);
}

// Once a day, as the refusal says, kept in the player's file: another visit
// of the menu (or another node) the same day is refused, the next day prays.
TEST_F(PlayerMenuTest, PrayerOnceADayKeptInThePlayerFile) {
  std::string seen = Play({{"Your selection: ", "S"}, {"Points!", "x"},
                           {"Your selection: ", "S"}, {"pray again today.", "x"},
                           {"Your selection: ", "R"}, {"Your selection: ", "S"},
                           {"pray again today.", "x"}, {"Your selection: ", "R"}},
                          nullptr, 2);
  EXPECT_EQ(Count(seen, "Points!"), 1u);
  EXPECT_EQ(Count(seen, "You need not pray again today."), 2u);
  const int16_t once = Experience();
  EXPECT_GE(once, 5);
  EXPECT_LE(once, 15);
  int16_t level, day;
  ReadNumberField(Path(), field::kLevel, level);
  EXPECT_EQ(level, 0) << "no level check";
  ReadNumberField(Path(), field::kPrayerDay, day);
  EXPECT_EQ(day, PrayerDay(ClockNow()));
  // The new figure overwrites the status panel's.
  EXPECT_NE(seen.find("\x1b[4;69f\x1b[1;32;40m" + NumberToText(once)), std::string::npos);
  ClockAdvanceSeconds(24 * 3600);
  seen = Play({{"Your selection: ", "S"}, {"Points!", "x"}, {"Your selection: ", "R"}});
  EXPECT_EQ(Count(seen, "Points!"), 1u);
  EXPECT_GT(Experience(), once);
}

// A day stored after today (a clock stepped back) refuses too.
TEST_F(PlayerMenuTest, PrayerRefusedForADayAfterToday) {
  WriteNumberField(Path(), field::kPrayerDay, static_cast<int16_t>(PrayerDay(ClockNow()) + 1));
  std::string seen = Play({{"Your selection: ", "S"}, {"pray again today.", "x"},
                           {"Your selection: ", "R"}});
  EXPECT_EQ(Count(seen, "Points!"), 0u);
  EXPECT_EQ(Experience(), 0);
}

// A prayer mends a player below half his hit points to half (rounded up),
// and says so; the panel's hit points show the new figure.
TEST_F(PlayerMenuTest, PrayerMendsToHalfTheHitPoints) {
  struct Case {
    int16_t hitPoints, maxHitPoints, after;
  } cases[] = {{1, 7, 4}, {3, 7, 4}, {4, 7, 4}, {7, 7, 7}, {-5, 8, 4}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hitPoints) + "/" + std::to_string(c.maxHitPoints));
    WriteNumberField(Path(), field::kPrayerDay, 0);
    WriteNumberField(Path(), field::kHitPoints, c.hitPoints);
    WriteNumberField(Path(), field::kMaxHitPoints, c.maxHitPoints);
    std::string seen = Play({{"Your selection: ", "S"}, {"Points!", "x"}, {"Your selection: ", "R"}});
    int16_t hitPoints;
    ReadNumberField(Path(), field::kHitPoints, hitPoints);
    EXPECT_EQ(hitPoints, c.after);
    const std::string mended = "    " + std::to_string(c.after - c.hitPoints) + " ";
    const size_t shown = seen.find("Points mended!");
    EXPECT_EQ(shown != std::string::npos, c.after != c.hitPoints) << seen;
    if (shown == std::string::npos) continue;
    // What the caller sees while the prayer waits for his key: the panel
    // is drawn last.
    const harness::CallerScreen screen(seen.substr(0, seen.find("compass!", shown) + 8));
    EXPECT_EQ(screen.Text(6, 3, 18 + static_cast<int>(mended.size())),
              mended + "Hit Points mended!") << screen.Dump();
    const std::string figure = std::to_string(c.after) + "/" + std::to_string(c.maxHitPoints);
    EXPECT_EQ(screen.Text(3, 68 - static_cast<int>(std::to_string(c.after).size()),
                          static_cast<int>(figure.size())),
              figure) << screen.Dump();
  }
}

TEST_F(PlayerMenuTest, SuicideDeclinedLeavesThePlayer) {
  for (const std::string key : {"n", "\r", ""}) {
    size_t done = 0;
    Play({{"Your selection: ", "C"}, {"(y/N): ", key}, {"Your selection: ", "R"}}, &done);
    EXPECT_EQ(done, 3u) << "[" << key << "]";
    EXPECT_TRUE(Exists("users/TEST0001.dat")) << "[" << key << "]";
  }
}

TEST_F(PlayerMenuTest, SuicideDeletesThePlayerFile) {
  Play({{"Your selection: ", "C"}, {"(y/N): ", "Y"}});
  EXPECT_FALSE(Exists("users/TEST0001.dat"));
}
}  // namespace
