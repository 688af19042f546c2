// The player file: its name rule, the number/text conversions, a new
// player's 21 records byte for byte, loading, single-field access, damaged
// files and failing writes.
#include "game/player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "door/session.h"
#include "game/processstate.h"
#include "harness/harness.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {

TEST(PlayerFileName, FollowsTheNameRule) {
  struct Case {
    std::string user, phone, file;
  } cases[] = {
      {"JOHN SMITH", "555-1234", "MITH1234.dat"},
      {"PAT R. OAK", "555-1234", "_OAK1234.dat"},
      {"Jo", "555-1234", "Jo1234.dat"},
      {"JOHN SMITH", "", "MITH.dat"},
      {"Al", "12", "Al12.dat"},
      {"A.B.", "1 2.", "A_B_1_2_.dat"},
      {"x/..", "a\\b:", "x___a_b_.dat"},
      {std::string("AB\0C", 4), "12\x1b" "3", "AB_C12_3.dat"},
      {"mith", "1234", "mith1234.dat"},  // letter case as the drop file has it
  };
  for (const Case& c : cases) EXPECT_EQ(PlayerFileName(c.user, c.phone), c.file) << c.user;
  EXPECT_EQ(PlayerPath("MITH1234.dat"), "users\\MITH1234.dat");
}

TEST(IsRealPhone, TellsCallersApart) {
  const std::pair<std::string, bool> cases[] = {
      {"555-1234", true},      {"800-555-0142", true}, {"+44 20 7946 0958", true},
      {"", false},             {"N/A", false},         {"123", false},
      {"0000", false},         {"000-000-0000", false}, {"555-555-5555", false},
      {"123-456-7890", false},  {"1234", false},        {"0123456789", false},
      {"7890-1234", false},    {"1243", true},
  };
  for (const auto& [phone, real] : cases) EXPECT_EQ(IsRealPhone(phone), real) << phone;
}

