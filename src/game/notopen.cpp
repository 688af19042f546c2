// The parts of the realm that are still being built answer with a notice
// and send the player back where they came from.
#include "game/areas.h"
#include "game/mainflow.h"
#include "game/console.h"

namespace {
void NotOpenYet(const char* what) {
  ClearMenuArea();
  PrintText(what, 14, 3, 3);
  PrintText("is not open yet. Come back another day!", 14, 4, 3);
  PrintText("Press a key...", 4, 6, 3);
  WaitForKey();
}
}  // namespace

void WeaponsShop() { NotOpenYet("The weapons shop"); }
void ArmourShop() { NotOpenYet("The armour shop"); }
void ShieldsShop() { NotOpenYet("The shields shop"); }
void ItemsShop() { NotOpenYet("The items shop"); }
void ForestSearch(int, int) { NotOpenYet("The forest"); }
void Trek(int) { NotOpenYet("The road out of London"); }
void PlayerMenu() { NotOpenYet("The player menu"); }
void Antigonia() { NotOpenYet("Antigonia"); }
void Castle() { NotOpenYet("The castle"); }
void WeirdTown() { NotOpenYet("The weird town"); }
void DraculaRealm() { NotOpenYet("The Dracula's land"); }

// Until the package is built, a RIP caller without the game's RIP files is
// sent each scene from the host as it comes.
void OfferRipPackage() {}
