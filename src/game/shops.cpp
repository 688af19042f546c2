// The four shops: list the goods of their data file, ask for a number and
// settle it in the player file. Weapons, armour and shields are left after
// one settled or refused purchase; the items shop stays open until "Q".
#include "game/shops.h"

#include <cmath>
#include <string>
#include <vector>

#include "door/display/display.h"
#include "door/input.h"
#include "door/prompts.h"
#include "door/session.h"
#include "game/areas.h"
#include "game/console.h"
#include "game/datafiles.h"
#include "game/player.h"
#include "game/progress.h"
#include "platform/text.h"

int16_t EquipmentCube(int number) {
  return SaturatedAdd(number * number * number, 0);
}

int16_t SellBackPrice(int16_t listPrice) {
  return static_cast<int16_t>(std::nearbyint(static_cast<float>(listPrice) / 2.3f));
}

namespace {
struct ItemRule {
  int field;
  bool asksQuantity;
  bool onlyOne;  // refused while the count is exactly 1
};
constexpr ItemRule kItems[] = {
    {field::kHasTent, false, true}, {field::kHasCompass, false, true},
    {field::kHerbs, true, false},   {field::kGarlic, false, false},
    {field::kHasKey, false, false}, {field::kHasPick, false, false},
    {field::kHerb2s, true, false},  {field::kHasRope, false, false},
};
}  // namespace

int ItemField(int item) { return kItems[item - 1].field; }
bool ItemAsksQuantity(int item) { return kItems[item - 1].asksQuantity; }

OrderVerdict CheckItemOrder(int item, int quantity, int price, int count, int gold,
                            int32_t& cost) {
  cost = static_cast<int32_t>(price) * quantity;
  // Refused rather than multiplied in 16 bits: a wrapped cost would sell
  // a thousand herbs for nothing, a negative one would pay the caller.
  if (quantity < 0 || cost < 0 || cost > INT16_MAX || count + quantity > INT16_MAX)
    return OrderVerdict::kRefused;
  if (kItems[item - 1].onlyOne && count == 1) return OrderVerdict::kAlreadyOwned;
  if (cost > gold) return OrderVerdict::kNotEnoughGold;
  return OrderVerdict::kAccepted;
}

