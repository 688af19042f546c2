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

void ApplyGains(int16_t& hitPoints, int goldChange, int experienceChange) {
  bool death = experienceChange == kDeathSettlement;
  if (death) {
    hitPoints = 1;
    experienceChange = 0;
  }
  const std::string file = PlayerPath(gameState.playerFile);
  WriteNumberField(file, field::kHitPoints, hitPoints);
  int16_t maxHitPoints, experience, level, gold;
  ReadNumberField(file, field::kMaxHitPoints, maxHitPoints);
  ReadNumberField(file, field::kExperience, experience);
  ReadNumberField(file, field::kLevel, level);
  ReadNumberField(file, field::kGold, gold);
  if (death) {
    experience = static_cast<int16_t>(std::nearbyint(experience / 2.0));
    gold = 3;
  }
  experience = SaturatedAdd(experience, experienceChange);
  if (experience >= LevelThreshold(level)) {
    level = SaturatedAdd(level, 1);
    maxHitPoints = SaturatedAdd(maxHitPoints, maxHitPoints);
    hitPoints = maxHitPoints;
    PrintText("You passed a level!!", 13, 0, 3);
    WaitForKey();
  }
  gold = SaturatedAdd(gold, goldChange);
  WriteNumberField(file, field::kHitPoints, hitPoints);
  WriteNumberField(file, field::kMaxHitPoints, maxHitPoints);
  WriteNumberField(file, field::kExperience, experience);
  WriteNumberField(file, field::kLevel, level);
  WriteNumberField(file, field::kGold, gold);
  gameState.gold = gold;
  if (!death) {
    UpdateStatusPanel();
    PrintText("Hit `ENTER` to proceed...", 15, 8, 3);
  }
  WaitForKey();
  PrintText(std::string(23, ' '), 0, 8, 3);
}
