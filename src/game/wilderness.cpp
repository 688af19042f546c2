// The four areas beyond London. Until they are built, a notice.
#include "game/areas.h"
#include "game/console.h"

void Antigonia() { NotOpenYet("Antigonia"); }
void Castle() { NotOpenYet("The castle"); }
void WeirdTown() { NotOpenYet("The weird town"); }
void DraculaRealm() { NotOpenYet("The Dracula's land"); }
