// The areas beyond London with a scripted caller: the walk's marker and its
// saved cell, the walk's help and marker after a fight, the castle's room
// checks on keys that do not move, a walk started again after "Q", walls,
// the exit and the doors, the boulder, the inn and the tent, the weird
// town's armour shop front. Small maps of our own stand in for the shipped
// ones.
#include "game/wilderness.h"

#include <fcntl.h>
#include <stdlib.h>

#include "door/display/display.h"
#include "door/prompts.h"
#include "game/areas.h"
#include "game/console.h"
#include "game/datafiles.h"
#include "game/datasource.h"
#include "game/mapwalk.h"
#include "game/player.h"
#include "game/statusscreen.h"
#include "game_testing.h"
#include "harness/mapwindow.h"
#include "harness/terminal.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/random.h"
#include "platform/screen.h"

namespace {
using gametest::GameTest;
using gametest::ScriptedCaller;
using gametest::Step;

const std::string kEsc = "\x1b";
// A cell drawn by the walk: position, colour, the character, reset.
std::string DrawnCell(int row, int col, const std::string& colour, char ch) {
  return kEsc + "[" + std::to_string(row) + ";" + std::to_string(col) + "f" + kEsc + colour +
         std::string(1, ch) + kEsc + "[0m";
}
std::string Blank(int row, int col) { return DrawnCell(row, col, "[0;30;40m", ' '); }
std::string Marker(int row, int col) { return DrawnCell(row, col, "[1;37;40m", '\x01'); }

// A map file: a label on row 13 and single characters placed by position.
std::string MapFile(const std::string& label, std::vector<std::pair<std::pair<int, int>, char>> cells) {
  std::string text = kEsc + "[s" + kEsc + "[13;30H" + label;
  for (auto& [at, ch] : cells)
    text += kEsc + "[" + std::to_string(at.first) + ";" + std::to_string(at.second) + "H" + ch;
  return text;
}

class WildernessTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ConnectCaller();
    NewPlayer();
  }
  std::string Area() {
    std::string value;
    ReadTextField(Path(), field::kArea, value);
    return value;
  }
  void EnterArea(const std::string& area, const char* screen) {
    WriteTextField(Path(), field::kArea, area);
    LoadPlayer(gameState.playerFile);
    ClearTextArea();
    ShowFile(screen, 0, 0);
    Received();
  }
  void WriteScreen(const std::string& name, const std::string& bytes) {
    harness::WriteBytes(dir_ + "/screens/" + name, bytes);
  }
  // Runs an area with the scripted caller; the call may end inside it, or
  // in a fight or trek this test does not play (no monsters.dat here).
  std::string Play(void (*area)(), std::vector<Step> steps, size_t* done = nullptr) {
    ScriptedCaller caller(callerFd_, std::move(steps));
    try {
      area();
    } catch (const SessionEnd&) {
    } catch (const DoorError&) {
    }
    std::string seen = caller.Finish();
    if (done) *done = caller.stepsDone();
    return seen;
  }
  // What came after the walk's instructions (the last ones shown when
  // `which` is npos).
  static std::string AfterInstructions(const std::string& seen, const std::string& lastLine,
                                       int which = 0) {
    size_t at = 0;
    for (int i = 0; i <= which; ++i) {
      at = seen.find(lastLine, at);
      if (at == std::string::npos) return {};
      at += lastLine.size();
    }
    return seen.substr(at);
  }
};

// Seeds the generator so that the first `rolls` encounter rolls meet nobody
// (no fight comes between the keys); returns the seed.
uint64_t QuietSeed(int rolls, bool (*encounter)(double)) {
  for (uint64_t seed = 1;; ++seed) {
    Randomize(seed);
    bool quiet = true;
    for (int i = 0; i < rolls; ++i) quiet = !encounter(Rnd()) && quiet;
    if (quiet) {
      Randomize(seed);
      return seed;
    }
  }
}

constexpr const char* kAntigoniaLast = "number 5 are operative.";
constexpr const char* kCastleLast = "number 5 are operative.";
constexpr const char* kDraculaLast = "(Including DIAGONALS!)";

