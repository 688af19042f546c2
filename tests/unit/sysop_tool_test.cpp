// morrowvane-sysop on a scratch game directory: usage and --help, the
// player listing and fields, `set` refusing what does not fit and leaving
// the file whole, the resets, the data compiler and the directory check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/records.h"
#include "game/datafiles.h"
#include "game/datasource.h"
#include "game/gamefiles.h"
#include "game/news.h"
#include "game/player.h"
#include "harness/harness.h"
#include "platform/files.h"
#include "sysop/sysoptool.h"

namespace {
namespace fs = std::filesystem;

void Spit(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  harness::WriteBytes(path, bytes);
}

bool IsPicture(gamefile::Kind kind) {
  return kind == gamefile::Kind::AnsiScreen || kind == gamefile::Kind::RipScene ||
         kind == gamefile::Kind::TextDoc;
}

// A complete game directory: the real data files, stand-in screens, a zup.
class SysopTool : public ::testing::Test {
 protected:
  void SetUp() override { MakeGame(fs::path(scratch_.path()) / "game"); }
  void MakeGame(const fs::path& dir) {
    dir_ = dir;
    fs::create_directories(dir_ / "users");
    for (const gamefile::ShippedFile& file : gamefile::kShippedFiles)
      if (IsPicture(file.kind)) Spit(dir_ / gamefile::SlashPath(file.path), "screen\r\n");
    for (const auto& entry : fs::directory_iterator(fs::path(MORROWVANE_SOURCE_DIR) / "data/src")) {
      if (entry.path().extension() != ".txt") continue;
      Spit(dir_ / (entry.path().stem().string() + ".dat"),
           BuildDataFile(harness::ReadBytes(entry.path()), entry.path().string()));
    }
    Spit(dir_ / "dayinfo.dat", "03-15-2024\r\n");
    Spit(dir_ / "gsz/zup", "#!/bin/sh\nexec sz -- \"$4\"\n");
    fs::permissions(dir_ / "gsz/zup", fs::perms::owner_all);
    WriteNewPlayer((dir_ / "users/MITH1234.dat").string(), "Johnny");
  }
  // Runs the tool on the directory; out_ and err_ hold what it printed.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", dir_.string()});
    std::ostringstream out, err;
    int code = SysopToolMain(args, out, err);
    out_ = out.str();
    err_ = err.str();
    return code;
  }
  fs::path Player() const { return dir_ / "users/MITH1234.dat"; }

  harness::ScratchDirectory scratch_;
  fs::path dir_;
  std::string out_, err_;
};

TEST_F(SysopTool, EveryCommandHasHelpAndWrongArgumentsGiveUsage) {
  for (const char* command : {"players", "show", "set", "delete", "rename", "reset-news",
                              "reset-game", "build-data", "dump-data", "check"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Run({command, "--help"}), 0);
    EXPECT_NE(out_.find(std::string("usage: morrowvane-sysop [--dir GAMEDIR] ") + command),
              std::string::npos)
        << out_;
    EXPECT_EQ(Run({command, "a", "b", "c", "d"}), 2);
    EXPECT_NE(err_.find("wrong number of arguments"), std::string::npos) << err_;
    EXPECT_NE(err_.find("usage:"), std::string::npos);
  }
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{}, 2}, {{"--dir"}, 2}, {{"frobnicate"}, 2}, {{"--help"}, 0},
      {{"reset-game", "--force"}, 2}, {{"dump-data", "x.bin"}, 2}};
  for (const auto& [args, code] : cases) {
    std::ostringstream out, err;
    std::vector<std::string> full = args;
    if (!args.empty() && args[0] != "--dir") full.insert(full.begin(), {"--dir", dir_.string()});
    EXPECT_EQ(SysopToolMain(full, out, err), code) << (args.empty() ? "" : args[0]);
    EXPECT_NE((code == 0 ? out : err).str().find("usage:"), std::string::npos);
  }
}

