// The game's console operations over the door's display and input.
#include "game/console.h"

#include "door/display/display.h"
#include "door/input.h"
#include "door/prompts.h"
#include "door/session.h"
#include "door/wait.h"
#include "game/player.h"
#include "platform/clock.h"


void ShowText(std::string_view text, const TextOptions& o) {
  DisplayText(text, {.fg = o.colour, .bg = o.background, .blink = o.blink, .beep = o.beep, .row = o.row, .col = o.col, .newline = o.newline, .centre = o.centred, .colourCodes = o.colourCodes});
}

void PrintText(std::string_view text, int colour, int row, int col) {
  ShowText(text, {.colour = colour, .row = row, .col = col, .newline = true});
}

std::string AskCaller(const FieldOptions& f) {
  return InputField({.maxLen = f.maxLength,
                     .timeout = f.timeout,
                     .echoFg = f.echoColour,
                     .echoBg = f.echoBackground,
                     .autoEnter = f.autoEnter,
                     .prompt = f.prompt,
                     .promptFg = f.promptColour,
                     .promptRow = f.row,
                     .promptCol = f.col,
                     .echo = f.echo});
}

// Always leaves ansi on: the start-up's RIP test relies on it.
void PrintGraphic(const std::string& text) {
  session.ansi = kSwitchOff;
  if (IsOn(gameState.ripMode)) ShowText(text, {.colourCodes = false});
  session.ansi = kSwitchOn;
}

// Waits for one key from either side; the limits and carrier go on while it
// waits, as they do in any input field, so a caller cannot hold the node for
// ever at a "press a key". A local key ends it unread. The session's answer
// holds the key as after a field: the display's scroll looks at it.
std::string WaitForKey() {
  PurgeInput(0);
  session.answer.clear();
  std::string pressed;
  Wait({.from = KeySource::Both}, [&pressed](const WaitKey& key) {
    if (!key.local) pressed = key.text;
    return WaitStep::Done;
  });
  session.answer = pressed;
  return pressed;
}

void ClearMenuArea() {
  for (int row = region::kMenuTop; row <= region::kMenuBottom; ++row)
    ClearLines(row, region::kMenuLeft, region::kMenuWidth, 0);
}

void ClearTextArea() {
  for (int row = region::kTextTop; row <= region::kTextBottom; ++row)
    ClearLines(row, region::kTextLeft, region::kTextWidth, 0);
}

void ShowRip(const std::string& path) {
  if (!IsOn(gameState.ripMode)) return;
  size_t slash = path.rfind('\\');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  PrintGraphic("!|1F000000" + base + "\r");
  // The terminal's own reply.
  const std::string reply = AskCaller({.timeout = 9, .echo = false});
  if (reply == "0" || reply == "-1")
    gameState.hasRipPackage = 0;
  else if (reply == "1")
    gameState.hasRipPackage = 1;
  if (gameState.hasRipPackage == 1) {
    PrintGraphic("\r!|1R00000000" + base + "\r");
    WaitForKey();
    SettlePause(100);
  } else {
    ShowFile(path, 0, 1);
  }
}

void PauseSeconds(int seconds) {
  Wait({.from = KeySource::LocalPeek, .deadlineMs = ClockMillis() + seconds * 1000LL,
        .limits = false});
}

void SettlePause(int milliseconds) { ClockSleepMs(milliseconds); }

void NotOpenYet(const char* what) {
  ClearMenuArea();
  PrintText(what, 14, 3, 3);
  PrintText("is not open yet. Come back another day!", 14, 4, 3);
  PrintText("Press a key...", 4, 6, 3);
  WaitForKey();
}
