// The big banner of the local screen: text drawn in 8x8 letters of one
// character, as the error screens show "ERROR!".
#pragma once

#include <cstdint>
#include <string>

// Local screen only; attribute = background * 16 + (fg & 15), + 128 when fg & 16.
void BigBanner(const std::string& text, const std::string& pixel, int row, int col, int attribute);
// The "ERROR!" of every error screen: "#" from row 8, column 20, blinking bright white on red.
void ErrorBanner();
// 8x8 font rows for a character (our own table; printable ASCII at least).
const uint8_t* BannerGlyph(uint8_t ch);
