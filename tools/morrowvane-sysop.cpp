// morrowvane-sysop: the sysop's command for the game directory; see
// `morrowvane-sysop --help` and game/sysoptool.h.
#include <iostream>
#include <string>
#include <vector>

#include "game/sysoptool.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  FilesKeepOthersOut();
  return SysopToolMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