TEST_F(SysopTool, PlayersAndShowPrintWhatTheGameReads) {
  WriteNewPlayer((dir_ / "users/ANNA5678.dat").string(), "Anna of the Hills");
  ASSERT_EQ(Run({"players"}), 0) << err_;
  EXPECT_EQ(out_,
            "NAME                  FILE          AREA  LEVEL  EXPERIENCE GOLD\n"
            "Anna of the Hills     ANNA5678.dat  1     0      0          250\n"
            "Johnny                MITH1234.dat  1     0      0          250\n"
            "2 players\n");
  ASSERT_EQ(Run({"show", "MITH1234.dat"}), 0) << err_;
  EXPECT_EQ(out_,
            "1  playerName    Johnny\n2  area          1\n3  hitPoints     7\n"
            "4  maxHitPoints  7\n5  experience    0\n6  level         0\n7  gold          250\n"
            "8  garlic        0\n9  strength      0\n10 defence       0\n11 hasCompass    0\n"
            "12 weaponNumber  1\n13 armourNumber  1\n14 shieldNumber  1\n15 herbs         0\n"
            "16 herb2s        0\n17 prayerDay     0\n18 hasKey        0\n19 hasPick       0\n"
            "20 hasRope       0\n21 hasTent       0\n");
}

TEST_F(SysopTool, DamagedPlayerFileIsNamedNotRead) {
  Spit(dir_ / "users/BAD_0000.dat", std::string(300, '\x7f'));
  EXPECT_EQ(Run({"players"}), 1);
  EXPECT_NE(out_.find("(damaged)             BAD_0000.dat"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Johnny"), std::string::npos);
  EXPECT_EQ(Run({"show", "BAD_0000.dat"}), 1);
  EXPECT_NE(err_.find("is damaged"), std::string::npos) << err_;
  EXPECT_EQ(Run({"set", "BAD_0000.dat", "gold", "5"}), 1);
  EXPECT_EQ(harness::ReadBytes(dir_ / "users/BAD_0000.dat"), std::string(300, '\x7f'));
}

TEST_F(SysopTool, SetWritesTheFieldInItsOwnType) {
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"gold", "0", "7  gold          0"},
      {"GOLD", "32767", "7  gold          32767"},
      {"playerName", "Sir Robin", "1  playerName    Sir Robin"},
      {"area", "3", "2  area          3"},
      {"strength", "45", "9  strength      45"},
      {"weaponNumber", "16", "12 weaponNumber  16"},
      {"hasTent", "1", "21 hasTent       1"},
  };
  for (const auto& [field, value, shown] : cases) {
    SCOPED_TRACE(field);
    ASSERT_EQ(Run({"set", "MITH1234.dat", field, value}), 0) << err_;
    ASSERT_EQ(Run({"show", "MITH1234.dat"}), 0);
    EXPECT_NE(out_.find(shown + "\n"), std::string::npos) << out_;
  }
  EXPECT_EQ(fs::file_size(Player()), 21u * 128u);
  // As the game reads them: a number record and a decimal text.
  int16_t gold = 0;
  ReadNumberField(Player().string(), 7, gold);
  EXPECT_EQ(gold, 32767);
  std::string strength;
  ReadTextField(Player().string(), 9, strength);
  EXPECT_EQ(strength, "45");
  EXPECT_FALSE(fs::exists(Player().string() + ".new"));
}

