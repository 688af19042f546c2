// Decoding the local view: only what the door's console sends (CUP, SGR,
// ED 2, the alternate-screen and cursor switches, UTF-8 glyphs); the
// terminal has autowrap off, so a glyph past column 80 is lost, not wrapped.
#include "harness/sysopview.h"

#include <cstdint>
#include <vector>

#include "platform/cp437.h"

namespace harness {
namespace {
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kPlain = 0x07;

std::vector<int> Numbers(const std::string& params) {
  std::vector<int> values;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (c == ';') {
      values.push_back(value);
      value = -1;
    }
  }
  values.push_back(value);
  return values;
}

uint8_t WithSgr(uint8_t attr, const std::vector<int>& values) {
  for (int v : values) {
    if (v <= 0) attr = kPlain;
    else if (v == 1) attr |= 0x08;
    else if (v == 5) attr |= 0x80;
    else if (v >= 30 && v <= 37) attr = static_cast<uint8_t>((attr & 0xF8) | kAnsiToPc[v - 30]);
    else if (v >= 40 && v <= 47)
      attr = static_cast<uint8_t>((attr & 0x8F) | (kAnsiToPc[v - 40] << 4));
  }
  return attr;
}

// Length of the UTF-8 sequence a lead byte opens (1 for a stray byte).
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}
}  // namespace

ScreenModel DecodeSysopView(const std::string& console) {
  ScreenModel screen;
  bool inView = false;
  uint8_t attr = kPlain;
  int row = 1, col = 1;
  auto clear = [&] {
    for (auto& cells : screen.cells) cells.fill(Cell{' ', kPlain});
  };
  size_t i = 0;
  while (i < console.size()) {
    const auto b = static_cast<uint8_t>(console[i]);
    if (b == 0x1B && i + 1 < console.size() && console[i + 1] == '[') {
      size_t end = i + 2;
      while (end < console.size() && static_cast<uint8_t>(console[end]) < 0x40) ++end;
      if (end >= console.size()) break;
      const std::string params = console.substr(i + 2, end - i - 2);
      const char final = console[end];
      i = end + 1;
      if (params == "?1049" && (final == 'h' || final == 'l')) {
        inView = final == 'h';
        if (inView) clear();
        continue;
      }
      if (!inView) continue;
      if (final == 'H') {
        std::vector<int> v = Numbers(params);
        row = v[0] > 0 ? v[0] : 1;
        col = v.size() > 1 && v[1] > 0 ? v[1] : 1;
      } else if (final == 'm') {
        attr = WithSgr(attr, Numbers(params));
      } else if (final == 'J' && params == "2") {
        clear();
      }
      continue;
    }
    const size_t length = Utf8Length(b);
    if (b < 0x20 || b == 0x7F || i + length > console.size()) {  // controls: bells, line ends
      i += 1;
      continue;
    }
    char32_t cp = length == 1 ? b : (b & (0xFF >> (length + 1)));
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<uint8_t>(console[i + k]) & 0x3F);
    i += length;
    if (!inView) continue;
    if (row >= 1 && row <= ScreenModel::kRows && col >= 1 && col <= ScreenModel::kCols) {
      const int ch = Cp437FromUnicode(cp);
      screen.at(row, col) = Cell{static_cast<uint8_t>(ch < 0 ? '?' : ch), attr};
    }
    ++col;
  }
  return screen;
}

}  // namespace harness
