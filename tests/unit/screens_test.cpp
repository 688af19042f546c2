// The shipped screens as a caller's terminal takes them: no byte a terminal
// acts on instead of drawing, lines ending in CR LF, nothing drawn on the
// rows the door keeps for its prompts, and a cursor save up front so the
// door sends each in one piece.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {
namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> Screens() {
  std::vector<fs::path> screens;
  for (const auto& entry : fs::directory_iterator(std::string(MORROWVANE_SOURCE_DIR) + "/data/screens"))
    if (entry.path().extension() == ".ans") screens.push_back(entry.path());
  return screens;
}

TEST(ShippedScreens, HoldNoTerminalControlsAndStayAboveTheStatusRows) {
  const std::regex position("\x1b\\[([0-9]+);([0-9]+)H");
  ASSERT_FALSE(Screens().empty());
  for (const fs::path& path : Screens()) {
    SCOPED_TRACE(path.filename().string());
    std::string bytes = Read(path);
    EXPECT_EQ(bytes.rfind("\x1b[s", 0), 0u);
    for (size_t i = 0; i < bytes.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      EXPECT_TRUE(c != 0 && c != 7 && c != 8 && c != 9 && c != 12) << "byte " << int(c) << " at " << i;
      if (c == '\r') {
        EXPECT_EQ(bytes[i + 1], '\n') << "at " << i;
      }
      if (c == '\n') {
        EXPECT_EQ(bytes[i - 1], '\r') << "at " << i;
      }
    }
    for (std::sregex_iterator m(bytes.begin(), bytes.end(), position), end; m != end; ++m)
      EXPECT_LE(std::stoi((*m)[1]), 22) << m->str(0).substr(1);
  }
}
}  // namespace
