/*
 * Plays a caller through London, the status panel, the terminal probe and the creation of a
 * player, and checks both what reached the caller's end and what was left in the files. A
 * ScriptedCaller works through a list of steps, a prompt to wait for and the keys to send, while
 * the game code runs against the other end of the line. Fields are set in the player's file before
 * a run and read back from it afterwards; gameState holds a second copy, which LoadPlayer brings
 * in line. The panel tests call the drawing code directly, collect its output with Received and
 * then look at single cells of the caller's screen.
 */
#include "game/london.h"

#include "game/areas.h"

#include "door/input.h"
#include "game/mainflow.h"
#include "game/player.h"
#include "game/statusscreen.h"
#include "game_testing.h"
#include "harness/terminal.h"
#include "platform/callerglyphs.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace {
using gametest::GameTest;
using gametest::ScriptedCaller;
using gametest::Step;

// Starts a test with a connected caller and a fresh player; a test then changes single fields of
// the player's file before it plays.
class LondonTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ConnectCaller();
    NewPlayer();
  }
  // Runs London with the scripted caller; returns what the caller saw.
  std::string Play(std::vector<Step> steps, size_t* done = nullptr) {
    // The caller has to exist before London() starts, because London waits for its keys. The steps
    // are moved in, so a test that compares the count of steps done keeps its own list.
    ScriptedCaller caller(callerFd_, std::move(steps));
    try {
      // A visit may end by a plain return or by SessionEnd, and Play treats both alike. Another
      // exception passes through and fails the test.
      London();
    } catch (const SessionEnd&) {
    }
    // Finish comes first, so that stepsDone is read once the script has ended. A count below the
    // number of steps means that a prompt did not come, which the returned text alone may not
    // show.
    std::string seen = caller.Finish();
    if (done) *done = caller.stepsDone();
    return seen;
  }
};

// The edge of the fare check: 75 gold against a price of 75 must be enough and leaves 0. Enter
// alone counts as yes at the rest prompt.
TEST_F(LondonTest, InnWithExactlyTheFareLeavesNoGold) {
  WriteNumberField(Path(), field::kGold, 75);
  WriteNumberField(Path(), field::kHitPoints, 2);
  Play({{"Your selection: ", "T"}, {"Pay 75 GP for a rest? ", "\r"},
        {"Press ", "x"}, {"Your selection: ", "Z"}});
  EXPECT_EQ(Number(field::kGold), 0);
  EXPECT_EQ(Number(field::kHitPoints), Number(field::kMaxHitPoints));
}

// The inn and the roster wipe the whole screen; London's menu must not come
// back over an empty window.
TEST_F(LondonTest, InnAndRosterPutLondonsPictureBack) {
  WriteNumberField(Path(), field::kGold, 500);
  const std::vector<Step> inn = {{"Your selection: ", "T"}, {"Pay 75 GP for a rest? ", "y"},
                                 {"Press ", "x"}, {"Your selection: ", "Z"}};
  // The roster is visited by a longer way, through "*" and "O", and left with "R" before London's
  // own menu answers to "Z".
  const std::vector<Step> roster = {{"Your selection: ", "*"}, {"Your selection: ", "O"},
                                    {"continue...", "\r"}, {"Your selection: ", "R"},
                                    {"Your selection: ", "Z"}};
  // The expected picture is the area's file drawn on a screen of its own, so the test compares
  // finished text and not the order in which it was sent.
  const harness::CallerScreen picture(File("screens/1.ans"));
  for (const auto& steps : {inn, roster}) {
    // Set again for each script, so that the second run does not depend on what the first one left
    // as the area picture.
    SetAreaPicture("screens\\1.ans");
    size_t done = 0;
    const std::string seen = Play(steps, &done);
    // A script that stuck halfway would leave some other screen behind; the rows below are worth
    // comparing only after the last step.
    ASSERT_EQ(done, steps.size());
    const harness::CallerScreen screen(seen);
    for (int row = 12; row <= 21; ++row)
      EXPECT_EQ(screen.Text(row, 3, 50), picture.Text(row, 3, 50)) << screen.Dump();
  }
}

