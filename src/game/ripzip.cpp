// The RIP package offer. Until the package is built, a RIP caller without
// the game's RIP files is sent each scene from the host as it comes.
#include "game/mainflow.h"

void OfferRipPackage() {}
