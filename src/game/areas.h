// Calls London makes into the rest of the game: the shops, the fights and
// treks, the player menu and the wilderness areas.
#pragma once

#include <string>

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
// An inn's rest: full hit points for its price, asked first.
struct Inn {
  int price;
  const char* prompt;
  const char* turnedAway;  // to a caller without the price
  bool waitWhenTurnedAway;
  const char* rested;  // to a caller at full hit points, who pays nothing
};
void TravellersInn(const Inn& inn);
// Returns the upper-cased answer that left it (none of its own keys).
std::string PlayerMenu();
void Antigonia();
void Castle();
void WeirdTown();
void DraculaRealm();
