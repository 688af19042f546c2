// Calls London makes into the rest of the game: the shops, the fights and
// treks, the player menu and the wilderness areas.
#pragma once

void WeaponsShop();
void ArmourShop();
void ShieldsShop();
void ItemsShop();
// A forest visit from area's menu, its picture drawn again afterwards.
void ForestVisit(int area);
// One fight met on a map walk; the walk's map is drawn again whole.
void WalkEncounter(const char* mapScreen);
// The last fight: it ends the call in death or victory.
void DraculaFight();
void Trek(int days);
void PlayerMenu();
void Antigonia();
void Castle();
void WeirdTown();
void DraculaRealm();
