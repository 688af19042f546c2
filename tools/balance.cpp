// The balance simulation: many seeded players play the quest, in this
// process and without a screen, by the fights' and shops' own rules
// (combat.h, shops.h, SettleGains, the walks of mapwalk.h over the shipped
// maps) over the game's data files. Two kinds of player, side by side:
//
// - careful: buys a tent, a pick, armour, a shield and herbs, runs from a
//   blow that could kill, moves on at set levels and rests before the
//   Dracula;
// - newcomer: buys only a weapon and what the way demands (the compass, then
//   the rope and the key), never a tent, armour or herbs, punches through
//   the boulder, fights until a third of the hit points are left and moves
//   on at the first chance.
//
// Either kind, low with no rest he can pay, says the day's one prayer, which
// mends him to half his hit points (a death lets him pray again). A lost
// fight with the Dracula leaves him on the land's walk at 1 hit point; the
// walk's retreat runs the weird town's menu (its forest draws the land's
// monsters) and comes back onto the walk.
//
// Prints per area the share of players reaching it, its deaths, how often a
// fight there hurts, the first fight's deaths, the Dracula's first and later
// attempts, and the calls and fights to win.
//
//   balance [GAME_DIR] [PLAYERS]     (defaults: build/game, 1000)
//
// The castle's and the Dracula's land's walks are their shortest ways over
// the shipped maps, with an encounter roll after every key but the last.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/combat.h"
#include "game/datafiles.h"
#include "game/mapwalk.h"
#include "game/progress.h"
#include "game/shops.h"
#include "platform/error.h"
#include "platform/random.h"
#include "platform/screen.h"

