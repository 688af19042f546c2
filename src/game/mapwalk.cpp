// The map walk's rules: pure functions, no screen and no input.
#include "game/mapwalk.h"

#include <cmath>
#include <map>
#include <queue>
#include <tuple>

WalkPos KeypadStep(WalkPos from, char key) {
  switch (key) {
    case '7': return {from.row - 1, from.col - 1};
    case '8': return {from.row - 1, from.col};
    case '9': return {from.row - 1, from.col + 1};
    case '4': return {from.row, from.col - 1};
    case '6': return {from.row, from.col + 1};
    case '1': return {from.row + 1, from.col - 1};
    case '2': return {from.row + 1, from.col};
    case '3': return {from.row + 1, from.col + 1};
    default: return from;
  }
}

WalkPos ClampToWindow(WalkPos p) {
  if (p.col > walk::kRight) p.col = walk::kRight;
  if (p.col < walk::kLeft) p.col = walk::kLeft;
  if (p.row > walk::kBottom) p.row = walk::kBottom;
  if (p.row < walk::kTop) p.row = walk::kTop;
  return p;
}

WalkPos MoveMarker(WalkPos from, char key) { return ClampToWindow(KeypadStep(from, key)); }

CellEffect CastleCell(MapCell cell, int room) {
  switch (cell.ch) {
    case walk::kWall: return CellEffect::Blocked;
    case walk::kExit: return CellEffect::Exit;
    case walk::kUp: return room == 1 || room == 2 ? CellEffect::RoomUp : CellEffect::Free;
    case walk::kDown: return room == 2 || room == 3 ? CellEffect::RoomDown : CellEffect::Free;
    default: return CellEffect::Free;
  }
}

int RoomAfter(CellEffect effect, int room) {
  if (effect == CellEffect::RoomUp) return room + 1;
  if (effect == CellEffect::RoomDown) return room - 1;
  return room;
}

CellEffect DraculaCell(MapCell cell, bool hasKey) {
  if (cell.ch == walk::kDracula && cell.attr == walk::kDraculaAttr) return CellEffect::Dracula;
  if (cell.ch == walk::kDoor) return hasKey ? CellEffect::Free : CellEffect::NeedsKey;
  return cell.ch == walk::kBlank ? CellEffect::Free : CellEffect::Blocked;
}

bool CastleEncounter(double r) { return std::nearbyint(1 + 9 * r) == 3; }
bool DraculaEncounter(double r) { return std::nearbyint(1 + 6 * r) == 3; }

namespace {
constexpr char kKeypadKeys[] = "12346789";

// Breadth first over (room, cell); `step` says where a key leads: the next
// room, or 0 when blocked, -1 when the walk ends there.
template <typename Step>
int ShortestWalk(int room, WalkPos start, Step step) {
  std::map<std::tuple<int, int, int>, int> keys{{{room, start.row, start.col}, 0}};
  std::queue<std::tuple<int, int, int>> todo;
  todo.push({room, start.row, start.col});
  while (!todo.empty()) {
    auto [r, row, col] = todo.front();
    todo.pop();
    const int sofar = keys[{r, row, col}];
    for (const char* k = kKeypadKeys; *k != 0; ++k) {
      WalkPos to = MoveMarker({row, col}, *k);
      int next = step(r, to);
      if (next == -1) return sofar + 1;
      if (next > 0 && keys.emplace(std::make_tuple(next, to.row, to.col), sofar + 1).second)
        todo.push({next, to.row, to.col});
    }
  }
  return 0;
}
}  // namespace

int ShortestCastleWalk(const std::function<MapCell(int room, WalkPos)>& cellAt) {
  return ShortestWalk(1, {walk::kCastleStartRow, walk::kStartCol}, [&](int room, WalkPos to) {
    CellEffect e = CastleCell(cellAt(room, to), room);
    if (e == CellEffect::Blocked) return 0;
    if (e == CellEffect::Exit) return -1;
    return RoomAfter(e, room);
  });
}

int ShortestDraculaWalk(const std::function<MapCell(WalkPos)>& cellAt) {
  return ShortestWalk(1, {walk::kDraculaStartRow, walk::kStartCol}, [&](int, WalkPos to) {
    CellEffect e = DraculaCell(cellAt(to), true);
    if (e == CellEffect::Dracula) return -1;
    return e == CellEffect::Free ? 1 : 0;
  });
}
