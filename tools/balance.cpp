// The balance simulation: many seeded players play the quest with a plain
// strategy, in this process and without a screen, by the fights' and shops'
// own rules (combat.h, shops.h, SettleGains) over the game's data files.
// Prints the share of players reaching each area, the deaths per area, the
// Dracula's first and later attempts with the players' figures when they
// first face him, and the median fights and calls to win.
//
//   balance [GAME_DIR] [PLAYERS]     (defaults: build/game, 1000)
//
// The areas beyond London are modelled by what they do to a player: their
// forests (Antigonia, the weird town), the castle's and the Dracula's
// land's walks as a few forced encounters, the treks, the weird town's
// shops and the inns, and the Dracula's fight.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/combat.h"
#include "game/datafiles.h"
#include "game/progress.h"
#include "game/shops.h"
#include "platform/error.h"
#include "platform/random.h"

namespace {

constexpr int kCallsCap = 300;
constexpr int kLondonInnPrice = 75, kWeirdTownInnPrice = 175;
constexpr int kVisitsPerCall = 4;
// A player moves on once at this level (index: area 1 to 4).
constexpr int kMoveOnLevel[] = {0, 3, 5, 0, 6};

struct Goods {
  std::vector<ShopGoods> weapons, armour, shields, items;
};

struct Player {
  ProgressFigures f{7, 0, 0, 250};
  int16_t hp = 7;
  int weapon = 1, armour = 1, shield = 1;
  int strength = 0, defence = 0;
  int garlic = 0, herbs = 0, herb2s = 0;
  bool compass = false, tent = false, key = false, pick = false, rope = false;
  int area = 1;
  int fights = 0;
  bool won = false;
  // After losing to the Dracula a player goes back only stronger than then.
  int draculaAttempts = 0, lostAtLevel = -1, lostWithWeapon = 0, lostWithDefence = 0;
};

// The Dracula's attempts, and the players' figures at their first one.
struct DraculaStats {
  long firstAttempts = 0, firstLosses = 0, laterAttempts = 0, laterLosses = 0;
  std::vector<int> level, hitPoints, maxHitPoints, weapon, defence;
  std::vector<bool> firstLost;
} dracula;

enum class Outcome { kKilled, kRan, kDied, kWon };

int InnPrice(const Player& p) { return p.area == 1 ? kLondonInnPrice : kWeirdTownInnPrice; }

// A player soon learns how hard a monster can hit at the defence worn.
int StrongestBlow(const Player& p, const MonsterRecord& m, FightKind kind) {
  return MonsterDamage(kind, m.attack, p.defence, 0.999999);
}

Outcome Fight(Player& p, MonsterRecord m, FightKind kind, bool dracula) {
  ++p.fights;
  auto monsterBlow = [&] {
    p.hp = AfterDamage(p.hp, MonsterDamage(kind, m.attack, p.defence, Rnd()));
    return p.hp < 1;
  };
  for (;;) {
    const int strongest = StrongestBlow(p, m, kind);
    if (p.hp * 10 < p.f.maxHitPoints * 4 && strongest > 0 && (p.herb2s > 0 || p.herbs > 0)) {
      bool herb2 = p.herb2s > 0;
      (herb2 ? p.herb2s : p.herbs)--;
      p.hp = Healed(p.hp, herb2 ? kHerb2Healing : kHerbHealing, p.f.maxHitPoints);
      if (monsterBlow()) break;
      continue;
    }
    // A blow that could kill is run from; the Dracula cannot be escaped.
    if (!dracula && strongest >= p.hp) {
      if (RunSucceeds(kind, Rnd())) {
        SettleGains(p.f, p.hp, 0, 0);
        return Outcome::kRan;
      }
      if (kind == FightKind::Trek && monsterBlow()) break;
      continue;
    }
    PlayerBlowOutcome blow = PlayerBlowAgainst(p.strength, p.garlic, m.defence, m.hitPoints, Rnd());
    m.hitPoints = blow.monsterHitPoints;
    if (blow.dead) {
      SettleGains(p.f, p.hp, m.goldReward, m.experienceReward);
      return dracula ? Outcome::kWon : Outcome::kKilled;
    }
    if (monsterBlow()) break;
  }
  SettleGains(p.f, p.hp, 0, kDeathSettlement);
  return Outcome::kDied;
}

// monsters.dat read once through the game's reader.
const MonsterData& Data(int number) {
  static std::vector<MonsterData> cache;
  if (cache.empty())
    for (int m = 1; m <= kMonstersDrawn; ++m) cache.push_back(ReadMonster(kMonstersFile, m));
  return cache[number - 1];
}

MonsterRecord Monster(const Player& p) {
  int number = MonsterNumberFor(p.area, Rnd());
  const MonsterData& d = Data(number);
  double g = Rnd(), e = Rnd();
  return WithRewards(d.name, d.hitPoints, d.defence, d.attack, d.maxGold, d.maxExperience,
                     d.pictureFile, g, e);
}

// A forest visit; false when the player died.
bool ForestVisit(Player& p) {
  for (int s = 0; s < ForestSearches(p.f.level); ++s) {
    MonsterRecord m = Monster(p);
    if (!EncounterRoll(Rnd())) continue;
    if (Fight(p, m, FightKind::Forest, false) == Outcome::kDied) return false;
  }
  return true;
}

bool Encounter(Player& p) { return Fight(p, Monster(p), FightKind::Forest, false) != Outcome::kDied; }

bool TrekOn(Player& p, int days) {
  for (int d = 0; d < days; ++d) {
    bool enemy = EncounterRoll(Rnd());
    MonsterRecord m = Monster(p);
    if (enemy && Fight(p, m, FightKind::Trek, false) == Outcome::kDied) return false;
  }
  p.area = std::min(p.area + 1, 5);
  return true;
}

// The inn in the towns; Antigonia has none, only the tent.
void Rest(Player& p) {
  if (p.area == 2) {
    if (p.tent) p.hp = p.f.maxHitPoints;
    return;
  }
  if (p.hp < p.f.maxHitPoints && p.f.gold >= InnPrice(p)) {
    p.f.gold = static_cast<int16_t>(p.f.gold - InnPrice(p));
    p.hp = p.f.maxHitPoints;
  }
}

bool BuyItem(Player& p, const Goods& g, int it, int quantity, int& count) {
  int32_t cost;
  if (CheckItemOrder(it, quantity, g.items[it - 1].price, count, p.f.gold, cost) !=
      OrderVerdict::kAccepted)
    return false;
  p.f.gold = static_cast<int16_t>(p.f.gold - cost);
  count += quantity;
  return true;
}

// The town's shops: the needs first, then the best affordable upgrade of
// weapon, armour and shield, keeping the inn's fare.
void Shop(Player& p, const Goods& g) {
  int compass = p.compass, tent = p.tent, pick = p.pick, rope = p.rope, key = p.key;
  if (!p.compass && p.f.level >= kMoveOnLevel[1] - 1) BuyItem(p, g, item::kCompass, 1, compass);
  if (p.area == 1 && !p.pick && p.f.level >= 3) BuyItem(p, g, item::kPick, 1, pick);
  if (p.area == 1 && !p.tent && p.f.level >= 3) BuyItem(p, g, item::kTent, 1, tent);
  if (p.area == 4 && !p.rope) BuyItem(p, g, item::kRope, 1, rope);
  if (p.area == 4 && !p.key) BuyItem(p, g, item::kKey, 1, key);
  p.compass = compass, p.tent = tent, p.pick = pick, p.rope = rope, p.key = key;
  const int reserve = InnPrice(p);
  for (bool bought = true; bought;) {
    bought = false;
    for (int w = static_cast<int>(g.weapons.size()); w > p.weapon; --w) {
      int cost = g.weapons[w - 1].price - SellBackPrice(g.weapons[p.weapon - 1].price);
      if (g.weapons[w - 1].price <= p.f.gold && cost + reserve <= p.f.gold) {
        p.f.gold = static_cast<int16_t>(p.f.gold - cost);
        p.weapon = w;
        p.strength = EquipmentCube(w);
        bought = true;
        break;
      }
    }
    for (int a = static_cast<int>(g.armour.size()); a > p.armour; --a) {
      int cost = g.armour[a - 1].price - SellBackPrice(g.armour[p.armour - 1].price);
      if (g.armour[a - 1].price <= p.f.gold && cost + reserve <= p.f.gold) {
        p.f.gold = static_cast<int16_t>(p.f.gold - cost);
        p.armour = a;
        p.defence = EquipmentCube(p.armour + p.shield);
        bought = true;
        break;
      }
    }
    // A new player's shield number reads 1 with no defence yet: the first
    // buckler is worth buying.
    for (int s = static_cast<int>(g.shields.size()); s > p.shield || (p.defence == 0 && s == 1);
         --s) {
      if (g.shields[s - 1].price + reserve <= p.f.gold) {
        p.f.gold = static_cast<int16_t>(p.f.gold - g.shields[s - 1].price);
        p.shield = s;
        p.defence = EquipmentCube(p.armour + p.shield);
        bought = true;
        break;
      }
    }
  }
  int herbs = p.herbs, herb2s = p.herb2s, garlic = p.garlic;
  // Herbs only from what the inn does not need.
  if (p.f.gold > 4 * reserve && herb2s < 3) BuyItem(p, g, item::kHerb2s, 3 - herb2s, herb2s);
  if (p.f.gold > 4 * reserve && herbs < 3) BuyItem(p, g, item::kHerbs, 3 - herbs, herbs);
  if (p.f.gold > 2000 && garlic < 20) BuyItem(p, g, item::kGarlic, 1, garlic);
  p.herbs = herbs, p.herb2s = herb2s, p.garlic = garlic;
}

// Ready to leave the town: the level, the compass out of London, the rope
// and key out of the weird town, and after a lost fight with the Dracula a
// level or a piece of gear more than then.
bool Ready(const Player& p) {
  if (p.f.level < kMoveOnLevel[p.area]) return false;
  if (p.area == 1) return p.compass;
  if (p.area != 4) return true;
  if (!p.rope || !p.key) return false;
  return p.lostAtLevel < 0 || p.f.level > p.lostAtLevel || p.weapon > p.lostWithWeapon ||
         p.defence > p.lostWithDefence;
}

bool FaceDracula(Player& p) {
  const bool first = p.draculaAttempts++ == 0;
  if (first) {
    dracula.level.push_back(p.f.level);
    dracula.hitPoints.push_back(p.hp);
    dracula.maxHitPoints.push_back(p.f.maxHitPoints);
    dracula.weapon.push_back(p.weapon);
    dracula.defence.push_back(p.defence);
  }
  (first ? dracula.firstAttempts : dracula.laterAttempts)++;
  const bool lost = Fight(p, DraculaRecord(), FightKind::Forest, true) == Outcome::kDied;
  if (first) dracula.firstLost.push_back(lost);
  if (lost) {
    (first ? dracula.firstLosses : dracula.laterLosses)++;
    p.lostAtLevel = p.f.level, p.lostWithWeapon = p.weapon, p.lostWithDefence = p.defence;
    p.area = 4;  // the next call retreats to the weird town to mend
    return false;
  }
  p.won = true;
  return true;
}

// One call; false when the player died in it.
bool Call(Player& p, const Goods& g) {
  const bool town = p.area == 1 || p.area == 2 || p.area == 4;
  if (town) {
    for (int v = 0; v < kVisitsPerCall; ++v) {
      Rest(p);
      if (p.area != 2) Shop(p, g);
      if (Ready(p) && p.hp == p.f.maxHitPoints) break;
      if (!ForestVisit(p)) return false;
    }
    Rest(p);
    if (p.area != 2) Shop(p, g);
    if (!Ready(p) || p.hp < p.f.maxHitPoints) return true;
    static constexpr int kTrekDays[] = {0, 15, 19, 0, 25};
    return TrekOn(p, kTrekDays[p.area]);
  }
  if (p.area == 3) {  // the castle's walk: about one encounter in nine steps
    for (int step = 0; step < 40; ++step) {
      if (RoundHalfEven(1 + 9 * Rnd()) == 3 && !Encounter(p)) return false;
      if (p.tent && p.hp * 2 < p.f.maxHitPoints) p.hp = p.f.maxHitPoints;
    }
    p.area = 4;
    return true;
  }
  // The Dracula's land: a walk of one encounter in six steps, then him. A
  // player hurt below half on the way retreats to the weird town's inn and
  // walks again.
  for (int tries = 0;; ++tries) {
    for (int step = 0; step < 20; ++step)
      if (RoundHalfEven(1 + 6 * Rnd()) == 3 && !Encounter(p)) return false;
    if (p.hp * 2 >= p.f.maxHitPoints || tries == 2 || p.f.gold < kWeirdTownInnPrice) break;
    p.f.gold = static_cast<int16_t>(p.f.gold - kWeirdTownInnPrice);
    p.hp = p.f.maxHitPoints;
  }
  return FaceDracula(p);
}

template <typename T>
T Median(std::vector<T> v) {
  if (v.empty()) return T{};
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Percent(long part, long whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

// The first attempts split by one figure of the players: each value's share
// of the attempts and how many of those were lost.
void FirstAttemptsBy(const char* figure, const std::vector<int>& values) {
  std::map<int, std::pair<long, long>> split;  // value -> attempts, lost
  for (size_t i = 0; i < values.size(); ++i) {
    split[values[i]].first++;
    split[values[i]].second += dracula.firstLost[i];
  }
  std::printf("first attempts by %s:", figure);
  for (const auto& [value, counts] : split)
    std::printf(" %d: %.1f%% of them, %.0f%% lost;", value,
                Percent(counts.first, static_cast<long>(values.size())),
                Percent(counts.second, counts.first));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "build/game";
  const int players = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "balance: cannot enter %s\n", dir.c_str());
    return 1;
  }
  try {
    Goods g{ReadShopList(kWeaponsFile, kWeaponGoods), ReadShopList(kArmourFile, kArmourGoods),
            ReadShopList(kShieldsFile, kShieldGoods), ReadShopList(kItemsFile, kItemGoods)};
    int reached[6] = {};
    long deaths[6] = {};
    std::vector<int> winCalls, winFights;
    for (int i = 0; i < players; ++i) {
      Randomize(static_cast<uint64_t>(i) * 7919 + 1);
      Player p;
      int calls = 0;
      int highest = 1;
      while (!p.won && calls < kCallsCap) {
        ++calls;
        int area = p.area;
        if (!Call(p, g)) ++deaths[area];
        highest = std::max(highest, p.area);
      }
      for (int a = 1; a <= highest; ++a) ++reached[a];
      if (p.won) {
        winCalls.push_back(calls);
        winFights.push_back(p.fights);
      }
    }
    std::printf("players: %d (calls capped at %d)\n", players, kCallsCap);
    for (int a = 1; a <= 5; ++a)
      std::printf("area %d: reached by %5.1f%%, deaths per player %.2f\n", a,
                  100.0 * reached[a] / players, static_cast<double>(deaths[a]) / players);
    std::printf("Dracula: first attempts %ld, lost %.1f%%; later attempts %ld, lost %.1f%%\n",
                dracula.firstAttempts, Percent(dracula.firstLosses, dracula.firstAttempts),
                dracula.laterAttempts, Percent(dracula.laterLosses, dracula.laterAttempts));
    std::printf("at the first attempt (median): level %d, hit points %d of %d, weapon %d, "
                "defence %d\n",
                Median(dracula.level), Median(dracula.hitPoints), Median(dracula.maxHitPoints),
                Median(dracula.weapon), Median(dracula.defence));
    FirstAttemptsBy("level", dracula.level);
    FirstAttemptsBy("weapon", dracula.weapon);
    std::printf("won: %5.1f%%\n", 100.0 * winCalls.size() / players);
    std::printf("median calls to win: %d, median fights to win: %d\n", Median(winCalls),
                Median(winFights));
  } catch (const DoorError& e) {
    std::fprintf(stderr, "balance: %s\n", e.what());
    return 1;
  }
  return 0;
}
