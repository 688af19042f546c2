// The process-wide records (see session.h) and their one reset.
#include "door/session.h"

#include "door/exit.h"
#include "door/input.h"
#include "door/status.h"
#include "door/watch.h"
#include "dropfile/convert.h"
#include "platform/callerglyphs.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/random.h"

DoorSession session;
DoorRuntime runtime;

void ResetDoorState() {
  // This blanks programName and programVersion too, which the game sets before start-up, so they
  // must be set again after a reset.
  session = DoorSession{};
  runtime = DoorRuntime{};
  ResetInputState();
  ResetExitState();
  ResetWatchState();
  ClockUseReal();
  RandomReset();
  SetCallerGlyphs(CallerGlyphs::Cp437);
  FilesResetState();
  LocalScreenReset();
  ForgetDropLineEnds();
  // RunDoor makes the same call before its entry; here it covers code that runs after a reset
  // without RunDoor.
  HandOverChores();
}
