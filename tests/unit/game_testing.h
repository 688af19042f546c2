// Helpers for in-process game tests: a temporary game directory made from
// data/ (screens and all), the test clock, and the caller's line on a
// socketpair whose far end the test reads and types into.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "door/exit.h"
#include "door/session.h"
#include "platform/clock.h"
#include "platform/line.h"

namespace gametest {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session = DoorSession{};
    runtime = DoorRuntime{};
    ClockSetTest({2026, 12, 22, 10, 0, 0});
    char pattern[] = "/tmp/mrw-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    namespace fs = std::filesystem;
    fs::copy(std::string(MORROWVANE_SOURCE_DIR) + "/data", dir_,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(dir_ + "/users");
    saved_ = fs::current_path();
    fs::current_path(dir_);
  }

  void TearDown() override {
    if (callerFd_ >= 0) {
      SerialClose();
      close(callerFd_);
      close(doorFd_);
    }
    std::filesystem::current_path(saved_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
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
    SerialAttach(doorFd_, doorFd_);
    session.localMode = 0;
    session.ansi = -1;
    session.color = -1;
    session.localDisplay = 0;
    session.timeLeft = 60;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(callerFd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Everything the caller has received since the last call.
  std::string Received() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(callerFd_, buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
  }

  std::string File(const std::string& name) { return ReadBytes(dir_ + "/" + name); }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ + "/" + name); }

  std::string dir_;
  std::filesystem::path saved_;
  int doorFd_ = -1, callerFd_ = -1;
};

}  // namespace gametest
