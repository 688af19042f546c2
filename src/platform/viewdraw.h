// A ScreenModel drawn on a UTF-8 ANSI terminal: the cells that changed since
// the last frame, then the cursor. The local view and a sysop console's view
// are drawn by the same code, so both show the same screen the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace viewdraw {
// Alternate screen, no autowrap (column 80 of row 25 must not scroll the
// terminal), cursor hidden; leaving undoes it all.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
constexpr std::string_view kLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What a terminal was last sent.
struct Drawn {
  // Made at the first frame: before it nothing was drawn, and a door whose
  // screen nobody watches never needs one.
  std::unique_ptr<ScreenModel> model;
  ScreenModel& shown() {
    if (!model) model = std::make_unique<ScreenModel>();
    return *model;
  }
  bool valid = false;  // false: the next frame draws every cell
  int attr = -1;       // the colour in force there; -1 when not known
  void Forget() {
    valid = false;
    attr = -1;
  }
};

void AppendSgr(std::string& out, uint8_t attr);
void AppendMove(std::string& out, int row, int col);
// The cells of m that differ from what was drawn (every cell when that is
// not known), hiding the cursor first when out is still empty.
void AppendChangedCells(std::string& out, const ScreenModel& m, Drawn& drawn);
// The cursor's place and visibility, when out holds anything or the cursor
// changed; out stays empty when there is nothing to send.
void AppendCursor(std::string& out, const ScreenModel& m, Drawn& drawn);

// The other end: frames as the functions above write them, read back into a
// model. Only their own forms are taken (glyphs, CUP, the SGR above, ED 2,
// cursor shown or hidden); every other byte and sequence is dropped, so
// what is drawn from the model can hold nothing the frames' sender chose.
class Reader {
 public:
  void Feed(std::string_view bytes, ScreenModel& m);

 private:
  void Glyph(char32_t cp, ScreenModel& m) const;
  void Control(std::string_view params, char final, ScreenModel& m) const;
  std::string pending_;  // a sequence or glyph cut off by the end of a piece
  bool inString_ = false;  // inside an OSC, DCS, PM or APC string: skipped to its end
};
}  // namespace viewdraw
