// The game's entry, run inside the door's frame.
#pragma once

void GameMain();
