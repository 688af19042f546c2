// Faults a door meets on a board: the caller dropping carrier at any moment,
// a full or read-only game directory, a line full of garbage, damaged data
// files. Each must end the call through the door's own paths (exit code 0,
// the drop file written back or the error logged) and leave every player
// file whole. MORROWVANE_STRESS=1 runs the full sizes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "harness/caller.h"
#include "harness/harness.h"

namespace {
namespace fs = std::filesystem;
using harness::DoorRun;
using harness::ScriptedCaller;

bool Stress() {
  const char* v = std::getenv("MORROWVANE_STRESS");
  return v != nullptr && std::string(v) == "1";
}

constexpr time_t kOldStamp = 946684800;  // 2000-01-01: not yet written back
const std::string kPlayer = "users/MITH1234.dat";  // JOHN SMITH, 555-1234

void Prepare(DoorRun& door) {
  door.CopyGameData();
  harness::CopyBuiltDataTo(door.dir());
  door.WriteConfig("DOOR.SYS");
  door.WriteDoorSys();
  struct utimbuf old = {kOldStamp, kOldStamp};
  utime(door.PathOf("DOOR.SYS").c_str(), &old);
}

bool WrittenBack(const DoorRun& door) {
  struct stat st = {};
  return stat(door.PathOf("DOOR.SYS").c_str(), &st) == 0 && st.st_mtime != kOldStamp;
}

// A returning player's file, made once by a caller's first call.
const std::string& ReturningPlayer() {
  static const std::string bytes = [] {
    DoorRun door;
    Prepare(door);
    door.Start({"DOOR.CFG", "/FD"});
    harness::PlayToLondonAndQuit(door);
    door.Wait();
    return door.ReadFile(kPlayer);
  }();
  return bytes;
}

// Runs `count` sessions, `parallel` at a time.
template <typename Session>
void RunSessions(int count, int parallel, Session session) {
  for (int first = 0; first < count; first += parallel) {
    std::vector<std::thread> threads;
    for (int i = first; i < std::min(count, first + parallel); ++i)
      threads.emplace_back(session, i);
    for (std::thread& t : threads) t.join();
  }
}

// ---------------------------------------------------------------------------
TEST(CarrierDrop, AtARandomMomentEndsTheCallCleanly) {
  const int sessions = Stress() ? 100 : 30;
  ASSERT_EQ(harness::PlayerFileProblem(ReturningPlayer()), "");
  std::vector<std::string> problems(sessions);
  std::vector<int> stepsDone(sessions);
  RunSessions(sessions, 10, [&](int i) {
    std::mt19937 random(static_cast<unsigned>(i) * 7919u + 17u);
    DoorRun door;
    Prepare(door);
    const bool returning = i % 2 == 1;
    if (returning) door.WriteFile(kPlayer, ReturningPlayer());
    harness::RunOptions options = i % 3 == 0 ? harness::OnSocket() : harness::RunOptions{};
    options.seed = std::to_string(i + 1);
    options.clockGraceMs = 300;  // pauses cost real time only as long as this
    door.Start({"DOOR.CFG", "/FD"}, options);
    // Hang up after a random number of answers, a random moment later.
    const int hangUpAt = static_cast<int>(random() % 40);
    const int delayMs = static_cast<int>(random() % 300);
    ScriptedCaller caller(door);
    caller.HangUpAfter(hangUpAt, delayMs);
    if (caller.ToLondon()) caller.Round("Carrier " + std::to_string(i));
    door.HangUp();
    stepsDone[i] = caller.steps();
    std::string& problem = problems[i];
    auto waitStart = std::chrono::steady_clock::now();
    int code = door.Wait(60000);
    if (std::getenv("MORROWVANE_DEBUG"))
      std::cout << "session " << i << " at " << hangUpAt << "+" << delayMs << "ms ended after "
                << std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - waitStart).count()
                << " ms, steps " << caller.steps() << " " << caller.failure() << "\n";
    if (code != 0) problem += "exit code " + std::to_string(code) + "; ";
    // A call that ended before the hang-up (a death in the forest) has
    // written its drop file back as well.
    if (!WrittenBack(door)) problem += "drop file not written back; ";
    if (door.Exists("LINTEL.ERR")) problem += "LINTEL.ERR: " + door.ReadFile("LINTEL.ERR");
    if (door.Exists(kPlayer)) {
      std::string p = harness::PlayerFileProblem(door.ReadFile(kPlayer));
      if (!p.empty()) problem += "player file: " + p;
    }
    if (!problem.empty()) problem += "\nstderr: " + door.errors();
  });
  int maxSteps = 0;
  for (int i = 0; i < sessions; ++i) {
    EXPECT_EQ(problems[i], "") << "session " << i << " hung up after " << stepsDone[i]
                               << " answers";
    maxSteps = std::max(maxSteps, stepsDone[i]);
  }
  std::cout << sessions << " sessions dropped, up to " << maxSteps << " answers in\n";
}