TEST(ChoosePlayerFile, TheBoardUserNumberNamesTheCharacter) {
  struct Case {
    std::string user, phone;
    int32_t number;
    std::string file;
  } cases[] = {
      {"JOHN SMITH", "555-1234", 17, "user00017.dat"},  // a real phone too
      {"JOHN SMITH", "", 17, "user00017.dat"},
      {"Door Tester", "123-456-7890", 1, "user00001.dat"},
      {"JOHN SMITH", "555-1234", 0, "MITH1234.dat"},  // no user number: the old rule
      {"JOHN SMITH", "", 0, "MITH.dat"},
      {"JOHN SMITH", "", -4, "MITH.dat"},
      {"Pat Player", "", 32767, "user32767.dat"},
      {"Pat Player", "", 32768, "user32768.dat"},
      {"Pat Player", "", 100000, "user100000.dat"},
      {"Pat Player", "", 2147483647, "user2147483647.dat"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoosePlayerFile(c.user, c.phone, c.number), c.file)
        << c.user << " / " << c.phone << " / " << c.number;
  EXPECT_EQ(BoardUserFileName(239), "user00239.dat");
}

// Only a file the old rule gave this very caller moves, and only once.
TEST(ChoosePlayerFile, TheOldNameAndPhoneFileIsCarriedOverOnce) {
  struct Case {
    std::string phone;
    int32_t number;
    std::vector<std::string> existing;
    std::string carried;
  } cases[] = {
      {"555-1234", 17, {"MITH1234.dat"}, "MITH1234.dat"},
      {"555-1234", 40000, {"MITH1234.dat"}, "MITH1234.dat"},
      {"555-1234", 17, {"MITH1234.dat", "user00017.dat"}, ""},  // the number's file wins
      {"555-1234", 17, {}, ""},
      {"", 17, {"MITH.dat"}, ""},                        // DOOR32.SYS: no phone to find it by
      {"123-456-7890", 17, {"MITH7890.dat"}, ""},        // a made-up phone: anyone's
      {"555-1234", 0, {"MITH1234.dat"}, ""},             // no number: it is still the file
  };
  for (const Case& c : cases) {
    auto exists = [&](const std::string& name) {
      return std::find(c.existing.begin(), c.existing.end(), name) != c.existing.end();
    };
    EXPECT_EQ(PlayerFileToCarryOver("JOHN SMITH", c.phone, c.number, exists), c.carried)
        << c.phone << " / " << c.number << " / " << c.existing.size();
  }
}

TEST(TextToInt, ReadsTheNumberAtTheStart) {
  struct Case {
    std::string text;
    int16_t value;
  } cases[] = {
      {"0", 0},          {"11", 11},       {"  42", 42},        {"-7", -7},
      {"+5", 5},         {"12abc", 12},    {"abc", 0},          {"", 0},
      {"-", 0},          {" - 3", 0},      {"2.5", 2},          {"3.5", 4},
      {"-2.5", -2},      {"1.6", 2},       {"4096", 4096},      {"32767", 32767},
      {"-32768", -32768}, {"40000", 32767}, {"-99999", -32768}, {"32767.5", 32767},
      {std::string(400, '9'), 32767},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberToText, DigitsWithoutBlank) {
  EXPECT_EQ(NumberToText(0), "0");
  EXPECT_EQ(NumberToText(11), "11");
  EXPECT_EQ(NumberToText(-3), "-3");
  EXPECT_EQ(NumberToText(-32768), "-32768");
}

// Record 17's day: 0 is never (a new or older file), so the count starts at 1.
TEST(PrayerDay, DaysSinceTheFirstOf1980CountedFromOne) {
  struct Case {
    ClockTime date;
    int16_t day;
  } cases[] = {{{1980, 1, 1}, 1},      {{1980, 3, 1}, 61},     {{2000, 2, 29}, 7365},
               {{2027, 1, 3}, 17170},  {{2069, 9, 16}, 32767}, {{2100, 1, 1}, 32767},
               {{1979, 12, 31}, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(PrayerDay(c.date), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
}

TEST(PlayerNames, ControlCharactersAreDropped) {
  EXPECT_EQ(WithoutControlCharacters("Sir\x1b[2J Bob\r\n\x7f"), "Sir[2J Bob");
  EXPECT_EQ(WithoutControlCharacters("-1"), "-1");
  EXPECT_EQ(WithoutControlCharacters("K\x8enig"), "K\x8enig");  // code page 437 letters stay
}

TEST(PlayerNames, OnlyNoGivesUpTheAlias) {
  for (const char* answer : {"n", "N"}) EXPECT_FALSE(KeepsAlias(answer)) << answer;
  for (const char* answer : {"x", "Y", "y", "", "-1", "NO"}) EXPECT_TRUE(KeepsAlias(answer)) << answer;
}

// A game directory of its own with `users`, entered for the test.
class PlayerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    std::filesystem::create_directory("users");
  }
  void TearDown() override { FilesFailAfter(0, 0); }
  static std::string Bytes(const std::string& rel = "users/MITH1234.dat") {
    return harness::ReadBytes(rel);
  }
  static void Put(const std::string& bytes) { harness::WriteBytes("users/MITH1234.dat", bytes); }
  const std::string file_ = "users\\MITH1234.dat";
  harness::ScratchDirectory scratch_;
  const std::string dir_ = scratch_.path();
};

using harness::DoorErrorNumber;

std::string Record(const std::string& start) {
  std::string bytes = start;
  bytes.resize(128, '\0');
  return bytes;
}
std::string Number(int lo, int hi = 0) { return Record({static_cast<char>(lo), static_cast<char>(hi)}); }
std::string Text(const std::string& text) {
  return Record(std::string{static_cast<char>(text.size()), '\0'} + text);
}

// Records 1-21 of a new player called Ann, written out by hand.
std::string NewPlayerBytes() {
  return Text("Ann") + Text("1") + Number(7) + Number(7) + Number(0) + Number(0) + Number(250) +
         Number(0) + Text("0") + Text("0") + Number(0) + Text("0") + Text("0") + Text("0") +
         Number(0) + Number(0) + Number(0) + Number(0) + Number(0) + Number(0) + Number(0);
}

TEST_F(PlayerFileTest, NewPlayerRecordsByteForByte) {
  WriteNewPlayer(file_, "Ann");
  std::string bytes = Bytes();
  ASSERT_EQ(bytes.size(), 21u * 128);
  for (int r = 0; r < 21; ++r)
    EXPECT_EQ(bytes.substr(r * 128, 128), NewPlayerBytes().substr(r * 128, 128)) << "record " << r + 1;
  EXPECT_FALSE(std::filesystem::exists("temp"));
}

TEST_F(PlayerFileTest, NewPlayerReadsAsTheGameExpects) {
  WriteNewPlayer(file_, "Ann");
  int16_t weapon = 0, armour = 0, shield = 0;
  ReadNumberField(file_, field::kWeaponNumber, weapon);
  ReadNumberField(file_, field::kArmourNumber, armour);
  ReadNumberField(file_, field::kShieldNumber, shield);
  EXPECT_EQ(weapon, 1);
  EXPECT_EQ(armour, 1);
  EXPECT_EQ(shield, 1);

  session.alias = "BBS alias";
  PlayerValues p = LoadPlayer("MITH1234.dat");
  EXPECT_EQ(p.playerName, "Ann");
  EXPECT_EQ(p.area, "1");
  EXPECT_EQ(p.areaNumber, 1);
  EXPECT_EQ(p.hitPoints, 7);
  EXPECT_EQ(p.maxHitPoints, 7);
  EXPECT_EQ(p.gold, 250);
  EXPECT_EQ(p.experience, 0);
  EXPECT_EQ(p.level, 0);
  EXPECT_EQ(p.garlic, 0);
  EXPECT_EQ(p.hasCompass, 0);
  EXPECT_EQ(TextToInt(p.strength), 0);
  EXPECT_EQ(TextToInt(p.defence), 0);
  EXPECT_EQ(p.hitPointsText, "7");
  EXPECT_EQ(p.goldText, "250");
  EXPECT_EQ(p.levelText, "0");
  EXPECT_EQ(session.alias, "Ann");
  EXPECT_EQ(gameState.area, "1");
  EXPECT_EQ(gameState.areaNumber, 1);
  EXPECT_EQ(gameState.gold, 250);
  EXPECT_EQ(gameState.hasCompass, 0);
}

TEST_F(PlayerFileTest, SingleFieldWritesTouchOnlyTheirRecord) {
  WriteNewPlayer(file_, "Ann");
  WriteNumberField(file_, field::kGold, -12);
  WriteTextField(file_, field::kStrength, NumberToText(TextToInt("9") + 2));
  WriteNumberField(file_, field::kHasTent, 1);
  std::string expected = NewPlayerBytes();
  expected.replace(6 * 128, 128, Number(0xF4, 0xFF));
  expected.replace(8 * 128, 128, Text("11"));
  expected.replace(20 * 128, 128, Number(1));
  EXPECT_EQ(Bytes(), expected);

  std::string strength;
  ReadTextField(file_, field::kStrength, strength);
  EXPECT_EQ(strength, "11");
  PlayerValues p = LoadPlayer("MITH1234.dat");
  EXPECT_EQ(p.gold, -12);
  EXPECT_EQ(p.goldText, "-12");
}

TEST_F(PlayerFileTest, FieldNumbersOutsideThePlayerRecordAreRefused) {
  WriteNewPlayer(file_, "Ann");
  for (int record : {0, 22, -1}) {
    int16_t value = 0;
    try {
      WriteNumberField(file_, record, 5);
      ADD_FAILURE() << record;
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, err::kBadRecordNumber);
    }
    EXPECT_THROW(ReadNumberField(file_, record, value), DoorError);
  }
  EXPECT_EQ(Bytes(), NewPlayerBytes());
}

TEST_F(PlayerFileTest, DamagedFileGivesAClearError) {
  struct Case {
    size_t keep;     // bytes of the new player's file left
    int record;      // named in the error
  } cases[] = {{0, 1}, {1, 1}, {2 * 128 + 1, 3}, {8 * 128 + 2, 9}, {10 * 128 + 1, 11}};
  for (const Case& c : cases) {
    Put(NewPlayerBytes().substr(0, c.keep));
    try {
      LoadPlayer("MITH1234.dat");
      ADD_FAILURE() << "no error with " << c.keep << " bytes";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, err::kInputPastEnd);
      std::string named = "record " + std::to_string(c.record) + ":";
      EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
    }
  }
  std::string garbled = NewPlayerBytes();
  garbled[0] = '\x2C';  // a name 300 characters long
  garbled[1] = '\x01';
  Put(garbled);
  EXPECT_THROW(LoadPlayer("MITH1234.dat"), DoorError);
  EXPECT_THROW(LoadPlayer("NOBODY.dat"), DoorError);
}

TEST_F(PlayerFileTest, FailingWriteLeavesNoPlayerOrAWholeOne) {
  for (int n = 1;; ++n) {
    std::filesystem::remove("users/MITH1234.dat");
    FilesFailAfter(n, ENOSPC);
    try {
      WriteNewPlayer(file_, "Ann");
    } catch (const DoorError& e) {
      FilesFailAfter(0, 0);
      EXPECT_EQ(e.number, err::kDiskFull);
      EXPECT_FALSE(std::filesystem::exists("users/MITH1234.dat")) << "failure " << n;
      EXPECT_TRUE(std::filesystem::is_empty("users")) << "a scratch file is left, failure " << n;
      continue;
    }
    FilesFailAfter(0, 0);
    EXPECT_EQ(Bytes(), NewPlayerBytes());
    break;
  }

  FilesFailAfter(1, ENOSPC);
  EXPECT_THROW(WriteNumberField(file_, field::kGold, 5), DoorError);
  FilesFailAfter(0, 0);
  EXPECT_EQ(Bytes(), NewPlayerBytes());
}

TEST_F(PlayerFileTest, AChangeReachesTheFileInOneWriteAtCommit) {
  Put(NewPlayerBytes());
  {
    PlayerChange change(file_);
    EXPECT_EQ(change.Number(field::kGold), 250);
    change.SetNumber(field::kGold, 100);
    change.SetText(field::kStrength, "8");
    EXPECT_EQ(change.Number(field::kGold), 100);
    EXPECT_TRUE(Bytes() == NewPlayerBytes());  // nothing before Commit
    FilesFailAfter(2, ENOSPC);  // the commit's open, then its write: that fails
    EXPECT_THROW(change.Commit(), DoorError);
    FilesFailAfter(0, 0);
    EXPECT_TRUE(Bytes() == NewPlayerBytes());
    change.Commit();
  }
  std::string expected = NewPlayerBytes();
  expected.replace(6 * 128, 128, Number(100));
  expected.replace(8 * 128, 128, Text("8"));
  EXPECT_TRUE(Bytes() == expected);
  {
    PlayerChange unchanged(file_);
    unchanged.SetNumber(field::kGold, 1);  // never committed
  }
  EXPECT_TRUE(Bytes() == expected);
}

TEST_F(PlayerFileTest, ALinkOrOddFileInThePlayersPlaceIsRefused) {
  const std::string outside = dir_ + "/outside.dat";
  harness::WriteBytes(outside, NewPlayerBytes());
  ASSERT_EQ(symlink(outside.c_str(), "users/MITH1234.dat"), 0);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(DoorErrorNumber([&] { LoadPlayer("MITH1234.dat"); }), err::kPathFileAccessError);
    EXPECT_EQ(DoorErrorNumber([&] { WriteNumberField(file_, field::kGold, 5); }),
              err::kPathFileAccessError);
    EXPECT_EQ(DoorErrorNumber([&] { PlayerChange change(file_); }), err::kPathFileAccessError);
    EXPECT_EQ(DoorErrorNumber([&] { WriteNewPlayer(file_, "Ann"); }), err::kPathFileAccessError);
    EXPECT_TRUE(round == 0 ? Bytes(outside) == NewPlayerBytes()
                           : !std::filesystem::exists(outside));
    // The same with a link that leads nowhere yet: nothing is made there.
    std::filesystem::remove(outside);
  }
  std::filesystem::remove("users/MITH1234.dat");
  ASSERT_EQ(mkfifo("users/MITH1234.dat", 0666), 0);
  EXPECT_EQ(DoorErrorNumber([&] { LoadPlayer("MITH1234.dat"); }), err::kPathFileAccessError);
  EXPECT_EQ(DoorErrorNumber([&] { WriteNewPlayer(file_, "Ann"); }), err::kPathFileAccessError);
}

TEST_F(PlayerFileTest, NameTooLongForItsRecordWritesNothing) {
  EXPECT_THROW(WriteNewPlayer(file_, std::string(127, 'n')), DoorError);
  EXPECT_FALSE(std::filesystem::exists("users/MITH1234.dat"));
}

}  // namespace
