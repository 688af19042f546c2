// The rules of every fight as plain functions of their figures and random
// numbers: the monster drawn for an area, the two blows of both kinds of
// fight, the run and the search rolls. The interactive fights in combat.cpp
// and the balance simulation (tools/balance.cpp) both play by these.
#pragma once

#include <cstdint>
#include <string>

// One monster as a fight holds it: figures from monsters.dat (or the
// Dracula's own) and the rewards drawn when it was loaded.
struct MonsterRecord {
  std::string name;
  int16_t hitPoints = 0, defence = 0, attack = 0;
  std::string pictureFile;
  int16_t goldReward = 0, experienceReward = 0;
};

// The forest fight (ForestVisit, WalkEncounter) and the trek fight (Trek)
// differ in the monster's blow, the run and their screens.
enum class FightKind { Forest, Trek };

// round(): to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double value);

// Reseeds the generator from the clock. The seconds since midnight alone
// would repeat the same numbers for every reseed within one second (a
// forest visit's searches all come within one), so the generator's own
// next number is mixed in as well.
void ReseedFromClock();

// Reads monster monsterIndex from monsters.dat (reseeding first) and draws
// its rewards. A missing file, or a number beyond the file, raises a
// DoorError that names the file and record.
MonsterRecord LoadMonster(int monsterIndex);
MonsterRecord DraculaRecord();
// The rewards of a monster for the random numbers drawn.
MonsterRecord WithRewards(const std::string& name, int hitPoints, int defence, int attack,
                          int maxGold, int maxExperience, const std::string& pictureFile,
                          double goldRandom, double experienceRandom);

// The monster number an area draws for random r (areas above 6 as 6,
// below 1 as 1).
int MonsterNumberFor(int areaNumber, double r);
// Searches of a forest visit for a level; levels above 6 keep the 15 of
// level 6.
int ForestSearches(int level);
// A search finds a monster, and a trek day brings an enemy, on round(7r) > 3.
bool EncounterRoll(double r);
// A run succeeds on round(10r) > 3 in the forest, > 4 on a trek.
bool RunSucceeds(FightKind kind, double r);

// The player's blow against a monster's defence. maxHit 0 or less is 3.
int PlayerMaxHit(int strength, int monsterDefence);
int PlayerHit(int strength, int monsterDefence, double r);
int GarlicHit(int garlic);
// One blow of the player: the damage (hit + garlic), the monster's hit
// points after it, and whether it died, "really scared" when the blow did
// nothing.
struct PlayerBlowOutcome {
  int garlicHit = 0, total = 0;
  int16_t monsterHitPoints = 0;
  bool dead = false, scared = false;
};
PlayerBlowOutcome PlayerBlowAgainst(int strength, int garlic, int monsterDefence,
                                    int monsterHitPoints, double r);
// The monster's blow against the player's defence. maxHit 0 or less is 2.
int MonsterMaxHit(FightKind kind, int attack, int playerDefence);
int MonsterDamage(FightKind kind, int attack, int playerDefence, double r);

// Hit points after a herb (12) or Herb-2 (30), never above the maximum.
int16_t Healed(int16_t hitPoints, int amount, int16_t maxHitPoints);
constexpr int kHerbHealing = 12, kHerb2Healing = 30;

// Hit points less damage, held inside the 16-bit range.
int16_t AfterDamage(int hitPoints, int damage);
