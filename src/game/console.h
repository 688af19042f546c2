// The game's console operations: every game screen talks through these.
// Screen regions: the menu window (rows 2-9, columns 3-51), the message
// window (rows 12-21, columns 3-52), the status panel from column 58.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace region {
constexpr int kMenuTop = 2, kMenuBottom = 9, kMenuLeft = 3, kMenuWidth = 49;
constexpr int kTextTop = 12, kTextBottom = 21, kTextLeft = 3, kTextWidth = 50;
}  // namespace region

// How ShowText puts a text on the screen. Row and column 0 keep the cursor's;
// the text is colour-code markup unless colourCodes is off.
struct TextOptions {
  int colour = 0, background = 0;
  int row = 0, col = 0;
  int blink = 0;  // the whole text
  bool beep = false, newline = false, centred = false;
  bool colourCodes = true;
};
void ShowText(std::string_view text, const TextOptions& options);
// ShowText with a new line after it.
void PrintText(std::string_view text, int colour, int row, int col);

// What AskCaller asks for: a line of up to maxLength characters (0: no limit),
// back without Enter once it is full when autoEnter is on; after timeout
// seconds (0: never) the answer is "-1". The prompt (colour-code markup) goes
// at row and col (0 keeps the cursor's).
struct FieldOptions {
  int maxLength = 1;
  bool autoEnter = true;
  int32_t timeout = 0;
  std::string_view prompt = {};
  int promptColour = 0, row = 0, col = 0;
  bool echo = true;
  int echoColour = 0, echoBackground = 0;
};
// Waits for the caller's answer and returns it (InputField's).
std::string AskCaller(const FieldOptions& field);
// A menu as data: each line shown with PrintText at its place.
struct MenuLine {
  const char* text;
  int colour, row, col;
};
template <size_t N>
void ShowMenu(const MenuLine (&lines)[N]) {
  for (const MenuLine& line : lines) PrintText(line.text, line.colour, line.row, line.col);
}
void PrintGraphic(const std::string& text);
// Waits for one key from either side and returns the caller's, "" when the
// sysop's local key ended the wait (the key is not kept).
std::string WaitForKey();
void ClearMenuArea();
void ClearTextArea();
void ShowRip(const std::string& path);
// Waits up to `seconds`; a key on the local keyboard ends the wait early
// (the key is left for whoever reads next).
void PauseSeconds(int seconds);
// For a place that is still being built: says so and waits for a key.
void NotOpenYet(const char* what);
// A short settling pause that gives a remote terminal time to answer.
void SettlePause(int milliseconds);