TEST_F(SysopTool, SetRefusesWhatDoesNotFitAndLeavesTheFileAlone) {
  const std::string before = harness::ReadBytes(Player());
  const std::pair<const char*, std::string> cases[] = {
      {"gold", "32768"},        {"gold", "-32769"},      {"gold", "12abc"},
      {"gold", "-1"},           {"gold", "-120"},
      {"gold", ""},             {"gold", "1.5"},         {"level", "-1"},
      {"maxHitPoints", "0"},    {"area", "6"},           {"area", "London"},
      {"weaponNumber", std::to_string(kWeaponGoods + 1)}, {"shieldNumber", "0"},   {"strength", "strong"},
      {"playerName", ""},       {"playerName", std::string(127, 'x')},
      {"playerName", "Evil\x1b[2J"}, {"reserved17", "1"}, {"prayerDay", "-1"},
      {"luck", "7"},
  };
  for (const auto& [field, value] : cases) {
    SCOPED_TRACE(std::string(field) + "=" + value);
    EXPECT_EQ(Run({"set", "MITH1234.dat", field, value}), 1);
    EXPECT_FALSE(err_.empty());
    EXPECT_RECORDS(before, harness::ReadBytes(Player()), kRecordSize);
  }
  EXPECT_EQ(Run({"set", "MITH1234.dat", "playerName", std::string(126, 'x')}), 0) << err_;
  // The day of the last prayer: 0 lets the player pray again today.
  EXPECT_EQ(Run({"set", "MITH1234.dat", "prayerDay", "17170"}), 0) << err_;
  EXPECT_EQ(harness::PlayerNumber(Player(), field::kPrayerDay), 17170);
}

TEST_F(SysopTool, SetThatCannotWriteLeavesTheOldFile) {
  const std::string before = harness::ReadBytes(Player());
  for (int e : {ENOSPC, EACCES}) {
    bool refusedToWrite = false;
    for (int n = 1; n < 20; ++n) {
      FilesFailAfter(n, e);
      const int code = Run({"set", "MITH1234.dat", "gold", "1"});
      FilesFailAfter(0, 0);
      if (code == 0) break;
      refusedToWrite = refusedToWrite || err_.find("MITH1234.dat is unchanged") != std::string::npos;
      EXPECT_RECORDS(before, harness::ReadBytes(Player()), kRecordSize) << n;
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "users"), fs::directory_iterator()), 1);
    }
    EXPECT_TRUE(refusedToWrite) << e;
    WriteNewPlayer(Player().string(), "Johnny");
  }
}

