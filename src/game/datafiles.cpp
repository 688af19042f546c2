// Readers of the game's data files, value by value at the record numbers
// the fights, shops and the bar use.
#include "game/datafiles.h"

MonsterData ReadMonster(const std::string& path, int monster) {
  int first = MonsterFirstRecord(monster);
  auto number = [&](int offset) { return ReadNumberRecord(path, first + offset); };
  MonsterData m;
  m.name = ReadTextRecord(path, first + monster_field::kName);
  m.hitPoints = number(monster_field::kHitPoints);
  m.defence = number(monster_field::kDefence);
  m.attack = number(monster_field::kAttack);
  m.maxGold = number(monster_field::kMaxGold);
  m.maxExperience = number(monster_field::kMaxExperience);
  m.pictureFile = ReadTextRecord(path, first + monster_field::kPictureFile);
  return m;
}

ShopGoods ReadShopGoods(const std::string& path, int goods) {
  return {ReadTextRecord(path, GoodsLineRecord(goods)),
          ReadNumberRecord(path, GoodsPriceRecord(goods))};
}

std::vector<ShopGoods> ReadShopList(const std::string& path, int count) {
  std::vector<ShopGoods> list;
  for (int goods = 1; goods <= count; ++goods) list.push_back(ReadShopGoods(path, goods));
  return list;
}

std::vector<std::string> ReadConversation(const std::string& path, int conversation) {
  std::vector<std::string> lines;
  for (int line = 1; line <= kConversationLines; ++line)
    lines.push_back(
        ReadTextRecord(path, ConverseLineRecord(conversation, line), kConverseRecordSize));
  return lines;
}