TEST_F(LondonTest, InnDeclinedWithLowerCaseNAndRefusedWithoutGold) {
  // One gold short of the fare of 75, so the same visit can show a refusal by the caller and then
  // one by the inn.
  WriteNumberField(Path(), field::kGold, 74);
  WriteNumberField(Path(), field::kHitPoints, 2);
  // The step with empty keys sends nothing; it just makes the script wait until the refusal has
  // been shown before it answers the next menu.
  std::string seen = Play({{"Your selection: ", "T"}, {"rest? ", "n"},
                           {"Your selection: ", "T"}, {"rest? ", "y"},
                           {"enough money.", ""}, {"Your selection: ", "Z"}});
  // Neither the "n" nor the unpaid "y" may touch the gold.
  EXPECT_EQ(Number(field::kGold), 74);
  EXPECT_NE(seen.find("Get \x1b[0m"), std::string::npos);
}

// Both menus take either case: here "b" and then "O", in the next test "B" and then "a". The first
// service costs 75 of the new player's 250 gold, leaving 175, and brings 20 experience.
TEST_F(LondonTest, KelliesBuysTheFirstServiceWithLowerThenUpperCase) {
  Play({{"Your selection: ", "K"}, {"Your selection: ", "b"}, {"Your selection: ", "O"},
        {"Press a key...", "x"}, {"proceed...", "\r"}});
  EXPECT_EQ(Number(field::kGold), 250 - 75);
  EXPECT_EQ(Number(field::kExperience), 20);
  EXPECT_EQ(Text(field::kStrength), "1");
  EXPECT_EQ(Number(field::kMaxHitPoints), 8);
}

TEST_F(LondonTest, KelliesWithoutTheMoneyBeatsYouAndChargesAnyway) {
  WriteNumberField(Path(), field::kGold, 10);
  // The write above changes only the file; loading it gives the game's own copy the same 10 gold
  // before the visit starts.
  LoadPlayer(gameState.playerFile);
  Play({{"Your selection: ", "K"}, {"Your selection: ", "B"}, {"Your selection: ", "a"},
        {"Press a key...", "x"}, {"proceed...", "\r"}});
  // The price is taken even though it is not there, so the stored gold goes below zero: 10 - 300 =
  // -290. Strength and maximum hit points still rise, while the hit points drop to 1 and no
  // experience is given.
  EXPECT_EQ(Number(field::kGold), 10 - 300);
  EXPECT_EQ(Number(field::kHitPoints), 1);
  EXPECT_EQ(Number(field::kExperience), 0);
  EXPECT_EQ(Text(field::kStrength), "2");
  EXPECT_EQ(Number(field::kMaxHitPoints), 9);
}

// Another node on this player changes its gold while Kellie's tells her
// story: paid or beaten is the stored gold's say, whatever the screen showed.
TEST_F(LondonTest, KelliesIsPaidFromTheGoldStoredNotTheGoldShown) {
  // The two cases mirror each other. Shown 500 but stored 10 ends in a beating with 10 - 75 = -65
  // gold; shown 10 but stored 500 is a paid visit that leaves 425.
  struct Case {
    int16_t shown, stored;
    bool paid;
  } cases[] = {{500, 10, false}, {10, 500, true}};
  for (const Case& c : cases) {
    // A new player for each case, or the experience gained and the strength raised in one would
    // carry over into the next.
    NewPlayer();
    Set(field::kGold, c.shown);
    Set(field::kHitPoints, 5);
    LoadPlayer(gameState.playerFile);
    // The third member of a step is a function run when its prompt has come. It rewrites the gold
    // in the file after the visit has begun, at the point where another node could do so.
    const std::string seen =
        Play({{"Your selection: ", "K"}, {"Your selection: ", "B"}, {"Your selection: ", "o"},
              {"Press a key...", "x", [&] { Set(field::kGold, c.stored); }},
              {"proceed...", "\r"}});
    EXPECT_EQ(Number(field::kGold), c.stored - 75) << c.shown;
    // The copy in memory must follow the file as well; had it been reckoned from the gold shown,
    // the first case would give 425 here instead of -65.
    EXPECT_EQ(gameState.gold, c.stored - 75) << c.shown;
    EXPECT_EQ(Number(field::kExperience), c.paid ? 20 : 0) << c.shown;
    EXPECT_EQ(Number(field::kHitPoints), c.paid ? 5 : 1) << c.shown;
    // The left side is true when the demand was not shown, so it has to equal paid.
    EXPECT_EQ(seen.find("pay me off!") == std::string::npos, c.paid) << c.shown;
  }
}

