// The game's entry for now: starts the door, greets the caller and sends
// them back to the board. The real game replaces the middle part.
#include "game/game.h"

#include "door/display/display.h"
#include "door/exit.h"
#include "door/session.h"
#include "door/startup.h"

void GameMain() {
  session.programName = "Morrowvane";
  session.programVersion = "    v2.00";
  DoorStartup();
  ClearScreen(0);
  DetectAnsi();
  DisplayText("Welcome to {Morrowvane{, @" + session.userName + "@!", 7, 0, 0, 0, 0, 0, 1, 0, 0, 1);
  ExitDoor("Y");
}
