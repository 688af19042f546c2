// The process-wide records (see session.h).
#include "door/session.h"

DoorSession session;
DoorRuntime runtime;