// The new player's questions run inside users\: the drop file still goes
// back to where the board wrote it, not into users\.
TEST(CarrierDrop, WhileANewPlayerIsNamedWritesTheDropFileWhereItWas) {
  DoorRun door;
  Prepare(door);
  door.Start({"DOOR.CFG", "/FD"});
  ScriptedCaller caller(door);
  ASSERT_TRUE(caller.Answer("RipTerm? (y/N): ", "n"));
  ASSERT_TRUE(caller.Answer("to continue... ", "\r"));
  ASSERT_EQ(caller.Await({"(Y or N): "}), 0);
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(WrittenBack(door));
  EXPECT_EQ(door.ReadFile("DOOR.SYS"), harness::JoinLines(harness::DoorSysLines()));
  EXPECT_FALSE(door.Exists("users/DOOR.SYS"));
  EXPECT_FALSE(door.Exists(kPlayer));
}

// ---------------------------------------------------------------------------
// A small file system of the test's own, so that it can fill up or turn
// read-only under the door; needs root to mount it.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=512k") != 0)
      GTEST_SKIP() << "mounting a small tmpfs needs root; the full and read-only disk "
                      "cases are not run";
    mounted_ = true;
    door_ = std::make_unique<DoorRun>(dir_);
    Prepare(*door_);
  }
  void TearDown() override {
    door_.reset();
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  void FillUp() {
    std::ofstream filler(dir_ + "/filler", std::ios::binary);
    std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  void ReadOnly() {
    ASSERT_EQ(mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=512k"), 0);
  }
  // Where the error line went: LINTEL.ERR, or stderr when the log itself
  // could not be written.
  std::string ErrorLine() {
    std::string log = door_->ReadFile("LINTEL.ERR");
    return log.empty() ? door_->errors() : log;
  }
  harness::ScratchDirectory scratch_;  // the mount point
  const std::string dir_ = scratch_.path();
  bool mounted_ = false;
  std::unique_ptr<DoorRun> door_;
};

TEST_F(SmallDisk, FullBeforeANewPlayerIsMadeGivesError61AndNoBrokenPlayerFile) {
  // Today's paper is already out, so the first write is the new player's.
  door_->WriteFile("dayinfo.dat", "03-15-2024\r\n");
  FillUp();
  door_->Start({"DOOR.CFG", "/FD"});
  ScriptedCaller caller(*door_);
  EXPECT_FALSE(caller.ToLondon());
  EXPECT_TRUE(door_->Saw("There was an error trapped in the game.")) << door_->output();
  EXPECT_EQ(door_->Wait(60000), 0);
  EXPECT_NE(ErrorLine().find("ERROR #  61  in Line 0"), std::string::npos) << ErrorLine();
  EXPECT_FALSE(door_->Exists(kPlayer)) << "a player file the next call cannot load";
  EXPECT_FALSE(WrittenBack(*door_));
}

TEST_F(SmallDisk, FullWhileAReturningPlayerPlaysKeepsTheirFile) {
  door_->WriteFile(kPlayer, ReturningPlayer());
  FillUp();
  door_->Start({"DOOR.CFG", "/FD"});
  ScriptedCaller caller(*door_);
  // The day's paper turns over first and cannot be written.
  caller.ToLondon() && caller.Round("Full disk");
  door_->HangUp();
  EXPECT_EQ(door_->Wait(60000), 0);
  EXPECT_NE(ErrorLine().find("ERROR #  61"), std::string::npos) << ErrorLine();
  EXPECT_EQ(harness::PlayerFileProblem(door_->ReadFile(kPlayer)), "");
}

TEST_F(SmallDisk, ReadOnlyGameDirectoryIsReportedAndKeepsThePlayerFile) {
  door_->WriteFile(kPlayer, ReturningPlayer());
  door_->WriteFile("dayinfo.dat", "03-15-2024\r\n");
  ReadOnly();
  door_->Start({"DOOR.CFG", "/FD"});
  ScriptedCaller caller(*door_);
  caller.ToLondon() && caller.Round("Read only");
  door_->HangUp();
  EXPECT_EQ(door_->Wait(60000), 0);
  EXPECT_TRUE(door_->Saw("There was an error trapped in the game.")) << door_->output();
  EXPECT_TRUE(std::regex_search(ErrorLine(), std::regex("ERROR # +(70|75)  in Line 0")))
      << ErrorLine();
  EXPECT_EQ(door_->ReadFile(kPlayer), ReturningPlayer());
}

// ---------------------------------------------------------------------------
TEST(Garbage, RandomBytesFromTheCallerNeverBreakTheGame) {
  const int sessions = Stress() ? 4 : 2;
  const int seconds = Stress() ? 60 : 8;
  std::vector<std::string> problems(sessions);
  RunSessions(sessions, sessions, [&](int i) {
    std::mt19937 random(static_cast<unsigned>(i) + 4242u);
    DoorRun door;
    Prepare(door);
    if (i % 2 == 1) door.WriteFile(kPlayer, ReturningPlayer());
    harness::RunOptions options;
    options.seed = std::to_string(i + 7);
    options.clockGraceMs = 200;  // the test clock jumps over every wait
    door.Start({"DOOR.CFG", "/FD"}, options);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until && door.lineOpen()) {
      std::string bytes;
      for (size_t n = 1 + random() % 16; n > 0; --n) {
        char c = static_cast<char>(random() % 256);
        if (c != 'q' && c != 'Q') bytes += c;  // quitting would end the minute early
      }
      door.Send(bytes);
      door.ReadUntilAny({"\x01\x02\x03"}, door.output().size(), 20);
    }
    door.HangUp();
    int code = door.Wait(60000);
    std::string& problem = problems[i];
    if (code != 0) problem += "exit code " + std::to_string(code) + "; ";
    if (door.Exists("LINTEL.ERR")) problem += "LINTEL.ERR: " + door.ReadFile("LINTEL.ERR");
    if (door.Exists(kPlayer)) problem += harness::PlayerFileProblem(door.ReadFile(kPlayer));
    std::string news = harness::NewsFileProblem(door.ReadFile("tdynews.ans"),
                                                [](const std::string&) { return true; });
    if (!news.empty()) problem += "news: " + news;
    if (!problem.empty()) problem += "\nstderr: " + door.errors();
  });
  for (int i = 0; i < sessions; ++i) EXPECT_EQ(problems[i], "") << "session " << i;
}

// ---------------------------------------------------------------------------
// Every data file cut short in turn (in the middle of a record, and to
// nothing): the call goes on or ends through the error notice, never a crash.
TEST(DamagedData, EveryDataFileTruncatedInTurn) {
  const std::vector<std::string> files = {
      "monsters.dat", "weapons.dat",  "armor.dat",         "shields.dat",       "items.dat",
      "converse.dat", "dayinfo.dat",  "tdynews.ans",       kPlayer,             "screens/1.ans",
      "screens/status.ans", "screens/title.ans", "screens/weap.ans", "screens/mon01.ans"};
  struct Case {
    std::string file;
    bool toNothing;
  };
  std::vector<Case> cases;
  for (const std::string& f : files)
    for (bool toNothing : {false, true}) cases.push_back({f, toNothing});
  std::vector<std::string> problems(cases.size());
  RunSessions(static_cast<int>(cases.size()), 14, [&](int i) {
    const Case& c = cases[i];
    DoorRun door;
    Prepare(door);
    door.WriteFile(kPlayer, ReturningPlayer());
    door.WriteFile("tdynews.ans", "\r\n\x1b[0;1;32mOld news\r\n");
    std::string bytes = door.ReadFile(c.file);
    door.WriteFile(c.file, c.toNothing ? "" : bytes.substr(0, bytes.size() / 2 + 1));
    harness::RunOptions options;
    options.clockGraceMs = 300;
    door.Start({"DOOR.CFG", "/FD"}, options);
    ScriptedCaller caller(door, 10000);
    caller.ToLondon() && caller.Round("Damaged");
    door.HangUp();
    int code = door.Wait(60000);
    std::string& problem = problems[i];
    if (code != 0) problem += "exit code " + std::to_string(code) + "; ";
    std::string log = door.ReadFile("LINTEL.ERR");
    if (!log.empty() && !std::regex_match(log, std::regex("Lintel: ERROR # +\\d+  in Line \\d+  ON "
                                                          "\\d\\d-\\d\\d-\\d{4} AT [0-9:]{8}\r\n")))
      problem += "LINTEL.ERR: " + log;
    if (!log.empty() && !door.Saw("Tell yer sysop dude please."))
      problem += "an error without the game's notice; ";
    if (c.file != kPlayer || door.ReadFile(kPlayer).size() == 21 * 128) {
      std::string p = harness::PlayerFileProblem(door.ReadFile(kPlayer));
      if (!p.empty()) problem += "player file: " + p;
    }
    if (!problem.empty()) problem += "\nstderr: " + door.errors();
  });
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(problems[i], "") << cases[i].file << (cases[i].toNothing ? " emptied" : " halved");
}
}  // namespace
