#include "game/shops.h"

#include "combat_testing.h"
#include "game/areas.h"
#include "game/datafiles.h"
#include "game/records.h"
#include "harness/harness.h"
#include "platform/error.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "door/input.h"

namespace {
using combattest::PlayerTest;
using gametest::ScriptedCaller;
using gametest::Step;

TEST(ShopRules, CubesAndSellBackPrices) {
  EXPECT_EQ(EquipmentCube(1), 1);
  EXPECT_EQ(EquipmentCube(3 + 2), 125);
  EXPECT_EQ(EquipmentCube(16), 4096);
  EXPECT_EQ(EquipmentCube(40), 32767);  // held at the end of the range
  EXPECT_EQ(SellBackPrice(20), 9);      // 8.70
  EXPECT_EQ(SellBackPrice(23), 10);
  EXPECT_EQ(SellBackPrice(0), 0);
}

TEST(ShopRules, ItemOrders) {
  struct Case {
    int item, quantity, price, count, gold;
    OrderVerdict verdict;
    int32_t cost;
  } cases[] = {
      {item::kCompass, 1, 150, 0, 150, OrderVerdict::kAccepted, 150},
      {item::kCompass, 1, 150, 1, 900, OrderVerdict::kAlreadyOwned, 150},
      {item::kCompass, 1, 150, 2, 900, OrderVerdict::kAccepted, 150},  // only exactly 1
      {item::kTent, 1, 200, 1, 900, OrderVerdict::kAlreadyOwned, 200},
      {item::kGarlic, 1, 40, 1, 900, OrderVerdict::kAccepted, 40},
      {item::kHerbs, 0, 20, 3, 0, OrderVerdict::kAccepted, 0},
      {item::kHerbs, 5, 20, 0, 99, OrderVerdict::kNotEnoughGold, 100},
      {item::kHerbs, -5, 20, 10, 900, OrderVerdict::kRefused, -100},  // would pay the caller
      {item::kHerb2s, 9999, 45, 0, 32767, OrderVerdict::kRefused, 449955},  // wraps in 16 bits
      {item::kHerbs, 10, 0, 32760, 900, OrderVerdict::kRefused, 0},  // count past 32767
  };
  for (const Case& c : cases) {
    int32_t cost = -1;
    EXPECT_EQ(CheckItemOrder(c.item, c.quantity, c.price, c.count, c.gold, cost), c.verdict)
        << c.item << " x " << c.quantity;
    EXPECT_EQ(cost, c.cost) << c.item << " x " << c.quantity;
  }
}

class ShopTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    ClockSetTest(ClockNow(), 3000);  // the choice prompt has a time-out of its own
  }
  std::string Play(void (*shop)(), std::vector<Step> steps, bool allSteps = true) {
    ScriptedCaller caller(callerFd_, steps);
    shop();
    std::string seen = caller.Finish();
    if (allSteps) {
      EXPECT_EQ(caller.stepsDone(), steps.size());
    }
    return seen;
  }
  int16_t Price(const std::string& file, int goods) { return ReadShopGoods(file, goods).price; }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(ShopTest, WeaponBoughtWithTheOldOneSoldBack) {
  Set(field::kWeaponNumber, 1);
  std::string seen = Play(WeaponsShop, {{"Q to quit: ", "3\r"}, {"(y/N): ", "y"}});
  const int sellBack = SellBackPrice(Price(kWeaponsFile, 1));
  EXPECT_NE(seen.find("Your strength becomes 27. I'll buy your old weapon for " +
                      std::to_string(sellBack) + ". Agreed? (y/N): "),
            std::string::npos);
  EXPECT_EQ(Number(field::kWeaponNumber), 3);
  EXPECT_EQ(Text(field::kStrength), "27");
  EXPECT_EQ(Number(field::kGold), 250 + sellBack - Price(kWeaponsFile, 3));
  EXPECT_EQ(gameState.gold, Number(field::kGold));
}

