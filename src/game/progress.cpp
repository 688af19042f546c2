// Gains and the level-up, settled under the player file's lock and
// written back in one piece before the caller is shown them.
#include "game/progress.h"

#include <algorithm>
#include <cmath>

#include "game/console.h"
#include "game/player.h"
#include "game/statusscreen.h"

int32_t LevelThreshold(int level) {
  return static_cast<int32_t>(std::nearbyint(14.0 * std::pow(2.0, level + 1)));
}

int16_t SaturatedAdd(int a, int b) {
  return static_cast<int16_t>(std::clamp(a + b, INT16_MIN, INT16_MAX));
}

bool SettleGains(ProgressFigures& f, int16_t& hitPoints, int goldChange, int experienceChange) {
  if (experienceChange == kDeathSettlement) {
    hitPoints = 1;
    experienceChange = 0;
    f.experience = static_cast<int16_t>(std::nearbyint(f.experience / 2.0));
    f.gold = 3;
  }
  f.experience = SaturatedAdd(f.experience, experienceChange);
  bool levelUp = f.experience >= LevelThreshold(f.level);
  if (levelUp) {
    f.level = SaturatedAdd(f.level, 1);
    f.maxHitPoints = SaturatedAdd(f.maxHitPoints, f.maxHitPoints);
    hitPoints = f.maxHitPoints;
  }
  f.gold = SaturatedAdd(f.gold, goldChange);
  return levelUp;
}

bool StoreGains(int16_t& hitPoints, int goldChange, int experienceChange, bool& levelUp,
                const GainsCheck& check,
                const std::function<void(PlayerChange&)>& alsoChange) {
  if (experienceChange == kDeathSettlement) hitPoints = 1;
  ProgressFigures f;
  levelUp = false;
  {
    PlayerChange change(PlayerPath(gameState.playerFile));
    Gains gains{hitPoints, goldChange, experienceChange};
    if (check && !check(change, gains)) return false;
    f.maxHitPoints = change.Number(field::kMaxHitPoints);
    f.experience = change.Number(field::kExperience);
    f.level = change.Number(field::kLevel);
    f.gold = change.Number(field::kGold);
    levelUp = SettleGains(f, hitPoints, gains.goldChange, gains.experienceChange);
    change.SetNumber(field::kHitPoints, hitPoints);
    change.SetNumber(field::kMaxHitPoints, f.maxHitPoints);
    change.SetNumber(field::kExperience, f.experience);
    change.SetNumber(field::kLevel, f.level);
    change.SetNumber(field::kGold, f.gold);
    if (alsoChange) alsoChange(change);
    change.Commit();
  }
  gameState.gold = f.gold;
  return true;
}

void ShowGains(bool levelUp, bool death) {
  if (levelUp) {
    PrintText("You passed a level!!", 13, 0, 3);
    WaitForKey();
  }
  if (!death) {
    UpdateStatusPanel();
    PrintText("Hit `ENTER` to proceed...", 15, 8, 3);
  }
  WaitForKey();
  PrintText(std::string(23, ' '), 0, 8, 3);
}

void ApplyGains(int16_t& hitPoints, int goldChange, int experienceChange,
                const std::function<void(PlayerChange&)>& alsoChange) {
  bool levelUp = false;
  StoreGains(hitPoints, goldChange, experienceChange, levelUp, {}, alsoChange);
  ShowGains(levelUp, experienceChange == kDeathSettlement);
}
