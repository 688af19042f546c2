#include "game/combat.h"

#include <algorithm>
#include <filesystem>

#include "combat_testing.h"
#include "harness/harness.h"
#include "harness/mapwindow.h"
#include "harness/terminal.h"
#include "game/areas.h"
#include "game/areatable.h"
#include "game/datafiles.h"
#include "game/datasource.h"
#include "game/london.h"
#include "game/progress.h"
#include "game/shops.h"
#include "game/statusscreen.h"
#include "platform/error.h"
#include "platform/random.h"

namespace {
using combattest::PlayerTest;
using combattest::ReactiveCaller;

// --- The rules --------------------------------------------------------------

TEST(BlowRules, MaxHitsAndTheirFloors) {
  struct Case {
    int strength, defence, playerMax;
  } cases[] = {
      {0, 0, 3},      // floor(0) - 0 + 3
      {0, 10, 1},     // 0 - 2 + 3 = 1 stays
      {0, 15, 3},     // 0 - 3 + 3 = 0 becomes 3, not 1
      {4, 40, 3},     // far below: 3
      {9, 0, 4},      // floor(9 / 5) = 1
      {27, 12, 6},    // 5 - round(2.4) + 3
      {64, 12, 13},   // 12 - 2 + 3
      {64, 13, 12},   // round(2.6) = 3
      {-3, 0, 2},     // floor(-0.6) = -1
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlayerMaxHit(c.strength, c.defence), c.playerMax) << c.strength << "/" << c.defence;

  struct MonsterCase {
    FightKind kind;
    int attack, defence, maxHit;
  } monsterCases[] = {
      {FightKind::Forest, 10, 4, 6},  {FightKind::Forest, 4, 4, 2},   {FightKind::Forest, 3, 8, 2},
      {FightKind::Trek, 50, 12, 9},   // 10 - round(2.4) + 1
      {FightKind::Trek, 4, 0, 2},     // 0 - 0 + 1 = 1, stays 1? no: 1 is not below 1
      {FightKind::Trek, 9, 30, 2},    // 1 - 6 + 1 below 1: 2
  };
  // floor(4 / 5) - 0 + 1 = 1: not below 1, so it stays.
  monsterCases[4].maxHit = 1;
  for (const MonsterCase& c : monsterCases)
    EXPECT_EQ(MonsterMaxHit(c.kind, c.attack, c.defence), c.maxHit) << c.attack << "/" << c.defence;
}

TEST(BlowRules, DamageOfBothSidesForGivenDice) {
  // hit = round(r x maxHit) + round(s / 20)
  EXPECT_EQ(PlayerHit(0, 0, 0.0), 0);
  EXPECT_EQ(PlayerHit(0, 0, 0.99), 3);
  EXPECT_EQ(PlayerHit(64, 12, 0.5), 6 + 3);  // round(6.5) + round(3.2)
  EXPECT_EQ(PlayerHit(50, 0, 0.0), 2);       // round(2.5) is 2
  EXPECT_EQ(GarlicHit(0), 0);
  EXPECT_EQ(GarlicHit(4), 1);   // 1.49
  EXPECT_EQ(GarlicHit(5), 2);   // 1.86
  // Forest: round(r x (a - v)) - v, at least 0. Trek: ... - round(v / 20).
  EXPECT_EQ(MonsterDamage(FightKind::Forest, 10, 4, 0.99), 2);
  EXPECT_EQ(MonsterDamage(FightKind::Forest, 10, 4, 0.2), 0);
  EXPECT_EQ(MonsterDamage(FightKind::Trek, 50, 12, 0.99), 9 - 1);
  EXPECT_EQ(MonsterDamage(FightKind::Trek, 50, 12, 0.0), 0);
}

TEST(BlowRules, ZeroHitPointMonsterDiesReallyScaredOfANothingBlow) {
  PlayerBlowOutcome nothing = PlayerBlowAgainst(0, 0, 0, 0, 0.0);
  EXPECT_EQ(nothing.total, 0);
  EXPECT_TRUE(nothing.dead);
  EXPECT_TRUE(nothing.scared);
  PlayerBlowOutcome some = PlayerBlowAgainst(0, 3, 0, 1, 0.0);  // the garlic's 1
  EXPECT_TRUE(some.dead);
  EXPECT_FALSE(some.scared);
  PlayerBlowOutcome tough = PlayerBlowAgainst(0, 0, 0, 32000, 0.99);
  EXPECT_FALSE(tough.dead);
  EXPECT_EQ(tough.monsterHitPoints, 32000 - 3);
  // Hit points far below 0 stay at the end of the range.
  EXPECT_EQ(PlayerBlowAgainst(32767, 32767, 0, -32000, 0.99).monsterHitPoints, -32768);
}

TEST(RollRules, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(4.5), 4);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
  EXPECT_TRUE(EncounterRoll(0.5));  // 3.5 rounds to 4
  EXPECT_FALSE(EncounterRoll(0.49));
  EXPECT_FALSE(RunSucceeds(FightKind::Trek, 0.45));  // 4.5 rounds to 4
  EXPECT_TRUE(RunSucceeds(FightKind::Trek, 0.46));
  EXPECT_TRUE(RunSucceeds(FightKind::Forest, 0.35));  // 3.5 rounds to 4
  EXPECT_FALSE(RunSucceeds(FightKind::Forest, 0.34));
}

