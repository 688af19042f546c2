// The big banner drawn on the local screen from the door's own font
// (bannerfont.cpp).
#include "door/banner.h"

#include "platform/console.h"
#include "platform/screen.h"

// Draws the text one font row at a time into the local screen's cells, clipping what falls
// outside.
void BigBanner(const std::string& text, const std::string& pixel, int row, int col,
               int attribute) {
  const uint8_t ink = pixel.empty() ? 219 : static_cast<uint8_t>(pixel[0]);
  for (int fontRow = 0; fontRow < 8; ++fontRow) {
    int r = row + fontRow;
    int c = col;
    for (unsigned char ch : text) {
      const uint8_t bits = BannerGlyph(ch)[fontRow];
      // Bit 7 is the leftmost column; c advances on blank bits too, so the third letter starts at
      // col + 16.
      for (int bit = 7; bit >= 0; --bit, ++c) {
        bool onScreen = r >= 1 && r <= ScreenModel::kRows && c >= 1 && c <= ScreenModel::kCols;
        if ((bits >> bit & 1) && onScreen)
          LocalPutCell(r, c, ink, static_cast<uint8_t>(attribute));
      }
    }
  }
}

void ErrorBanner() {
  // 64 + 15 + 128 = 207, which still fits BigBanner's uint8_t cast.
  constexpr int kBlinkingBrightWhiteOnRed = 4 * 16 + 15 + 128;
  BigBanner("ERROR!", "#", 8, 20, kBlinkingBrightWhiteOnRed);
}