// What the piece makes of the figure is said before "Agreed?"; a new
// player, who has no weapon or armour (the "0" of his file reads as 1), is
// offered nothing for them, uses none, and pays the list price.
TEST_F(ShopTest, NewPlayerIsToldTheFigureAndOfferedNothingForPiecesHeNeverHad) {
  std::string seen = Play(WeaponsShop, {{"Q to quit: ", "1\r"}, {"(y/N): ", "y"}});
  EXPECT_NE(seen.find("Your strength becomes 1. Agreed? (y/N): "), std::string::npos);
  EXPECT_EQ(seen.find("old weapon"), std::string::npos);
  EXPECT_EQ(Text(field::kStrength), "1");
  EXPECT_EQ(Number(field::kGold), 250 - Price(kWeaponsFile, 1));
  Set(field::kGold, 250);
  seen = Play(ArmourShop, {{"Q to quit: ", "2\r"}, {"(y/N): ", "y"}});
  EXPECT_NE(seen.find("Your defence becomes 27. Agreed? (y/N): "), std::string::npos);
  EXPECT_EQ(seen.find("old armour"), std::string::npos);
  EXPECT_EQ(Text(field::kDefence), "27");
  EXPECT_EQ(Number(field::kGold), 250 - Price(kArmourFile, 2));
  // Owned now: the next offer names it, with its price.
  seen = Play(ArmourShop, {{"Q to quit: ", "1\r"}, {"(y/N): ", "n"}, {"Q to quit: ", "Q\r"}});
  EXPECT_NE(seen.find("Your defence becomes 8. I'll buy your old armour for " +
                      std::to_string(SellBackPrice(Price(kArmourFile, 2))) +
                      " GP. Agreed? (y/N): "),
            std::string::npos);
}

// A piece that leaves its figure where it is buys nothing: refused in so
// many words, and no gold taken. The shield shop, which asks nothing
// before it takes the gold, sells no shield that lowers the defence either.
TEST_F(ShopTest, PieceThatBuysNothingIsRefusedAndCostsNothing) {
  struct Case {
    const char* what;
    void (*shop)();
    int16_t weapon, armour, shield;
    const char *strength, *defence, *choice, *refusal;
  } cases[] = {
      // The Wooden Buckler after armour 2: (2 + 1) cubed before and after.
      {"buckler", ShieldsShop, 0, 2, 0, "0", "27", "1\r",
       "That shield would not better your defence!"},
      {"smaller shield", ShieldsShop, 0, 1, 4, "0", "125", "2\r",
       "That shield would not better your defence!"},
      // Kellie's made the strength 8: weapon 2 would give 8 again.
      {"weapon", WeaponsShop, 1, 0, 0, "8", "0", "2\r",
       "That weapon would not change your strength!"},
      {"armour", ArmourShop, 0, 1, 2, "0", "64", "2\r",
       "That armor would not change your defence!"},
  };
  for (const Case& c : cases) {
    NewPlayer();
    if (c.weapon) Set(field::kWeaponNumber, c.weapon);
    if (c.armour) Set(field::kArmourNumber, c.armour);
    if (c.shield) Set(field::kShieldNumber, c.shield);
    SetText(field::kStrength, c.strength);
    SetText(field::kDefence, c.defence);
    const std::string before = harness::ReadBytes("users/TEST0001.dat");
    const std::string seen = Play(c.shop, {{"Q to quit: ", c.choice}, {c.refusal, "x"}});
    EXPECT_EQ(seen.find("Agreed?"), std::string::npos) << c.what;
    EXPECT_EQ(harness::ReadBytes("users/TEST0001.dat"), before) << c.what;
    EXPECT_EQ(gameState.gold, 250) << c.what;
  }
}

TEST_F(ShopTest, OfferForThePieceOwnedComesBeforeAlreadyUsing) {
  Set(field::kWeaponNumber, 1);
  Set(field::kArmourNumber, 1);
  const std::string before = File(Path());
  std::string seen = Play(WeaponsShop, {{"Q to quit: ", "1\r"}, {"(y/N): ", "Y"},
                                        {"already using that weapon!!", "x"}});
  EXPECT_RECORDS(before, File(Path()), kRecordSize);
  Play(ArmourShop, {{"Q to quit: ", "1\r"}, {"GP. Agreed? (y/N): ", "Y"},
                    {"already using that armor!!", "x"}});
  EXPECT_RECORDS(before, File(Path()), kRecordSize);
}