// Planted by anyone in the game's group: links where the tool (often run
// as root) reads or writes, under the names it writes and its old scratch
// names. Nothing outside the game directory is read, made or changed.
TEST_F(SysopTool, PlantedLinksLeadNowhereOutside) {
  const fs::path outside = fs::path(scratch_.path()) / "outside";
  Spit(outside, "keep\r\n");
  const fs::path nowhere = fs::path(scratch_.path()) / "nowhere";
  for (const char* name : {"users/MITH1234.dat.new", "users/.MITH1234.dat.new", "tdynews.ans.new",
                           "yesnews.ans"})
    fs::create_symlink(outside, dir_ / name);
  for (const char* name : {"weapons.dat.tmp", "weapons.dat.new", ".weapons.dat.new"})
    fs::create_symlink(outside, dir_ / name);
  ASSERT_EQ(Run({"set", "MITH1234.dat", "gold", "1"}), 0) << err_;
  ASSERT_EQ(Run({"reset-news"}), 0) << err_;
  ASSERT_EQ(Run({"dump-data", (dir_ / "weapons.dat").string()}), 0) << err_;
  Spit(dir_ / "w.txt", out_);
  ASSERT_EQ(Run({"build-data", (dir_ / "w.txt").string(), (dir_ / "weapons.dat").string()}), 0)
      << err_;
  EXPECT_EQ(harness::ReadBytes(outside), "keep\r\n");
  EXPECT_FALSE(fs::exists(nowhere));

  // A player or paper that is itself a link is neither shown nor written.
  fs::create_symlink(outside, dir_ / "users/LINK0000.dat");
  fs::create_symlink(nowhere, dir_ / "users/GONE0000.dat");
  fs::remove(dir_ / "tdynews.ans");
  fs::create_symlink(nowhere, dir_ / "tdynews.ans");
  for (const char* file : {"LINK0000.dat", "GONE0000.dat"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Run({"show", file}), 1);
    EXPECT_EQ(Run({"set", file, "gold", "1"}), 1);
  }
  EXPECT_EQ(Run({"reset-news"}), 1);
  ASSERT_EQ(Run({"players"}), 0) << err_;
  EXPECT_EQ(out_.find("LINK0000"), std::string::npos) << out_;
  EXPECT_NE(Run({"check"}), 0);
  EXPECT_NE(out_.find("tdynews.ans: a link or not a file"), std::string::npos) << out_;
  EXPECT_NE(out_.find("users/LINK0000.dat: a link or not a file"), std::string::npos) << out_;
  EXPECT_EQ(harness::ReadBytes(outside), "keep\r\n");
  EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(SysopTool, NamesAreShownWithTheirControlCharactersEscaped) {
  WriteNewPlayer((dir_ / "users/ANSI\x1b[2J.dat").string(), "Evil\x1b]0;owned\x07");
  WriteNewPlayer((dir_ / "users/C1\x9b" "2J.dat").string(), "Evil\x9d" "0;owned\x9c");
  ASSERT_EQ(Run({"players"}), 0) << err_;
  EXPECT_EQ(out_.find('\x1b'), std::string::npos) << out_;
  EXPECT_NE(out_.find("Evil\\x1b]0;owned\\x07"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Evil\\x9d0;owned\\x9c   C1\\x9b2J.dat"), std::string::npos) << out_;
  for (char c : out_) EXPECT_FALSE(static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xa0);
  EXPECT_NE(out_.find("ANSI\\x1b[2J.dat"), std::string::npos) << out_;
  ASSERT_EQ(Run({"show", "ANSI\x1b[2J.dat"}), 0) << err_;
  EXPECT_EQ(out_.find('\x1b'), std::string::npos) << out_;
}

// A sparse file of 2 GiB costs no disk; reading it whole would.
TEST_F(SysopTool, HugeFilesAreCheckedWithoutBeingReadWhole) {
  fs::remove(dir_ / "dayinfo.dat");
  for (const char* name : {"users/HUGE0000.dat", "dayinfo.dat", "monsters.dat"}) {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::app);
    fs::resize_file(dir_ / name, uintmax_t{2} << 30);
  }
  EXPECT_EQ(Run({"check"}), 1);
  EXPECT_NE(out_.find("dayinfo.dat: first line \"\\x00\\x00"), std::string::npos) << out_;
  EXPECT_NE(out_.find("monsters.dat: far too large"), std::string::npos) << out_;
  EXPECT_NE(out_.find("2 problems"), std::string::npos) << out_;
  // Its first 21 records read as a player of zeros; it is not rewritten.
  EXPECT_EQ(Run({"show", "HUGE0000.dat"}), 0) << err_;
  EXPECT_EQ(Run({"set", "HUGE0000.dat", "gold", "1"}), 1);
  EXPECT_NE(err_.find("is damaged"), std::string::npos) << err_;
}

TEST_F(SysopTool, RenameMovesAPlayerToItsNewName) {
  const std::string johnny = harness::ReadBytes(Player());
  ASSERT_EQ(Run({"rename", "MITH1234.dat", "user00017.dat"}), 0) << err_;
  EXPECT_EQ(out_, "renamed " + (dir_ / "users/MITH1234.dat").string() + " to " +
                      (dir_ / "users/user00017.dat").string() + "\n");
  EXPECT_FALSE(fs::exists(Player()));
  EXPECT_RECORDS(johnny, harness::ReadBytes(dir_ / "users/user00017.dat"), kRecordSize);
}

TEST_F(SysopTool, RenameRefusesToOverwriteToFollowLinksOrToLeaveUsers) {
  WriteNewPlayer((dir_ / "users/ANNA5678.dat").string(), "Anna of the Hills");
  const std::string anna = harness::ReadBytes(dir_ / "users/ANNA5678.dat");
  Spit(dir_ / "outside.dat", "x");
  fs::create_symlink(dir_ / "outside.dat", dir_ / "users/LINK0000.dat");
  fs::create_symlink(dir_ / "nowhere.dat", dir_ / "users/GONE0000.dat");
  fs::create_directory(dir_ / "users/SUBDIR.dat");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"MITH1234.dat", "ANNA5678.dat"}, "exists already"},
      {{"MITH1234.dat", "anna5678.DAT"}, "exists already"},  // the door ignores letter case
      {{"MITH1234.dat", "MITH1234.dat"}, "exists already"},
      {{"MITH1234.dat", "link0000.DAT"}, "exists already"},  // a link is met as well
      {{"MITH1234.dat", "gone0000.dat"}, "exists already"},
      {{"MITH1234.dat", "subdir.dat"}, "exists already"},
      {{"LINK0000.dat", "user00001.dat"}, "is a link or no plain file"},
      {{"SUBDIR.dat", "user00001.dat"}, "is a link or no plain file"},
      {{"NOPE.dat", "user00001.dat"}, "no player file"},
      {{"MITH1234.dat", "../outside2.dat"}, "is not a player file name"},
      {{"MITH1234.dat", "a\\b.dat"}, "is not a player file name"},
      {{"MITH1234.dat", "c:x.dat"}, "is not a player file name"},
      {{"MITH1234.dat", ".."}, "is not a player file name"},
      {{"../outside.dat", "user00001.dat"}, "is not a player file name"},
      {{"MITH1234.dat", "user00001"}, "does not end in .dat"},
      {{"MITH1234.dat", ".dat"}, "does not end in .dat"},
  };
  for (const auto& [args, why] : cases) {
    SCOPED_TRACE(args[0] + " -> " + args[1]);
    EXPECT_EQ(Run({"rename", args[0], args[1]}), 1);
    EXPECT_NE(err_.find(why), std::string::npos) << err_;
  }
  EXPECT_RECORDS(anna, harness::ReadBytes(dir_ / "users/ANNA5678.dat"), kRecordSize);
  EXPECT_TRUE(fs::exists(Player()));
  EXPECT_EQ(harness::ReadBytes(dir_ / "outside.dat"), "x");
  EXPECT_TRUE(fs::is_symlink(dir_ / "users/LINK0000.dat"));
  EXPECT_FALSE(fs::exists(dir_ / "users/user00001.dat"));
  EXPECT_FALSE(fs::exists(dir_ / "users/link0000.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "outside2.dat"));

  // users/ itself a link: nothing is moved through it.
  fs::rename(dir_ / "users", dir_ / "real-users");
  fs::create_directory_symlink(dir_ / "real-users", dir_ / "users");
  EXPECT_EQ(Run({"rename", "MITH1234.dat", "user00001.dat"}), 1);
  EXPECT_TRUE(fs::exists(dir_ / "real-users/MITH1234.dat"));
}

TEST_F(SysopTool, ResetsTheNewsAndTheGame) {
  const std::string header = "\r\n\x1b[0;1;32mToday's News Consists of the Following\x1b[37m:\r\n\r\n"
                             "\x1b[0;1;34mRumours of dracula continue to circulate.\r\n\r\n";
  Spit(dir_ / news::kToday, "old news\r\n");
  Spit(dir_ / news::kYesterday, "older news\r\n");
  ASSERT_EQ(Run({"reset-news"}), 0) << err_;
  EXPECT_EQ(harness::ReadBytes(dir_ / news::kToday), header);
  EXPECT_FALSE(fs::exists(dir_ / news::kYesterday));

  Spit(dir_ / news::kYesterday, "older news\r\n");
  EXPECT_EQ(Run({"reset-game"}), 1);  // asks for --yes and changes nothing
  EXPECT_NE(out_.find("would delete 1 player file(s)"), std::string::npos) << out_;
  EXPECT_TRUE(fs::exists(Player()));
  EXPECT_TRUE(fs::exists(dir_ / news::kYesterday));
  ASSERT_EQ(Run({"reset-game", "--yes"}), 0) << err_;
  EXPECT_FALSE(fs::exists(Player()));
  EXPECT_FALSE(fs::exists(dir_ / news::kYesterday));
  EXPECT_EQ(harness::ReadBytes(dir_ / news::kToday), header);
  EXPECT_TRUE(fs::exists(dir_ / "dayinfo.dat"));
}

TEST_F(SysopTool, BuildAndDumpDataRoundTrip) {
  const fs::path weapons = dir_ / "weapons.dat";
  ASSERT_EQ(Run({"dump-data", weapons.string()}), 0) << err_;
  Spit(dir_ / "w.txt", out_);
  ASSERT_EQ(Run({"build-data", (dir_ / "w.txt").string(), (dir_ / "again.dat").string()}), 0)
      << err_;
  EXPECT_RECORDS(harness::ReadBytes(weapons), harness::ReadBytes(dir_ / "again.dat"), kRecordSize);
  Spit(dir_ / "bad.txt", "this is no data source\n");
  EXPECT_EQ(Run({"build-data", (dir_ / "bad.txt").string(), (dir_ / "weapons.dat").string()}), 1);
  EXPECT_FALSE(err_.empty());
  EXPECT_RECORDS(harness::ReadBytes(weapons), harness::ReadBytes(dir_ / "again.dat"), kRecordSize);  // the target kept its contents
}

// The listing on standard output; what stops it on the error stream.
TEST_F(SysopTool, NodesListsOnOutputAndFailsOnTheErrorStream) {
  EXPECT_EQ(Run({"nodes"}), 0);
  EXPECT_EQ(out_, "No live nodes (no door has published a console in " + (dir_ / "nodes").string() +
                      ").\n");
  EXPECT_EQ(err_, "");
  Spit(dir_ / "nodes", "not a directory");
  EXPECT_EQ(Run({"nodes"}), 1);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "morrowvane-sysop nodes: cannot read " + (dir_ / "nodes").string() +
                      ": Not a directory\n");
}

