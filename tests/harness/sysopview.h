// The sysop's screen as a serialDevice run drew it: the door's local view
// (UTF-8 glyphs, cursor moves and colours on a terminal without autowrap)
// decoded back into an 80 x 25 screen of CP437 cells.
#pragma once

#include <string>

#include "platform/screen.h"

namespace harness {

// The screen as the view showed it last: the state when the door left its
// view (or at the end of the bytes). A glyph with no CP437 form shows as '?'.
ScreenModel DecodeSysopView(const std::string& console);

// Attributes of the status line (background * 16 + foreground).
constexpr uint8_t kStatusBar = 0x70;   // black on light grey
constexpr uint8_t kStatusNode = 0x4E;  // yellow on red

}  // namespace harness