namespace {
struct ShopKind {
  const char* title;
  int titleCol;
  const std::string& file;
  int goods;
  const char* prompt;
};

const ShopKind kWeapons{"Weapons Shop", 32, kWeaponsFile, kWeaponGoods,
                        "Your choice or Q to quit: "};
const ShopKind kArmour{"Armor Shop", 32, kArmourFile, kArmourGoods,
                       "Your choice or S for shields \xf9 Q to quit: "};
const ShopKind kShields{"Shields Shop", 32, kShieldsFile, kShieldGoods,
                        "Your choice or Q to quit: "};
const ShopKind kItemsKind{"Items Shop", 35, kItemsFile, kItemGoods, "Your choice or Q to quit: "};

int16_t ReadNumber(int record) {
  int16_t value;
  ReadNumberField(PlayerFilePath(), record, value);
  return value;
}

std::string ReadText(int record) {
  std::string value;
  ReadTextField(PlayerFilePath(), record, value);
  return value;
}

std::vector<ShopGoods> ShowList(const ShopKind& shop) {
  ClearScreen(0);
  PrintText(shop.title, 15, 1, shop.titleCol);
  PrintText(kShopHeader, 2, 3, 1);
  std::vector<ShopGoods> list = ReadShopList(shop.file, shop.goods);
  for (const ShopGoods& goods : list) PrintText(goods.line, 2, 0, 0);
  PrintText("", 0, 0, 0);
  return list;
}

// The choice prompt's answer, upper-cased.
std::string AskChoice(const ShopKind& shop) {
  return Upper(AskCaller({.maxLength = 2, .autoEnter = false, .timeout = 999,
                          .prompt = shop.prompt, .promptColour = 12, .echoColour = 14}));
}

void OutOfRange() { PrintText("Numbers only, within YOUR range!", 15, 0, 0); }

// What the choice prompt's answer asks for.
enum class Choice { kQuit, kShields, kAgain, kGoods, kOutOfRange };
Choice ReadChoice(const std::string& answer, const ShopKind& shop, bool emptyAsksAgain,
                  bool offersShields, int& number) {
  if (answer == "Q") {
    // The quit is not left behind as the session's last answer.
    session.answer.clear();
    return Choice::kQuit;
  }
  if (offersShields && answer == "S") return Choice::kShields;
  if (emptyAsksAgain && answer.empty()) return Choice::kAgain;
  number = TextToInt(answer);
  return number >= 1 && number <= shop.goods ? Choice::kGoods : Choice::kOutOfRange;
}

void Refuse(const std::string& text, int colour) {
  PrintText(text, colour, 21, 25);
  WaitForKey();
}

int16_t ListPrice(const std::vector<ShopGoods>& list, int number) {
  // A damaged number in the player file fetches nothing.
  return number >= 1 && number <= static_cast<int>(list.size()) ? list[number - 1].price : 0;
}

// The weapons and armour shops: one settled or refused purchase. A row says
// all that tells them apart.
struct EquipmentShop {
  const ShopKind& kind;
  int pieceRecord;         // the number of the piece in use
  int figureRecord;        // the figure the piece sets
  const char* piece;       // as the texts name it
  const char* figureName;
  // "S" leads to the shields shop, and an empty answer asks again.
  bool offersShields;
  // The defence comes of armour and shield together.
  bool countsShield;
  // The offer for the old piece: before and after its price.
  const char* sellBackBefore;
  const char* sellBackAfter;
};

const EquipmentShop kWeaponsShop{.kind = kWeapons,
                                 .pieceRecord = field::kWeaponNumber,
                                 .figureRecord = field::kStrength,
                                 .piece = "weapon",
                                 .figureName = "strength",
                                 .offersShields = false,
                                 .countsShield = false,
                                 .sellBackBefore = "I'll buy your old weapon for ",
                                 .sellBackAfter = ". "};
const EquipmentShop kArmourShop{.kind = kArmour,
                                .pieceRecord = field::kArmourNumber,
                                .figureRecord = field::kDefence,
                                .piece = "armor",
                                .figureName = "defence",
                                .offersShields = true,
                                .countsShield = true,
                                .sellBackBefore = "I'll buy your old armour for ",
                                .sellBackAfter = " GP. "};

void RunEquipmentShop(const EquipmentShop& shop) {
  const std::string noChange =
      std::string("That ") + shop.piece + " would not change your " + shop.figureName + "!";
  for (;;) {
    std::vector<ShopGoods> list = ShowList(shop.kind);
    int number = 0;
    for (;;) {
      const Choice choice = ReadChoice(AskChoice(shop.kind), shop.kind, shop.offersShields,
                                       shop.offersShields, number);
      if (choice == Choice::kQuit) return;
      if (choice == Choice::kShields) {
        ShieldsShop();
        return;
      }
      if (choice == Choice::kAgain) continue;
      if (choice == Choice::kOutOfRange) break;

      // Read before the question, so that a damaged file stops the shop
      // where it always has; the sale is decided on them again below.
      const int owned = ReadNumber(shop.pieceRecord);
      const bool bought = HoldsBoughtPiece(PlayerFilePath(), shop.pieceRecord);
      const int shield = shop.countsShield ? ReadNumber(field::kShieldNumber) : 0;
      ReadNumber(field::kGold);
      const int16_t after = EquipmentCube(shield + number);
      // A purchase that changes nothing is not sold; the piece in use
      // keeps the offer and its answer below.
      if (!(bought && number == owned) && after == TextToInt(ReadText(shop.figureRecord))) {
        Refuse(noChange, 13);
        return;
      }
      // No money for an old piece the player never had.
      const int16_t sellBack = bought ? SellBackPrice(ListPrice(list, owned)) : 0;
      std::string offer =
          std::string("Your ") + shop.figureName + " becomes " + NumberToText(after) + ". ";
      if (bought) offer += shop.sellBackBefore + NumberToText(sellBack) + shop.sellBackAfter;
      const std::string agreed =
          AskCaller({.prompt = offer + "Agreed? (y/N): ", .promptColour = 12, .echoColour = 10});
      if (Upper(agreed) != "Y") continue;
      // Decided again on the file as it is now: another node on this player
      // may have spent the gold or bought a piece while the caller was asked.
      enum { kSold, kInUse, kNoChange, kTooDear } verdict = kSold;
      {
        PlayerChange change(PlayerFilePath());
        const int ownedNow = change.Number(shop.pieceRecord);
        const bool boughtNow = change.HoldsBoughtPiece(shop.pieceRecord);
        const int shieldNow = shop.countsShield ? change.Number(field::kShieldNumber) : 0;
        const int16_t goldNow = change.Number(field::kGold);
        const int16_t afterNow = EquipmentCube(shieldNow + number);
        const int16_t price = list[number - 1].price;
        if (boughtNow && number == ownedNow) {
          verdict = kInUse;
        } else if (afterNow == TextToInt(change.Text(shop.figureRecord))) {
          verdict = kNoChange;
        } else if (price > goldNow) {
          verdict = kTooDear;
        } else {
          const int16_t sellBackNow = boughtNow ? SellBackPrice(ListPrice(list, ownedNow)) : 0;
          gameState.gold = SaturatedAdd(goldNow + sellBackNow, -price);
          change.SetNumber(shop.pieceRecord, static_cast<int16_t>(number));
          change.SetText(shop.figureRecord, NumberToText(afterNow));
          change.SetNumber(field::kGold, gameState.gold);
          change.Commit();
        }
      }
      if (verdict == kInUse)
        Refuse(std::string("You are already using that ") + shop.piece + "!!", 14);
      if (verdict == kNoChange) Refuse(noChange, 13);
      if (verdict == kTooDear)
        Refuse(std::string("Your gold is in lack for that ") + shop.piece + "!", 13);
      return;
    }
    OutOfRange();
  }
}
}  // namespace