TEST_F(SysopTool, CheckPassesAWholeDirectory) {
  ASSERT_EQ(Run({"check"}), 0) << out_;
  EXPECT_EQ(out_, dir_.string() + ": the game directory is ready\n");
}

TEST_F(SysopTool, CheckSaysWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    const char* line;
  };
  const Case cases[] = {
      {"screen gone", [](const fs::path& d) { fs::remove(d / "screens/title.ans"); },
       "screens/title.ans: missing\n"},
      {"empty screen", [](const fs::path& d) { Spit(d / "weird.rip", ""); }, "weird.rip: empty\n"},
      {"monsters cut short",
       [](const fs::path& d) { fs::resize_file(d / "monsters.dat", 128 * 20); },
       "monsters.dat: not well-formed"},
      {"data file gone", [](const fs::path& d) { fs::remove(d / "converse.dat"); },
       "converse.dat: missing\n"},
      {"day file garbage", [](const fs::path& d) { Spit(d / "dayinfo.dat", "yesterday\r\n"); },
       "dayinfo.dat: first line \"yesterday\" is not a date MM-DD-YYYY\n"},
      {"no users", [](const fs::path& d) { fs::remove_all(d / "users"); },
       "users/: missing (player files live there)\n"},
      {"damaged player", [](const fs::path& d) { Spit(d / "users/X.dat", "xx"); },
       "users/X.dat: "},
      {"zup not executable",
       [](const fs::path& d) { fs::permissions(d / "gsz/zup", fs::perms::owner_read); },
       "gsz/zup: not executable (chmod +x gsz/zup)\n"},
      {"zup gone", [](const fs::path& d) { fs::remove_all(d / "gsz"); },
       "gsz/zup: missing"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeGame(fs::path(scratch_.path()) / ("case" + std::to_string(++n)));
    c.damage(dir_);
    EXPECT_EQ(Run({"check"}), 1);
    EXPECT_NE(out_.find(c.line), std::string::npos) << out_;
    EXPECT_NE(out_.find("1 problem in " + dir_.string() + "\n"), std::string::npos) << out_;
  }
}
// A replacement's scratch file outlives only a call killed in the middle.
// Each is named, and --clean removes those older than an hour; a young one
// may be a call writing it now and is left, as is everything else.
TEST_F(SysopTool, CheckNamesScratchFilesLeftByKilledCalls) {
  const auto hoursAgo = [](int hours) {
    return fs::file_time_type::clock::now() - std::chrono::hours(hours) - std::chrono::minutes(1);
  };
  struct Scratch {
    const char* name;
    int hours;
  };
  const Scratch files[] = {{"users/.MITH1234.dat.new4711-1f3a-0", 2},
                           {".tdynews.ans.new12-abc-3", 1},
                           {"users/.ANNA5678.dat.new99-ff-0", 0},
                           {"users/.MITH1234.dat.new", 5},
                           {".notes.new1-x-0", 5}};
  for (const Scratch& f : files) {
    Spit(dir_ / f.name, "part");
    fs::last_write_time(dir_ / f.name, hoursAgo(f.hours));
  }
  const std::string young =
      "users/.ANNA5678.dat.new99-ff-0: a scratch file less than an hour old: a call writing it "
      "now, or one that was killed ('check --clean' removes it once it is an hour old)\n";
  EXPECT_EQ(Run({"check"}), 1);
  EXPECT_EQ(out_,
            ".tdynews.ans.new12-abc-3: a scratch file left by a call that was killed, 1 hour old; "
            "'check --clean' removes it\n" +
                young +
                "users/.MITH1234.dat.new4711-1f3a-0: a scratch file left by a call that was "
                "killed, 2 hours old; 'check --clean' removes it\n"
                "3 problems in " + dir_.string() + "\n");
  EXPECT_EQ(Run({"check", "--clean"}), 1) << out_;
  EXPECT_EQ(out_,
            "removed .tdynews.ans.new12-abc-3 (a scratch file left by a call that was killed, 1 hour old)\n"
            "removed users/.MITH1234.dat.new4711-1f3a-0 (a scratch file left by a call that was killed, 2 hours old)\n" +
                young + "1 problem in " + dir_.string() + "\n");
  for (const Scratch& f : files) EXPECT_EQ(fs::exists(dir_ / f.name), f.hours == 0 || f.hours == 5) << f.name;
  EXPECT_EQ(Run({"check", "--all"}), 2);
}

