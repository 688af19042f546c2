// A caller's walk through the game for tests that need a whole session:
// past the terminal questions, the title and the new-player questions to
// London's menu, and out with Q.
#pragma once

#include "harness/harness.h"

namespace harness {

// Answers each prompt of the way as it appears on the caller's line ("n" to
// RipTerm, a key at the title, "y" to the alias, "n" to the instructions,
// Enter at the pause) and presses Q at London's "Your selection: ". Returns
// true once Q is sent; false when the door ended first (an entry that ends
// by itself) or the time ran out. The door is left to end; call Wait.
bool PlayToLondonAndQuit(DoorRun& door, int timeoutMs = kDefaultTimeoutMs);

}  // namespace harness