TEST(RollRules, MonsterRangesOfTheAreasAndSearchesOfTheLevels) {
  struct Case {
    int area, lowest, highest;
  } cases[] = {{1, 1, 5}, {2, 1, 7}, {3, 4, 10}, {4, 6, 12}, {5, 5, 16}, {6, 9, 19}, {9, 9, 19}};
  for (const Case& c : cases) {
    EXPECT_EQ(MonsterNumberFor(c.area, 0.0), c.lowest) << c.area;
    EXPECT_EQ(MonsterNumberFor(c.area, 0.999999), c.highest) << c.area;
  }
  const int searches[][2] = {{0, 3}, {1, 3}, {2, 5}, {3, 7}, {4, 9}, {5, 10}, {6, 15}, {12, 15}};
  for (const auto& s : searches) EXPECT_EQ(ForestSearches(s[0]), s[1]) << s[0];
}

TEST(RollRules, ReseedsWithinOneSecondStillDiffer) {
  ClockSetTest({2026, 1, 1, 12, 0, 0});
  Randomize(7);
  ReseedFromClock();
  double first = Rnd();
  ReseedFromClock();
  EXPECT_NE(Rnd(), first);
  ClockUseReal();
}

TEST(ProgressRules, DeathSettlementAndLevelUps) {
  struct Case {
    int16_t experience, level, gold, maxHp;
    int goldChange, experienceChange;
    int16_t hpAfter, experienceAfter, levelAfter, goldAfter, maxHpAfter;
    bool levelUp;
  } cases[] = {
      {5, 0, 900, 7, 0, kDeathSettlement, 1, 2, 0, 3, 7, false},
      {7, 0, -40, 7, 0, kDeathSettlement, 1, 4, 0, 3, 7, false},
      // Halved to 28 (28.5 to even), still the threshold of level 0.
      {57, 0, 10, 7, 0, kDeathSettlement, 14, 28, 1, 3, 14, true},
      {20, 0, 100, 7, 40, 8, 14, 28, 1, 140, 14, true},
      {20, 1, 100, 7, -150, 8, 5, 28, 1, -50, 7, false},  // below 56; gold may go negative
      // The 16-bit ends hold instead of wrapping round.
      {32000, 9, 32000, 20000, 5000, 5000, 40000 > 32767 ? 32767 : 0, 32767, 10, 32767, 32767,
       true},
  };
  for (const Case& c : cases) {
    ProgressFigures f{c.maxHp, c.experience, c.level, c.gold};
    int16_t hp = 5;
    EXPECT_EQ(SettleGains(f, hp, c.goldChange, c.experienceChange), c.levelUp) << c.experience;
    EXPECT_EQ(hp, c.hpAfter) << c.experience;
    EXPECT_EQ(f.experience, c.experienceAfter) << c.experience;
    EXPECT_EQ(f.level, c.levelAfter) << c.experience;
    EXPECT_EQ(f.gold, c.goldAfter) << c.experience;
    EXPECT_EQ(f.maxHitPoints, c.maxHpAfter) << c.experience;
  }
  EXPECT_EQ(LevelThreshold(0), 28);
  EXPECT_EQ(LevelThreshold(10), 28672);
}

