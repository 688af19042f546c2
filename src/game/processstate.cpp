// The one reset of the process-wide state (see processstate.h).
#include "game/processstate.h"

#include "door/session.h"
#include "game/player.h"
#include "game/statusscreen.h"

void ResetProcessState() {
  ResetDoorState();
  gameState = GameState{};
  SetAreaPicture("");
}
