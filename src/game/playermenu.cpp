// The player menu. Until it is built, a notice.
#include "game/areas.h"
#include "game/console.h"

void PlayerMenu() { NotOpenYet("The player menu"); }
