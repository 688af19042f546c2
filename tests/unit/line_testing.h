// The caller's end of a test line: what the door has sent so far.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

#include "platform/line.h"

// Everything waiting at the caller's end, after the door's gathered output
// went out; never blocks, whatever the descriptor's mode.
inline std::string ReceivedAt(int callerFd) {
  SerialFlush();
  std::string got;
  char buf[4096];
  pollfd p{callerFd, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    const ssize_t n = read(callerFd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}
