// The four shops. Until they are built, a notice.
#include "game/areas.h"
#include "game/console.h"

void WeaponsShop() { NotOpenYet("The weapons shop"); }
void ArmourShop() { NotOpenYet("The armour shop"); }
void ShieldsShop() { NotOpenYet("The shields shop"); }
void ItemsShop() { NotOpenYet("The items shop"); }
