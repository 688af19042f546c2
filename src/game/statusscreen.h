// The status screen: the frame picture (screens\status.ans) with the
// player's figures in the panel on the right and the compass rose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct PlayerValues;

// The full redraw: frame, the area's picture in the message window (the
// last one SetAreaPicture named) and the panel.
void RefreshStatus();
void SetAreaPicture(std::string_view path);
// For a caller that has just loaded the player: the panel shows `loaded`
// while nothing has waited since (ClockWaitCount() still waitsAtLoad), and
// the player file read afresh otherwise.
void RefreshStatus(const PlayerValues& loaded, uint64_t waitsAtLoad);
void UpdateStatusPanel();
// The panel's figures (the texts of `player`) and, at the frame's bottom
// edge, the notice of a missing compass.
void DrawStatusPanel(const PlayerValues& player);
void CompassRose(bool hasCompass);
