// chdir through the DOS path mapping.
#include "platform/directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/files.h"

void ChangeDirectory(std::string_view dosPath) {
  std::string path = HostPath(dosPath);
  if (::chdir(path.c_str()) != 0)
    RaiseError(err::kPathNotFound, "cannot change to " + path + ": " + std::strerror(errno));
}
