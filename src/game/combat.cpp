// Fights, forest visits and treks: the fight prompt and its screens, death,
// the Dracula and the victory. The arithmetic of the blows and rolls is in
// the plain functions at the top, which the balance simulation shares.
#include "game/combat.h"

#include <algorithm>
#include <cmath>

#include "door/display/display.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/prompts.h"
#include "door/session.h"
#include "game/areas.h"
#include "game/areatable.h"
#include "game/console.h"
#include "game/datafiles.h"
#include "game/gamefiles.h"
#include "game/news.h"
#include "game/player.h"
#include "game/progress.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/text.h"

// --- The rules ---------------------------------------------------------------

int RoundHalfEven(double value) {
  double r = RoundHalfToEven(value);
  return static_cast<int>(std::clamp(r, -2147483648.0, 2147483647.0));
}

void ReseedFromClock() {
  uint64_t carry = static_cast<uint64_t>(Rnd() * 4294967296.0);
  Randomize(static_cast<uint64_t>(ClockSecondsSinceMidnight()) ^ (carry << 17));
}

MonsterRecord WithRewards(const std::string& name, int hitPoints, int defence, int attack,
                          int maxGold, int maxExperience, const std::string& pictureFile,
                          double goldRandom, double experienceRandom) {
  MonsterRecord m;
  m.name = name;
  m.hitPoints = static_cast<int16_t>(hitPoints);
  m.defence = static_cast<int16_t>(defence);
  m.attack = static_cast<int16_t>(attack);
  m.pictureFile = pictureFile;
  m.goldReward = static_cast<int16_t>(RoundHalfEven(goldRandom * maxGold));
  m.experienceReward = static_cast<int16_t>(RoundHalfEven(experienceRandom * maxExperience));
  return m;
}

MonsterRecord LoadMonster(int monsterIndex) {
  ReseedFromClock();
  MonsterData d = ReadMonster(kMonstersFile, monsterIndex);
  double goldRandom = Rnd();
  double experienceRandom = Rnd();
  return WithRewards(d.name, d.hitPoints, d.defence, d.attack, d.maxGold, d.maxExperience,
                     d.pictureFile, goldRandom, experienceRandom);
}

MonsterRecord DraculaRecord() {
  MonsterRecord m;
  m.name = "The DRACULA";
  m.hitPoints = 356;
  m.defence = 150;
  m.attack = 200;
  m.pictureFile = gamefile::kDraculaPicture;
  return m;
}

int MonsterNumberFor(int areaNumber, double r) {
  const MonsterRange& range =
      areaNumber > kLastArea ? kMonstersBeyondLastArea : AreaRowFor(areaNumber).monsters;
  return RoundHalfEven(range.from + range.spread * r);
}

int ForestSearches(int level) {
  static constexpr int kSearches[] = {3, 3, 5, 7, 9, 10, 15};
  return kSearches[std::clamp(level, 0, 6)];
}

bool EncounterRoll(double r) { return RoundHalfEven(r * 7) > 3; }

bool RunSucceeds(FightKind kind, double r) {
  return RoundHalfEven(r * 10) > (kind == FightKind::Forest ? 3 : 4);
}

int PlayerMaxHit(int strength, int monsterDefence) {
  int maxHit = strength / 5 - RoundHalfEven(monsterDefence / 5.0) + 3;
  if (strength < 0 && strength % 5 != 0) --maxHit;  // floor, not truncation
  return maxHit < 1 ? 3 : maxHit;
}

int PlayerHit(int strength, int monsterDefence, double r) {
  return RoundHalfEven(r * PlayerMaxHit(strength, monsterDefence)) + RoundHalfEven(strength / 20.0);
}

int GarlicHit(int garlic) { return RoundHalfEven(garlic / 2.69258); }

PlayerBlowOutcome PlayerBlowAgainst(int strength, int garlic, int monsterDefence,
                                    int monsterHitPoints, double r) {
  PlayerBlowOutcome o;
  o.garlicHit = GarlicHit(garlic);
  o.total = PlayerHit(strength, monsterDefence, r) + o.garlicHit;
  o.monsterHitPoints = AfterDamage(monsterHitPoints, o.total);
  o.dead = o.monsterHitPoints < 1;
  o.scared = o.dead && o.total == 0;
  return o;
}

int MonsterMaxHit(FightKind kind, int attack, int playerDefence) {
  int maxHit;
  if (kind == FightKind::Forest) {
    maxHit = attack - playerDefence;
  } else {
    maxHit = static_cast<int>(std::floor(attack / 5.0)) - RoundHalfEven(playerDefence / 5.0) + 1;
  }
  return maxHit < 1 ? 2 : maxHit;
}

