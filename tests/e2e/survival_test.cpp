// The game directory survives what a board meets: the door killed at each
// of its writes in turn, or the disk full from each of them on, during a
// new player's first call, a purchase and the day's first call; two nodes
// on one player buying at the same moment; links planted by anyone in the
// game's group. After each, the next call loads the player, nothing but the
// last action is lost, yesterday's paper is whole, and nothing outside the
// game directory has been read, made or changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "harness/caller.h"
#include "harness/harness.h"

namespace {
namespace fs = std::filesystem;
using harness::DoorRun;
using harness::ScriptedCaller;

const std::string kPlayer = "users/MITH1234.dat";  // JOHN SMITH, 555-1234
const std::string kMenu = "Your selection: ";
constexpr int kKilled = 128 + 9;
const std::string kOldPaper =
    "\r\n\x1b[0;1;32mToday's News Consists of the Following\x1b[37m:\r\n\r\n"
    "\x1b[0;1;32mNbody announced the following:\r\n\x1b[0;32mthe old day's news\r\n";
const std::string kOlderPaper = "\r\n\x1b[0;32mthe day before's news\r\n";
const std::string kNewPaper =
    "\r\n\x1b[0;1;32mToday's News Consists of the Following\x1b[37m:\r\n\r\n"
    "\x1b[0;1;34mRumours of dracula continue to circulate.\r\n\r\n";

void Prepare(DoorRun& door) {
  door.CopyGameData();
  harness::CopyBuiltDataTo(door.dir());
  door.WriteConfig("DOOR.SYS");
  door.WriteDoorSys();
  door.WriteFile("dayinfo.dat", "03-15-2024\r\n");  // the run's clock: today
}

// A call played to London and back out, with `action` in between; false
// when the call did not get that far (it was killed or stopped by an error).
// A call that is to end in the error notice waits out its pause sooner
// with a shorter grace; what it checks never hangs on the caller's speed.
constexpr int kShortGraceMs = 1000;

bool PlayCall(DoorRun& door, const std::function<bool(ScriptedCaller&)>& action,
              const std::string& fault = "", bool endsInError = false) {
  harness::RunOptions options;
  if (!fault.empty()) options.env.push_back({"MORROWVANE_FILE_FAULT", fault});
  if (!fault.empty() || endsInError) options.clockGraceMs = kShortGraceMs;
  door.Start({"DOOR.CFG", "/FD"}, options);
  ScriptedCaller caller(door, 15000);
  return caller.ToLondon() && action(caller) && caller.Answer(kMenu, "Q");
}

bool Nothing(ScriptedCaller&) { return true; }

bool BuyADagger(ScriptedCaller& caller) {
  return caller.Answer(kMenu, "W") && caller.Answer("to Continue", "\r") &&
         caller.Answer("Your choice or Q to quit: ", "2\r") &&
         caller.Answer("Agreed? (y/N): ", "y") && caller.Await({kMenu}) == 0;
}

// The state the game directory is in before a call, and the check after it.
struct Scenario {
  const char* what;
  std::function<void(DoorRun&)> before;
  std::function<bool(ScriptedCaller&)> action;
};

// The player file and the papers as a fault-free call leaves them.
struct Outcome {
  std::string player, today, yesterday, day;
};

Outcome Files(const DoorRun& door) {
  return {door.ReadFile(kPlayer), door.ReadFile("tdynews.ans"), door.ReadFile("yesnews.ans"),
          door.ReadFile("dayinfo.dat")};
}

// A returning player's file, made once by a caller's first call.
const std::string& ReturningPlayer() {
  static const std::string bytes = [] {
    DoorRun door;
    Prepare(door);
    PlayCall(door, Nothing);
    door.Wait();
    return door.ReadFile(kPlayer);
  }();
  return bytes;
}

std::vector<Scenario> Scenarios() {
  return {
      {"a new player's first call", [](DoorRun&) {}, Nothing},
      {"a purchase",
       [](DoorRun& door) { door.WriteFile(kPlayer, ReturningPlayer()); }, BuyADagger},
      {"the day's first call",
       [](DoorRun& door) {
         door.WriteFile(kPlayer, ReturningPlayer());
         door.WriteFile("dayinfo.dat", "03-14-2024\r\n");
         door.WriteFile("tdynews.ans", kOldPaper);
         door.WriteFile("yesnews.ans", kOlderPaper);
       },
       Nothing},
  };
}

// After the faulty call and one fault-free call: the player loads and is
// as before the faulty call's action or after it; yesterday's paper is the
// old day's, whole.
void CheckNextCall(const Scenario& s, const Outcome& before, const Outcome& after,
                   const std::string& fault, DoorRun& door) {
  SCOPED_TRACE(std::string(s.what) + ", fault \"" + fault + "\"");
  fs::remove(door.PathOf("LINTEL.ERR"));
  const Outcome faulted = Files(door);
  // A caller of its own on the same directory: what it reads starts afresh.
  DoorRun again(door.dir());
  EXPECT_TRUE(PlayCall(again, Nothing)) << again.output();
  EXPECT_EQ(again.Wait(), 0);
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  const Outcome next = Files(door);
  EXPECT_EQ(harness::PlayerFileProblem(next.player), "");
  EXPECT_TRUE(faulted.player.empty() || faulted.player == before.player ||
              faulted.player == after.player)
      << "a player file between two states";
  EXPECT_TRUE(before.player.empty() || next.player == before.player ||
              next.player == after.player);
  EXPECT_EQ(next.day, "03-15-2024\r\n");
  if (!before.today.empty()) {
    EXPECT_EQ(next.yesterday, kOldPaper) << "yesterday's paper lost or torn";
    EXPECT_TRUE(next.today.empty() || next.today == kNewPaper);
  }
  // A scratch file is left only where the process was killed: a failure
  // takes its own away.
  if (!fault.ends_with(" full")) return;
  for (const auto& entry : fs::recursive_directory_iterator(door.dir()))
    EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();
}

// Each scenario killed at each of its writes in turn, then with the disk
// full from each of them on.
class CrashConsistency : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

TEST_P(CrashConsistency, TheNextCallFindsTheStateBeforeOrAfter) {
  const Scenario s = Scenarios()[std::get<0>(GetParam())];
  const std::string mode = std::get<1>(GetParam());
  SCOPED_TRACE(s.what);
  Outcome before, after;
  std::string afterDrop;
  {
    DoorRun door;
    Prepare(door);
    s.before(door);
    before = Files(door);
    ASSERT_TRUE(PlayCall(door, s.action)) << door.output();
    ASSERT_EQ(door.Wait(), 0);
    after = Files(door);
    afterDrop = door.ReadFile("DOOR.SYS");
  }
  // One faulty call and the call after it; false when the fault came past
  // the call's last write and it ran as if nothing were wrong.
  auto faultyCall = [&](int n) {
    DoorRun door;
    Prepare(door);
    s.before(door);
    const std::string fault = std::to_string(n) + " " + mode;
    const bool whole = PlayCall(door, s.action, fault);
    door.HangUp();
    const int code = door.Wait();
    const bool unharmed = whole && code == 0 && door.errors().empty() &&
                          !door.Exists("LINTEL.ERR") && door.ReadFile("DOOR.SYS") == afterDrop;
    if (mode == "kill" ? code != kKilled : unharmed) {
      EXPECT_EQ(code, 0) << fault;
      return false;
    }
    EXPECT_TRUE(mode == "kill" || code == 0) << fault;
    CheckNextCall(s, before, after, fault, door);
    return true;
  };
  // The calls are independent, each in a directory of its own: a few at a
  // time, until one runs past the last write.
  constexpr int kAtOnce = 4;
  std::vector<int> faulted;
  for (int first = 1; faulted.empty() || faulted.back() == 1; first += kAtOnce) {
    ASSERT_LT(first, 40) << "the call never ended";
    std::vector<int> batch(kAtOnce);
    std::vector<std::thread> calls;
    for (int i = 0; i < kAtOnce; ++i)
      calls.emplace_back([&, i] { batch[i] = faultyCall(first + i) ? 1 : 0; });
    for (std::thread& t : calls) t.join();
    faulted.insert(faulted.end(), batch.begin(), batch.end());
  }
  // The faults that came before the last write are the first ones, all of them.
  const auto writes = std::find(faulted.begin(), faulted.end(), 0) - faulted.begin();
  EXPECT_GE(writes, 2);
  EXPECT_EQ(std::count(faulted.begin(), faulted.end(), 1), writes);
}

std::string ScenarioName(const ::testing::TestParamInfo<std::tuple<int, const char*>>& info) {
  static const char* const kNames[] = {"NewPlayer", "Purchase", "DaysFirstCall"};
  return std::string(kNames[std::get<0>(info.param)]) + "_" + std::get<1>(info.param);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashConsistency,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values("kill", "full")),
                         ScenarioName);

