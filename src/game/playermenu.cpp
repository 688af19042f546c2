// The player menu: the roster of every warrior on the board, a prayer once
// a day, and suicide, which deletes the player's file. The
// roster reads other players' files field by field and never touches the
// caller's own values in memory.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "door/display/display.h"
#include "door/exit.h"
#include "door/input.h"
#include "game/areas.h"
#include "game/console.h"
#include "game/player.h"
#include "game/progress.h"
#include "game/statusscreen.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/text.h"

namespace {
constexpr int kMenuTimeout = 180;
constexpr int kSuicideTimeout = 15;
constexpr int kPlayersPerPage = 20;
// Where the status panel shows the experience figure.
constexpr int kExperienceRow = 4, kExperienceCol = 69;

// The players' names in `users`: every file ending in ".dat" (any case),
// without the extension and trailing blanks, in name order. All of them:
// the pages hold as many as there are.
std::vector<std::string> RosterFiles() {
  std::vector<std::string> files;
  for (const std::string& name : ListDirectory("users")) {
    if (name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".DAT") files.push_back(name);
  }
  return files;
}

struct Warrior {
  std::string name;
  int16_t experience = 0, level = 0;
};

// False for an entry of `users` that is no player file (a link, a
// directory, a FIFO, a file cut short): one damaged entry must not end
// every caller's listing, so the roster passes over it.
bool ReadWarrior(const std::string& file, Warrior& w) {
  try {
    ReadTextField(file, field::kPlayerName, w.name);
    ReadNumberField(file, field::kExperience, w.experience);
    ReadNumberField(file, field::kLevel, w.level);
    return true;
  } catch (const DoorError&) {
    return false;
  }
}

void ShowWarrior(const Warrior& w) {
  ShowText("Warrior: ^" + WithoutControlCharacters(w.name) + "^", {.colour = 10, .col = 1});
  ShowText("Experience: ^" + NumberToText(w.experience) + "^", {.colour = 10, .col = 30});
  ShowText("Level: ^" + NumberToText(w.level) + "^", {.colour = 10, .col = 60, .newline = true});
}

void ListWarriors(const std::vector<std::string>& files) {
  ClearScreen(0);
  int lineCounter = 1;
  for (const std::string& file : files) {
    Warrior w;
    if (!ReadWarrior(file, w)) continue;
    ++lineCounter;
    ShowWarrior(w);
    if (lineCounter == kPlayersPerPage + 1) {
      PrintText("`P`r`e`s`s` a`n`y `k`e`y` t`o` c`o`n`t`i`n`u`e`.`.`.", 2, 22, 1);
      WaitForKey();
      lineCounter = 1;
      ClearScreen(0);
    }
  }
  PrintText("That's it... hit ^ENTER^ to continue...", 9, 0, 0);
  WaitForKey();
}

// The listing runs inside `users`; every way out (a hang-up included) is
// back in the game directory.
void OtherWarriors() {
  std::vector<std::string> files = RosterFiles();
  ChangeDirectory("users");
  try {
    ListWarriors(files);
  } catch (...) {
    ChangeDirectory("..");
    throw;
  }
  ChangeDirectory("..");
  RefreshStatus();
}

// Hit points a prayer mends a player up to: half his maximum, rounded up.
int16_t MendedHitPoints(int16_t maxHitPoints) {
  return static_cast<int16_t>(maxHitPoints / 2 + maxHitPoints % 2);
}

// Once a day, as the refusal says: the day is kept in the player's own file
// and decided inside its lock, so no second node and no second visit of the
// menu prays again. A stored day after today (a clock stepped back) refuses
// too. A player below half his hit points is mended to half: one who fell to
// 1 hit point with no bed he can pay has his way back (a death lets him pray
// again at once).
void SayAPrayer() {
  ClearMenuArea();
  Randomize(static_cast<uint64_t>(ClockSecondsSinceMidnight()));
  const int gain = static_cast<int>(std::nearbyint(Rnd() * 10 + 5));
  const int16_t today = PrayerDay(ClockNow());
  bool prayed = false;
  int16_t experience = 0;
  int mended = 0;
  {
    PlayerChange change(PlayerPath(gameState.playerFile));
    if (change.Number(field::kPrayerDay) < today) {
      experience = SaturatedAdd(change.Number(field::kExperience), gain);
      change.SetNumber(field::kExperience, experience);
      change.SetNumber(field::kPrayerDay, today);
      const int16_t hitPoints = change.Number(field::kHitPoints);
      const int16_t half = MendedHitPoints(change.Number(field::kMaxHitPoints));
      if (hitPoints < half) {
        mended = half - hitPoints;
        change.SetNumber(field::kHitPoints, half);
      }
      change.Commit();
      prayed = true;
    }
  }
  if (!prayed) {
    PrintText("You need not pray again today.", 15, 3, 3);
    WaitForKey();
    return;
  }
  PrintText("You pray to the Gods and receive:", 11, 3, 3);
  PrintText("    " + NumberToText(gain) + " ^E^x^p^e^r^i^e^n^c^e Points!", 13, 5, 3);
  if (mended > 0) {
    PrintText("    " + NumberToText(mended) + " ^H^i^t^ Points mended!", 13, 6, 3);
    UpdateStatusPanel();
  } else {
    PrintText(NumberToText(experience), 10, kExperienceRow, kExperienceCol);
  }
  WaitForKey();
}

void CommitSuicide() {
  ClearMenuArea();
  PrintText("You raise a dagger to your chest and think,", 10, 3, 3);
  PrintText("\"Do I ^REALLY^ want to kill myself?\"", 2, 4, 3);
  const std::string answer =
      AskCaller({.timeout = kSuicideTimeout, .prompt = "After thinking, you say (y/N): ",
                 .promptColour = 10, .row = 5, .col = 3, .echoColour = 14, .echoBackground = 1});
  if (Upper(answer) != "Y") return;
  PrintText("You drive the dagger deep into your chest.", 8, 6, 3);
  PauseSeconds(1);
  RemoveFile(PlayerPath(gameState.playerFile));
  ClearScreen(0);
  ExitDoor("y");
}

constexpr MenuLine kPlayerMenu[] = {
    {"Player Menu.     ", 14, 2, 3},
    {"(`O`)ther Warriors", 2, 3, 5},
    {"(`S`)ay a Prayer", 2, 4, 5},
    {"(`R`)eturn to Previous Menu", 2, 5, 5},
    {"(%`C`)ommit Suicide", 2, 6, 5},
    {"(^Q^)uit for now", 4, 7, 5},
};
}  // namespace

std::string PlayerMenu() {
  for (;;) {
    ClearMenuArea();
    ShowMenu(kPlayerMenu);
    PurgeInput(0);
    const std::string key =
        Upper(AskCaller({.timeout = kMenuTimeout, .prompt = "Your selection: ", .promptColour = 15,
                         .row = 4, .col = 28, .echoColour = 14}));
    if (key == "O") {
      OtherWarriors();
    } else if (key == "S") {
      SayAPrayer();
    } else if (key == "C") {
      CommitSuicide();
    } else if (key == "Q") {
      ClearScreen(0);
      ExitDoor("y");
    } else {
      return key;
    }
  }
}
