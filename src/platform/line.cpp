// Placeholder until this module is written; every operation is a no-op.
#include "platform/line.h"

#include "platform/screen.h"

void SerialOpen(int, int16_t& inout, int, int, int32_t, int, int) { inout = 0; }
void SerialClose() {}
void SerialPurgeInput() {}
int SerialCharsWaiting() { return 0; }
int SerialReadChar() { return 0; }
int SerialCarrierLost() { return 0; }
void SerialSend(std::string_view) {}
bool SerialIsOpen() { return false; }
int SerialPollFd() { return -1; }
void SerialAttach(int, int) {}
bool CarrierLostEventPending() { return false; }
void ClearCarrierLostEvent() {}
void SerialInstallSignalHandlers() {}
ScreenModel& CallerScreen() {
  static ScreenModel model;
  return model;
}
