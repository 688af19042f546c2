// Helpers for the fight and shop tests: the data files built from data/src
// into the test's game directory, a player file to play with, and a caller
// who answers whatever prompt comes (fights take a path the dice choose).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/datasource.h"
#include "game/player.h"
#include "game_testing.h"

namespace combattest {

// Every data/src/*.txt built into NAME.dat in the current directory.
inline void BuildGameData() {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(std::string(MORROWVANE_SOURCE_DIR) + "/data/src")) {
    if (entry.path().extension() != ".txt") continue;
    std::string source = harness::ReadBytes(entry.path().string());
    harness::WriteBytes(entry.path().stem().string() + ".dat",
                         BuildDataFile(source, entry.path().filename().string()));
  }
}

// A caller who, whenever one of the texts arrives, types its keys; every
// arrival is answered once, in the order they came. Stops when told to.
class ReactiveCaller {
 public:
  ReactiveCaller(int fd, std::vector<std::pair<std::string, std::string>> answers)
      : fd_(fd), answers_(std::move(answers)), thread_([this] { Run(); }) {}
  ~ReactiveCaller() { Finish(); }
  std::string Finish() {
    if (thread_.joinable()) {
      done_ = true;
      thread_.join();
    }
    return transcript_;
  }

 private:
  bool ReadSome(int timeoutMs) { return gametest::ReadSome(fd_, transcript_, timeoutMs); }
  void Run() {
    size_t from = 0;
    while (!done_) {
      ReadSome(10);
      for (;;) {
        size_t best = std::string::npos, length = 0;
        const std::string* keys = nullptr;
        for (const auto& [text, send] : answers_) {
          size_t at = transcript_.find(text, from);
          if (at < best) best = at, length = text.size(), keys = &send;
        }
        if (keys == nullptr) break;
        from = best + length;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (write(fd_, keys->data(), keys->size()) < 0) return;
      }
    }
    while (ReadSome(0)) {
    }
  }
  int fd_;
  std::vector<std::pair<std::string, std::string>> answers_;
  std::string transcript_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A game directory with its data files and a new player, the caller on the
// line. Waits give the caller a short real grace: the fights' pauses are
// many, and a late key only moves the test clock a little.
class PlayerTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ConnectCaller();
    ClockSetTest(ClockNow(), 150);
    BuildGameData();
    NewPlayer();
  }
};

}  // namespace combattest
