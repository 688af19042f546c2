// Morrowvane's entry: the door frame around the game.
#include "door/exit.h"
#include "game/game.h"

int main(int argc, char** argv) { return RunDoor(argc, argv, GameMain); }
