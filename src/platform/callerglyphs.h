// How the caller's terminal shows the door's code page 437, found once at
// start-up by the glyph probe, and what the line sends accordingly. The
// game, the caller's screen copy the map walks read and the sysop's views
// all keep CP437; only the bytes leaving on the line change. ANSI escape
// sequences are ESC and printable ASCII, which no conversion touches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class CallerGlyphs {
  Cp437,     // bytes as they are: a PC-style terminal, or no usable answer
  StandIns,  // the board converts 128-255 but passes 0-31: printable stand-ins for the low glyphs
  Utf8,      // the terminal decodes UTF-8 itself: the whole output as Unicode
};

// The control-range glyphs the game's screens and maps draw, and what a
// terminal that cannot show them gets instead. Every byte below 32 that a
// shipped screen or the game uses as a glyph has a row here.
struct GlyphStandIn {
  uint8_t glyph;  // the CP437 byte
  char shown;     // printable ASCII sent in its place
};
inline constexpr GlyphStandIn kGlyphStandIns[] = {
    {1, '@'},   // the walk's marker (a smiley)
    {16, '>'},  // the castle's exit (right-pointing triangle)
    {24, '^'},  // castle arrow up
    {25, 'v'},  // castle arrow down
};

void SetCallerGlyphs(CallerGlyphs glyphs);
CallerGlyphs CallerGlyphsInUse();

// The line's output for the terminal: `bytes` itself under Cp437, else the
// converted bytes in a buffer of this unit (valid until the next call).
const std::string& ForCallersTerminal(const std::string& bytes);
// The conversion itself, for one way of showing.
std::string ConvertForCaller(std::string_view bytes, CallerGlyphs glyphs);

// The probe, written at the start of a line on an empty row: byte 1, three
// "ä" as UTF-8, the cursor position request, then blanks over what it drew
// and the cursor back at column 1.
std::string GlyphProbe();

// The terminal's answer to the probe, a character at a time. A "[" starts
// the cursor report (all the ANSI test needs); "R" ends it.
class ProbeReport {
 public:
  void Take(char c);
  bool started() const { return started_; }
  bool ended() const { return ended_; }
  // How the terminal showed the probe's glyphs; Cp437 for a report that is
  // missing, cut short or not about the probe's row.
  CallerGlyphs Glyphs() const;

 private:
  static constexpr size_t kLongest = 16;  // "[" + "999;999" + "R", with room
  bool started_ = false, ended_ = false;
  std::string report_;  // from "[" on
};
