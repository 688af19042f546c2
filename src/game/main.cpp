// Morrowvane's entry: the door frame around the game.
#include "door/exit.h"
#include "game/mainflow.h"

int main(int argc, char** argv) { return RunDoor(argc, argv, PlayMorrowvane); }