TEST(Monsters, RewardsAreDrawnUpToTheirBounds) {
  MonsterRecord m = WithRewards("Rat", 4, 0, 2, 15, 9, "screens\\mon01.ans", 0.5, 0.999);
  EXPECT_EQ(m.goldReward, 8);  // 7.5 to even
  EXPECT_EQ(m.experienceReward, 9);
  MonsterRecord d = DraculaRecord();
  EXPECT_EQ(d.name, "The DRACULA");
  EXPECT_EQ(d.hitPoints, 356);
  EXPECT_EQ(d.defence, 150);
  EXPECT_EQ(d.attack, 200);
  EXPECT_EQ(d.goldReward + d.experienceReward, 0);
}

// --- Fights on the line -------------------------------------------------------

// Every monster the fights draw, all with the same figures.
std::string MonstersSource(int hitPoints, int defence, int attack, int maxGold, int maxExperience) {
  std::string s = "format: monsters\n";
  for (int m = 1; m <= kMonstersDrawn; ++m)
    s += "monster " + std::to_string(m) + "\nname: Test Beast\nhitPoints: " +
         std::to_string(hitPoints) + "\ndefence: " + std::to_string(defence) +
         "\nattack: " + std::to_string(attack) + "\nmaxGold: " + std::to_string(maxGold) +
         "\nmaxExperience: " + std::to_string(maxExperience) +
         "\npictureFile: screens\\mon01.ans\n";
  return s;
}

class FightTest : public PlayerTest {
 protected:
  void Monsters(int hitPoints, int defence, int attack, int maxGold = 0, int maxExperience = 0) {
    harness::WriteBytes(kMonstersFile,
                         BuildDataFile(MonstersSource(hitPoints, defence, attack, maxGold,
                                                      maxExperience),
                                       "monsters.txt"));
  }
  // Plays with a caller who attacks at every prompt and presses a key at
  // every pause, plus the extra answers given.
  std::string Play(void (*what)(), std::vector<std::pair<std::string, std::string>> extra = {}) {
    extra.insert(extra.end(), {{"\xaf", "A"},
                               {"Press a key...", "x"},
                               {"proceed...", "\r"},
                               {"Press ENTER to continue...", "x"},
                               {"passed a level!!", "x"}});
    ReactiveCaller caller(callerFd_, extra);
    ended_ = false;
    try {
      what();
    } catch (const SessionEnd&) {
      ended_ = true;
    }
    return caller.Finish();
  }
  bool ended_ = false;
};

TEST_F(FightTest, MonsterWithNoHitPointsDiesAtTheFirstAttack) {
  Monsters(0, 0, 0, 0, 0);
  std::string seen = Play([] { WalkEncounter("screens\\1.ans"); });
  EXPECT_NE(seen.find("He is "), std::string::npos);
  EXPECT_EQ(Number(field::kGold), 250);
  EXPECT_EQ(Number(field::kHitPoints), 7);
  EXPECT_FALSE(ended_);
}

// The walk reads its map back off the screen, so a caller's keys during the
// redraw after a walk's encounter must not cut the map short.
TEST_F(FightTest, WalkEncounterRedrawsTheWholeMapWhateverTheCallerTypes) {
  Monsters(0, 0, 0, 0, 0);
  std::string seen = Play([] { WalkEncounter("screens\\3a.ans"); }, {{"proceed...", "\r     "}});
  std::string map = File("screens/3a.ans");
  EXPECT_NE(seen.find(map.substr(map.size() - 200)), std::string::npos);
}

TEST_F(FightTest, ForestVisitEndsWithTheAreaScreenAndKeepsRewards) {
  Monsters(1, 0, 0, 20, 10);
  Set(field::kGarlic, 3);  // every blow kills
  Set(field::kLevel, 6);   // 15 searches: at least one finds
  std::string seen = Play([] { ForestVisit(1); });
  EXPECT_NE(seen.find("enough energy for 15 searches."), std::string::npos);
  EXPECT_NE(seen.find("Successful!"), std::string::npos);
  EXPECT_GE(Number(field::kGold), 250);
  EXPECT_LE(Number(field::kGold), 250 + 15 * 20);
  // London's picture goes out again at the end.
  EXPECT_NE(seen.rfind(File("screens/1.ans").substr(0, 40)), std::string::npos);
  EXPECT_EQ(Number(field::kHitPoints), 7);
}

