// Placeholder until this module is written; every operation is a no-op.
#include "platform/console.h"

#include "platform/screen.h"

ScreenModel& LocalScreen() {
  static ScreenModel model;
  return model;
}
void ConsoleAttach(bool) {}
void ConsoleRestore() {}
bool ConsoleAttached() { return false; }
void LocalWrite(std::string_view) {}
void LocalNewLine() {}
void LocalBeep() {}
void LocalSetColor(int, int) {}
void LocalLocate(int, int) {}
void LocalShowCursor(bool) {}
void LocalSetWindow(int, int) {}
void LocalClearWindow() {}
void LocalPutCell(int, int, uint8_t, uint8_t) {}
void LocalFlush() {}
void ConsoleSuspend() {}
void ConsoleResume() {}
bool LocalKeyWaiting() { return false; }
std::string LocalReadKey() { return {}; }
int LocalKeyFd() { return -1; }
void KeyDecoder::Feed(std::string_view, int64_t) {}
std::string KeyDecoder::Next(int64_t) { return {}; }
void RunLocalShell() {}
