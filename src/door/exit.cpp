// Placeholder until this module is written; every operation is a no-op.
#include "door/exit.h"

void ExitDoor(const std::string&) { throw SessionEnd{}; }
void TrapReport(int, int) { throw SessionEnd{}; }
const char* ErrorName(int) { return "Undefined error"; }
std::string TrapLogLine(int, int, const std::string&, const std::string&) { return {}; }
std::string ExitLogLine(int, int, const std::string&, const std::string&) { return {}; }
int RunDoor(int, char**, void (*entry)()) {
  try {
    entry();
  } catch (const SessionEnd& end) {
    return end.exitCode;
  }
  return 0;
}
