// chdir through the DOS path mapping, and the way home: the drop file and
// LINTEL.ERR belong in the game directory even when the call ends (carrier
// lost, time-out, an error) while the game stands in users\.
#include "platform/directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/files.h"

namespace {
std::string gHome;  // where the first step away started; empty while at home
int gDepth = 0;     // steps away from it
}  // namespace

void ChangeDirectory(std::string_view dosPath) {
  std::string path = HostPath(dosPath);
  std::string before;
  if (gDepth == 0) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) != nullptr) before = buffer;
  }
  if (::chdir(path.c_str()) != 0)
    RaiseError(err::kPathNotFound, "cannot change to " + path + ": " + std::strerror(errno));
  if (path == "..") {
    if (gDepth > 0 && --gDepth == 0) gHome.clear();
  } else if (gDepth++ == 0) {
    gHome = before;
  }
}

void ReturnToGameDirectory() {
  if (gDepth == 0) return;
  if (!gHome.empty() && ::chdir(gHome.c_str()) != 0) return;  // stays where it is
  gHome.clear();
  gDepth = 0;
}