// A rest that would heal nothing is not sold, in either inn; the hit points
// are the stored ones, healed on another node while the caller was asked.
TEST_F(LondonTest, InnsAtFullHitPointsSaySoAndTakeNothing) {
  // The place is a function pointer, so one loop can drive both inns. In the cases marked
  // healedMeanwhile the player starts with 3 hit points and reaches the full 7 only while the
  // prompt is waiting.
  struct Case {
    void (*place)();
    const char* prompt;
    const char* rested;
    bool healedMeanwhile;
  } cases[] = {
      {London, "Pay 75 GP for a rest? ", "You need no rest, m'lord. Keep your gold.", false},
      {London, "Pay 75 GP for a rest? ", "You need no rest, m'lord. Keep your gold.", true},
      {WeirdTown, "Pay 175 GP for a rest? ", "Hee hee! You ain't tired, boy! Keep your dough!",
       true},
  };
  for (const Case& c : cases) {
    Set(field::kGold, 500);
    Set(field::kHitPoints, c.healedMeanwhile ? 3 : 7);
    LoadPlayer(gameState.playerFile);
    // Taken after the fields are set and before the visit, to compare the whole file and not just
    // its gold.
    const std::string before = harness::ReadBytes("users/TEST0001.dat");
    // Play would run London whatever the case asks for, so the caller is set up here by hand and
    // c.place is called instead.
    ScriptedCaller caller(callerFd_,
                          {{"Your selection: ", "T"},
                           {c.prompt, "y", [&] {
                              // Runs once the price has been asked and before the inn acts on the
                              // "y", so an inn that relied on the 3 points loaded earlier would
                              // sell the rest.
                              if (c.healedMeanwhile) Set(field::kHitPoints, 7);
                            }},
                           {"Press ", "x"},
                           {"Your selection: ", "Z"}});
    try {
      c.place();
    } catch (const SessionEnd&) {
    }
    const std::string seen = caller.Finish();
    EXPECT_EQ(caller.stepsDone(), 4u) << c.prompt;
    EXPECT_NE(seen.find(c.rested), std::string::npos) << c.prompt;
    EXPECT_EQ(seen.find("Good night"), std::string::npos) << c.prompt;
    EXPECT_EQ(Number(field::kGold), 500) << c.prompt;
    // The healing from the other node changes the file by itself, so only the case without it can
    // ask for identical bytes.
    if (!c.healedMeanwhile) {
      EXPECT_EQ(harness::ReadBytes("users/TEST0001.dat"), before) << c.prompt;
    }
  }
}

// Enter at the first "> " ends the text. What remains is the headline and one line holding nothing
// but its colour code.
TEST_F(LondonTest, AnnouncementEndedAtOnceLeavesTwoLines) {
  harness::WriteBytes("tdynews.ans", "");
  Play({{"Your selection: ", "H"}, {"News: ", "M"}, {"> ", "\r"}, {"News: ", "X"}});
  EXPECT_EQ(File("tdynews.ans"),
            "\x1b[0;1;32mSir Test announced the following:\r\n\x1b[0;32m\r\n");
}

// Only the escape byte is dropped; the "[2J" after it stays as ordinary text, so the stored line
// can no longer clear a reader's screen.
TEST_F(LondonTest, AnnouncementKeepsControlCharactersOutOfTheNews) {
  harness::WriteBytes("tdynews.ans", "");
  Play({{"Your selection: ", "H"}, {"News: ", "M"}, {"> ", "Hear\x1b[2J ye\r"}, {"> ", "\r"},
        {"News: ", "X"}});
  EXPECT_EQ(File("tdynews.ans"),
            "\x1b[0;1;32mSir Test announced the following:\r\n\x1b[0;32mHear[2J ye\r\n"
            "\x1b[0;32m\r\n");
}

// A long paper can be stopped: the caller is told how, and told it stopped.
TEST_F(LondonTest, TheTownCrierStopsAtTheSpaceBar) {
  std::string paper;
  for (int i = 0; i < 2000; ++i) paper += "\x1b[0;32mline " + std::to_string(i) + " of the news\r\n";
  harness::WriteBytes("tdynews.ans", paper);
  // The space follows the "H" at once, so the stop key is already waiting when the paper starts
  // and the test does not hang on timing.
  std::string seen = Play({{"Your selection: ", "H"}, {"News: ", "H "}, {"Continue", "\r"},
                           {"News: ", "X"}});
  EXPECT_NE(seen.find("Hit \x1b"), std::string::npos) << seen.substr(0, 400);
  EXPECT_NE(seen.find("The Town Crier stops"), std::string::npos);
  EXPECT_EQ(seen.find("line 1999 of the news"), std::string::npos);
}