int MonsterDamage(FightKind kind, int attack, int playerDefence, double r) {
  int hit = RoundHalfEven(r * MonsterMaxHit(kind, attack, playerDefence));
  int damage = kind == FightKind::Forest ? hit - playerDefence
                                         : hit - RoundHalfEven(playerDefence / 20.0);
  return std::max(damage, 0);
}

int16_t Healed(int16_t hitPoints, int amount, int16_t maxHitPoints) {
  return static_cast<int16_t>(std::min<int>(hitPoints + amount, maxHitPoints));
}

int16_t AfterDamage(int hitPoints, int damage) { return SaturatedAdd(hitPoints, -damage); }

// --- The fight ----------------------------------------------------------------

namespace {
const std::string kEsc = "\x1b";
const std::string kBlip = "\x1b" "0000$BLIP$";
const std::string kFallenPrayer = "Say a prayer at the Player's Menu: the Gods mend the fallen.";

void BlipSound() {
  std::string sound = "!|1" + kBlip;
  for (int i = 0; i < 5; ++i) sound += "|1" + kBlip;
  PrintGraphic(sound);
}

void ClearRow(int row, int firstCol, int lastCol) {
  ClearLines(row, firstCol, lastCol - firstCol + 1, 0);
}

// The next line of a search or trek list: rows 4 to 8, then 3 again.
int NextLine(int line) { return line + 1 == 9 ? 3 : line + 1; }

class Fight {
 public:
  Fight(FightKind kind, MonsterRecord monster, const PlayerValues& player, bool dracula)
      : kind_(kind),
        monster_(std::move(monster)),
        hitPoints_(player.hitPoints),
        strength_(TextToInt(player.strength)),
        defence_(TextToInt(player.defence)),
        garlic_(player.garlic),
        dracula_(dracula),
        pictureShown_(dracula) {}

  // Turns until the monster dies or the player gets away; death and the
  // Dracula's end finish the session from inside.
  void Run() {
    for (;;) {
      ShowPrompt();
      PurgeInput(0);
      const int echoRow = session.cursorRow, echoCol = session.cursorCol;
      const std::string key = Upper(AskCaller({.echoColour = 13}));
      if (key == "R") {
        if (RunAway()) return;
      } else if (key == "A") {
        if (Attack()) return;
      } else if (key == "I") {
        UseItem();
      }
      ClearLines(echoRow, echoCol, 1, 0);  // the prompt comes back without the last key after it
    }
  }

  int16_t hitPoints() const { return hitPoints_; }

 private:
  bool trek() const { return kind_ == FightKind::Trek; }

  void ShowPrompt() {
    if (trek()) {
      ClearMenuArea();
      if (!pictureShown_) ShowPicture();
      ClearLines(3, 3, 49, 0);
      ClearLines(4, 3, 49, 0);
    } else if (!pictureShown_) {
      ClearMenuArea();
      ClearTextArea();
      ShowPicture();
    }
    PrintText("You have encountered a ^" + monster_.name + "^!!", 10, 3, 3);
    const std::string items = trek() ? "}  <^I^>tems {" : "}  <^I^>tem {";
    ShowText("<^R^>un  }\xf9}  <^A^>ttack  }\xf9" + items + "\xaf{",
             {.colour = 3, .row = 4, .col = 3});
  }

  void ShowPicture() {
    ShowFile(monster_.pictureFile, 0, 0);
    pictureShown_ = true;
  }

  // True when the fight is over.
  bool RunAway() {
    ReseedFromClock();
    bool away = RunSucceeds(kind_, Rnd());
    if (trek()) {
      ClearMenuArea();
    } else {
      ClearLines(3, 3, 50, 0);
      ClearLines(4, 3, 50, 0);
    }
    if (away)
      PrintText("Your run was @successful@!", 10, 3, 3);
    else
      PrintText("`Your run was` unsuccessful!", 1, 3, 3);
    PauseSeconds(2);
    PurgeInput(0);
    if (!away) {
      if (trek()) MonsterBlow();
      return false;
    }
    if (dracula_) return false;  // there is no getting away from him
    if (trek()) {
      ClearMenuArea();
      ClearTextArea();
    }
    ApplyGains(hitPoints_, 0, 0);
    return true;
  }

