// The game's console operations: every game screen talks through these.
// Screen regions: the menu window (rows 2-9, columns 3-51), the message
// window (rows 12-21, columns 3-52), the status panel from column 58.
#pragma once

#include <string>
#include <string_view>

namespace region {
constexpr int kMenuTop = 2, kMenuBottom = 9, kMenuLeft = 3, kMenuWidth = 49;
constexpr int kTextTop = 12, kTextBottom = 21, kTextLeft = 3, kTextWidth = 50;
}  // namespace region

void PrintText(std::string_view text, int colour, int row, int col);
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
void WaitForKey();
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