// With no yesterday's paper on disk, the recap writes one that holds just the headline, spelled as
// the test has it, and leaves today's paper alone.
TEST_F(LondonTest, RecapWithoutYesterdaysPaperCreatesIt) {
  harness::WriteBytes("tdynews.ans", "today\r\n");
  std::string seen = Play({{"Your selection: ", "H"}, {"News: ", "R"},
                           {"Continue", "\r"}, {"News: ", "X"}});
  EXPECT_EQ(File("yesnews.ans"),
            "\r\n\x1b[0;1;32mToday's News Consistes of the Following\x1b[37m:\r\n\r\n");
  EXPECT_EQ(File("tdynews.ans"), "today\r\n");
  EXPECT_NE(seen.find("Consistes"), std::string::npos);
}

TEST_F(LondonTest, TrekWithoutCompassIsRefused) {
  std::string seen = Play({{"Your selection: ", "C"}, {"where to go!", "x"},
                           {"Your selection: ", "Z"}});
  EXPECT_NE(seen.find("You have no compass"), std::string::npos);
  // The refusal must also leave the player where they were, in area 1.
  EXPECT_EQ(Text(field::kArea), "1");
}

TEST_F(LondonTest, MenuTimeOutReturnsToTheMainLoop) {
  // Nobody types: the 3-minute wait runs out at once. A local session, so
  // the idle re-open of a real line does not come into it.
  ClockSetTest(ClockNow(), 0);
  session.localMode = 1;
  // Called without a script and without a catch: London has to return by itself, and a SessionEnd
  // would fail the test.
  London();
  EXPECT_EQ(session.answer, "-1");
}

class StatusPanelTest : public LondonTest {
 protected:
  // A player's figures as the panel takes them, in the order it draws them.
  static PlayerValues Figures(std::string maxHitPoints, std::string hitPoints,
                              std::string experience, std::string level, std::string gold,
                              std::string garlic, std::string strength, std::string defence,
                              int16_t hasCompass = 0) {
    // Builds the values without a player file, so that a test can choose the length of each
    // figure. The eight texts share one type, and a swapped pair would still compile: the maximum
    // comes before the current hit points, although the panel shows them as "5/7".
    PlayerValues p;
    p.maxHitPointsText = std::move(maxHitPoints);
    p.hitPointsText = std::move(hitPoints);
    p.experienceText = std::move(experience);
    p.levelText = std::move(level);
    p.goldText = std::move(gold);
    p.garlicText = std::move(garlic);
    p.strength = std::move(strength);
    p.defence = std::move(defence);
    p.hasCompass = hasCompass;
    return p;
  }
};

TEST_F(StatusPanelTest, HitPointsEndInColumn67WhateverTheirLength) {
  for (const std::string hp : {"7", "42", "123", "1234"}) {
    DrawStatusPanel(Figures("9999", hp, "0", "0", "0", "0", "0", "0"));
    // Received takes in what the door has sent; the screen model is looked at only after it.
    Received();
    const ScreenModel& caller = CallerScreen();
    EXPECT_EQ(caller.at(3, 67).ch, static_cast<uint8_t>(hp.back())) << hp;
    // Right-aligned, the first digit stands at 68 minus the length: "1234" starts in column 64,
    // "7" in column 67 itself.
    EXPECT_EQ(caller.at(3, 68 - static_cast<int>(hp.size())).ch,
              static_cast<uint8_t>(hp.front())) << hp;
    EXPECT_EQ(caller.at(3, 68).ch, '/');
  }
}

// A figure written over a longer one leaves none of the old digits: 983
// gold spent down to 98 must not read "983".
TEST_F(StatusPanelTest, AShorterFigureLeavesNoOldDigits) {
  // Long figures first, then short ones over them with no clearing in between, so the second call
  // alone must remove the old digits.
  DrawStatusPanel(Figures("12345", "12345", "123456", "12", "-12345", "123", "12345", "12345"));
  DrawStatusPanel(Figures("7", "5", "1", "2", "98", "4", "6", "8"));
  Received();
  const ScreenModel& caller = CallerScreen();
  struct Field {
    int row, col;
    const char* figure;
  };
  for (const Field& f : {Field{3, 67, "5/7"}, Field{4, 69, "1"}, Field{5, 64, "98"},
                         Field{6, 65, "2"}, Field{7, 66, "4"}, Field{8, 70, "6"},
                         Field{9, 71, "8"}}) {
    const std::string figure = f.figure;
    // Compares from the field's first column up to column 78. For gold at column 64 that is 15
    // cells: "98" and 13 blanks.
    EXPECT_EQ(caller.RowText(f.row).substr(f.col - 1, 79 - f.col),
              figure + std::string(79 - f.col - figure.size(), ' '))
        << "row " << f.row;
  }
  // The hit points grow to the left, so their leftovers would lie before the field checked above:
  // "12345" filled columns 63 to 67, and the new "5" covers only 67.
  EXPECT_EQ(caller.RowText(3).substr(62, 4), "    ");
}