// The marker shows at the start, before any key; the first key puts back
// what it covered, as the screen showed it.
TEST_F(WildernessTest, MarkerShowsAtTheStartAndTheFirstKeyPutsBackItsCell) {
  EnterArea("2", "screens\\2.ans");
  const Cell start = CallerScreen().at(19, 4);
  std::string seen = Play(Antigonia, {{"Your selection: ", "G"}, {kAntigoniaLast, ""},
                                      {Marker(19, 4), "9"}, {Marker(18, 5), "Q"},
                                      {"Your selection: ", "Q"}});
  std::string walk = AfterInstructions(seen, kAntigoniaLast);
  ASSERT_NE(walk.find(Marker(19, 4)), std::string::npos);
  EXPECT_EQ(walk.find('\x01'), walk.find(Marker(19, 4)) + Marker(19, 4).find('\x01'))
      << "the marker comes first";
  const size_t moved = walk.find(Marker(18, 5));
  ASSERT_NE(moved, std::string::npos);
  EXPECT_LT(walk.rfind(kEsc + "[19;4f", moved), moved);
  // "Q" puts back what the marker covered, in its own colour.
  const Cell& back = CallerScreen().at(19, 4);
  EXPECT_EQ(back.ch, start.ch);
  EXPECT_EQ(back.attr, start.attr);
  const Cell& under = CallerScreen().at(18, 5);
  EXPECT_NE(under.ch, 1);
}

TEST_F(WildernessTest, CastleKeysThatDoNotMoveStillCheckTheRoomAndRoll) {
  WriteScreen("3a.ans", MapFile("ROOM-A", {{{17, 5}, '\x18'}}));
  WriteScreen("3b.ans", MapFile("ROOM-B", {{{17, 5}, '\x19'}}));
  EnterArea("3", "screens\\3a.ans");
  uint64_t seed = QuietSeed(4, CastleEncounter);
  for (int i = 0; i < 4; ++i) Rnd();
  double fifth = Rnd();
  Randomize(seed);
  std::string seen = Play(Castle, {{"Your selection: ", "M"}, {kCastleLast, "6"},
                                   {"ROOM-B", "T"}, {"ROOM-A", "S"}, {"ROOM-B", "5"},
                                   {"ROOM-A", "Q"}, {"Your selection: ", "X"}});
  std::string walk = AfterInstructions(seen, kCastleLast);
  size_t b1 = walk.find("ROOM-B"), a1 = walk.find("ROOM-A", b1), b2 = walk.find("ROOM-B", a1),
         a2 = walk.find("ROOM-A", b2);
  EXPECT_NE(a2, std::string::npos) << "T, S and 5 on an arrow each change rooms";
  EXPECT_EQ(Rnd(), fifth) << "one encounter roll for each of the four keys";
  EXPECT_EQ(Area(), "3");
}

// After a fight on the walk the map is drawn again: the walk's help comes
// back over the fight's texts and the marker shows where the walk stands.
TEST_F(WildernessTest, AfterAWalksFightItsHelpAndMarkerComeBack) {
  std::string monsters = "format: monsters\n";
  for (int m = 1; m <= kMonstersDrawn; ++m)
    monsters += "monster " + std::to_string(m) +
                "\nname: Beast\nhitPoints: 0\ndefence: 0\nattack: 0\nmaxGold: 0\n"
                "maxExperience: 0\npictureFile: screens\\mon01.ans\n";
  gametest::WriteBytes(kMonstersFile, BuildDataFile(monsters, "monsters.txt"));
  WriteScreen("3a.ans", MapFile("ROOM-A", {}));
  EnterArea("3", "screens\\3a.ans");
  for (uint64_t seed = 1;; ++seed) {  // a fight at the first key
    Randomize(seed);
    if (!CastleEncounter(Rnd())) continue;
    Randomize(seed);
    break;
  }
  size_t done = 0;
  std::string seen = Play(Castle, {{"Your selection: ", "M"}, {kCastleLast, "6"},
                                   {"\xaf", "A"}, {"proceed...", "\r"}, {kCastleLast, ""},
                                   {Marker(17, 5), "Q"}, {"Your selection: ", "X"}}, &done);
  ASSERT_EQ(done, 7u);
  const size_t help = seen.find(kCastleLast, seen.find("proceed..."));
  const size_t marker = seen.find(Marker(17, 5), help);
  ASSERT_NE(marker, std::string::npos);
  const harness::CallerScreen screen(seen.substr(0, marker + Marker(17, 5).size()));
  const std::string lines[] = {"",
                               "Hit \"Q\" to quit or \"T\" to turn or \"S\"",
                               "to search the wall directly to your north.",
                               "Use your keypad to move. All buttons except",
                               "number 5 are operative.", "", "", "", ""};
  for (int row = 2; row <= 10; ++row) {
    std::string line = lines[row - 2];
    line.resize(52, ' ');
    EXPECT_EQ(screen.Text(row, 3, 52), line) << "row " << row << "\n" << screen.Dump();
  }
  EXPECT_EQ(screen.Text(17, 5, 1), "\u263a") << screen.Dump();
  EXPECT_EQ(screen.Text(13, 30, 6), "ROOM-A");
}

