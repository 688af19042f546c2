// For the input benchmarks: a raw pty as the caller's line and a child
// process that runs the door framework on it, as a BBS would run the door
// (the pty on its stdin/stdout, FOSSIL, a remote ANSI caller).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "door/session.h"
#include "dropfile/dropfile.h"
#include "platform/clock.h"
#include "platform/line.h"

namespace benchpty {

// master: our end; slave: the caller's line as the door sees it, raw.
inline bool OpenRawPty(int& master, int& slave) {
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  struct termios raw;
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  return true;
}

// In the child: the pty on stdin/stdout, the session of a remote caller with
// time to spare, the line opened as start-up opens it.
inline bool StartRemoteSession(int slave, int16_t keyboardTimeout) {
  dup2(slave, 0);
  dup2(slave, 1);
  int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 2);
  ClockTime now = ClockNow();
  session.localMode = 0;
  session.localDisplay = -1;
  session.ansi = -1;
  session.color = -1;
  session.useFossil = 1;
  session.dropType = drop::kNone;
  session.baudText = "38400";
  session.timeLeft = session.timeLeftNow = 999;
  session.startMinute = session.loginMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  session.keyboardTimeout = keyboardTimeout;
  SerialOpen(0, session.portStatus, 0, 0, 0, 3, 1);
  runtime.carrierArmed = true;
  return session.portStatus == line::kFossilSignature;
}

inline double NowMicros() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// The floor every echo figure stands beside: a poll() loop that sends back
// what it reads, and nothing else.
[[noreturn]] inline void PollEchoChild(int slave) {
  char buf[256];
  for (;;) {
    pollfd p = {slave, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    ssize_t n = read(slave, buf, sizeof buf);
    if (n <= 0 || write(slave, buf, n) != n) _exit(0);
  }
}

}  // namespace benchpty