TEST_F(FightTest, HerbRefusedWhenNoneAndAnyOtherKeyUsesAHerb2) {
  Monsters(1, 0, 0);
  Set(field::kGarlic, 3);
  Set(field::kHitPoints, 1);
  Set(field::kMaxHitPoints, 100);
  SetText(field::kDefence, "5");  // the monster's blows all miss
  Set(field::kHerbs, 0);
  Set(field::kHerb2s, 2);
  // Item "H" with no herbs is refused and the prompt comes back; item "X"
  // uses a Herb-2; then the attack.
  gametest::ScriptedCaller scripted(callerFd_, {{"\xaf", "I"},
                                                {"Herb <", "H"},
                                                {"herbs!!!", ""},
                                                {"\xaf", "I"},
                                                {"Herb <", "X"},
                                                {"proceed...", "\r"},
                                                {"Press a key...", "x"},
                                                {"\xaf", "A"},
                                                {"proceed...", "\r"}});
  WalkEncounter("screens\\1.ans");
  std::string seen = scripted.Finish();
  EXPECT_EQ(scripted.stepsDone(), 9u);
  EXPECT_NE(seen.find("You have "), std::string::npos);
  EXPECT_EQ(Number(field::kHerbs), 0);
  EXPECT_EQ(Number(field::kHerb2s), 1);
  EXPECT_EQ(Number(field::kHitPoints), 31);
}

// Two nodes on one player with one herb: the other node uses it while this
// one is told "Herb"; the herb is counted inside the lock, so it heals once.
TEST_F(FightTest, HerbUsedOnAnotherNodeMeanwhileHealsNobodyHere) {
  Monsters(1, 0, 0);
  Set(field::kGarlic, 3);
  Set(field::kHitPoints, 1);
  Set(field::kMaxHitPoints, 100);
  SetText(field::kDefence, "5");
  Set(field::kHerbs, 1);
  gametest::OtherNode other(Path());
  gametest::ScriptedCaller scripted(
      callerFd_, {{"\xaf", "I"},
                  {"Herb <", "H", other.Changes([this] { Set(field::kHerbs, 0); })},
                  {"herbs!!!", ""},
                  {"\xaf", "A"},
                  {"proceed...", "\r"}});
  WalkEncounter("screens\\1.ans");
  scripted.Finish();
  EXPECT_EQ(scripted.stepsDone(), 5u);
  EXPECT_EQ(Number(field::kHerbs), 0);
  EXPECT_EQ(Number(field::kHitPoints), 1);
}

// The prompt comes back without the last key after it: neither a key the
// fight does not take ("<I>tem \xafc") nor an item refused.
TEST_F(FightTest, ThePromptComesBackWithoutTheLastKeyEchoed) {
  Monsters(1, 0, 0);
  Set(field::kGarlic, 3);
  Set(field::kHerbs, 0);
  gametest::ScriptedCaller scripted(callerFd_, {{"\xaf", "c"}, {"\xaf", "I"}, {"Herb <", "H"},
                                                {"\xaf", "A"}, {"proceed...", "\r"}});
  WalkEncounter("screens\\1.ans");
  const std::string seen = scripted.Finish();
  ASSERT_EQ(scripted.stepsDone(), 5u);
  size_t prompt = seen.find('\xaf');
  for (int shown = 2; shown <= 3; ++shown) {
    prompt = seen.find('\xaf', prompt + 1);
    ASSERT_NE(prompt, std::string::npos);
    const harness::CallerScreen screen(seen.substr(0, prompt + 1));
    EXPECT_EQ(screen.Text(4, 3, 31), "<R>un  \u2219  <A>ttack  \u2219  <I>tem \u00bb")
        << screen.Dump();
    EXPECT_EQ(screen.Cell(4, 34).text, " ") << "prompt " << shown << "\n" << screen.Dump();
  }
}

