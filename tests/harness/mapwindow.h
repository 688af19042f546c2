// A shipped map screen as the message window shows it: what ClearTextArea
// leaves (blanks in colour 0) with the screen drawn over it.
#pragma once

#include <string>

#include "harness/harness.h"
#include "platform/screen.h"

namespace harness {

// The bytes of data/screens/<screen> as shipped.
inline std::string ShippedScreen(const std::string& screen) {
  return ReadBytes(std::string(MORROWVANE_SOURCE_DIR) + "/data/screens/" + screen);
}

inline ScreenModel MapWindow(const std::string& screenBytes) {
  ScreenModel model;
  for (int r = 12; r <= 21; ++r)
    for (int c = 3; c <= 52; ++c) model.at(r, c) = {' ', 0};
  AnsiRenderer(model).Feed(screenBytes);
  return model;
}

}  // namespace harness
