// Many nodes on one game directory at once: each door its own node, drop
// file and caller (some pairs of callers share one player file), all playing
// London's services with the daily paper turning over as they start. Every
// door must end with 0 and write its drop file back, and every player and
// news file must come out whole. MORROWVANE_STRESS=1 runs the full 50 nodes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness/caller.h"
#include "harness/harness.h"

namespace {
namespace fs = std::filesystem;
using harness::DoorRun;

bool Stress() {
  const char* v = std::getenv("MORROWVANE_STRESS");
  return v != nullptr && std::string(v) == "1";
}

// A shared game directory, removed at the end.
class SharedGame : public harness::ScratchDirectory {
 public:
  SharedGame() : dir(path()) {
    fs::create_directories(dir + "/users");
    harness::CopyGameDataTo(dir);
    harness::CopyBuiltDataTo(dir);
  }
  const std::string dir;
};

// Nodes 1-6 are three pairs of callers with the same name and phone, so
// each pair plays on one player file.
std::string CallerName(int node) {
  int who = node <= 6 ? (node + 1) / 2 : node;
  char name[32];
  std::snprintf(name, sizeof name, "CALLER N%03d", who);
  return name;
}

std::string Words(int node) { return "Node " + std::to_string(node) + " was here"; }

// What the news files may hold: their headers, the treks and announcements
// of the callers here, nothing torn or mixed.
bool NewsLine(const std::string& line) {
  static const std::regex kAllowed(
      "|\x1b\\[0;1;32mToday's News Consists? of the Following\x1b\\[37m:"
      "|\x1b\\[0;1;34mRumours of dracula continue to circulate\\."
      "|\x1b\\[0;1;32mN\\d{3} announced the following:"
      "|\x1b\\[0;32m(Node \\d+ was here)?");
  return std::regex_match(line, kAllowed);
}

struct NodeResult {
  int exitCode = -1;
  bool played = false;
  bool died = false;
  std::string failure;
  std::string dropBefore;
};

TEST(ManyNodes, PlayAtOnceOnOneGameDirectory) {
  const char* count = std::getenv("MORROWVANE_NODES");
  const int nodes = count != nullptr && std::atoi(count) > 6 ? std::atoi(count) : Stress() ? 50 : 20;
  SharedGame game;
  // Yesterday's paper, so that the first callers turn the day over.
  harness::WriteBytes(game.dir + "/tdynews.ans",
                      "\r\n\x1b[0;1;32mToday's News Consists of the Following\x1b[37m:\r\n\r\n");

  std::vector<std::unique_ptr<DoorRun>> doors;
  std::vector<NodeResult> results(nodes);
  for (int n = 1; n <= nodes; ++n) {
    auto door = std::make_unique<DoorRun>(game.dir);
    std::string folder = "NODE" + std::to_string(n);
    fs::create_directories(game.dir + "/" + folder);
    harness::DoorSysCaller caller;
    caller.node = n;
    caller.name = CallerName(n);
    caller.alias = "N" + CallerName(n).substr(8);
    door->WriteDoorSys(caller, folder + "/DOOR.SYS");
    door->WriteConfig(folder + "/DOOR.SYS", {}, folder + ".CFG");
    results[n - 1].dropBefore = door->ReadFile(folder + "/DOOR.SYS");
    // An old time stamp shows whether the file was written back.
    struct utimbuf old = {946684800, 946684800};
    utime(door->PathOf(folder + "/DOOR.SYS").c_str(), &old);
    doors.push_back(std::move(door));
  }

  std::vector<std::thread> threads;
  for (int n = 1; n <= nodes; ++n) {
    threads.emplace_back([&, n] {
      DoorRun& door = *doors[n - 1];
      NodeResult& result = results[n - 1];
      door.Start({"NODE" + std::to_string(n) + ".CFG", "/FD"});
      harness::ScriptedCaller caller(door);
      result.played = caller.ToLondon() && caller.Round(Words(n));
      result.failure = caller.failure();
      result.died = caller.ended();
      result.exitCode = door.Wait(result.played ? 120000 : 1000);
    });
  }
  for (std::thread& t : threads) t.join();

  int died = 0;
  for (const NodeResult& r : results) died += r.died;
  std::cout << nodes << " nodes played; " << died << " died in the forest\n";

  std::set<std::string> playerFiles;
  for (int n = 1; n <= nodes; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    const NodeResult& r = results[n - 1];
    const std::string& seen = doors[n - 1]->output();
    EXPECT_TRUE(r.played) << r.failure << "\n... " << seen.substr(seen.size() - std::min<size_t>(seen.size(), 3000));
    EXPECT_EQ(r.exitCode, 0);
    std::string drop = "NODE" + std::to_string(n) + "/DOOR.SYS";
    struct stat st = {};
    ASSERT_EQ(stat(doors[n - 1]->PathOf(drop).c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, 946684800) << "the drop file was not written back";
    // Only the minutes left change: waits in the game cost the caller time.
    auto before = harness::SplitLines(r.dropBefore);
    auto after = harness::SplitLines(doors[n - 1]->ReadFile(drop));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_LE(std::stoi(after[18]), 30);
    EXPECT_EQ(harness::WithLine(after, 19, "30"), before);
  }
  for (const auto& entry : fs::directory_iterator(game.dir + "/users")) {
    std::string name = entry.path().filename().string();
    if (name == ".keep") continue;
    playerFiles.insert(name);
    EXPECT_EQ(harness::PlayerFileProblem(game.Read("users/" + name)), "") << name;
  }
  // One file per distinct caller (three pairs share theirs), and the
  // scratch files of the number conversions.
  std::set<std::string> players;
  for (const std::string& f : playerFiles)
    if (f.size() > 4 && f.substr(f.size() - 4) == ".dat") players.insert(f);
  EXPECT_EQ(players.size(), static_cast<size_t>(nodes - 3));
  EXPECT_TRUE(players.count("N0011234.dat")) << "the first pair's file";

  std::string today = game.Read("tdynews.ans"), yesterday = game.Read("yesnews.ans");
  EXPECT_EQ(harness::NewsFileProblem(today, NewsLine), "");
  EXPECT_EQ(harness::NewsFileProblem(yesterday, NewsLine), "");
  // No announcement twice in one paper.
  for (int n = 1; n <= nodes; ++n) {
    const std::string line = "\x1b[0;32m" + Words(n) + "\r\n";
    for (const std::string* paper : {&today, &yesterday}) {
      size_t first = paper->find(line);
      EXPECT_TRUE(first == std::string::npos || paper->find(line, first + 1) == std::string::npos)
          << Words(n);
    }
  }
  EXPECT_EQ(game.Read("dayinfo.dat"), "03-15-2024\r\n");
}
}  // namespace