TEST_F(FightTest, SuccessfulRunFromTheDraculaComesBackToHisPrompt) {
  SetText(field::kStrength, "32767");  // one blow ends him
  std::vector<gametest::Step> steps;
  const int runs = 10;  // all failing: 0.35^10
  for (int i = 0; i < runs; ++i) steps.push_back({"\xaf", "R"});
  steps.push_back({"\xaf", "A"});
  steps.push_back({"proceed...", "\r"});
  steps.push_back({"Enjoy thy glory", "x"});  // screens\win.ans
  steps.push_back({"sequel to Morrowvane!", "x"});
  gametest::ScriptedCaller caller(callerFd_, steps);
  EXPECT_THROW(DraculaFight(), SessionEnd);
  std::string seen = caller.Finish();
  EXPECT_EQ(caller.stepsDone(), steps.size());
  EXPECT_NE(seen.find("Your run was \x1b"), std::string::npos);  // a success among them
  EXPECT_NE(seen.find("The DRACULA"), std::string::npos);
  EXPECT_EQ(File("tdynews.ans").substr(File("tdynews.ans").find("\x1b[0;1;32mSir Test")),
            "\x1b[0;1;32mSir Test has DEFEATED the MIGHTY dracula!\r\n"
            "\x1b[0;32mAll praise to he, the mighty slayer of the murderer!\r\n"
            "\x1b[0;31mAll warriors do not lose hope... there is word of another dracula on the\r\n"
            "\x1b[0;31mmountainside...\r\n");
  EXPECT_EQ(Text(field::kArea), "1");
}

// The balance simulation replays fights with the rule functions, one random
// number per blow, the player's first: the game's own fight, seeded alike,
// must come out the same blow for blow.
TEST_F(FightTest, DraculaFightMatchesItsReplayByTheRuleFunctions) {
  const int16_t kHitPoints = 2000;
  const int kStrength = 512, kDefence = 8;
  Set(field::kHitPoints, kHitPoints);
  Set(field::kMaxHitPoints, kHitPoints);
  SetText(field::kStrength, std::to_string(kStrength));
  SetText(field::kDefence, std::to_string(kDefence));
  const uint64_t kSeed = 4242;
  Randomize(kSeed);
  const MonsterRecord dracula = DraculaRecord();
  int16_t hp = kHitPoints, draculaHp = dracula.hitPoints;
  int blows = 0;
  for (;;) {
    PlayerBlowOutcome blow = PlayerBlowAgainst(kStrength, 0, dracula.defence, draculaHp, Rnd());
    draculaHp = blow.monsterHitPoints;
    if (blow.dead) break;
    hp = AfterDamage(hp, MonsterDamage(FightKind::Forest, dracula.attack, kDefence, Rnd()));
    ++blows;
  }
  ASSERT_GT(blows, 2);
  ASSERT_LT(hp, kHitPoints);
  Randomize(kSeed);
  std::string seen = Play([] { DraculaFight(); },
                          {{"Enjoy thy glory", "x"}, {"sequel to Morrowvane!", "x"}});
  EXPECT_TRUE(ended_);
  EXPECT_NE(seen.find("Congratulations."), std::string::npos);
  EXPECT_EQ(Number(field::kHitPoints), hp);
}

// The farewell closes the line, so each death has a test of its own. A
// trek's death ends as the forest's: the settlement, the farewell (which
// writes the drop file back), and the way back told on the death screen.
class DeathTest : public FightTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeathTest, EveryDeathSettlesTellsOfThePrayerAndSaysGoodbye) {
  const bool trek = GetParam();
  Monsters(32000, 0, 30000);
  Set(field::kExperience, 7);
  Set(field::kGold, 900);
  Set(field::kHitPoints, 1);
  Set(field::kPrayerDay, PrayerDay(ClockNow()));
  std::string seen = Play(trek ? +[] { Trek(20); } : +[] { WalkEncounter("screens\\1.ans"); },
                          {{"Thy journey ends here", "x"}, {"\x1b[8;3f", "x"}});
  EXPECT_TRUE(ended_);
  EXPECT_NE(seen.find("perish"), std::string::npos);
  const size_t goodbye = seen.find("Thank you for using");
  ASSERT_NE(goodbye, std::string::npos);
  const harness::CallerScreen screen(seen.substr(0, goodbye));
  EXPECT_EQ(screen.Row(20),
            std::string(10, ' ') + "Say a prayer at the Player's Menu: the Gods mend the fallen.")
      << screen.Dump();
  EXPECT_EQ(screen.Row(21), std::string(28, ' ') + "Thy journey ends here") << screen.Dump();
  EXPECT_EQ(Number(field::kHitPoints), 1);
  EXPECT_EQ(Number(field::kExperience), 4);
  EXPECT_EQ(Number(field::kGold), 3);
  EXPECT_EQ(Number(field::kPrayerDay), 0) << "the fallen may pray again today";
  EXPECT_EQ(Text(field::kArea), "1");
}
INSTANTIATE_TEST_SUITE_P(ForestAndTrek, DeathTest, ::testing::Values(false, true));