namespace {

constexpr int kCallsCap = 300;
constexpr int kLondonInnPrice = 75, kWeirdTownInnPrice = 175;
constexpr int kVisitsPerCall = 4;
// Prayers are once a day: a player calls this often a day.
constexpr int kCallsPerDay = 2;
constexpr int kTrekDays[] = {0, 15, 19, 0, 25};
// A careful player moves on once at this level (index: area 1 to 4).
constexpr int kMoveOnLevel[] = {0, 3, 5, 0, 6};

enum class Kind { kCareful, kNewcomer };

struct Goods {
  std::vector<ShopGoods> weapons, armour, shields, items;
};

// Encounter rolls on the shortest walks of the shipped maps.
struct Walks {
  int castle = 0, draculaLand = 0;
};

struct Player {
  Kind kind = Kind::kCareful;
  ProgressFigures f{7, 0, 0, 250};
  int16_t hp = 7;
  int weapon = 1, armour = 1, shield = 1;
  bool weaponBought = false, armourBought = false;  // a new player's "0" fetches nothing
  int strength = 0, defence = 0;
  int garlic = 0, herbs = 0, herb2s = 0;
  bool compass = false, tent = false, key = false, pick = false, rope = false;
  int area = 1;
  int fights = 0;
  bool won = false, castleSeen = false;
  // After losing to the Dracula a player goes back only stronger than then.
  int draculaAttempts = 0, lostAtLevel = -1, lostWithWeapon = 0, lostWithDefence = 0;
  int prayedOn = -1;  // the day of the last prayer; a death clears it
  bool lostLastCall = false;  // to the Dracula
  bool careful() const { return kind == Kind::kCareful; }
};

// What one kind of player met.
struct Stats {
  int players = 0;
  int reached[6] = {};
  long deaths[6] = {}, fights[6] = {}, forestFights[6] = {}, threatFights[6] = {}, hurtFights[6] = {};
  long firstFightDeaths = 0;
  // Calls begun with hit points below a third and no tent, herb or inn they
  // could pay, and those of them the day's prayer was said already.
  long strandings = 0, prayerless = 0;
  // Calls begun on the Dracula's land after a lost fight with him, and the
  // hit points the first of them walks on with (after a prayer or a rest).
  long afterLosses = 0;
  std::vector<int> mendedShare;  // hit points in percent of the maximum
  long firstAttempts = 0, firstLosses = 0, laterAttempts = 0, laterLosses = 0;
  std::vector<int> level, hitPoints, maxHitPoints, weapon, defence, castleLevel;
  std::vector<bool> firstLost;
  std::vector<int> winCalls, winFights;
};
Stats* stats = nullptr;

enum class Outcome { kKilled, kRan, kDied, kWon };

int InnPrice(const Player& p) { return p.area == 1 ? kLondonInnPrice : kWeirdTownInnPrice; }

// A player soon learns how hard a monster can hit at the defence worn.
int StrongestBlow(const Player& p, const MonsterRecord& m, FightKind kind) {
  return MonsterDamage(kind, m.attack, p.defence, 0.999999);
}

// Whether the player can get hit points back other than by fighting on:
// Antigonia and the castle have the tent; the Dracula's land the weird
// town's inn through the retreat.
bool CanRest(const Player& p) {
  if (p.herbs > 0 || p.herb2s > 0) return true;
  if (p.area == 2 || p.area == 3) return p.tent;
  return p.f.gold >= InnPrice(p);
}

// Whether the player runs this turn instead of attacking.
bool RunsNow(const Player& p, const MonsterRecord& m, FightKind kind) {
  if (p.careful()) return StrongestBlow(p, m, kind) >= p.hp;
  return p.hp * 3 < p.f.maxHitPoints;
}

// The player menu's prayer, once a day: 5 to 15 experience (no level
// check) and hit points mended to half the maximum. False when the day's
// prayer was said.
bool Pray(Player& p, int day) {
  if (p.prayedOn >= day) return false;
  p.prayedOn = day;
  p.f.experience = SaturatedAdd(p.f.experience, RoundHalfEven(Rnd() * 10 + 5));
  const int16_t half = static_cast<int16_t>(p.f.maxHitPoints / 2 + p.f.maxHitPoints % 2);
  if (p.hp < half) p.hp = half;
  return true;
}

Outcome Fight(Player& p, MonsterRecord m, FightKind kind, bool dracula) {
  const bool first = p.fights++ == 0;
  const int area = p.area;
  const int16_t hpBefore = p.hp;
  ++stats->fights[area];
  // The share of forest fights that can hurt, and that do, tells whether an
  // area's monsters still matter at the defence its players wear (a trek's
  // blows hurt almost everyone).
  const bool forest = kind == FightKind::Forest && !dracula;
  if (forest) ++stats->forestFights[area];
  if (forest && StrongestBlow(p, m, kind) > 0) ++stats->threatFights[area];
  auto monsterBlow = [&] {
    p.hp = AfterDamage(p.hp, MonsterDamage(kind, m.attack, p.defence, Rnd()));
    return p.hp < 1;
  };
  Outcome outcome = Outcome::kDied;
  for (;;) {
    const int strongest = StrongestBlow(p, m, kind);
    if (p.hp * 10 < p.f.maxHitPoints * 4 && strongest > 0 && (p.herb2s > 0 || p.herbs > 0)) {
      bool herb2 = p.herb2s > 0;
      (herb2 ? p.herb2s : p.herbs)--;
      p.hp = Healed(p.hp, herb2 ? kHerb2Healing : kHerbHealing, p.f.maxHitPoints);
      if (monsterBlow()) break;
      continue;
    }
    // The Dracula cannot be escaped.
    if (!dracula && RunsNow(p, m, kind)) {
      if (RunSucceeds(kind, Rnd())) {
        SettleGains(p.f, p.hp, 0, 0);
        outcome = Outcome::kRan;
        break;
      }
      if (kind == FightKind::Trek && monsterBlow()) break;
      continue;
    }
    PlayerBlowOutcome blow = PlayerBlowAgainst(p.strength, p.garlic, m.defence, m.hitPoints, Rnd());
    m.hitPoints = blow.monsterHitPoints;
    if (blow.dead) {
      if (forest && p.hp < hpBefore) ++stats->hurtFights[area];
      SettleGains(p.f, p.hp, m.goldReward, m.experienceReward);
      return dracula ? Outcome::kWon : Outcome::kKilled;
    }
    if (monsterBlow()) break;
  }
  if (forest && (p.hp < hpBefore || outcome == Outcome::kDied)) ++stats->hurtFights[area];
  if (outcome == Outcome::kRan) return outcome;
  if (first) ++stats->firstFightDeaths;
  SettleGains(p.f, p.hp, 0, kDeathSettlement);
  p.prayedOn = -1;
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

// The best weapon the gold pays for, keeping `reserve`; false when none.
bool BuyWeapon(Player& p, const Goods& g, int reserve) {
  for (int w = static_cast<int>(g.weapons.size()); w > p.weapon; --w) {
    int cost = g.weapons[w - 1].price -
               (p.weaponBought ? SellBackPrice(g.weapons[p.weapon - 1].price) : 0);
    if (g.weapons[w - 1].price <= p.f.gold && cost + reserve <= p.f.gold) {
      p.f.gold = static_cast<int16_t>(p.f.gold - cost);
      p.weapon = w;
      p.weaponBought = true;
      p.strength = EquipmentCube(w);
      return true;
    }
  }
  return false;
}

// The newcomer's shopping: the best weapon the gold pays for, then what the
// way out of the town demands once he learns of it.
void NewcomerShop(Player& p, const Goods& g) {
  while (BuyWeapon(p, g, 0)) {
  }
  int compass = p.compass, rope = p.rope, key = p.key;
  if (p.area == 1 && !p.compass) BuyItem(p, g, item::kCompass, 1, compass);
  if (p.area == 4 && !p.rope) BuyItem(p, g, item::kRope, 1, rope);
  if (p.area == 4 && !p.key) BuyItem(p, g, item::kKey, 1, key);
  p.compass = compass, p.rope = rope, p.key = key;
}

// The town's shops: the needs first, then the best affordable upgrade of
// weapon, armour and shield, keeping the inn's fare.
void Shop(Player& p, const Goods& g) {
  if (!p.careful()) return NewcomerShop(p, g);
  int compass = p.compass, tent = p.tent, pick = p.pick, rope = p.rope, key = p.key;
  if (!p.compass && p.f.level >= kMoveOnLevel[1] - 1) BuyItem(p, g, item::kCompass, 1, compass);
  if (p.area == 1 && !p.pick && p.f.level >= 3) BuyItem(p, g, item::kPick, 1, pick);
  if (p.area == 1 && !p.tent && p.f.level >= 3) BuyItem(p, g, item::kTent, 1, tent);
  if (p.area == 4 && !p.rope) BuyItem(p, g, item::kRope, 1, rope);
  if (p.area == 4 && !p.key) BuyItem(p, g, item::kKey, 1, key);
  p.compass = compass, p.tent = tent, p.pick = pick, p.rope = rope, p.key = key;
  const int reserve = InnPrice(p);
  for (bool bought = true; bought;) {
    bought = BuyWeapon(p, g, reserve);
    for (int a = static_cast<int>(g.armour.size()); a > p.armour; --a) {
      int cost = g.armour[a - 1].price -
                 (p.armourBought ? SellBackPrice(g.armour[p.armour - 1].price) : 0);
      if (g.armour[a - 1].price <= p.f.gold && cost + reserve <= p.f.gold) {
        p.f.gold = static_cast<int16_t>(p.f.gold - cost);
        p.armour = a;
        p.armourBought = true;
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

// Ready to leave the town. The newcomer goes as soon as the way lets him;
// the careful player waits for the level, and after a lost fight with the
// Dracula for a level or a piece of gear more than then.
bool Ready(const Player& p) {
  if (p.area == 1 && !p.compass) return false;
  if (p.area == 4 && (!p.rope || !p.key)) return false;
  if (!p.careful()) return true;
  if (p.area < 4 && p.f.level < kMoveOnLevel[p.area]) return false;
  if (p.area < 4) return true;
  if (p.area == 4 && p.f.level < kMoveOnLevel[4]) return false;
  return p.lostAtLevel < 0 || p.f.level > p.lostAtLevel || p.weapon > p.lostWithWeapon ||
         p.defence > p.lostWithDefence;
}

bool FaceDracula(Player& p) {
  Stats& st = *stats;
  const bool first = p.draculaAttempts++ == 0;
  if (first) {
    st.level.push_back(p.f.level);
    st.hitPoints.push_back(p.hp);
    st.maxHitPoints.push_back(p.f.maxHitPoints);
    st.weapon.push_back(p.weapon);
    st.defence.push_back(p.defence);
  }
  (first ? st.firstAttempts : st.laterAttempts)++;
  const bool lost = Fight(p, DraculaRecord(), FightKind::Forest, true) == Outcome::kDied;
  if (first) st.firstLost.push_back(lost);
  if (lost) {
    (first ? st.firstLosses : st.laterLosses)++;
    p.lostAtLevel = p.f.level, p.lostWithWeapon = p.weapon, p.lostWithDefence = p.defence;
    p.lostLastCall = true;
    return false;  // on the land's walk again, at 1 hit point
  }
  p.won = true;
  return true;
}

// The town's visits of one call: rest, shop, the forest, until ready. A
// careful player hurt with no rest he can pay fights for the inn's price.
// False when the player died.
bool TownVisits(Player& p, const Goods& g) {
  for (int v = 0; v < kVisitsPerCall; ++v) {
    Rest(p);
    if (p.area != 2) Shop(p, g);
    if (Ready(p) && (p.hp == p.f.maxHitPoints || (!p.careful() && !CanRest(p)))) break;
    if (!ForestVisit(p)) return false;
  }
  Rest(p);
  if (p.area != 2) Shop(p, g);
  return true;
}

// One call (the `call`th of the player's, from 0); false when the player
// died in it.
bool Call(Player& p, const Goods& g, const Walks& walks, int call) {
  const bool afterLoss = p.lostLastCall;
  p.lostLastCall = false;
  if (afterLoss) ++stats->afterLosses;
  if (p.hp * 3 < p.f.maxHitPoints && !CanRest(p)) {
    ++stats->strandings;
    if (!Pray(p, call / kCallsPerDay)) ++stats->prayerless;
  }
  const bool town = p.area == 1 || p.area == 2 || p.area == 4;
  if (town) {
    if (!TownVisits(p, g)) return false;
    if (!Ready(p) || (p.careful() && p.hp < p.f.maxHitPoints)) return true;
    if (p.area == 2 && !p.pick) p.hp = static_cast<int16_t>(RoundHalfEven(p.hp / 2.0));
    return TrekOn(p, kTrekDays[p.area]);
  }
  if (p.area == 3) {
    if (!p.castleSeen) stats->castleLevel.push_back(p.f.level);
    p.castleSeen = true;
    for (int key = 0; key < walks.castle - 1; ++key) {
      if (CastleEncounter(Rnd()) && !Encounter(p)) return false;
      if (p.tent && p.hp * 2 < p.f.maxHitPoints) p.hp = p.f.maxHitPoints;
    }
    p.area = 4;
    return true;
  }
  // The Dracula's land. Hurt (the careful player), or below a third with
  // the inn's price (the newcomer), or after a loss not yet stronger than
  // then (the careful player), the walk's first key retreats to the weird
  // town for the call's visits there.
  const bool retreats = p.careful() ? p.hp < p.f.maxHitPoints || !Ready(p)
                                    : p.hp * 3 < p.f.maxHitPoints && CanRest(p);
  if (retreats) {
    if (!TownVisits(p, g)) return false;
    if (p.careful() && (p.hp < p.f.maxHitPoints || !Ready(p))) return true;
  }
  if (afterLoss)
    stats->mendedShare.push_back(p.f.maxHitPoints > 0 ? 100 * p.hp / p.f.maxHitPoints : 0);
  // A careful player hurt below half on the way retreats to the weird
  // town's inn and comes back to the same cell, and rests there once more
  // before stepping onto the Dracula.
  for (int key = 0; key < walks.draculaLand - 1; ++key) {
    if (DraculaEncounter(Rnd()) && !Encounter(p)) return false;
    if (p.careful() && p.hp * 2 < p.f.maxHitPoints && p.f.gold >= kWeirdTownInnPrice) {
      p.f.gold = static_cast<int16_t>(p.f.gold - kWeirdTownInnPrice);
      p.hp = p.f.maxHitPoints;
    }
  }
  if (p.careful() && p.hp < p.f.maxHitPoints && p.f.gold >= kWeirdTownInnPrice) {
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
std::string FirstAttemptsBy(const Stats& st, const std::vector<int>& values) {
  std::map<int, std::pair<long, long>> split;  // value -> attempts, lost
  for (size_t i = 0; i < values.size(); ++i) {
    split[values[i]].first++;
    split[values[i]].second += st.firstLost[i];
  }
  std::string line;
  char buf[64];
  for (const auto& [value, counts] : split) {
    std::snprintf(buf, sizeof buf, "%s%d: %.0f%%/%.0f%%", line.empty() ? "" : ", ", value,
                  Percent(counts.first, static_cast<long>(values.size())),
                  Percent(counts.second, counts.first));
    line += buf;
  }
  return line.empty() ? "-" : line;
}

// Deaths in 10,000 forest fights fought to the end (no run, no herb) by a
// player of the given level, weapon and defence against monster m, in 100;
// `hurt` the fights that cost hit points.
double DuelDeaths(int level, int weapon, int defence, int monster, double& hurt) {
  int died = 0, hurtFights = 0;
  const int16_t maxHitPoints = static_cast<int16_t>(7 << level);
  for (int i = 0; i < 10000; ++i) {
    Randomize(static_cast<uint64_t>(i) * 104729 + 7);
    int16_t hp = maxHitPoints, monsterHp = Data(monster).hitPoints;
    for (;;) {
      PlayerBlowOutcome blow =
          PlayerBlowAgainst(EquipmentCube(weapon), 0, Data(monster).defence, monsterHp, Rnd());
      monsterHp = blow.monsterHitPoints;
      if (blow.dead) break;
      hp = AfterDamage(hp, MonsterDamage(FightKind::Forest, Data(monster).attack, defence, Rnd()));
      if (hp < 1) {
        ++died;
        break;
      }
    }
    hurtFights += hp < maxHitPoints;
  }
  hurt = hurtFights / 100.0;
  return died / 100.0;
}

void DuelReport() {
  struct Duel {
    const char* who;
    int area, level, weapon, defence;
  };
  static const Duel kDuels[] = {
      {"London: new player, weapon 2, no defence", 1, 0, 2, 0},
      {"London: new player, weapon 3, no defence", 1, 0, 3, 0},
      {"London: new player, weapon 2, defence 8", 1, 0, 2, 8},
      {"Antigonia: level 1, weapon 2, no defence", 2, 1, 2, 0},
      {"Antigonia: level 2, weapon 3, defence 8", 2, 2, 3, 8},
      {"castle: level 3, weapon 3, no defence", 3, 3, 3, 0},
      {"castle: level 3, weapon 3, defence 8", 3, 3, 3, 8},
      {"castle: level 3, weapon 3, defence 27", 3, 3, 3, 27},
      {"castle: level 5, weapon 4, defence 27", 3, 5, 4, 27},
      {"weird town: level 5, weapon 4, defence 27", 4, 5, 4, 27},
      {"weird town: level 6, weapon 5, defence 64", 4, 6, 5, 64},
  };
  std::printf("fights to the end (no run, no herb): deaths in 100 by monster, and over the "
              "area's draws (with the fights that cost hit points)\n");
  for (const Duel& d : kDuels) {
    // The share of each monster number among the area's draws.
    std::map<int, double> share;
    for (int i = 0; i < 10000; ++i) share[MonsterNumberFor(d.area, (i + 0.5) / 10000)] += 1e-4;
    std::printf("  %-42s", d.who);
    double area = 0, areaHurt = 0;
    for (const auto& [m, w] : share) {
      double hurt;
      double deaths = DuelDeaths(d.level, d.weapon, d.defence, m, hurt);
      area += w * deaths;
      areaHurt += w * hurt;
      std::printf(" %d:%.0f", m, deaths);
    }
    std::printf("  area %.1f (hurt %.0f)\n", area, areaHurt);
  }
}

ScreenModel Rendered(const std::string& screen) {
  std::ifstream in("screens/" + screen, std::ios::binary);
  if (!in) throw DoorError(53, 0, "screens/" + screen);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  ScreenModel model;
  for (int r = 12; r <= 21; ++r)
    for (int c = 3; c <= 52; ++c) model.at(r, c) = {' ', 0};
  AnsiRenderer(model).Feed(bytes.str());
  return model;
}

MapCell CellOf(const ScreenModel& m, WalkPos p) { return {m.at(p.row, p.col).ch, m.at(p.row, p.col).attr}; }

Walks ShippedWalks() {
  const ScreenModel rooms[3] = {Rendered("3a.ans"), Rendered("3b.ans"), Rendered("3c.ans")};
  const ScreenModel land = Rendered("5.ans");
  return {ShortestCastleWalk([&](int room, WalkPos p) { return CellOf(rooms[room - 1], p); }),
          ShortestDraculaWalk([&](WalkPos p) { return CellOf(land, p); })};
}

Stats Simulate(Kind kind, int players, const Goods& g, const Walks& walks) {
  Stats st;
  stats = &st;
  st.players = players;
  for (int i = 0; i < players; ++i) {
    Randomize(static_cast<uint64_t>(i) * 7919 + 1);
    Player p;
    p.kind = kind;
    int calls = 0;
    int highest = 1;
    while (!p.won && calls < kCallsCap) {
      ++calls;
      int area = p.area;
      if (!Call(p, g, walks, calls - 1)) ++st.deaths[area];
      highest = std::max(highest, p.area);
    }
    for (int a = 1; a <= highest; ++a) ++st.reached[a];
    if (p.won) {
      st.winCalls.push_back(calls);
      st.winFights.push_back(p.fights);
    }
  }
  stats = nullptr;
  return st;
}

// One row of figures, the careful player's beside the newcomer's.
void Row(const char* what, const std::string& careful, const std::string& newcomer) {
  std::printf("%-46s %-24s %s\n", what, careful.c_str(), newcomer.c_str());
}
template <typename... Args>
std::string Fmt(const char* format, Args... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

void Report(const Stats& c, const Stats& n, const Walks& walks) {
  std::printf("players: %d of each kind (calls capped at %d); walks: castle %d keys, "
              "Dracula's land %d keys\n",
              c.players, kCallsCap, walks.castle, walks.draculaLand);
  Row("", "careful", "newcomer");
  std::printf("(forest: the share of its forest fights that could hurt the player at the defence worn, and that did)\n");
  Row("first fight of a new player: died", Fmt("%.1f%%", Percent(c.firstFightDeaths, c.players)),
      Fmt("%.1f%%", Percent(n.firstFightDeaths, n.players)));
  static const char* const kAreas[] = {"", "London", "Antigonia", "castle", "weird town",
                                       "Dracula's land"};
  for (int a = 1; a <= 5; ++a) {
    auto area = [&](const Stats& s) {
      std::string forest = s.forestFights[a] == 0
                               ? std::string("none")
                               : Fmt("%.0f%%/%.0f%%", Percent(s.threatFights[a], s.forestFights[a]),
                                     Percent(s.hurtFights[a], s.forestFights[a]));
      return Fmt("%.0f%% %.2f ", Percent(s.reached[a], s.players),
                 static_cast<double>(s.deaths[a]) / s.players) +
             forest;
    };
    Row(Fmt("%s: reached, deaths/player, forest", kAreas[a]).c_str(), area(c), area(n));
  }
  Row("level on entering the castle (median)", Fmt("%d", Median(c.castleLevel)),
      Fmt("%d", Median(n.castleLevel)));
  auto attempts = [](const Stats& s) {
    return Fmt("%ld, %.1f%% lost", s.firstAttempts, Percent(s.firstLosses, s.firstAttempts));
  };
  Row("Dracula: first attempts", attempts(c), attempts(n));
  auto later = [](const Stats& s) {
    return Fmt("%ld, %.1f%% lost", s.laterAttempts, Percent(s.laterLosses, s.laterAttempts));
  };
  Row("Dracula: later attempts", later(c), later(n));
  auto figures = [](const Stats& s) {
    return Fmt("L%d %d/%d w%d d%d", Median(s.level), Median(s.hitPoints), Median(s.maxHitPoints),
               Median(s.weapon), Median(s.defence));
  };
  Row("at the first attempt: level hp/max weapon defence", figures(c), figures(n));
  Row("first attempts by level (share/lost):", "", "");
  std::printf("  careful:  %s\n  newcomer: %s\n", FirstAttemptsBy(c, c.level).c_str(),
              FirstAttemptsBy(n, n.level).c_str());
  Row("won", Fmt("%.1f%%", Percent(static_cast<long>(c.winCalls.size()), c.players)),
      Fmt("%.1f%%", Percent(static_cast<long>(n.winCalls.size()), n.players)));
  auto stranded = [](const Stats& s) {
    return Fmt("%.2f, %.0f%%", static_cast<double>(s.strandings) / s.players,
               Percent(s.prayerless, s.strandings));
  };
  Row("calls begun low with no rest: per player,", stranded(c), stranded(n));
  Row("  of them with the day's prayer said", "", "");
  auto afterLoss = [](const Stats& s) {
    long half = 0;
    for (int share : s.mendedShare) half += share >= 50;
    return Fmt("%.2f, %.0f%%, %d%%", static_cast<double>(s.afterLosses) / s.players,
               Percent(half, static_cast<long>(s.mendedShare.size())), Median(s.mendedShare));
  };
  Row("calls after a lost Dracula fight: per player,", afterLoss(c), afterLoss(n));
  Row("  walking on at half the hit points, median", "", "");
  Row("median calls / fights to win", Fmt("%d / %d", Median(c.winCalls), Median(c.winFights)),
      Fmt("%d / %d", Median(n.winCalls), Median(n.winFights)));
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
    const Walks walks = ShippedWalks();
    if (walks.castle == 0 || walks.draculaLand == 0) {
      std::fprintf(stderr, "balance: the castle's or the Dracula's land's map has no way through\n");
      return 1;
    }
    Stats careful = Simulate(Kind::kCareful, players, g, walks);
    Stats newcomer = Simulate(Kind::kNewcomer, players, g, walks);
    Report(careful, newcomer, walks);
    DuelReport();
  } catch (const DoorError& e) {
    std::fprintf(stderr, "balance: %s\n", e.what());
    return 1;
  }
  return 0;
}
