// One row per area of the quest: its screens, the monsters its forest
// draws, where a trek from it leads, where its map walk starts and the
// menu that runs it. Area n is row n - 1; the last row is the last area.
#pragma once

#include <algorithm>
#include <iterator>

#include "game/areas.h"
#include "game/gamefiles.h"
#include "game/london.h"
#include "game/mapwalk.h"

// Monster number round(from + spread * r) for a random r in [0, 1).
struct MonsterRange {
  int from, spread;
};

struct AreaRow {
  int number;              // as the player file's area field holds it
  const char* name;        // for the sysop's list of nodes
  const char* ripScreen;   // shown to a RIP caller on arrival
  const char* ansiScreen;  // the area's picture, drawn again after a forest visit
  MonsterRange monsters;
  int trekTo;              // the area a trek from here reaches
  int walkStartRow;        // the marker's first row on the area's map; 0 no walk
  void (*menu)();
};

namespace area {
constexpr int kLondon = 1, kAntigonia = 2, kCastle = 3, kWeirdTown = 4, kDraculaLand = 5;
}

inline constexpr AreaRow kAreaRows[] = {
    {area::kLondon, "London", gamefile::kLondonRip, gamefile::kLondonScreen, {1, 4},
     area::kAntigonia, 0, London},
    {area::kAntigonia, "Antigonia", gamefile::kAntigoniaRip, gamefile::kAntigoniaScreen, {1, 6},
     area::kCastle, walk::kAntigoniaStartRow, Antigonia},
    {area::kCastle, "Castle", gamefile::kCastleRip, gamefile::kCastleScreen, {4, 6},
     area::kWeirdTown, walk::kCastleStartRow, Castle},
    {area::kWeirdTown, "Weird town", gamefile::kWeirdTownRip, gamefile::kWeirdTownScreen, {6, 6},
     area::kDraculaLand, 0, WeirdTown},
    // A trek from the last area (after a retreat to the weird town) stays.
    {area::kDraculaLand, "Dracula's land", gamefile::kDraculaLandRip,
     gamefile::kDraculaLandScreen, {5, 11}, area::kDraculaLand, walk::kDraculaStartRow,
     DraculaRealm},
};
inline constexpr int kLastArea = static_cast<int>(std::size(kAreaRows));
// A player file that says an area past the last one still draws monsters.
inline constexpr MonsterRange kMonstersBeyondLastArea = {9, 10};

// The row of area n, with numbers outside 1 to kLastArea held to the ends.
constexpr const AreaRow& AreaRowFor(int number) {
  return kAreaRows[std::clamp(number, 1, kLastArea) - 1];
}

constexpr bool AreaRowsNumbered() {
  for (int i = 0; i < kLastArea; ++i)
    if (kAreaRows[i].number != i + 1) return false;
  return true;
}
static_assert(AreaRowsNumbered(), "area n must be row n - 1");
