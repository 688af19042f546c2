// The manifest of shipped files against data/: each entry is there or is
// built from data/src/, each file shipped from data/ has an entry, and each
// picture monsters.dat names is listed, so a screen added to data/ or to the
// code without a row fails here rather than on a board.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game/areatable.h"
#include "game/combat.h"
#include "game/datafiles.h"
#include "game/gamefiles.h"

namespace {
namespace fs = std::filesystem;

const fs::path kData = fs::path(MORROWVANE_SOURCE_DIR) / "data";

std::set<std::string> ManifestPaths(gamefile::Source source) {
  std::set<std::string> paths;
  for (const gamefile::ShippedFile& file : gamefile::kShippedFiles)
    if (file.source == source) paths.insert(gamefile::SlashPath(file.path));
  return paths;
}

TEST(GameManifest, EveryEntryIsInDataOrBuiltFromIt) {
  std::set<std::string> seen;
  for (const gamefile::ShippedFile& file : gamefile::kShippedFiles) {
    const std::string path = gamefile::SlashPath(file.path);
    SCOPED_TRACE(path);
    EXPECT_TRUE(seen.insert(path).second) << "listed twice";
    EXPECT_NE(std::string(file.openedBy), "");
    switch (file.source) {
      case gamefile::Source::Copied:
        EXPECT_TRUE(fs::is_regular_file(kData / path));
        break;
      case gamefile::Source::Compiled:
        EXPECT_EQ(file.kind, gamefile::Kind::DataFile);
        EXPECT_TRUE(fs::is_regular_file(kData / "src" / fs::path(path).replace_extension(".txt")));
        break;
      case gamefile::Source::Packed:
        EXPECT_EQ(file.kind, gamefile::Kind::Package);
        break;
    }
  }
}

TEST(GameManifest, EveryShippedFileInDataHasAnEntry) {
  const std::set<std::string> copied = ManifestPaths(gamefile::Source::Copied);
  int files = 0;
  for (auto it = fs::recursive_directory_iterator(kData); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), kData).generic_string();
    // Sources are compiled, not shipped; users/ is the players' and starts empty.
    if (it->is_directory() && (rel == "src" || rel == "users")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->path().filename() == ".keep") continue;
    ++files;
    EXPECT_TRUE(copied.count(rel)) << rel << " is shipped but not in the manifest";
  }
  EXPECT_GT(files, 0);

  const std::set<std::string> compiled = ManifestPaths(gamefile::Source::Compiled);
  for (const auto& entry : fs::directory_iterator(kData / "src")) {
    if (entry.path().extension() != ".txt") continue;
    const std::string built = entry.path().stem().string() + ".dat";
    EXPECT_TRUE(compiled.count(built)) << built << " is built but not in the manifest";
  }
}

TEST(GameManifest, ListsEveryMonsterPicture) {
  std::set<std::string> screens;
  for (const gamefile::ShippedFile& file : gamefile::kShippedFiles)
    if (file.kind == gamefile::Kind::AnsiScreen) screens.insert(file.path);
  std::ifstream source(kData / "src/monsters.txt");
  ASSERT_TRUE(source);
  const std::string key = "pictureFile: ";
  int pictures = 0;
  for (std::string line; std::getline(source, line);) {
    if (line.rfind(key, 0) != 0) continue;
    std::string picture = line.substr(key.size());
    while (!picture.empty() && (picture.back() == '\r' || picture.back() == ' ')) picture.pop_back();
    ++pictures;
    EXPECT_TRUE(screens.count(picture)) << picture << " is named by monsters.dat but not listed";
  }
  EXPECT_GT(pictures, 0);
}

// A monster added to the data must be counted where the fights read it and
// be drawn somewhere; each message names the piece still missing.
TEST(GameManifest, EveryShippedMonsterIsCountedAndDrawn) {
  std::ifstream source(kData / "src/monsters.txt");
  ASSERT_TRUE(source);
  int blocks = 0;
  for (std::string line; std::getline(source, line);)
    if (line.rfind("monster ", 0) == 0) ++blocks;
  EXPECT_EQ(blocks, kMonstersDrawn)
      << "data/src/monsters.txt has " << blocks << " monsters; kMonstersDrawn in "
      << "src/game/datafiles.h says " << kMonstersDrawn;
  std::set<int> drawn;
  for (int area = 1; area <= kLastArea + 1; ++area)  // one past the last: kMonstersBeyondLastArea
    for (int step = 0; step < 1000; ++step) drawn.insert(MonsterNumberFor(area, step / 1000.0));
  for (int m = 1; m <= kMonstersDrawn; ++m)
    EXPECT_TRUE(drawn.count(m)) << "monster " << m << " is in no area's range (kAreaRows and "
                                << "kMonstersBeyondLastArea in src/game/areatable.h)";
  EXPECT_LE(*drawn.rbegin(), kMonstersDrawn)
      << "an area's range in src/game/areatable.h draws monster " << *drawn.rbegin()
      << " past kMonstersDrawn";
}

}  // namespace