// ---------------------------------------------------------------------------
// Two callers on one player file (the same name and phone on two nodes)
// answer "Agreed?" at the same moment. Either weapon alone is affordable,
// not both: one is sold, the other refused, and the file says which.
TEST(TwoNodesOnOnePlayer, BuyingAtTheSameMomentSellsWhatTheGoldPays) {
  harness::ScratchDirectory scratch;
  const std::string& dir = scratch.path();
  fs::create_directories(dir + "/users");
  harness::CopyGameDataTo(dir);
  harness::CopyBuiltDataTo(dir);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<DoorRun>> doors;
    for (int node = 1; node <= 2; ++node) {
      auto door = std::make_unique<DoorRun>(dir);
      const std::string folder = "NODE" + std::to_string(node);
      fs::create_directories(dir + "/" + folder);
      harness::DoorSysCaller caller;
      caller.node = node;
      door->WriteDoorSys(caller, folder + "/DOOR.SYS");
      door->WriteConfig(folder + "/DOOR.SYS", {}, folder + ".CFG");
      doors.push_back(std::move(door));
    }
    doors[0]->WriteFile("dayinfo.dat", "03-15-2024\r\n");
    // A walking stick bought (weapon 1 stored as a number, not the new
    // player's "0"): both offers are 9 for it.
    std::string player = ReturningPlayer();
    player.replace(11 * 128, 3, std::string("\x01\x00\x00", 3));
    doors[0]->WriteFile(kPlayer, player);
    // Node 1 a club (250 GP), node 2 a dagger (90 GP); 250 GP and 9 for
    // the walking stick.
    const char* choice[] = {"3\r", "2\r"};
    std::vector<std::unique_ptr<ScriptedCaller>> callers;
    for (int i = 0; i < 2; ++i) {
      doors[i]->Start({"NODE" + std::to_string(i + 1) + ".CFG", "/FD"});
      callers.push_back(std::make_unique<ScriptedCaller>(*doors[i], 15000));
      ScriptedCaller& c = *callers[i];
      ASSERT_TRUE(c.ToLondon() && c.Answer(kMenu, "W") && c.Answer("to Continue", "\r") &&
                  c.Answer("Your choice or Q to quit: ", choice[i]) &&
                  c.Await({"Agreed? (y/N): "}) == 0)
          << doors[i]->output();
    }
    std::thread other([&] { callers[1]->Type("y"); });
    callers[0]->Type("y");
    other.join();
    bool refused[2];
    for (int i = 0; i < 2; ++i) {
      ScriptedCaller& c = *callers[i];
      int seen = c.Await({kMenu, "Your gold is in lack for that weapon!"});
      ASSERT_GE(seen, 0) << doors[i]->output();
      refused[i] = seen == 1;
      if (refused[i]) c.Type("x");
      ASSERT_TRUE(c.Answer(kMenu, "Q"));
      EXPECT_EQ(doors[i]->Wait(), 0);
    }
    EXPECT_NE(refused[0], refused[1]) << "the callers were told " << refused[0] << refused[1];
    const std::string file = harness::ReadBytes(dir + "/" + kPlayer);
    ASSERT_EQ(harness::PlayerFileProblem(file), "");
    auto number = [&](int record) {
      return static_cast<int>(static_cast<int16_t>(
          static_cast<unsigned char>(file[(record - 1) * 128]) |
          static_cast<unsigned char>(file[(record - 1) * 128 + 1]) << 8));
    };
    const int sold = refused[0] ? 2 : 3;
    const int price = sold == 3 ? 250 : 90;
    EXPECT_EQ(number(12), sold);              // the weapon
    EXPECT_EQ(number(7), 250 + 9 - price);    // the gold
    const std::string strength = sold == 3 ? "27" : "8";
    const std::string stored = std::string(1, static_cast<char>(strength.size())) + '\0' + strength;
    EXPECT_EQ(file.substr(8 * 128, stored.size()), stored);
  }
}