TEST_F(WildernessTest, CastleWalkAfterQuitStartsAgainInTheRoomLastShown) {
  WriteScreen("3a.ans", MapFile("ROOM-A", {{{17, 5}, '\x18'}}));
  WriteScreen("3b.ans", MapFile("ROOM-B", {}));
  EnterArea("3", "screens\\3a.ans");
  QuietSeed(8, CastleEncounter);
  std::string seen = Play(Castle, {{"Your selection: ", "M"}, {kCastleLast, "6"},
                                   {"ROOM-B", "Q"}, {"Your selection: ", "M"},
                                   {kCastleLast, "6"}, {"\x01", "Q"},
                                   {"Your selection: ", "X"}});
  std::string second = AfterInstructions(seen, kCastleLast, 1);
  EXPECT_EQ(second.find(Marker(17, 4)), second.find(kEsc + "[17;4f")) << second;
  EXPECT_EQ(second.find("ROOM"), std::string::npos) << "no room is drawn again";
  EXPECT_EQ(CallerScreen().RowText(13).substr(29, 6), "ROOM-B");
}

TEST_F(WildernessTest, CastleWallTakesTheMoveBackAndTheExitLeadsOn) {
  WriteScreen("3a.ans", MapFile("ROOM-A", {{{17, 5}, '\xb0'}, {{18, 4}, '\x10'}}));
  EnterArea("3", "screens\\3a.ans");
  QuietSeed(8, CastleEncounter);
  size_t done = 0;
  std::string seen = Play(Castle, {{"Your selection: ", "M"}, {kCastleLast, "6"},
                                   {Marker(17, 4), "2"}}, &done);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(Area(), "4");
  EXPECT_EQ(CallerScreen().at(17, 5).ch, 0xb0);
}

// Each run ends the call (the retreat's town quits), so one case a test.
class DraculaDoorTest : public WildernessTest {
 protected:
  void WalkIntoTheDoor(int16_t hasKey) {
    WriteScreen("5.ans", MapFile("LAND", {{{16, 5}, ')'}}));
    Set(field::kHasKey, hasKey);
    EnterArea("5", "screens\\5.ans");
    QuietSeed(4, DraculaEncounter);
    std::vector<Step> steps = {{kDraculaLast, "6"}};
    if (hasKey == 0) steps.push_back({"You don't have a key, baby!", "x"});
    steps.push_back({"\x01", "Q"});
    steps.push_back({"You retreat back to the wierd town.", "x"});
    steps.push_back({"Your selection: ", "Q"});
    size_t done = 0;
    walk_ = AfterInstructions(Play(DraculaRealm, steps, &done), kDraculaLast);
    EXPECT_EQ(done, steps.size());
    EXPECT_EQ(Area(), "5");
  }
  std::string walk_;
};

TEST_F(DraculaDoorTest, WithoutAKeyTheMoveIsTakenBack) {
  WalkIntoTheDoor(0);
  EXPECT_NE(walk_.find(Marker(16, 4)), std::string::npos);
  EXPECT_EQ(walk_.find(Marker(16, 5)), std::string::npos);
}

