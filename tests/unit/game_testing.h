// Helpers for in-process game tests: a temporary game directory made from
// data/ (screens and all), the test clock, and the caller's line on a
// socketpair whose far end the test reads and types into.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door/exit.h"
#include "door/session.h"
#include "door/status.h"
#include "game/processstate.h"
#include "game/player.h"
#include "harness/harness.h"
#include "platform/clock.h"
#include "platform/line.h"
#include "line_testing.h"

namespace gametest {

using harness::ReadBytes;
using harness::WriteBytes;

// Appends what arrives on fd within timeoutMs to out; false when nothing did.
inline bool ReadSome(int fd, std::string& out, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  out.append(buf, n);
  return true;
}

// A scripted caller: waits for each expected text to appear in what the
// door sends, then types the step's keys. Every wait is bounded.
struct Step {
  std::string expect;
  std::string send;
  std::function<void()> before = {};  // run just before the keys go
};

class ScriptedCaller {
 public:
  ScriptedCaller(int fd, std::vector<Step> steps)
      : fd_(fd), steps_(std::move(steps)), thread_([this] { Run(); }) {}
  ~ScriptedCaller() { Finish(); }
  // Stops reading once the door is done and returns everything received.
  std::string Finish() {
    if (thread_.joinable()) {
      done_ = true;
      thread_.join();
    }
    return transcript_;
  }
  size_t stepsDone() const { return stepsDone_; }

 private:
  bool ReadSome(int timeoutMs) { return gametest::ReadSome(fd_, transcript_, timeoutMs); }
  void Run() {
    PlaySteps();
    while (!done_) ReadSome(20);
    while (ReadSome(0)) {
    }
  }
  void PlaySteps() {
    size_t from = 0;
    for (const Step& step : steps_) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      size_t at;
      while ((at = transcript_.find(step.expect, from)) == std::string::npos) {
        if (done_ || std::chrono::steady_clock::now() > deadline) return;
        ReadSome(20);
      }
      from = at + step.expect.size();
      // A real caller reads the prompt before typing; a key sent at once
      // could land before the door's purge of early keys.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      if (step.before) step.before();
      if (!step.send.empty() && write(fd_, step.send.data(), step.send.size()) < 0) return;
      ++stepsDone_;
    }
  }
  int fd_;
  std::vector<Step> steps_;
  std::string transcript_;
  std::atomic<bool> done_{false};
  std::atomic<size_t> stepsDone_{0};
  std::thread thread_;
};

// Another node on the same player, in the middle of a change when the door
// gets to its own: as a step's `before`, Changes holds the player file's
// lock from then on, and a moment later (the door has read whatever it
// reads without the lock, and waits for it) makes its change and lets go.
class OtherNode {
 public:
  explicit OtherNode(std::string file) : file_(std::move(file)) {}
  ~OtherNode() {
    if (thread_.joinable()) thread_.join();
  }
  std::function<void()> Changes(std::function<void()> change) {
    return [this, change] {
      auto lock = std::make_shared<FileLock>(file_);
      thread_ = std::thread([lock, change]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        change();
        lock.reset();
      });
    };
  }

 private:
  std::string file_;
  std::thread thread_;
};

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ClockSetTest({2026, 12, 22, 10, 0, 0});
    scratch_.emplace();
    dir_ = scratch_->path();
    namespace fs = std::filesystem;
    fs::copy(std::string(MORROWVANE_SOURCE_DIR) + "/data", dir_,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(dir_ + "/users");
  }

  void TearDown() override {
    if (callerFd_ >= 0) {
      SerialClose();
      close(callerFd_);
      close(doorFd_);
    }
    scratch_.reset();
    ClockUseReal();
  }

  // A remote ANSI caller on a socketpair; typed keys wait in the line.
  void ConnectCaller() {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    int big = 1 << 20;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    doorFd_ = fds[0];
    callerFd_ = fds[1];
    fcntl(callerFd_, F_SETFL, O_NONBLOCK);
    // Waits give the scripted caller real time to answer before the test
    // clock jumps over them.
    ClockSetTest(ClockNow(), 3000);
    SerialAttach(doorFd_, doorFd_);
    session.localMode = 0;
    session.ansi = -1;
    session.color = -1;
    session.localDisplay = 0;
    session.timeLeft = 60;
    session.startMinute = session.loginMinute = 10 * 60;
    UpdateTimeAccounts();
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(callerFd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Everything the caller has received since the last call.
  std::string Received() { return ReceivedAt(callerFd_); }

  // A new player, "Sir Test" in users\TEST0001.dat, loaded as the game would.
  void NewPlayer() {
    gameState = GameState{};
    gameState.playerFile = "TEST0001.dat";
    WriteNewPlayer(Path(), "Sir Test");
    LoadPlayer(gameState.playerFile);
  }
  std::string Path() { return PlayerPath(gameState.playerFile); }
  int16_t Number(int record) { return harness::PlayerNumber(Path(), record); }
  std::string Text(int record) { return harness::PlayerText(Path(), record); }
  void Set(int record, int16_t value) { WriteNumberField(Path(), record, value); }
  void SetText(int record, const std::string& value) { WriteTextField(Path(), record, value); }

  std::string File(const std::string& name) { return ReadBytes(dir_ + "/" + name); }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ + "/" + name); }

  std::optional<harness::ScratchDirectory> scratch_;
  std::string dir_;
  int doorFd_ = -1, callerFd_ = -1;
};

}  // namespace gametest
