// The map walk's rules as plain functions over cells: keypad steps, the
// window clamp, what each area's map characters mean, the shortest walks
// through the castle and the Dracula's land, the encounter rolls.
// The walk itself (wilderness.cpp) reads cells off the caller's screen and
// applies these.
#pragma once

#include <cstdint>
#include <functional>

namespace walk {
// The marker stays inside the message window's interior.
constexpr int kTop = 13, kBottom = 20, kLeft = 4, kRight = 51;
constexpr int kStartCol = 4;
constexpr int kAntigoniaStartRow = 19, kCastleStartRow = 17, kDraculaStartRow = 16;

// Code page 437 characters the maps are drawn with.
constexpr uint8_t kMarker = 1;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kWall = 176;      // light shade: castle wall
constexpr uint8_t kExit = 16;       // right-pointing triangle: castle exit
constexpr uint8_t kUp = 24;         // up arrow: room 1 to 2, 2 to 3
constexpr uint8_t kDown = 25;       // down arrow: room 3 to 2, 2 to 1
constexpr uint8_t kDoor = ')';      // Dracula's land: needs a key
constexpr uint8_t kDracula = 177;   // medium shade ...
constexpr uint8_t kDraculaAttr = 1;  // ... in blue on black
constexpr uint8_t kMarkerAttr = 15;
}  // namespace walk

struct MapCell {
  uint8_t ch = walk::kBlank;
  uint8_t attr = 0;  // foreground + 16 x background (+128 blinking)
  bool operator==(const MapCell&) const = default;
};

struct WalkPos {
  int row = 0, col = 0;
  bool operator==(const WalkPos&) const = default;
};

// The numeric keypad: "7" up-left ... "3" down-right; any other key stays.
WalkPos KeypadStep(WalkPos from, char key);
// Column 52 -> 51, 3 -> 4, row 21 -> 20, 12 -> 13 (one step out is all a
// key can do).
WalkPos ClampToWindow(WalkPos p);
// The marker's next cell for a key: the step, then the clamp.
WalkPos MoveMarker(WalkPos from, char key);

// What the cell the marker moved onto does.
enum class CellEffect { Free, Blocked, Exit, RoomUp, RoomDown, Dracula, NeedsKey };

// Castle room 1-3: walls block, the exit leaves, an arrow changes rooms
// where it leads somewhere (an arrow in another room is floor).
CellEffect CastleCell(MapCell cell, int room);
// The room an arrow leads to.
int RoomAfter(CellEffect effect, int room);
// The Dracula's land: only blanks are floor; a door needs a key; the
// Dracula's own cell starts the last fight.
CellEffect DraculaCell(MapCell cell, bool hasKey);

// The fewest keys from a walk's start to its end, over maps given cell by
// cell: the castle from room 1 to its exit, the Dracula's land (with the
// key) to the Dracula's cell. Every key of the way but the last is followed
// by an encounter roll. 0 when no way leads there.
int ShortestCastleWalk(const std::function<MapCell(int room, WalkPos)>& cellAt);
int ShortestDraculaWalk(const std::function<MapCell(WalkPos)>& cellAt);

// Encounter rolls over one uniform [0, 1) number, rounded half to even:
// round(1 + 9r) = 3 in the castle, round(1 + 6r) = 3 in the Dracula's land.
bool CastleEncounter(double r);
bool DraculaEncounter(double r);

// A cell's attribute split for redrawing it.
inline int AttrForeground(uint8_t attr) { return attr & 0x0F; }
inline int AttrBackground(uint8_t attr) { return (attr >> 4) & 0x07; }
inline int AttrBlink(uint8_t attr) { return (attr & 0x80) ? 1 : 0; }