// ---------------------------------------------------------------------------
// Links planted where the door reads and writes its own files. Each call
// ends through the error notice (or the log's fallback to stderr), and the
// file outside is as it was, or still not there.
class PlantedLink : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(door_); }
  // Plants name -> outside/target; the target holds `contents` unless empty.
  void Plant(const std::string& name, const std::string& contents) {
    target_ = outside_ + "/target";
    fs::remove(target_);
    fs::remove(door_.PathOf(name));
    if (!contents.empty()) harness::WriteBytes(target_, contents);
    contents_ = contents;
    fs::create_symlink(target_, door_.PathOf(name));
  }
  void ExpectOutsideUntouched() {
    if (contents_.empty())
      EXPECT_FALSE(fs::exists(target_)) << "made outside the game directory";
    else
      EXPECT_EQ(harness::ReadBytes(target_), contents_) << "changed outside the game directory";
    EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()),
              contents_.empty() ? 0 : 1);
  }
  DoorRun door_;
  harness::ScratchDirectory outsideDirectory_;
  const std::string outside_ = outsideDirectory_.path();
  std::string target_, contents_;
};

TEST_F(PlantedLink, ForANewOrReturningPlayersFile) {
  for (const std::string& contents : {std::string(), ReturningPlayer()}) {
    SCOPED_TRACE(contents.empty() ? "dangling" : "to a player file outside");
    Plant(kPlayer, contents);
    fs::remove(door_.PathOf("LINTEL.ERR"));
    DoorRun call(door_.dir());
    EXPECT_FALSE(PlayCall(call, Nothing, "", true));
    EXPECT_EQ(call.Wait(), 0);
    std::string log = door_.ReadFile("LINTEL.ERR");
    if (log.empty()) log = call.errors();
    EXPECT_NE(log.find("ERROR #  75"), std::string::npos) << log;
    EXPECT_FALSE(call.Saw("Sir Test"));
    ExpectOutsideUntouched();
  }
}

