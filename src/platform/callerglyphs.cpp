// The caller's way of showing CP437 (see callerglyphs.h). The probe's
// column tells it apart: byte 1 takes no column on a UTF-8 terminal (a
// control), one on a PC-style terminal, two on one that shows "^A"; three
// "ä" take three columns where UTF-8 is decoded, six where each of their
// bytes is a glyph of its own (a CP437 terminal, or a board converting
// 128-255 for a UTF-8 terminal). The sums never meet.
#include "platform/callerglyphs.h"

#include <array>

#include "platform/cp437.h"

namespace {
CallerGlyphs inUse = CallerGlyphs::Cp437;
std::string converted;  // reused: the line converts every write

constexpr std::string_view kProbeGlyphs = "\x01\xc3\xa4\xc3\xa4\xc3\xa4";  // byte 1, "äää"
constexpr std::string_view kCursorRequest = "\x1b[6n";
// Columns the probe's glyphs take, by way of showing (see above).
// 7, byte 1 drawn and six byte glyphs, is a PC-style terminal: bytes as
// they are, as for any other figure.
constexpr int kDecodedLeast = 3, kDecodedMost = 5;  // "äää" as three glyphs, byte 1 in 0-2 columns
constexpr int kBytesNoSmiley = 6, kBytesCaretA = 8;  // six byte glyphs, byte 1 not drawn as one

constexpr std::array<char, 32> kStandInFor = [] {
  std::array<char, 32> table{};
  for (const GlyphStandIn& s : kGlyphStandIns) table[s.glyph] = s.shown;
  return table;
}();

// What a terminal acts on rather than shows, as the local console's
// renderer takes it; NUL shows nothing on a terminal.
bool TerminalControl(uint8_t b) {
  return b == 0 || b == '\a' || b == '\b' || b == '\t' || b == '\n' || b == '\r' || b == 0x1b;
}

void AppendConverted(std::string& out, std::string_view bytes, CallerGlyphs glyphs) {
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (glyphs == CallerGlyphs::StandIns) {
      out += b < kStandInFor.size() && kStandInFor[b] != 0 ? kStandInFor[b] : c;
    } else if ((b >= 0x20 && b < 0x7f) || TerminalControl(b)) {
      out += c;
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
  }
}

int Digits(std::string_view text) {
  if (text.empty() || text.size() > 3) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}
}  // namespace

void SetCallerGlyphs(CallerGlyphs glyphs) { inUse = glyphs; }

CallerGlyphs CallerGlyphsInUse() { return inUse; }

const std::string& ForCallersTerminal(const std::string& bytes) {
  if (inUse == CallerGlyphs::Cp437) return bytes;
  converted.clear();
  AppendConverted(converted, bytes, inUse);
  return converted;
}

std::string ConvertForCaller(std::string_view bytes, CallerGlyphs glyphs) {
  if (glyphs == CallerGlyphs::Cp437) return std::string(bytes);
  std::string out;
  AppendConverted(out, bytes, glyphs);
  return out;
}

std::string GlyphProbe() {
  // No byte of what comes before the blanks shows wider than one column.
  const size_t drawn = kProbeGlyphs.size() + kCursorRequest.size();
  return "\r" + std::string(kProbeGlyphs) + std::string(kCursorRequest) + "\r" +
         std::string(drawn, ' ') + "\r";
}

void ProbeReport::Take(char c) {
  if (ended_) return;
  if (!started_) {
    started_ = c == '[';
    if (started_) report_ = "[";
    return;
  }
  if (report_.size() >= kLongest) return;
  report_ += c;
  ended_ = c == 'R';
}

CallerGlyphs ProbeReport::Glyphs() const {
  if (!ended_) return CallerGlyphs::Cp437;
  // "[" row ";" column "R"
  const size_t semicolon = report_.find(';');
  if (semicolon == std::string::npos || Digits(report_.substr(1, semicolon - 1)) < 1)
    return CallerGlyphs::Cp437;
  const int column = Digits(std::string_view(report_).substr(semicolon + 1, report_.size() - semicolon - 2));
  const int shown = column - 1;  // the probe starts in column 1
  if (shown >= kDecodedLeast && shown <= kDecodedMost) return CallerGlyphs::Utf8;
  if (shown == kBytesNoSmiley || shown == kBytesCaretA) return CallerGlyphs::StandIns;
  return CallerGlyphs::Cp437;
}
