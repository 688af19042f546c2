// Every mutable process-wide record of the door and the game, and the one
// reset that puts them back to how a fresh process starts: what a test
// fixture calls before each test. The list, with each record's owner and
// why it stays global, is in docs/CODE-MAP.md, "Process-wide state".
#pragma once

// The door's state (ResetDoorState: session, runtime, the input queue, the
// clock, the random generator, the local screen and keyboard, the file
// caches) and the game's (gameState, the message window's picture).
void ResetProcessState();
