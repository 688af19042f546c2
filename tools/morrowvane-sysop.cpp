// morrowvane-sysop: the sysop's command for the game directory; see
// `morrowvane-sysop --help` and sysop/sysoptool.h.
#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sysop/sysoptool.h"

int main(int argc, char** argv) {
  FilesKeepOthersOut();
  return SysopToolMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