// A trek's days after a fight start again at the top of a cleared menu
// window, with no picture left in the message window; each fight's picture
// is drawn over a cleared message window, so no letter of the last
// monster's caption stays beside the next one's name.
TEST_F(FightTest, TrekDaysAndPicturesComeOverNothingOfTheLastFight) {
  std::string source = "format: monsters\n";
  for (int m = 1; m <= kMonstersDrawn; ++m) {
    char picture[32];
    std::snprintf(picture, sizeof picture, "screens\\mon%02d.ans", m);
    source += "monster " + std::to_string(m) + "\nname: Beast " + std::to_string(m) +
              "\nhitPoints: 0\ndefence: 0\nattack: 0\nmaxGold: 0\nmaxExperience: 0\n"
              "pictureFile: " + picture + "\n";
  }
  harness::WriteBytes(kMonstersFile, BuildDataFile(source, "monsters.txt"));
  Randomize(11);
  const std::string seen = Play([] { Trek(14); });
  auto blankWindow = [](const harness::CallerScreen& screen, int top, int bottom, int left,
                        int right) {
    for (int row = top; row <= bottom; ++row)
      if (screen.Text(row, left, right - left + 1) != std::string(right - left + 1, ' '))
        return false;
    return true;
  };
  // Every day line: the menu window holds day lines only, the day just
  // written on the row after the one before it, and the message window is
  // empty.
  int days = 0, fights = 0, changes = 0;
  std::string lastName;
  int lastRow = 3;
  for (size_t at = 0; at < seen.size(); ++at) {
    const bool quiet = seen.compare(at, 11, "No enemies.") == 0;
    const bool enemy = seen.compare(at, 9, "An Enemy!") == 0;
    if (quiet || enemy) {
      ++days;
      const harness::CallerScreen screen(seen.substr(0, at + (quiet ? 11 : 9)));
      const int row = lastRow + 1 == 9 ? 3 : lastRow + 1;
      const std::string day = "Day " + std::to_string(days) + ": ";
      EXPECT_EQ(screen.Text(row, 3, static_cast<int>(day.size())), day)
          << screen.Dump();
      for (int r = 2; r <= 10; ++r) {
        const std::string text = screen.Text(r, 3, 52);
        const bool dayLine = text.rfind("Day ", 0) == 0 &&
                             (text.find(": No enemies.") != std::string::npos ||
                              text.find(": An Enemy!") != std::string::npos);
        EXPECT_TRUE(dayLine || text == std::string(52, ' '))
            << "day " << days << ", row " << r << ": [" << text << "]\n" << screen.Dump();
      }
      EXPECT_TRUE(blankWindow(screen, 12, 21, 3, 52)) << "day " << days << "\n" << screen.Dump();
      lastRow = row;
    }
    if (seen[at] == '\xaf') {
      // The fight's prompt: its monster's picture alone in the message window.
      const size_t named = seen.rfind("You have encountered a ", at);
      ASSERT_NE(named, std::string::npos);
      const size_t from = seen.find("Beast ", named);
      const std::string name = seen.substr(from, seen.find('\x1b', from) - from);
      const int number = std::stoi(name.substr(6));
      char picture[32];
      std::snprintf(picture, sizeof picture, "mon%02d.ans", number);
      const harness::CallerScreen alone(harness::ShippedScreen(picture));
      const harness::CallerScreen screen(seen.substr(0, at + 1));
      for (int row = 12; row <= 21; ++row)
        EXPECT_EQ(screen.Text(row, 3, 50), alone.Text(row, 3, 50))
            << name << " after " << lastName << ", row " << row << "\n" << screen.Dump();
      ++fights;
      changes += !lastName.empty() && lastName != name;
      lastName = name;
      lastRow = 3;  // the fight's end starts the list again
    }
  }
  EXPECT_EQ(days, 14);
  EXPECT_GE(fights, 2);
  EXPECT_GE(changes, 1) << "one monster after another of another kind";
}

TEST_F(FightTest, TrekMovesTheAreaOnButNotPastTheDraculasLand) {
  Monsters(0, 0, 0);
  const std::pair<const char*, const char*> moves[] = {{"1", "2"}, {"2", "3"}, {"4", "5"},
                                                        {"5", "5"}};
  for (const auto& [from, to] : moves) {
    SetText(field::kArea, from);
    LoadPlayer(gameState.playerFile);
    Play([] { Trek(2); });
    EXPECT_EQ(Text(field::kArea), to) << from;
    EXPECT_EQ(gameState.area, to);
  }
}