TEST_F(ShopTest, DecliningTheOfferAsksAgainWithoutListing) {
  std::string seen = Play(WeaponsShop, {{"Q to quit: ", "3\r"}, {"(y/N): ", "n"},
                                        {"Q to quit: ", "q\r"}});
  EXPECT_EQ(Count(seen, "Weapons Shop"), 1u);
  EXPECT_EQ(Count(seen, "Q to quit: "), 2u);
  EXPECT_EQ(Number(field::kGold), 250);
}

TEST_F(ShopTest, LackOfGoldChargesNothing) {
  Set(field::kGold, 10);
  const std::string before = File(Path());
  Play(WeaponsShop, {{"Q to quit: ", "16\r"}, {"(y/N): ", "Y"}, {"in lack for that weapon!", "x"}});
  Play(ShieldsShop, {{"Q to quit: ", "7\r"}, {"in lack for that shield!", "x"}});
  Play(ItemsShop, {{"Q to quit: ", "5\r"}, {"in lack for that order!", "x"}});
  EXPECT_RECORDS(before, File(Path()), kRecordSize);
}

TEST_F(ShopTest, ArmourThreeWithShieldTwoThenShieldFour) {
  Set(field::kGold, 30000);
  Set(field::kArmourNumber, 1);
  Set(field::kShieldNumber, 2);
  Play(ArmourShop, {{"Q to quit: ", "3\r"}, {"(y/N): ", "Y"}});
  EXPECT_EQ(Text(field::kDefence), "125");
  Play(ArmourShop, {{"Q to quit: ", "S\r"}, {"Shields Shop", ""}, {"Q to quit: ", "4\r"}});
  EXPECT_EQ(Text(field::kDefence), "343");
  EXPECT_EQ(Number(field::kShieldNumber), 4);
  EXPECT_EQ(Number(field::kGold), 30000 + SellBackPrice(Price(kArmourFile, 1)) -
                                      Price(kArmourFile, 3) - Price(kShieldsFile, 4));
}

TEST_F(ShopTest, EmptyAnswerAsksAgainInArmourButListsWeaponsAgain) {
  std::string armour = Play(ArmourShop, {{"Q to quit: ", "\r"}, {"Q to quit: ", "Q\r"}});
  EXPECT_EQ(Count(armour, "Armor Shop"), 1u);
  EXPECT_EQ(armour.find("YOUR range!"), std::string::npos);
  std::string weapons = Play(WeaponsShop, {{"Q to quit: ", "\r"}, {"Q to quit: ", "xy\r"},
                                           {"Q to quit: ", "Q\r"}});
  EXPECT_EQ(Count(weapons, "Weapons Shop"), 3u);
  EXPECT_EQ(Count(weapons, "Numbers only, within YOUR range!"), 2u);
}

TEST_F(ShopTest, TimedOutChoiceIsOutOfRangeAndListsAgain) {
  // A local session, so that the idle re-opening of a real line does not
  // come into the 999 seconds; the sysop's "Q" comes long after them.
  session.localMode = 1;
  session.localDisplay = -1;
  session.keyboardTimeout = 5000;
  ClockSetTest(ClockNow(), 0);
  const int64_t start = ClockMillis();
  QueueLocalKey("Q", start + 1500 * 1000);
  QueueLocalKey("\r", start + 1500 * 1000);
  WeaponsShop();
  EXPECT_GE(ClockMillis() - start, 1500 * 1000);
  EXPECT_EQ(session.answer, "");
  EXPECT_EQ(Number(field::kGold), 250);
  // The listing after the time-out, with the sysop's answer on its prompt.
  bool answered = false;
  for (int row = 1; row <= 23; ++row)
    answered = answered || LocalScreen().RowText(row).find("Q to quit: Q") != std::string::npos;
  EXPECT_TRUE(answered);
}