TEST_F(DraculaDoorTest, WithAKeyTheMarkerPassesOntoTheDoor) {
  WalkIntoTheDoor(1);
  EXPECT_NE(walk_.find(Marker(16, 5)), std::string::npos);
  EXPECT_EQ(walk_.find("baby!"), std::string::npos);
}

TEST_F(WildernessTest, RetreatComesBackToTheLandsMapAtTheSameCell) {
  EnterArea("5", "screens\\5.ans");
  QuietSeed(4, DraculaEncounter);
  size_t done = 0;
  std::string seen = Play(DraculaRealm, {{kDraculaLast, "2"},
                                         {"\x01", "Q"},
                                         {"wierd town.", "x"},
                                         {"Your selection: ", "Z"},
                                         {kDraculaLast, "8"},
                                         {Marker(16, 4), "Q"},
                                         {"wierd town.", "x"},
                                         {"Your selection: ", "Q"}}, &done);
  EXPECT_EQ(done, 8u);
  std::string back = AfterInstructions(seen, kDraculaLast, 1);
  EXPECT_NE(back.find(Blank(17, 4) + Marker(16, 4)), std::string::npos)
      << "the walk goes on from the cell it retreated from";
  EXPECT_LT(back.find(Marker(17, 4)), back.find(Blank(17, 4) + Marker(16, 4)))
      << "the marker shows on the map drawn again, before the next key";
  EXPECT_EQ(Area(), "5");
}

// After a lost fight with the Dracula the player stands on the land's walk
// at 1 hit point with 3 gold and a prayer the death gave back: the retreat,
// the town's player menu and its prayer mend him to half in a few keys, and
// the walk goes on.
TEST_F(WildernessTest, AfterALostDraculaFightAFewKeysMendHimToHalf) {
  Set(field::kMaxHitPoints, 56);
  Set(field::kHitPoints, 1);
  Set(field::kGold, 3);
  Set(field::kPrayerDay, 0);
  EnterArea("5", "screens\\5.ans");
  QuietSeed(4, DraculaEncounter);
  size_t done = 0;
  const std::vector<Step> keys = {{Marker(16, 4), "Q"},
                                  {"wierd town.", "x"},
                                  {"Your selection: ", "*"},
                                  {"Your selection: ", "S"},
                                  {"Points mended!", "x"},
                                  {"Your selection: ", "R"},
                                  {kDraculaLast, ""},
                                  {Marker(16, 4), "Q"},
                                  {"wierd town.", "x"},
                                  {"Your selection: ", "Q"}};
  Play(DraculaRealm, keys, &done);
  EXPECT_EQ(done, keys.size());
  EXPECT_EQ(Number(field::kHitPoints), 28);
  EXPECT_EQ(Number(field::kGold), 3);
  EXPECT_EQ(Area(), "5");
}

// The weird town's armour shop front comes on a cleared screen, as every
// shop's does: nothing of the town's frame or menu beside it.
TEST_F(WildernessTest, WeirdTownsArmourShopFrontComesOnAClearedScreen) {
  EnterArea("4", "screens\\4.ans");
  RefreshStatus();
  std::string seen = Play(WeirdTown, {{"Your selection: ", "A"}, {"to Continue", "\r"}});
  const size_t pause = seen.find("to Continue");
  ASSERT_NE(pause, std::string::npos);
  const harness::CallerScreen screen(seen.substr(0, seen.find("\x1b[0m", pause)));
  const harness::CallerScreen alone(harness::ShippedScreen("armor.ans"));
  for (int row = 1; row <= 22; ++row)
    EXPECT_EQ(screen.Row(row), alone.Row(row)) << "row " << row << "\n" << screen.Dump();
}

TEST_F(WildernessTest, BoulderPunchHalvesHitPointsHalfToEven) {
  struct Case {
    int16_t hitPoints, after;
  } cases[] = {{1, 0}, {3, 2}, {8, 4}};
  for (const Case& c : cases) {
    Set(field::kHitPoints, c.hitPoints);
    EnterArea("2", "screens\\2.ans");
    Play(Antigonia, {{"Your selection: ", "C"}, {"press a key...", "x"},
                     {"oh clumsy one: ", "P"}, {"shouldv'e used", "x"},
                     {"Press a key...", "x"}});
    EXPECT_EQ(Number(field::kHitPoints), c.after) << c.hitPoints;
  }
}

