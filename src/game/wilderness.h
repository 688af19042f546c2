// The quest beyond London: Antigonia, the castle, the weird town and the
// Dracula's land (declared in areas.h), and the map walk they share.
#pragma once

#include "game/mapwalk.h"

// Each walk by its area's number (the area table holds where it starts).
enum class WalkArea { Antigonia = 2, Castle = 3, DraculaLand = 5 };
enum class WalkEnd { Quit, LeftArea };

// One walk over the map drawn in the message window, from the area's start
// cell. `room` is the castle's room (1-3), kept across walks of one visit.
WalkEnd MapWalk(WalkArea area, int& room);
// Where the walk reads its map: what the caller's screen shows while there
// is a line (whether or not the sysop's display is on), else the local one.
MapCell MapCellAt(WalkPos p);