void WeaponsShop() { RunEquipmentShop(kWeaponsShop); }

void ArmourShop() { RunEquipmentShop(kArmourShop); }

void ShieldsShop() {
  for (;;) {
    std::vector<ShopGoods> list = ShowList(kShields);
    int number = 0;
    Choice choice;
    do {
      choice = ReadChoice(AskChoice(kShields), kShields, true, false, number);
    } while (choice == Choice::kAgain);
    if (choice == Choice::kQuit) return;
    if (choice == Choice::kOutOfRange) {
      OutOfRange();
      continue;
    }
    // The shield shop asks no question before it takes the gold: a shield
    // that would not raise the defence is not sold.
    enum { kSold, kNoGain, kTooDear } verdict = kSold;
    {
      PlayerChange change(PlayerFilePath());
      const int armour = change.Number(field::kArmourNumber);
      const int16_t gold = change.Number(field::kGold);
      const int16_t price = list[number - 1].price;
      const int16_t after = EquipmentCube(armour + number);
      if (after <= TextToInt(change.Text(field::kDefence))) {
        verdict = kNoGain;
      } else if (price > gold) {
        verdict = kTooDear;
      } else {
        gameState.gold = SaturatedAdd(gold, -price);
        change.SetNumber(field::kShieldNumber, static_cast<int16_t>(number));
        change.SetText(field::kDefence, NumberToText(after));
        change.SetNumber(field::kGold, gameState.gold);
        change.Commit();
      }
    }
    if (verdict == kNoGain) Refuse("That shield would not better your defence!", 13);
    if (verdict == kTooDear) Refuse("Your gold is in lack for that shield!", 13);
    return;
  }
}

void ItemsShop() {
  for (;;) {
    std::vector<ShopGoods> list = ShowList(kItemsKind);
    int number = 0;
    const Choice choice = ReadChoice(AskChoice(kItemsKind), kItemsKind, false, false, number);
    if (choice == Choice::kQuit) return;
    if (choice == Choice::kOutOfRange) {
      OutOfRange();
      WaitForKey();
      continue;
    }
    int quantity = 1;
    if (ItemAsksQuantity(number)) {
      quantity = TextToInt(AskCaller({.maxLength = 4, .autoEnter = false,
                                      .prompt = "How many of those would thee prefer? ",
                                      .promptColour = 11, .echoColour = 15}));
    }
    const int itemField = ItemField(number);
    int16_t newCount = 0;
    OrderVerdict verdict;
    {
      PlayerChange change(PlayerFilePath());
      const int16_t count = change.Number(itemField);
      const int16_t gold = change.Number(field::kGold);
      int32_t cost = 0;
      verdict = CheckItemOrder(number, quantity, list[number - 1].price, count, gold, cost);
      if (verdict == OrderVerdict::kAccepted) {
        newCount = static_cast<int16_t>(count + quantity);
        change.SetNumber(itemField, newCount);
        gameState.gold = static_cast<int16_t>(gold - cost);
        change.SetNumber(field::kGold, gameState.gold);
        change.Commit();
      }
    }
    switch (verdict) {
      case OrderVerdict::kRefused:
        PrintText("The shopkeeper will not take an order like that!", 15, 0, 0);
        WaitForKey();
        continue;
      case OrderVerdict::kAlreadyOwned:
        PrintText(number == item::kTent ? "You already have a tent." : "You already have a compass.",
                  15, 0, 0);
        // The town redraws its screen at once: without the wait the
        // caller would never see why.
        WaitForKey();
        return;
      case OrderVerdict::kNotEnoughGold:
        Refuse("Your gold is in lack for that order!", 13);
        return;
      case OrderVerdict::kAccepted:
        break;
    }
    if (itemField == field::kHasCompass) gameState.hasCompass = newCount;
    PrintText("You now have " + NumberToText(newCount) + " of that item.", 15, 0, 0);
    PressEnter();
    PrintText("", 0, 0, 0);
  }
}
