// The walk's rules over plain cells, and the shipped castle rooms and the
// Dracula's land walked with those rules: start cells free, every room, the
// exit and the Dracula reachable, the Dracula only through a door.
#include "game/mapwalk.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "harness/mapwindow.h"
#include "platform/screen.h"

namespace {

// KeypadStep knows nothing of the window's edges; MoveMarker adds those. From 16,20 the key 7
// gives 15,19, while 5, 0 and letters give back the same cell.
TEST(MapWalkRules, KeypadMovesLikeANumericKeypad) {
  struct Case {
    char key;
    int dRow, dCol;
  } cases[] = {{'7', -1, -1}, {'8', -1, 0}, {'9', -1, 1}, {'4', 0, -1}, {'6', 0, 1},
               {'1', 1, -1},  {'2', 1, 0},  {'3', 1, 1},  {'5', 0, 0},  {'T', 0, 0},
               {'S', 0, 0},   {'0', 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(KeypadStep({16, 20}, c.key), (WalkPos{16 + c.dRow, 20 + c.dCol})) << c.key;
}

// The marker may stand in rows 13 to 20 and columns 4 to 51. Row and column are held back
// separately, so a diagonal against an edge slides along it: 9 from 13,20 cannot go up but still
// goes right, to 13,21.
TEST(MapWalkRules, MovesStayInsideTheMessageWindow) {
  struct Case {
    WalkPos from;
    char key;
    WalkPos to;
  } cases[] = {
      {{13, 4}, '7', {13, 4}},   {{13, 30}, '8', {13, 30}}, {{20, 51}, '3', {20, 51}},
      {{20, 10}, '2', {20, 10}}, {{17, 4}, '4', {17, 4}},   {{17, 51}, '6', {17, 51}},
      {{13, 51}, '9', {13, 51}}, {{20, 4}, '1', {20, 4}},   {{13, 20}, '9', {13, 21}},
      {{14, 4}, '7', {13, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoveMarker(c.from, c.key), c.to) << c.from.row << "," << c.from.col << " " << c.key;
}

// An arrow works only where there is a room to go to: 24 is plain floor in room 3, and 25 is plain
// floor in room 1. Characters without a meaning are free to walk on here, unlike in the Dracula's
// land.
TEST(MapWalkRules, CastleCellsByRoom) {
  struct Case {
    uint8_t ch;
    int room;
    CellEffect effect;
  } cases[] = {
      {176, 1, CellEffect::Blocked}, {176, 3, CellEffect::Blocked}, {16, 2, CellEffect::Exit},
      {24, 1, CellEffect::RoomUp},   {24, 2, CellEffect::RoomUp},   {24, 3, CellEffect::Free},
      {25, 1, CellEffect::Free},     {25, 2, CellEffect::RoomDown}, {25, 3, CellEffect::RoomDown},
      {' ', 1, CellEffect::Free},    {177, 1, CellEffect::Free},    {')', 2, CellEffect::Free},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CastleCell({c.ch, 7}, c.room), c.effect) << int(c.ch) << " room " << c.room;
  EXPECT_EQ(RoomAfter(CellEffect::RoomUp, 2), 3);
  EXPECT_EQ(RoomAfter(CellEffect::RoomDown, 2), 1);
  EXPECT_EQ(RoomAfter(CellEffect::Free, 2), 2);
}

// The attribute counts here as well as the character: 177 is the Dracula in attribute 1 and a wall
// in 9 or 0x11. A blank is free in whatever colour, the key matters at the door alone, and an
// unknown character blocks.
TEST(MapWalkRules, DraculaLandCells) {
  struct Case {
    MapCell cell;
    bool hasKey;
    CellEffect effect;
  } cases[] = {
      {{177, 1}, false, CellEffect::Dracula},  {{177, 9}, true, CellEffect::Blocked},
      {{177, 0x11}, true, CellEffect::Blocked}, {{')', 14}, false, CellEffect::NeedsKey},
      {{')', 14}, true, CellEffect::Free},     {{' ', 0}, false, CellEffect::Free},
      {{' ', 0x47}, false, CellEffect::Free},  {{'x', 1}, true, CellEffect::Blocked},
      {{176, 7}, true, CellEffect::Blocked},   {{1, 15}, true, CellEffect::Blocked},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DraculaCell(c.cell, c.hasKey), c.effect) << int(c.cell.ch) << "/" << int(c.cell.attr);
}

// An encounter is a roll that rounds to 3, so with evenly spread rolls about one step in nine
// meets something in the castle and one in six in the Dracula's land.
TEST(MapWalkRules, EncounterRollsRoundHalfToEven) {
  // Castle: round(1 + 9r) = 3; the Dracula's land: round(1 + 6r) = 3.
  EXPECT_FALSE(CastleEncounter(0.0));
  EXPECT_FALSE(CastleEncounter(0.16));  // 2.44
  EXPECT_TRUE(CastleEncounter(0.17));   // 2.53
  EXPECT_TRUE(CastleEncounter(0.27));   // 3.43
  EXPECT_FALSE(CastleEncounter(0.28));  // 3.52
  // 1 + 6 * 0.25 is exactly 2.5, a true tie. Rounding halves up would make it 3 and turn this step
  // into an encounter.
  EXPECT_FALSE(DraculaEncounter(0.25));  // 2.5 goes to 2
  EXPECT_TRUE(DraculaEncounter(0.26));
  EXPECT_TRUE(DraculaEncounter(0.41));   // 3.46
  EXPECT_FALSE(DraculaEncounter(0.42));  // 3.52
}

// The fewest keys through a walled room and up into a second room to its
// exit, and along a corridor through a door to the Dracula.
TEST(MapWalkRules, ShortestWalksToTheCastleExitAndTheDracula) {
  auto castle = [](int room, WalkPos p) -> MapCell {
    // The wall leaves a single gap, in the bottom row, so the straight way to the arrow is closed.
    if (room == 1 && p.col == 5 && p.row < walk::kBottom) return {walk::kWall, 7};
    if (room == 1 && p == WalkPos{17, 7}) return {walk::kUp, 7};
    // Changing rooms keeps the marker's place: the walk enters room 2 at 17,7 and needs two more
    // keys to reach column 9.
    if (room == 2 && p == WalkPos{17, 9}) return {walk::kExit, 7};
    return {};
  };
  // Down round the wall's end (3 keys), up to the arrow (3), on to the exit (2).
  EXPECT_EQ(ShortestCastleWalk(castle), 8);
  auto land = [](WalkPos p) -> MapCell {
    if (p.row != walk::kDraculaStartRow || p.col > 10) return {'#', 7};
    // The door costs one key like any other cell; the shortest walk is reckoned as if the caller
    // already had the key for it.
    if (p.col == 8) return {walk::kDoor, 7};
    if (p.col == 10) return {walk::kDracula, walk::kDraculaAttr};
    return {};
  };
  EXPECT_EQ(ShortestDraculaWalk(land), 6);
  // Nothing but walls: 0 stands for no way at all.
  EXPECT_EQ(ShortestDraculaWalk([](WalkPos) { return MapCell{'#', 7}; }), 0);
}

// --- the shipped maps ---------------------------------------------------------
ScreenModel Rendered(const std::string& screen) {
  const std::string bytes = harness::ShippedScreen(screen);
  EXPECT_FALSE(bytes.empty()) << screen;
  // rfind with position 0 tests the beginning alone, so the file must open with the save-cursor
  // sequence. These are EXPECTs because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(bytes.rfind("\x1b[s", 0), 0u) << screen << " goes out in one piece";
  return harness::MapWindow(bytes);
}

MapCell CellOf(const ScreenModel& m, WalkPos p) { return {m.at(p.row, p.col).ch, m.at(p.row, p.col).attr}; }

// The 5 is left out because it does not move the marker.
const char kKeys[] = "12346789";

TEST(ShippedMaps, AreaScreensStayInTheMessageWindow) {
  for (const char* screen : {"2.ans", "3a.ans", "3b.ans", "3c.ans", "4.ans", "5.ans"}) {
    ScreenModel m = Rendered(screen);
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        // One cell wider on each side than the area the marker can walk, rows 13 to 20 and columns
        // 4 to 51.
        bool inside = r >= 12 && r <= 21 && c >= 3 && c <= 52;
        if (!inside) {
          EXPECT_EQ(m.at(r, c), Cell{}) << screen << " paints " << r << "," << c;
        }
      }
    }
  }
}

TEST(ShippedMaps, CastleLeadsFromEveryRoomToTheExit) {
  ScreenModel rooms[3] = {Rendered("3a.ans"), Rendered("3b.ans"), Rendered("3c.ans")};
  const WalkPos start{walk::kCastleStartRow, walk::kStartCol};
  // The room is part of the state because the same row and column is a different cell in each
  // room. The ordering is there for std::set.
  struct State {
    int room;
    WalkPos pos;
    bool operator<(const State& o) const {
      return std::tie(room, pos.row, pos.col) < std::tie(o.room, o.pos.row, o.pos.col);
    }
  };
  for (int room = 1; room <= 3; ++room)
    EXPECT_EQ(CastleCell(CellOf(rooms[room - 1], start), room), CellEffect::Free) << room;
  // From the start of each room (a walk after "Q" starts there) every room
  // and the exit are reached.
  for (int first = 1; first <= 3; ++first) {
    std::set<State> seen{{first, start}};
    std::vector<State> todo{{first, start}};
    std::set<int> roomsSeen{first};
    bool exit = false;
    while (!todo.empty()) {
      // Taken from the back, so the search goes deep first. That is enough for asking what can be
      // reached, but it would not give shortest ways.
      State s = todo.back();
      todo.pop_back();
      for (char key : std::string(kKeys)) {
        WalkPos to = MoveMarker(s.pos, key);
        CellEffect e = CastleCell(CellOf(rooms[s.room - 1], to), s.room);
        if (e == CellEffect::Blocked) continue;
        if (e == CellEffect::Exit) exit = true;
        State next{RoomAfter(e, s.room), to};
        if (next.room != s.room) {
          // Arriving on a wall or on another arrow would leave the caller stuck or send them on at
          // once, so the cell at the same place in the new room must be plain floor.
          EXPECT_EQ(CastleCell(CellOf(rooms[next.room - 1], to), next.room), CellEffect::Free)
              << "arriving in room " << next.room << " at " << to.row << "," << to.col;
        }
        roomsSeen.insert(next.room);
        // Each state is queued once, which ends the search after at most 3 rooms * 8 rows * 48
        // columns = 1152 states. A key held back by the edge gives a state already seen, and the
        // exit is not walked on from.
        if (e != CellEffect::Exit && seen.insert(next).second) todo.push_back(next);
      }
    }
    EXPECT_TRUE(exit) << "from room " << first;
    EXPECT_EQ(roomsSeen.size(), 3u) << "from room " << first;
  }
}

// Whether the Dracula's cell is reached from the start with or without a key.
bool DraculaReached(const ScreenModel& land, bool hasKey) {
  const WalkPos start{walk::kDraculaStartRow, walk::kStartCol};
  std::set<std::pair<int, int>> seen{{start.row, start.col}};
  std::vector<WalkPos> todo{start};
  while (!todo.empty()) {
    WalkPos p = todo.back();
    todo.pop_back();
    for (char key : std::string(kKeys)) {
      WalkPos to = MoveMarker(p, key);
      CellEffect e = DraculaCell(CellOf(land, to), hasKey);
      if (e == CellEffect::Dracula) return true;
      if (e == CellEffect::Free && seen.insert({to.row, to.col}).second) todo.push_back(to);
    }
  }
  return false;
}

TEST(ShippedMaps, TheDraculaIsReachedOnlyThroughADoor) {
  ScreenModel land = Rendered("5.ans");
  EXPECT_EQ(CellOf(land, {walk::kDraculaStartRow, walk::kStartCol}).ch, walk::kBlank);
  EXPECT_TRUE(DraculaReached(land, true));
  // The important half of the pair: a gap in the walls would let a caller without the key in, and
  // the walk with the key would not notice.
  EXPECT_FALSE(DraculaReached(land, false));
}

// The balance simulation walks these maps by their shortest ways; both are
// long walks with many encounters.
TEST(ShippedMaps, ShortestWalksAreLong) {
  ScreenModel rooms[3] = {Rendered("3a.ans"), Rendered("3b.ans"), Rendered("3c.ans")};
  ScreenModel land = Rendered("5.ans");
  EXPECT_GE(ShortestCastleWalk([&](int room, WalkPos p) { return CellOf(rooms[room - 1], p); }), 40);
  // The bound also catches a map with no way through, since that gives 0.
  EXPECT_GE(ShortestDraculaWalk([&](WalkPos p) { return CellOf(land, p); }), 40);
}

}  // namespace