TEST_F(ShopTest, SecondCompassRefusedOnlyWhileTheCountIsOne) {
  Set(field::kGold, 1000);
  const int price = Price(kItemsFile, item::kCompass);
  Play(ItemsShop, {{"Q to quit: ", "2\r"}, {"of that item.", "\r"}, {"Q to quit: ", "Q\r"}});
  EXPECT_EQ(Number(field::kHasCompass), 1);
  EXPECT_EQ(gameState.hasCompass, 1);
  Play(ItemsShop, {{"Q to quit: ", "2\r"}, {"You already have a compass.", "x"}});
  EXPECT_EQ(Number(field::kGold), 1000 - price);
  Set(field::kHasCompass, 2);
  std::string seen =
      Play(ItemsShop, {{"Q to quit: ", "2\r"}, {"of that item.", "\r"}, {"Q to quit: ", "Q\r"}});
  EXPECT_NE(seen.find("You now have 3 of that item."), std::string::npos);
  EXPECT_EQ(Number(field::kGold), 1000 - 2 * price);
}

TEST_F(ShopTest, HerbQuantitiesZeroNegativeAndTooDear) {
  Set(field::kHerbs, 4);
  std::string seen = Play(ItemsShop, {{"Q to quit: ", "3\r"}, {"prefer? ", "0\r"},
                                      {"of that item.", "\r"}, {"Q to quit: ", "3\r"},
                                      {"prefer? ", "-5\r"}, {"order like that!", "x"},
                                      {"Q to quit: ", "7\r"}, {"prefer? ", "9999\r"},
                                      {"order like that!", "x"}, {"Q to quit: ", "3\r"},
                                      {"prefer? ", "2\r"}, {"of that item.", "\r"},
                                      {"Q to quit: ", "Q\r"}});
  EXPECT_NE(seen.find("You now have 4 of that item."), std::string::npos);
  EXPECT_EQ(Number(field::kHerbs), 6);
  EXPECT_EQ(Number(field::kHerb2s), 0);
  EXPECT_EQ(Number(field::kGold), 250 - 2 * Price(kItemsFile, item::kHerbs));
}

TEST_F(ShopTest, NonNumberInTheItemsShopWaitsThenLists) {
  std::string seen = Play(ItemsShop, {{"Q to quit: ", "zz\r"}, {"YOUR range!", "x"},
                                      {"Q to quit: ", "Q\r"}});
  EXPECT_EQ(Count(seen, "Items Shop"), 2u);
  EXPECT_EQ(Number(field::kGold), 250);
}

TEST_F(ShopTest, TruncatedPriceListIsAnErrorAndTouchesNoPlayer) {
  std::string list = File(kWeaponsFile);
  harness::WriteBytes(kWeaponsFile, list.substr(0, list.size() - 200));
  const std::string before = File(Path());
  try {
    WeaponsShop();
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, err::kInputPastEnd);
    EXPECT_NE(std::string(e.what()).find("weapons.dat"), std::string::npos);
  }
  EXPECT_RECORDS(before, File(Path()), kRecordSize);
}

// The listing lines of the built files line up under the header.
TEST(ShopData, ListingLinesLineUpUnderTheHeader) {
  harness::ScratchDirectory dir;
  combattest::BuildGameData();
  const std::pair<std::string, int> files[] = {
      {kWeaponsFile, kWeaponGoods}, {kArmourFile, kArmourGoods},
      {kShieldsFile, kShieldGoods}, {kItemsFile, kItemGoods}};
  for (const auto& [file, goods] : files) {
    std::vector<ShopGoods> list = ReadShopList(file, goods);
    for (int i = 0; i < goods; ++i) {
      const std::string& line = list[i].line;
      SCOPED_TRACE(file + ": " + line);
      EXPECT_EQ(line.substr(0, 7), ("(" + std::to_string(i + 1) + ")").append(7, ' ').substr(0, 7));
      EXPECT_NE(line[kGoodsNameColumn - 1], ' ');
      EXPECT_EQ(line.substr(kGoodsPriceColumn - 1), std::to_string(list[i].price));
    }
  }
}

}  // namespace
