// Placeholder until this module is written; every operation is a no-op.
#include "door/startup.h"

#include "platform/clock.h"

void DoorStartup() {}
void DetectAnsi() {}
int32_t SecondsSinceMidnight() { return ClockSecondsSinceMidnight(); }
void DosVersion(int16_t& major, int16_t& minor) { major = 6; minor = 22; }
void DelaySeconds(int) {}
void BigBanner(const std::string&, const std::string&, int, int, int) {}
CommandLineChoice ParseCommandLine(const std::string&, const char*) { return {}; }
std::string ExpandDropFilePath(const std::string& line1) { return line1; }
int DropTypeForPath(const std::string&) { return 0; }
const uint8_t* BannerGlyph(uint8_t) {
  static const uint8_t blank[8] = {};
  return blank;
}