  bool Attack() {
    if (trek()) {
      ClearMenuArea();
    } else {
      for (int row = 2; row <= 5; ++row) ClearRow(row, 3, 51);
    }
    if (PlayerBlow()) return true;
    PrintText("Press a key...", 14, 0, 3);
    WaitForKey();
    ClearRow(3, 3, 18);
    ClearRow(4, 3, 53);
    ClearRow(5, 3, 34);
    ClearRow(6, 3, 18);
    MonsterBlow();
    return false;
  }

  // True when the monster died.
  bool PlayerBlow() {
    PrintText("You attack`!`^!^@!@|!|~!~", 15, 3, 3);
    BlipSound();
    PlayerBlowOutcome blow =
        PlayerBlowAgainst(strength_, garlic_, monster_.defence, monster_.hitPoints, Rnd());
    PrintText("Your garlic hurts your enemy for ^" + std::to_string(blow.garlicHit) +
                  "^ hit points!",
              10, 0, 3);
    if (blow.total != 0)
      PrintText("You HIT with {" + std::to_string(blow.total) + " HP{ total damage.", 10, 5, 3);
    else
      PrintText("You MISSED!!", 10, 5, 3);
    monster_.hitPoints = blow.monsterHitPoints;
    if (!blow.dead) return false;
    if (blow.scared) PrintText("He was @really@ scared of you!", 14, 0, 3);
    PrintText("He is %~DEAD~!!!!!!", 15, 0, 3);
    ApplyGains(hitPoints_, monster_.goldReward, monster_.experienceReward);
    if (dracula_) Victory();
    return true;
  }

  void MonsterBlow() {
    PrintText("He attacks`!`^!^@!@|!|~!~", 15, 3, 3);
    BlipSound();
    int damage = MonsterDamage(kind_, monster_.attack, defence_, Rnd());
    if (damage > 0)
      PrintText("He HITS with {" + std::to_string(damage) + " HP{ damage.", 10, 4, 3);
    else
      PrintText("He ~MISSED~ you!", 10, 4, 3);
    hitPoints_ = AfterDamage(hitPoints_, damage);
    if (hitPoints_ < 1) Death();
    PrintText("Press a key...", 14, 0, 3);
    WaitForKey();
    const std::string figure = std::to_string(hitPoints_);
    ClearRow(3, 63, 67);  // four or five digits start left of column 65
    PrintText(figure, 10, 3, std::max(58, 68 - static_cast<int>(figure.size())));
    ClearRow(3, 3, 18);
    ClearRow(4, 3, 31);
    ClearRow(5, 3, 17);
  }

  void UseItem() {
    ShowText("Use a -  <`H`>erb  Herb <`2`>: ", {.colour = 4, .col = 3});
    const bool herb = Upper(AskCaller({.echoColour = 15})) == "H";
    const int record = herb ? field::kHerbs : field::kHerb2s;
    // Counted and used up inside the lock, in the same write that heals:
    // a herb another node has used meanwhile heals nobody twice.
    bool levelUp = false;
    const bool used = StoreGains(
        hitPoints_, 0, 0, levelUp,
        [herb, record](const PlayerChange& change, Gains& gains) {
          if (change.Number(record) <= 0) return false;
          gains.hitPoints = Healed(gains.hitPoints, herb ? kHerbHealing : kHerb2Healing,
                                   change.Number(field::kMaxHitPoints));
          return true;
        },
        [record](PlayerChange& change) {
          change.SetNumber(record, static_cast<int16_t>(change.Number(record) - 1));
        });
    if (!used) {
      PrintText(herb ? "You have ~no~ herbs!!!" : "You have ~no~ Herb-2s!!!", 15, 0, 3);
      return;
    }
    ShowGains(levelUp, false);
    ClearMenuArea();
    MonsterBlow();
  }

  [[noreturn]] void Death() {
    PrintText("You ~perish~ at the wrath of the monster.", 15, 0, 3);
    ShowRip(gamefile::kDeathRip);
    ShowFile(gamefile::kDeathScreen, 0, 1);
    PrintText(kFallenPrayer, 11, 20, (80 - static_cast<int>(kFallenPrayer.size())) / 2 + 1);
    int16_t one = 1;
    // A fallen player may pray again at once: the way back from 1 hit point.
    ApplyGains(one, 0, kDeathSettlement,
               [](PlayerChange& change) { change.SetNumber(field::kPrayerDay, 0); });
    WaitForKey();
    ExitDoor("y");
  }