// The frame is ours and the game's clears and texts must never rub it out:
// at every pause of a fight, a rest or a walk, every cell the status screen
// draws still shows on the caller's screen.
class FrameTest : public FightTest {
 protected:
  // The frame's cells that differ on the caller's screen after the first
  // `length` bytes the caller received.
  std::string Damage(const std::string& seen, size_t length) {
    static const harness::CallerScreen frame(File("screens/status.ans"));
    const harness::CallerScreen screen(seen.substr(0, length));
    std::string damage;
    for (int row = 1; row <= 22; ++row)
      for (int col = 1; col <= 80; ++col)
        if (frame.Cell(row, col).text != " " &&
            screen.Cell(row, col).text != frame.Cell(row, col).text)
          damage += " " + std::to_string(row) + "," + std::to_string(col);
    return damage;
  }
  // Checks the frame wherever one of the pauses' texts has gone out.
  void ExpectFrameAtEvery(const std::string& seen, const std::vector<std::string>& pauses) {
    int checked = 0;
    for (const std::string& pause : pauses) {
      for (size_t at = seen.find(pause); at != std::string::npos; at = seen.find(pause, at + 1)) {
        ++checked;
        EXPECT_EQ(Damage(seen, at + pause.size()), "") << "at \"" << pause << "\"";
      }
    }
    EXPECT_EQ(Damage(seen, seen.size()), "") << "at the end";
    EXPECT_GT(checked, 0);
  }
  std::string Scripted(void (*what)(), std::vector<gametest::Step> steps) {
    const size_t count = steps.size();
    gametest::ScriptedCaller caller(callerFd_, std::move(steps));
    what();
    std::string seen = caller.Finish();
    EXPECT_EQ(caller.stepsDone(), count);
    return seen;
  }
};

TEST_F(FrameTest, AForestFightLeavesTheFrameWhole) {
  Monsters(3, 0, 0);
  Set(field::kGarlic, 3);      // one hit point a blow at least: a few turns
  SetText(field::kDefence, "5");  // the monster never hurts
  RefreshStatus();
  const std::string seen = Play([] { WalkEncounter("screens\\1.ans"); });
  ExpectFrameAtEvery(seen, {"Press a key...", "proceed..."});
}

TEST_F(FrameTest, RestsAndWalkInstructionsLeaveTheFrameWhole) {
  Set(field::kHasTent, 1);
  RefreshStatus();
  std::string seen = Scripted(Antigonia, {{"Your selection: ", "T"}, {" to continue.", "x"},
                                          {"Your selection: ", "G"}, {"operative.", "Q"},
                                          {"Your selection: ", "*"}, {"Your selection: ", "R"}});
  ExpectFrameAtEvery(seen, {" to continue.", "operative.", "Your selection: "});
  Set(field::kHasTent, 0);
  RefreshStatus();
  seen = Scripted(Castle, {{"Your selection: ", "T"}, {"tent!!", "x"}, {"Your selection: ", "M"},
                           {"operative.", "Q"}, {"Your selection: ", "Z"}});
  ExpectFrameAtEvery(seen, {"tent!!", "operative.", "Your selection: "});
}

TEST_F(FrameTest, LondonsServicesLeaveTheFrameWhole) {
  Set(field::kGold, 1000);
  RefreshStatus();
  std::string seen = Scripted(London, {{"Your selection: ", "C"}, {"where to go!", "x"},
                                       {"Your selection: ", "T"}, {"rest? ", "y"},
                                       {" to continue.", "x"}, {"Your selection: ", "K"},
                                       {"Your selection: ", "B"}, {"Your selection: ", "a"},
                                       {"Press a key...", "x"}, {"level!!", "x"},
                                       {"proceed...", "\r"}});
  ExpectFrameAtEvery(seen, {"where to go!", " to continue.", "Your selection: ", "Press a key...",
                            "proceed..."});
}

TEST_F(FightTest, MissingMonstersFileOrMonsterBeyondItIsAnError) {
  std::filesystem::remove(kMonstersFile);
  try {
    LoadMonster(1);
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, err::kFileNotFound);
  }
  Monsters(1, 1, 1);
  try {
    LoadMonster(kMonstersDrawn + 1);
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, err::kInputPastEnd);
    EXPECT_NE(std::string(e.what()).find("monsters.dat"), std::string::npos) << e.what();
  }
}

}  // namespace

