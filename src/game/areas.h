// Calls London makes into the rest of the game: the shops, the fights and
// treks, the player menu and the wilderness areas.
#pragma once

void WeaponsShop();
void ArmourShop();
void ShieldsShop();
void ItemsShop();
void ForestSearch(int mode, int areaScreen);
void Trek(int days);
void PlayerMenu();
void Antigonia();
void Castle();
void WeirdTown();
void DraculaRealm();