// The key that leaves the player's menu is the boulder's choice, as if it
// had been typed at the boulder's own prompt.
TEST_F(WildernessTest, BoulderTakesTheKeyThatLeftThePlayersMenu) {
  Set(field::kHitPoints, 8);
  EnterArea("2", "screens\\2.ans");
  Play(Antigonia, {{"Your selection: ", "C"}, {"press a key...", "x"},
                   {"oh clumsy one: ", "*"}, {"Your selection: ", "p"},
                   {"shouldv'e used", "x"}, {"Press a key...", "x"}});
  EXPECT_EQ(Number(field::kHitPoints), 4);
}

// Another node on this player is in the middle of a change when the rest
// or the punch comes: the door waits for it and works on what it stored,
// instead of writing over it what it had read before.
TEST_F(WildernessTest, TentAndBoulderChangeTheHitPointsAsStoredNow) {
  gametest::OtherNode tentNode(Path());
  Set(field::kHasTent, 1);
  Set(field::kHitPoints, 1);
  EnterArea("3", "screens\\3a.ans");
  Play(Castle, {{"Your selection: ", "T",
                 tentNode.Changes([this] { Set(field::kMaxHitPoints, 50); })},
                {"wake up refreshed.", "x"},
                {"Your selection: ", "Z"}});
  EXPECT_EQ(Number(field::kHitPoints), 50);

  gametest::OtherNode punchNode(Path());
  Set(field::kHitPoints, 10);
  EnterArea("2", "screens\\2.ans");
  Play(Antigonia, {{"Your selection: ", "C"}, {"press a key...", "x"},
                   {"oh clumsy one: ", "P",
                    punchNode.Changes([this] { Set(field::kHitPoints, 40); })},
                   {"shouldv'e used", "x"}, {"Press a key...", "x"}});
  EXPECT_EQ(Number(field::kHitPoints), 20);
}

TEST_F(WildernessTest, BoulderWithoutAPickSendsYouBack) {
  EnterArea("2", "screens\\2.ans");
  size_t done = 0;
  Play(Antigonia, {{"Your selection: ", "C"}, {"press a key...", "x"},
                   {"oh clumsy one: ", "u"}, {"Maybe if you HAD one...", "x"},
                   {"Your selection: ", "Q"}}, &done);
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(Area(), "2");
  EXPECT_EQ(Number(field::kHitPoints), 7);
}

TEST_F(WildernessTest, InnTakesAnyKeyButN) {
  struct Case {
    std::string key;
    int16_t gold, goldAfter, hitPointsAfter;
  } cases[] = {{"N", 500, 500, 2}, {"n", 500, 500, 2}, {"y", 500, 325, 7},
               {"\r", 175, 0, 7},  {"x", 174, 174, 2}};
  for (const Case& c : cases) {
    Set(field::kGold, c.gold);
    Set(field::kHitPoints, 2);
    EnterArea("4", "screens\\4.ans");
    std::vector<Step> steps = {{"Your selection: ", "T"}, {"Pay 175 GP for a rest? ", c.key}};
    if (c.gold < 175) steps.push_back({"No dough! Haha!", "x"});
    if (c.goldAfter != c.gold) steps.push_back({"Press ", "x"});
    steps.push_back({"Your selection: ", "Z"});
    size_t done = 0;
    Play(WeirdTown, steps, &done);
    EXPECT_EQ(done, steps.size()) << c.key;
    EXPECT_EQ(Number(field::kGold), c.goldAfter) << c.key;
    EXPECT_EQ(Number(field::kHitPoints), c.hitPointsAfter) << c.key;
  }
}

TEST_F(WildernessTest, TentRestsOnlyWithATent) {
  for (int16_t tent : {0, 1}) {
    Set(field::kHasTent, tent);
    Set(field::kHitPoints, 1);
    EnterArea("3", "screens\\3a.ans");
    std::string seen = Play(Castle, {{"Your selection: ", "T"},
                                     {tent ? "wake up refreshed." : "You don't have a tent!!", "x"},
                                     {"Your selection: ", "Z"}});
    EXPECT_EQ(Number(field::kHitPoints), tent ? 7 : 1);
  }
}

