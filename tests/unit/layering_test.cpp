// The layers of src/ as the includes draw them: a folder includes itself and
// the folders below it, never one above; the game reaches the caller's line,
// the screens and the consoles only through the door; and no file includes
// itself round a cycle. Read from the sources, so a new include that breaks
// a layer fails here with its file, line and include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Lowest first; each may include itself and any before it.
constexpr const char* kLayers[] = {
    "platform",  // the DOS platform on Linux: line, consoles, screens, files, clock
    "dropfile",  // the drop-file formats
    "door",      // the door framework: session, display, input, start-up, exit
    "game",      // the game
    "sysop",     // the sysop tool: player files, the game's data, the readers, the nodes
};

// The game talks to the caller and the sysop through the door, and knows the
// drop files only as the session start-up filled.
constexpr const char* kGameKeepsOff[] = {
    "platform/line.h",   "platform/console.h",  "platform/sysopconsole.h",
    "platform/screen.h", "platform/viewdraw.h", "platform/callerglyphs.h",
};

struct Include {
  std::string file;      // relative to src/, e.g. "game/console.cpp"
  int line = 0;
  std::string included;  // as written, e.g. "platform/line.h"
};

const fs::path kSrc = fs::path(MORROWVANE_SOURCE_DIR) / "src";

int LayerOf(const std::string& path) {
  const std::string folder = path.substr(0, path.find('/'));
  for (size_t i = 0; i < std::size(kLayers); ++i)
    if (folder == kLayers[i]) return static_cast<int>(i);
  return -1;
}

// Why `inc` breaks a layer, or "" when it keeps them.
std::string Breach(const Include& inc) {
  const int from = LayerOf(inc.file), to = LayerOf(inc.included);
  if (from < 0) return "src/" + inc.file.substr(0, inc.file.find('/')) + "/ is no layer of kLayers";
  if (to < 0) return "\"" + inc.included + "\" names no folder of kLayers";
  if (to > from)
    return std::string(kLayers[from]) + " may not include " + kLayers[to] + ", which is above it";
  if (std::string(kLayers[from]) == "game" && inc.included.rfind("dropfile/", 0) == 0)
    return "the game takes the caller from the door's session, not from " + inc.included;
  if (std::string(kLayers[from]) == "game")
    for (const char* kept : kGameKeepsOff)
      if (inc.included == kept)
        return "the game reaches the caller and the sysop through the door, not " +
               inc.included;
  return "";
}

std::string Where(const Include& inc) {
  return "src/" + inc.file + ":" + std::to_string(inc.line) + ": #include \"" + inc.included +
         "\"";
}

std::vector<Include> ReadIncludes() {
  static const std::regex kLine(R"re(^\s*#\s*include\s*"([^"/]+/[^"]+)")re");
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kSrc)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
      files.push_back(fs::relative(entry.path(), kSrc).generic_string());
  }
  std::sort(files.begin(), files.end());
  std::vector<Include> includes;
  for (const std::string& file : files) {
    std::ifstream in(kSrc / file);
    std::string text;
    std::smatch m;
    for (int line = 1; std::getline(in, text); ++line)
      if (std::regex_search(text, m, kLine)) includes.push_back({file, line, m[1]});
  }
  return includes;
}

const std::vector<Include>& SourceIncludes() {
  static const std::vector<Include> includes = ReadIncludes();
  return includes;
}

// Each cycle a depth-first walk of the includes meets, as "a -> b -> a";
// what is no key of the graph (a system header) is passed over.
std::vector<std::string> Cycles(const std::map<std::string, std::vector<std::string>>& graph) {
  std::vector<std::string> cycles;
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& file) {
    state[file] = 1;
    path.push_back(file);
    for (const std::string& next : graph.at(file)) {
      if (!graph.count(next)) continue;
      if (state[next] == 1) {
        std::string cycle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
          cycle += *it + " -> ";
        cycles.push_back(cycle + next);
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[file] = 2;
  };
  for (const auto& [file, _] : graph)
    if (state[file] == 0) visit(file);
  return cycles;
}

TEST(LayeringRules, WhatAFolderMayInclude) {
  struct Case {
    const char* file;
    const char* included;
    bool allowed;
  };
  const Case cases[] = {
      {"platform/line.cpp", "platform/clock.h", true},
      {"platform/line.cpp", "dropfile/record.h", false},
      {"dropfile/doorsys.cpp", "platform/text.h", true},
      {"dropfile/doorsys.cpp", "door/exit.h", false},
      {"door/startup.cpp", "dropfile/dropfile.h", true},
      {"door/display/display.cpp", "door/status.h", true},
      {"door/input.cpp", "game/player.h", false},
      {"game/combat.cpp", "door/input.h", true},
      {"game/combat.cpp", "platform/random.h", true},
      {"game/combat.cpp", "platform/line.h", false},
      {"game/combat.cpp", "platform/viewdraw.h", false},
      {"game/player.cpp", "dropfile/record.h", false},
      {"sysop/sysopexplain.cpp", "dropfile/dropfile.h", true},
      {"game/playerrename.cpp", "sysop/sysopwatch.h", false},
      {"sysop/sysopexplain.cpp", "platform/line.h", true},
      {"sysop/sysoptool.cpp", "game/player.h", true},
      {"game/combat.cpp", "harness/harness.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Breach({c.file, 1, c.included}).empty(), c.allowed)
        << c.file << " including " << c.included << ": " << Breach({c.file, 1, c.included});
}

TEST(LayeringRules, ACycleIsNamedFileByFile) {
  const std::map<std::string, std::vector<std::string>> graph = {
      {"door/a.h", {"door/b.h", "<vector>"}},
      {"door/b.h", {"platform/c.h"}},
      {"platform/c.h", {"door/a.h"}},
      {"platform/d.h", {}},
  };
  EXPECT_EQ(Cycles(graph),
            std::vector<std::string>{"door/a.h -> door/b.h -> platform/c.h -> door/a.h"});
}

TEST(Layering, NoFolderIncludesOneAboveItAndTheGameGoesThroughTheDoor) {
  ASSERT_GT(SourceIncludes().size(), 100u) << "no sources under " << kSrc;
  for (const Include& inc : SourceIncludes()) {
    const std::string why = Breach(inc);
    if (!why.empty()) ADD_FAILURE() << Where(inc) << ": " << why;
  }
}

TEST(Layering, NoIncludeCycle) {
  std::map<std::string, std::vector<std::string>> graph;
  for (const auto& entry : fs::recursive_directory_iterator(kSrc))
    if (entry.is_regular_file()) graph[fs::relative(entry.path(), kSrc).generic_string()];
  for (const Include& inc : SourceIncludes()) graph[inc.file].push_back(inc.included);
  for (const std::string& cycle : Cycles(graph)) ADD_FAILURE() << "include cycle: " << cycle;
}

}  // namespace