TEST_F(StatusPanelTest, CompassOrTheNoticeForIt) {
  DrawStatusPanel(Figures("7", "7", "0", "0", "250", "0", "0", "0", 0));
  // CompassRose goes by its argument, so both forms are drawn here for the same player figures.
  CompassRose(false);
  Received();
  EXPECT_EQ(CallerScreen().RowText(22).substr(57, 19), "You need a compass!");
  CompassRose(true);
  Received();
  EXPECT_EQ(CallerScreen().at(13, 66).ch, 'N');
  EXPECT_EQ(CallerScreen().RowText(19).substr(59, 2), "SW");
}

// The frame's bottom edge leaves the notice's cells out; with a compass
// owned the edge is whole there, in the frame's own blue.
TEST_F(StatusPanelTest, TheBottomEdgeIsWholeOnceTheCompassIsOwned) {
  // Builds the edge by cells and not by bytes, as one such character takes three bytes in UTF-8.
  auto lines = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\u2550";  // double horizontal
    return s;
  };
  // After one blank the corner stands in column 2, 53 lines run to column 55, and the joint and
  // one more line fill 56 and 57. The middle then takes columns 58 to 76, the 19 cells of the
  // notice.
  auto edge = [&](const std::string& middle) {
    return "\u255a" + lines(53) + "\u2569\u2550" + middle + lines(2) + "\u255d";
  };
  const std::string notice = "You need a compass!", closed = lines(19);
  for (int16_t compass : {0, 1}) {
    SCOPED_TRACE(compass);
    WriteNumberField(Path(), field::kHasCompass, compass);
    LoadPlayer(gameState.playerFile);
    // Output from before is taken off the line, so the new screen below is made from what
    // RefreshStatus sends and nothing else.
    Received();
    RefreshStatus();
    const harness::CallerScreen screen(Received());
    EXPECT_EQ(screen.Row(22), " " + edge(compass == 1 ? closed : notice)) << screen.Dump();
    for (int col = 58; col <= 76; ++col) {
      const harness::ScreenCell cell = screen.Cell(22, col);
      EXPECT_EQ(cell.foreground, compass == 1 ? 4 : 7) << col;
      EXPECT_EQ(cell.bold, compass == 0) << col;
    }
  }
}

// The main loop hands its fresh load to the status screen; once the door has
// waited in between, another node may have changed the file: read it again.
TEST_F(StatusPanelTest, ValuesLoadedBeforeTheFrameAreReadAgainAfterAWait) {
  // The loaded values keep 250 gold while the file moves on to 4321, so the figure on the screen
  // tells which of the two was used.
  PlayerValues loaded = LoadPlayer(gameState.playerFile);
  WriteNumberField(Path(), field::kGold, 4321);
  auto goldShown = [this] {
    Received();
    return CallerScreen().RowText(5).substr(63, 4);
  };
  // The wait count handed over is the present one, so nothing has waited since the load and the
  // older values are still drawn.
  RefreshStatus(loaded, ClockWaitCount());
  EXPECT_EQ(goldShown(), "250 ");
  uint64_t before = ClockWaitCount();
  // Even a sleep of 0 ms counts as a wait. The count taken before it no longer matches, and that
  // sends RefreshStatus back to the file.
  ClockSleepMs(0);
  RefreshStatus(loaded, before);
  EXPECT_EQ(goldShown(), "4321");
  EXPECT_EQ(gameState.gold, 4321);
}

class RipProbeTest : public LondonTest {};

// Needs no caller. The signature is matched in either case and the digits are read as one decimal
// number, so 015400 gives 15400; text without the signature gives 0.
TEST(RipVersionTest, ReadsTheSixDigitsAfterTheSignature) {
  EXPECT_EQ(RipVersion("RIPSCRIP015400"), 15400);
  EXPECT_EQ(RipVersion("ripscrip015399"), 15399);
  EXPECT_EQ(RipVersion("XIPSCRIP015400"), 0);
  EXPECT_EQ(RipVersion(""), 0);
}

