// Placeholder until this module is written; every operation is a no-op.
#include "game/game.h"

#include "door/exit.h"

void GameMain() { ExitDoor("Y"); }