  [[noreturn]] void Victory() {
    ShowFile(gamefile::kVictoryScreen, 0, 1);
    WaitForKey();
    ClearScreen(0);
    PrintText("Congratulations. You have defeated the might dracula and all the country's", 15, 1,
              0);
    PrintText("lives have been saved. Go forth and be proud of your doings. Leave messages", 15, 2,
              0);
    PrintText("and other great announcements of joy. Oh... and have a nice day.", 15, 3, 0);
    PrintText("Watch for the sequel to Morrowvane!", 10, 5, 1);
    AppendNews(news::kToday,
               {kEsc + "[0;1;32m" + NewsSafe(session.alias) + " has DEFEATED the MIGHTY dracula!",
                kEsc + "[0;32mAll praise to he, the mighty slayer of the murderer!",
                kEsc + "[0;31mAll warriors do not lose hope... there is word of another dracula on the",
                kEsc + "[0;31mmountainside..."});
    WaitForKey();
    ShowRip(gamefile::kVictoryRip);
    ExitDoor("y");
  }

  FightKind kind_;
  MonsterRecord monster_;
  int16_t hitPoints_, strength_, defence_, garlic_;
  bool dracula_;
  bool pictureShown_;
};

int MonsterNumber() {
  ReseedFromClock();
  return MonsterNumberFor(gameState.areaNumber, Rnd());
}

void ForestEncounter(bool announced, int line) {
  int monsterNumber = MonsterNumber();
  PlayerValues player = LoadPlayer(gameState.playerFile);
  MonsterRecord monster = LoadMonster(monsterNumber);
  if (announced) {
    ShowText("Search: ", {.colour = 12, .row = line, .col = 3, .colourCodes = false});
    ReseedFromClock();
    if (!EncounterRoll(Rnd())) {
      ShowText("Nothing found.", {.colour = 7, .colourCodes = false});
      return;
    }
    ShowText("Successful!", {.colour = 10, .blink = 1, .beep = true, .colourCodes = false});
  }
  Fight(FightKind::Forest, std::move(monster), player, false).Run();
}
}  // namespace

void DraculaFight() {
  ClearTextArea();
  ClearMenuArea();
  ShowFile(gamefile::kDraculaPicture, 0, 0);
  PlayerValues player = LoadPlayer(gameState.playerFile);
  Fight(FightKind::Forest, DraculaRecord(), player, true).Run();  // ends in death or victory
}

void ForestVisit(int area) {
  ClearMenuArea();
  int line = 3;
  PlayerValues player = LoadPlayer(gameState.playerFile);
  const int searches = ForestSearches(player.level);
  PrintText("You venture into the forest. You have", 15, 3, 3);
  PrintText("enough energy for " + std::to_string(searches) + " searches.", 15, 4, 3);
  PrintText("Press ENTER to continue...", 12, 5, 3);
  WaitForKey();
  ClearMenuArea();
  for (int search = 0; search < searches; ++search) {
    line = NextLine(line);
    ForestEncounter(true, line);
  }
  ClearTextArea();
  StreamFile(AreaRowFor(area).ansiScreen, 0, 1);  // a key may cut the redraw short
}

void WalkEncounter(const char* mapScreen) {
  ClearMenuArea();
  ForestEncounter(false, 3);
  ClearTextArea();
  // The walk reads its map back cell by cell: a redraw cut short by a key
  // would open holes in its walls and doors, so this one is never cut.
  StreamFile(mapScreen, 0, 0);
}

void Trek(int days) {
  ReseedFromClock();
  PlayerValues player = LoadPlayer(gameState.playerFile);
  ClearMenuArea();
  int line = 3;
  for (int day = 1; day <= days; ++day) {
    line = NextLine(line);
    ShowText("Day " + std::to_string(day) + ": ",
             {.colour = 12, .row = line, .col = 3, .colourCodes = false});
    ReseedFromClock();
    const bool enemy = EncounterRoll(Rnd());
    if (enemy)
      ShowText("An Enemy!", {.colour = 10, .blink = 1, .beep = true, .colourCodes = false});
    else
      ShowText("No enemies.", {.colour = 7, .colourCodes = false});
    PauseSeconds(1);
    MonsterRecord monster = LoadMonster(MonsterNumber());
    if (!enemy) continue;
    Fight fight(FightKind::Trek, std::move(monster), player, false);
    fight.Run();
    player.hitPoints = fight.hitPoints();
    // A picture paints only its own cells, and the fight's texts are not the
    // days': the days after a fight start afresh at the top, over nothing of it.
    ClearMenuArea();
    ClearTextArea();
    line = 3;
  }
  const int next = AreaRowFor(gameState.areaNumber).trekTo;
  gameState.areaNumber = static_cast<int16_t>(next);
  gameState.area = NumberToText(next);
  WriteTextField(PlayerFilePath(), field::kArea, gameState.area);
}