namespace {
// What the shipped monsters promise a player: a Wooden Buckler (shield 1 on a
// new player's armour 1) leaves London a little dangerous, and no castle
// monster kills a level-3 player with it in one blow.
TEST(MonsterContent, LondonHurtsThroughABucklerAndTheCastleSparesALevelThreePlayer) {
  harness::ScratchDirectory dir;
  combattest::BuildGameData();
  const int buckler = EquipmentCube(1 + 1);
  auto strongest = [&](int m) {
    return MonsterDamage(FightKind::Forest, ReadMonster(kMonstersFile, m).attack, buckler, 0.999999);
  };
  bool londonHurts = false;
  for (int m = MonsterNumberFor(1, 0.0); m <= MonsterNumberFor(1, 0.999999); ++m)
    londonHurts = londonHurts || strongest(m) > 0;
  EXPECT_TRUE(londonHurts);
  const int levelThreeHitPoints = 7 << 3;
  for (int m = MonsterNumberFor(3, 0.0); m <= MonsterNumberFor(3, 0.999999); ++m)
    EXPECT_LT(strongest(m), levelThreeHitPoints) << ReadMonster(kMonstersFile, m).name;
}

// Every monster picture (and the Dracula's) paints only the message window
// (rows 12-21, columns 3-52) with positioning, so the fight's lines and the
// status panel stay; the monsters grow stronger along the areas' ranges.
TEST(MonsterContent, PicturesStayInTheMessageWindowAndStrengthGrows) {
  harness::ScratchDirectory dir;
  combattest::BuildGameData();
  std::vector<std::string> pictures = {"screens\\drac.ans"};
  double previous = -1;
  for (int m = 1; m <= kMonstersDrawn; ++m) {
    MonsterData d = ReadMonster(kMonstersFile, m);
    pictures.push_back(d.pictureFile);
    double strength = d.hitPoints + d.attack + d.defence;
    EXPECT_GT(strength, previous) << d.name;
    previous = strength;
  }
  for (const std::string& picture : pictures) {
    std::string path = std::string(MORROWVANE_SOURCE_DIR) + "/data/" + picture;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string bytes = harness::ReadBytes(path);
    SCOPED_TRACE(picture);
    ASSERT_EQ(bytes.substr(0, 3), "\x1b[s");
    int row = 0, col = 0;
    for (size_t i = 3; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c == '\x1b') {
        size_t end = bytes.find_first_of("HCm", i);
        ASSERT_NE(end, std::string::npos);
        std::string args = bytes.substr(i + 2, end - i - 2);
        if (bytes[end] == 'H') {
          row = std::stoi(args);
          col = std::stoi(args.substr(args.find(';') + 1));
        } else if (bytes[end] == 'C') {
          col += std::stoi(args);
        }
        i = end;
      } else if (c == '\r' || c == '\n') {
        row = col = 0;  // the next line positions itself
      } else {
        EXPECT_TRUE(row >= 12 && row <= 21 && col >= 3 && col <= 52) << row << "," << col;
        ++col;
      }
    }
  }
}

// A new area's row must name screens that ship and monsters monsters.dat
// holds, or its first visitor meets a missing file.
TEST(MonsterContent, EveryAreaRowNamesShippedScreensAndMonsters) {
  harness::ScratchDirectory dir;
  combattest::BuildGameData();
  auto shipped = [](std::string screen) {
    std::replace(screen.begin(), screen.end(), '\\', '/');
    return std::filesystem::exists(std::string(MORROWVANE_SOURCE_DIR) + "/data/" + screen);
  };
  for (int area = 1; area <= kLastArea + 1; ++area) {
    SCOPED_TRACE(area);
    for (double r : {0.0, 0.999999})
      EXPECT_NO_THROW(ReadMonster(kMonstersFile, MonsterNumberFor(area, r)));
    if (area > kLastArea) break;
    const AreaRow& row = AreaRowFor(area);
    EXPECT_TRUE(shipped(row.ansiScreen)) << row.ansiScreen;
    EXPECT_TRUE(shipped(row.ripScreen)) << row.ripScreen;
    EXPECT_GE(row.trekTo, area);
    EXPECT_LE(row.trekTo, kLastArea);
  }
}
}  // namespace
