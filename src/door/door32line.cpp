// Where a DOOR32.SYS caller is (see ChooseDoor32Line in dropexchange.h): the
// reader says what the file says, start-up looks at the descriptor it names.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/session.h"
#include "door/dropexchange.h"
#include "dropfile/textformats.h"

namespace {
bool IsOpenSocket(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// A board that writes comm type 0 may still hand the caller over this way.
bool IsConnectedSocket(int fd) {
  sockaddr_storage peer;
  socklen_t size = sizeof peer;
  return IsOpenSocket(fd) && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

bool IsOpenTerminal(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) >= 0 && isatty(fd); }
}  // namespace

void ChooseDoor32Line(DoorSession& s) {
  s.lineHandle = -1;
  const int handle = static_cast<int>(s.door32Handle);
  if (s.door32CommType == door32::kLocal) {
    // WWIV's socket chains on Linux write comm type 0 with the caller's socket.
    if (handle <= 0 || !IsConnectedSocket(handle)) return;
    s.door32CommType = door32::kTelnet;
    Door32RemoteLine(s);
  }
  // Handle 0 (or -1) is how stdio boards write it; fd 0 is then the caller anyway.
  const bool usable = handle > 0 && (s.door32CommType == door32::kTelnet ? IsOpenSocket(handle)
                                                                          : IsOpenTerminal(handle));
  if (usable) {
    s.lineHandle = handle;
    s.useFossil = 0;
  } else {
    s.useFossil = 1;  // the caller is on standard input/output
  }
}
