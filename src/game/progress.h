// Experience, gold and levels: what every fight, rest and service ends with.
#pragma once

#include <cstdint>
#include <functional>

class PlayerChange;

// Experience needed to pass `level`: 14 x 2^(level + 1).
int32_t LevelThreshold(int level);
// The experience change that asks for the death settlement instead of a gain.
constexpr int kDeathSettlement = -234;
// The player's figures a settlement changes.
struct ProgressFigures {
  int16_t maxHitPoints = 0, experience = 0, level = 0, gold = 0;
};
// The arithmetic of ApplyGains without the file and the screen: the death
// settlement (experienceChange kDeathSettlement), the gains and at most one
// level-up. Returns whether a level was passed.
bool SettleGains(ProgressFigures& figures, int16_t& hitPoints, int goldChange,
                 int experienceChange);
// Stores hitPoints (changed on death and level-up), adds goldChange and
// experienceChange, raises the level at its threshold. Figures are 16-bit
// in the player file: they stop at the ends of that range instead of
// wrapping round. alsoChange, when given, adds the action's other fields
// to the same change, after the gains are settled; the file gets them all
// in one write.
void ApplyGains(int16_t& hitPoints, int goldChange, int experienceChange,
                const std::function<void(PlayerChange&)>& alsoChange = {});

// What a spend decides inside the lock, on the file as it is now (another
// node may have spent the gold or used the herb since the screen showed
// it): it may change the gains, and returns false when the stored values
// no longer pay for the action; nothing is stored then.
struct Gains {
  int16_t& hitPoints;
  int goldChange;
  int experienceChange;
};
using GainsCheck = std::function<bool(const PlayerChange&, Gains&)>;
// ApplyGains in its two halves, for an action that tells the caller what
// the stored values decided before the gains are shown: StoreGains settles
// and writes them under the lock after check (true when stored; levelUp
// whether a level was passed), ShowGains is the screen's part.
bool StoreGains(int16_t& hitPoints, int goldChange, int experienceChange, bool& levelUp,
                const GainsCheck& check,
                const std::function<void(PlayerChange&)>& alsoChange = {});
void ShowGains(bool levelUp, bool death);
// a + b held inside the 16-bit range.
int16_t SaturatedAdd(int a, int b);