// The rest redraws the whole screen; the room the player stands in comes
// back into the message window with it, not an empty window.
TEST_F(WildernessTest, TentRestPutsTheRoomLastShownBack) {
  WriteScreen("3a.ans", MapFile("ROOM-A", {{{17, 5}, '\x18'}}));
  WriteScreen("3b.ans", MapFile("ROOM-B", {}));
  Set(field::kHasTent, 1);
  EnterArea("3", "screens\\3a.ans");
  QuietSeed(8, CastleEncounter);
  size_t done = 0;
  Play(Castle, {{"Your selection: ", "M"}, {kCastleLast, "6"}, {"ROOM-B", "Q"},
                {"Your selection: ", "T"}, {"wake up refreshed.", "x"},
                {"Your selection: ", "Z"}}, &done);
  EXPECT_EQ(done, 6u);
  EXPECT_EQ(CallerScreen().RowText(13).substr(29, 6), "ROOM-B");
}

TEST_F(WildernessTest, BridgeWithoutARopeIsRefused) {
  EnterArea("4", "screens\\4.ans");
  size_t done = 0;
  Play(WeirdTown, {{"Your selection: ", "C"}, {"o back", "R"},
                   {"You don't have a rope!", "x"}, {"Your selection: ", "C"},
                   {"o back", "g"}, {"Your selection: ", "Z"}}, &done);
  EXPECT_EQ(done, 6u);
  EXPECT_EQ(Area(), "4");
}

struct WalkLimitCase {
  const char* name;
  int16_t timeLeft;  // minutes
  const char* said;
};

void PrintTo(const WalkLimitCase& c, std::ostream* os) { *os << c.name; }

class WalkLimitTest : public WildernessTest, public ::testing::WithParamInterface<WalkLimitCase> {};

// The walk's wait runs the limits as a field's does: a caller who stands on
// the map is sent back at the idle limit, and one whose time runs out while
// walking is told so at the next minute.
TEST_P(WalkLimitTest, TheWalksWaitEndsTheCall) {
  session.timeLeft = GetParam().timeLeft;
  UpdateTimeAccounts();
  session.lineHandle = doorFd_;  // the idle re-open attaches the same line again
  ClockSetTest(ClockNow(), 0);   // nobody types: each wait jumps at once
  EnterArea("2", "screens\\2.ans");
  const int32_t start = ClockSecondsSinceMidnight();
  const std::string seen = Play([] {
    int room = 1;
    MapWalk(WalkArea::Antigonia, room);
  }, {});
  EXPECT_NE(seen.find(GetParam().said), std::string::npos);
  EXPECT_LE(ClockSecondsSinceMidnight() - start, 310);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WalkLimitTest,
    ::testing::Values(WalkLimitCase{"Idle", 60, "Keyboard timeout after 5.0 minutes . . ."},
                      WalkLimitCase{"TimeUsedUp", 3, "Sorry, but your time has expired!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sysop's terminal beside a caller's line (a serial or socket session
// started from one): the walk reads the caller only, so a key the sysop has
// typed waits for the next field and does not wake every wait of the walk.
TEST_F(WildernessTest, SysopsKeyWaitsForTheNextFieldWithoutWakingTheWalk) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ConsoleAttachFds(slave, slave);
  ASSERT_GE(LocalKeyFd(), 0);
  ScriptedCaller view(master, {});  // takes what the local view draws
  ASSERT_EQ(write(master, "x", 1), 1);
  EnterArea("2", "screens\\2.ans");
  const uint64_t waitsBefore = ClockWaitCount();
  size_t done = 0;
  Play([] {
    int room = 1;
    MapWalk(WalkArea::Antigonia, room);
  }, {{kAntigoniaLast, "9"}, {"\x01", "Q"}}, &done);
  const uint64_t waits = ClockWaitCount() - waitsBefore;
  EXPECT_EQ(done, 2u);
  EXPECT_LT(waits, 20u) << "the walk's wait woke for the sysop's unread key";
  EXPECT_EQ(LocalReadKey(), "x");
  ConsoleRestore();
  view.Finish();
  close(slave);
  close(master);
}
}  // namespace