struct LinkCase {
  const char* name;
  const char* day;  // the stored day: a turn-over or not; "" leaves it alone
  bool (*action)(ScriptedCaller&);
};
const LinkCase kLinkCases[] = {
    {"tdynews.ans", "03-14-2024\r\n", Nothing},
    {"tdynews.ans", "03-15-2024\r\n",
     [](ScriptedCaller& c) { return c.Answer(kMenu, "H") && c.Answer("Yesterday's News: ", "H"); }},
    {"tdynews.ans", "03-15-2024\r\n",
     [](ScriptedCaller& c) {
       return c.Answer(kMenu, "H") && c.Answer("Yesterday's News: ", "M") &&
              c.Answer("> ", "rm -rf ~\r");
     }},
    {"yesnews.ans", "03-15-2024\r\n",
     [](ScriptedCaller& c) { return c.Answer(kMenu, "H") && c.Answer("Yesterday's News: ", "R"); }},
    {"dayinfo.dat", "", Nothing},
};

class PlantedNewsLink : public PlantedLink, public ::testing::WithParamInterface<int> {};

TEST_P(PlantedNewsLink, ForTheNewsTheDayFileAndTheLog) {
  const LinkCase& c = kLinkCases[GetParam()];
  door_.WriteFile(kPlayer, ReturningPlayer());
  for (const std::string& contents : {std::string(), std::string("echo harmless\n")}) {
    SCOPED_TRACE(std::string(c.name) + (contents.empty() ? " dangling" : " to a file"));
    fs::remove(door_.PathOf("tdynews.ans"));
    fs::remove(door_.PathOf("yesnews.ans"));
    if (*c.day != '\0') door_.WriteFile("dayinfo.dat", c.day);
    Plant(c.name, contents);
    // The log too, so that the error line cannot go there either.
    fs::remove(door_.PathOf("LINTEL.ERR"));
    fs::create_symlink(outside_ + "/log", door_.PathOf("LINTEL.ERR"));
    DoorRun call(door_.dir());
    PlayCall(call, c.action, "", true);
    call.HangUp();
    EXPECT_EQ(call.Wait(), 0);
    EXPECT_NE(call.errors().find("ERROR #  75"), std::string::npos) << call.errors();
    EXPECT_FALSE(call.Saw("harmless"));
    ExpectOutsideUntouched();
    fs::remove(door_.PathOf("LINTEL.ERR"));
    fs::remove(door_.PathOf(c.name));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedNewsLink, ::testing::Range(0, 5));

// ---------------------------------------------------------------------------
// An alias longer than a record holds is kept as far as it fits.
TEST(LongAlias, FromTheDropFileIsCutToTheRecord) {
  DoorRun door;
  Prepare(door);
  harness::DoorSysCaller caller;
  caller.alias = std::string(5000, 'A');
  door.WriteDoorSys(caller);
  EXPECT_TRUE(PlayCall(door, Nothing)) << door.output();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  const std::string file = door.ReadFile(kPlayer);
  ASSERT_EQ(harness::PlayerFileProblem(file), "");
  EXPECT_EQ(file.substr(0, 128), std::string("\x7e\x00", 2) + std::string(126, 'A'));
}

}  // namespace
