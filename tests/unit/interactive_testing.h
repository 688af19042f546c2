// Helpers for the key input and prompt tests: the caller's line on a socket
// pair attached to the door, the test clock at noon, a fresh session of a
// remote ANSI caller, scripted local keys and a directory of the test's own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "door/input.h"
#include "door/session.h"
#include "dropfile/dropfile.h"
#include "game/processstate.h"
#include "harness/harness.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/screen.h"
#include "line_testing.h"

namespace keytest {

inline const std::string kUp("\0\x48", 2);
inline const std::string kF8("\0\x42", 2);
inline const std::string kF9("\0\x43", 2);
inline const std::string kF10("\0\x44", 2);
inline const std::string kAltX("\0\x2d", 2);
inline const std::string kAltN("\0\x31", 2);
inline const std::string kEsc("\x1b");
constexpr int32_t kNoon = 12 * 3600;

inline int64_t AfterSeconds(int64_t seconds) { return ClockMillis() + seconds * 1000; }

// Every row of a screen, for looking a text up anywhere on it.
inline std::string ScreenText(const ScreenModel& screen) {
  std::string all;
  for (int r = 1; r <= ScreenModel::kRows; ++r) all += screen.RowText(r) + "\n";
  return all;
}

inline std::string Blanks(int n) { return std::string(n, ' '); }

inline std::string Padded(const std::string& text) {
  return text + std::string(ScreenModel::kCols - text.size(), ' ');
}

// The caller's side of the line: by default two pipes (a pipe takes many
// small writes, where a socket's buffer fills with their overhead); a
// SOCK_SEQPACKET pair shows where one send ends.
enum class Wire { Pipes, Packets };

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(Wire::Pipes); }

  // A remote ANSI caller with an hour left, the sysop watching, noon.
  void Start(Wire wire) {
    ResetProcessState();
    LocalSetWindow(1, 23);
    ClockSetTest({2024, 3, 9, 12, 0, 0}, 0);
    session.localMode = 0;
    session.localDisplay = -1;
    session.ansi = -1;
    session.color = -1;
    session.dropType = drop::kNone;
    session.baudText = "38400";
    session.bbsName = "Test BBS";
    session.programName = "Morrowvane";
    session.sysopNextFlag = " ";
    session.timeLeft = 60;
    session.timeLeftNow = 60;
    session.startMinute = session.loginMinute = 12 * 60;
    session.keyboardTimeout = 300;
    runtime.carrierArmed = true;

    if (wire == Wire::Pipes) {
      int toDoor[2], fromDoor[2];
      ASSERT_EQ(pipe(toDoor), 0);
      ASSERT_EQ(pipe(fromDoor), 0);
      fcntl(fromDoor[0], F_SETPIPE_SZ, 1 << 20);
      doorIn_ = toDoor[0];
      doorOut_ = fromDoor[1];
      callerOut_ = toDoor[1];
      callerIn_ = fromDoor[0];
    } else {
      int pair[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
      doorIn_ = doorOut_ = pair[0];
      callerIn_ = callerOut_ = pair[1];
    }
    fcntl(callerIn_, F_SETFL, fcntl(callerIn_, F_GETFL) | O_NONBLOCK);
    SerialAttach(doorIn_, doorOut_);

    scratch_.emplace();
    dir_ = scratch_->path();
  }

  void TearDown() override {
    scratch_.reset();
    for (int fd : {doorIn_, callerIn_}) close(fd);
    if (doorOut_ != doorIn_) close(doorOut_);
    if (callerOut_ != callerIn_ && callerOut_ >= 0) close(callerOut_);
    ClearQueuedLocalKeys();
    ClockUseReal();
  }

  // A local session: no line, the sysop at the keyboard.
  void GoLocal() {
    session.localMode = 1;
    session.baudText = "LOCAL";
  }

  // What the caller types, waiting on the line before the door reads it.
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(callerOut_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything the door has sent the caller so far.
  std::string Received() { return ReceivedAt(callerIn_); }

  // One send as it arrived (Wire::Packets), "" when none waits.
  std::string NextPacket() {
    SerialFlush();
    char buf[65536];
    ssize_t n = read(callerIn_, buf, sizeof buf);
    return n > 0 ? std::string(buf, n) : std::string();
  }

  // The caller's screen after what was received (rendered as ANSI.SYS would).
  ScreenModel CallerView(const std::string& received) {
    ScreenModel screen;
    AnsiRenderer renderer(screen);
    renderer.Feed(received);
    return screen;
  }

  // The caller hangs up: the door reads the end of its input.
  void HangUp() {
    if (callerOut_ != callerIn_) {
      close(callerOut_);
      callerOut_ = -1;
    } else {
      shutdown(callerOut_, SHUT_WR);
    }
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::filesystem::path path = dir_ / std::filesystem::path(name);
    std::filesystem::create_directories(path.parent_path());
    harness::WriteBytes(path, bytes);
  }

  int doorIn_ = -1, doorOut_ = -1, callerIn_ = -1, callerOut_ = -1;
  std::optional<harness::ScratchDirectory> scratch_;
  std::filesystem::path dir_;
};

}  // namespace keytest
