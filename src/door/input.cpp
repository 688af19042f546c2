// Placeholder until this module is written; every operation is a no-op.
#include "door/input.h"

void InputField(int, int32_t, int, int, int, const std::string&, int, int, int, int, int) {}
void PollRemote() {}
void PurgeInput(int) {}
void FlushKeyboard() {}
void ScrSave(ScreenBuffer&, int, int) {}
void RestoreScreen(const ScreenBuffer&) {}
int KeyCode(const std::string& key) {
  int lo = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  int hi = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  return lo + hi * 256;
}
