// Gains and the level-up, written back field by field.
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

void ApplyGains(int16_t& hitPoints, int goldChange, int experienceChange) {
  const bool death = experienceChange == kDeathSettlement;
  if (death) hitPoints = 1;
  const std::string file = PlayerPath(gameState.playerFile);
  WriteNumberField(file, field::kHitPoints, hitPoints);
  ProgressFigures f;
  ReadNumberField(file, field::kMaxHitPoints, f.maxHitPoints);
  ReadNumberField(file, field::kExperience, f.experience);
  ReadNumberField(file, field::kLevel, f.level);
  ReadNumberField(file, field::kGold, f.gold);
  if (SettleGains(f, hitPoints, goldChange, experienceChange)) {
    PrintText("You passed a level!!", 13, 0, 3);
    WaitForKey();
  }
  WriteNumberField(file, field::kHitPoints, hitPoints);
  WriteNumberField(file, field::kMaxHitPoints, f.maxHitPoints);
  WriteNumberField(file, field::kExperience, f.experience);
  WriteNumberField(file, field::kLevel, f.level);
  WriteNumberField(file, field::kGold, f.gold);
  gameState.gold = f.gold;
  if (!death) {
    UpdateStatusPanel();
    PrintText("Hit `ENTER` to proceed...", 15, 8, 3);
  }
  WaitForKey();
  PrintText(std::string(23, ' '), 0, 8, 3);
}