TEST_F(RipProbeTest, RipTermAnsweringTheQueryGetsRip) {
  // Starts at 0 so that the -1 checked at the end must come from the probe.
  session.ansi = 0;
  // The order is the probe's own: cursor report, the question, the version query, then the test
  // for the RIP files. A prompt that came out of turn would leave the script waiting.
  ScriptedCaller caller(callerFd_, {{"\x1b[6n", "\x1b[1;1R"},
                                    {"RipTerm? (y/N): ", "y"},
                                    {"\x1b[!", "RIPSCRIP015400"},
                                    {"dead.rip", "1"}});
  TerminalTests();
  caller.Finish();
  EXPECT_EQ(gameState.ripMode, -1);
  EXPECT_EQ(gameState.hasRipPackage, 1);
  EXPECT_EQ(session.ansi, -1);
}

// A RIP terminal takes the scenes as they are, whatever its cursor report
// made of the glyph probe.
TEST_F(RipProbeTest, RipTermGetsTheBytesAsTheyAre) {
  ScriptedCaller caller(callerFd_, {{"\x1b[6n", "\x1b[3;4R"},
                                    {"RipTerm? (y/N): ", "y"},
                                    {"\x1b[!", "RIPSCRIP015400"},
                                    {"dead.rip", "1"}});
  TerminalTests();
  caller.Finish();
  EXPECT_EQ(gameState.ripMode, -1);
  EXPECT_EQ(CallerGlyphsInUse(), CallerGlyphs::Cp437);
  // The glyph choice is not part of the fixture's player or session, so it is put back for later
  // tests, also when a check above has failed.
  SetCallerGlyphs(CallerGlyphs::Cp437);
}

// 15399 is one below the version accepted above: RIP stays off, but ANSI is still switched on.
TEST_F(RipProbeTest, OlderRipTermDropsToAnsiWithoutTheWarning) {
  session.ansi = 0;
  ScriptedCaller caller(callerFd_, {{"\x1b[6n", "\x1b[1;1R"},
                                    {"RipTerm? (y/N): ", "y"},
                                    {"\x1b[!", "RIPSCRIP015399"},
                                    {"HAHAHA!", "x"}});
  TerminalTests();
  std::string seen = caller.Finish();
  EXPECT_EQ(gameState.ripMode, 0);
  EXPECT_EQ(session.ansi, -1);
  EXPECT_EQ(seen.find("without ANSI"), std::string::npos);
}
}  // namespace

namespace {
// Reuses GameTest and Step from the using lines above, since the unnamed namespaces of one source
// file are the same namespace.
class CreatePlayerTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ConnectCaller();
    // CreatePlayer gets a bare file name, so the test works from inside the users directory.
    std::filesystem::current_path("users");
  }
  void TearDown() override {
    // Back to the parent directory before the base class tidies up, which would otherwise run from
    // inside users.
    std::filesystem::current_path("..");
    GameTest::TearDown();
  }
  std::string Create(const CallerId& board, std::vector<Step> steps) {
    ScriptedCaller caller(callerFd_, std::move(steps));
    CreatePlayer("NEW00001.dat", board);
    caller.Finish();
    std::string name;
    // The name is read back from the file, so the tests check what was stored and not what was
    // shown.
    ReadTextField("NEW00001.dat", field::kPlayerName, name);
    return name;
  }
};

// Only "n" leads to the question for another name; a stray "x" keeps the alias. The second run
// writes to the same file name as the first.
TEST_F(CreatePlayerTest, AliasKeptUnlessNIsAnswered) {
  const CallerId board{.userName = "JOHN SMITH", .alias = "Johnny"};
  EXPECT_EQ(Create(board, {{"(Johnny) (Y or N): ", "x"}, {"TOO long... ", "n"},
                           {"Continue", "\r"}}),
            "Johnny");
  EXPECT_EQ(Create(board, {{"(Johnny) (Y or N): ", "n"}, {"called? ", "Sir Lancelot\r"},
                           {"TOO long... ", "n"}, {"Continue", "\r"}}),
            "Sir Lancelot");
}

TEST_F(CreatePlayerTest, CallerWithoutAliasIsOfferedTheirName) {
  EXPECT_EQ(Create({.userName = "JOHN SMITH"},
                   {{"(JOHN SMITH) (Y or N): ", "y"}, {"TOO long... ", "n"}, {"Continue", "\r"}}),
            "JOHN SMITH");
}
}  // namespace
