// The rules of the four shops as plain functions: what a purchase writes
// into strength and defence, what an old piece fetches, which item orders
// go through. The shops (shops.cpp) and the balance simulation share them.
#pragma once

#include <cstdint>

// strength = weapon number cubed; defence = (armour + shield) cubed.
int16_t EquipmentCube(int number);
// What the shop pays for an old weapon or armour: round(list price / 2.3).
int16_t SellBackPrice(int16_t listPrice);

// Items shop goods, in the order of items.dat.
namespace item {
enum : int { kTent = 1, kCompass, kHerbs, kGarlic, kKey, kPick, kHerb2s, kRope };
}
// The player field an item adds to, and whether the shop asks how many.
int ItemField(int item);
bool ItemAsksQuantity(int item);

enum class OrderVerdict {
  kAccepted,
  kAlreadyOwned,   // a tent or compass count of exactly 1
  kNotEnoughGold,  // cost above the gold owned
  kRefused,        // a quantity below 0, or a cost or count beyond 16 bits
};
// Settles an items order of quantity at price with count already owned
// and gold; on acceptance cost is what it takes from the gold.
OrderVerdict CheckItemOrder(int item, int quantity, int price, int count, int gold,
                            int32_t& cost);
