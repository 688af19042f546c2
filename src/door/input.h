// Key input: InputField (a field over the door's one wait, wait.h), the
// sysop keys and chat, single-key polling, and saving/restoring the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/wait.h"

// What InputField asks for: a line of up to maxLen characters (0: no limit),
// back without Enter once it is full when autoEnter is on; after timeout
// seconds (0: none, the sign ignored) the answer is "-1". The prompt
// (colour-code markup) goes at promptRow and promptCol (0 keeps the
// cursor's); typed characters are echoed when echo is on.
struct InputOptions {
  int maxLen = 0;
  int32_t timeout = 0;
  int echoFg = 0, echoBg = 0;
  bool autoEnter = false;
  std::string_view prompt = {};
  int promptFg = 0, promptBg = 0, promptRow = 0, promptCol = 0;
  bool echo = true;
};
// Returns the answer, which stays in session.answer too; ESC when the
// sysop ended a chat.
std::string InputField(const InputOptions& options);
// One key from the caller's side without waiting (wait.h,
// TakeCallerSideKey) into session.answer.
void PollRemote();
void PurgeInput(int mode);
void FlushKeyboard();
using ScreenBuffer = std::array<uint16_t, 2000>;  // char low byte, attribute high byte
void ScrSave(ScreenBuffer& buffer, int page, int fast);
void RestoreScreen(const ScreenBuffer& buffer);
// First two bytes of a key text as a little-endian number.
int KeyCode(const std::string& key);

namespace keycode {
constexpr int kUp = 18432, kDown = 20480, kLeft = 19200, kRight = 19712, kHome = 18176;
constexpr int kF3 = 15616, kF4 = 15872, kF5 = 16128, kF7 = 16640, kF8 = 16896, kF9 = 17152,
              kF10 = 17408;
constexpr int kAltX = 11520, kAltN = 12544, kEsc = 27;
}  // namespace keycode