// The three that an older list of the tool's missed, and then every file the
// game opens, all gone at once: each is named.
TEST_F(SysopTool, CheckNamesEveryMissingShippedFile) {
  for (const char* screen : {"screens/3b.ans", "screens/drac.ans", "screens/win.ans"})
    fs::remove(dir_ / screen);
  EXPECT_EQ(Run({"check"}), 1);
  EXPECT_EQ(out_, "screens/3b.ans: missing\nscreens/drac.ans: missing\nscreens/win.ans: missing\n"
                  "3 problems in " + dir_.string() + "\n");

  MakeGame(fs::path(scratch_.path()) / "bare");
  int opened = 0;
  for (const gamefile::ShippedFile& file : gamefile::kShippedFiles) {
    if (file.kind == gamefile::Kind::Package || file.kind == gamefile::Kind::BoardSetup) continue;
    fs::remove(dir_ / gamefile::SlashPath(file.path));
    ++opened;
  }
  EXPECT_EQ(Run({"check"}), 1);
  for (const gamefile::ShippedFile& file : gamefile::kShippedFiles) {
    if (file.kind == gamefile::Kind::Package || file.kind == gamefile::Kind::BoardSetup) continue;
    EXPECT_NE(out_.find(gamefile::SlashPath(file.path) + ": missing"), std::string::npos)
        << file.path << "\n" << out_;
  }
  EXPECT_NE(out_.find(std::to_string(opened) + " problems in "), std::string::npos) << out_;
}
}  // namespace
