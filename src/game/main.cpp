// Morrowvane's entry: the door frame around the game.
#include "door/exit.h"
#include "game/mainflow.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  FilesKeepOthersOut();
  return RunDoor(argc, argv, PlayMorrowvane);
}
