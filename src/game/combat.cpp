// Fights, forest visits and treks. Until they are built, a notice.
#include "game/areas.h"
#include "game/console.h"

void ForestSearch(int, int) { NotOpenYet("The forest"); }
void Trek(int) { NotOpenYet("The road out of London"); }
