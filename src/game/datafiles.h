// The game's data files (monsters.dat, weapons.dat, armor.dat, shields.dat,
// items.dat, converse.dat): where each value sits among the numbered records,
// and readers that fetch them as the fights, shops and the bar use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamefiles.h"
#include "game/records.h"

inline constexpr const char* kMonstersFile = gamefile::kMonstersData;
inline constexpr const char* kWeaponsFile = gamefile::kWeaponsData;
inline constexpr const char* kArmourFile = gamefile::kArmourData;
inline constexpr const char* kShieldsFile = gamefile::kShieldsData;
inline constexpr const char* kItemsFile = gamefile::kItemsData;
inline constexpr const char* kConverseFile = gamefile::kConverseData;

// monsters.dat: monster m (from 1) is the seven records 7m to 7m + 6;
// records 1-6 are not used. The fights draw monster numbers up to 19.
constexpr int kMonsterRecords = 7;
constexpr int kMonstersDrawn = 19;
constexpr int MonsterFirstRecord(int monster) { return kMonsterRecords * monster; }
namespace monster_field {  // offsets from MonsterFirstRecord
enum : int { kName, kHitPoints, kDefence, kAttack, kMaxGold, kMaxExperience, kPictureFile };
}

// What monsters.dat holds for one monster; the fight draws its rewards.
struct MonsterData {
  std::string name;
  int16_t hitPoints = 0, defence = 0, attack = 0, maxGold = 0, maxExperience = 0;
  std::string pictureFile;
};

// Shop files: record 1 is not used; goods i (from 1) are the listing line
// in record 2i and the price charged in record 2i + 1. The listing lines
// line up under kShopHeader: number at column 1, name at 8, price at 34.
constexpr int GoodsLineRecord(int goods) { return 2 * goods; }
constexpr int GoodsPriceRecord(int goods) { return 2 * goods + 1; }
constexpr int kWeaponGoods = 16, kArmourGoods = 10, kShieldGoods = 7, kItemGoods = 8;
inline constexpr std::string_view kShopHeader = "(#)    ITEM                      Price";
constexpr size_t kGoodsNameColumn = 8;    // 1-based, under "ITEM"
constexpr size_t kGoodsPriceColumn = 34;  // 1-based, under "Price"

struct ShopGoods {
  std::string line;  // shown unchanged
  int16_t price = 0;
};

// converse.dat: 512-byte records; conversation k (1-3) is the six lines in
// records 7k + 1 to 7k + 6; records 1-7, 14 and 21 are not read.
constexpr int kConversations = 3;
constexpr int kConversationLines = 6;
constexpr int ConverseLineRecord(int conversation, int line) { return 7 * conversation + line; }

// Readers: the file is opened for each value; a missing file or one that
// ends early raises a DoorError (53, 62) naming the file and record.
MonsterData ReadMonster(const std::string& path, int monster);
ShopGoods ReadShopGoods(const std::string& path, int goods);
std::vector<ShopGoods> ReadShopList(const std::string& path, int count);
std::vector<std::string> ReadConversation(const std::string& path, int conversation);
