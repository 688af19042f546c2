// London: one menu and its services. Choices that only redraw the menu keep
// the screen; the others return to the main loop, which rebuilds it all
// from the player file.
#include "game/london.h"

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
#include "game/statusscreen.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/text.h"

namespace {
const std::string kEsc = "\x1b";

constexpr MenuLine kLondonMenu[] = {
    {"Welcome to London.", 14, 2, 3},
    {"(`W`)eapons Shop         (`F`)ight monsters", 2, 3, 5},
    {"(`A`)rmour Shop          (`T`)raveller's Inn", 2, 4, 5},
    {"(`I`)tems Shop           (`*`) Player Menu", 2, 5, 5},
    {"(`B`)ar                  (`H`)ear Town Crier", 2, 6, 5},
    {"(`C`)ontinue Trek        (`K`)ellies Whore House", 2, 7, 5},
    {"(^Q^)uit for now", 4, 8, 5},
};

std::string AskKey(const std::string& prompt, int32_t timeout, int promptColour, int row,
                   int col) {
  return AskCaller({.timeout = timeout, .prompt = prompt, .promptColour = promptColour,
                    .row = row, .col = col, .echoColour = 14});
}

// --- Traveller's Inn -------------------------------------------------------
constexpr Inn kLondonInn{.price = 75,
                         .prompt = "Pay 75 GP for a rest? ",
                         .turnedAway = "Get @OUT@ until you have enough money.",
                         .waitWhenTurnedAway = false,
                         .rested = "You need no rest, m'lord. Keep your gold."};

// --- Continue Trek ---------------------------------------------------------
// Returns true when the trek ran (the main loop must rebuild the screen).
bool ContinueTrek() {
  if (gameState.hasCompass != 1) {
    ClearMenuArea();
    PrintText("You have no compass and have %^NO^ idea", 12, 3, 3);
    PrintText("where to go!", 12, 4, 3);
    WaitForKey();
    return false;
  }
  ClearTextArea();
  AppendNews(news::kToday,
             {kEsc + "[0;1;33m" + NewsSafe(session.alias) +
                  " left London today on a trek to defeat the dragon.",
              ""});
  Trek(15);
  return true;
}

// --- Town Crier ------------------------------------------------------------
// The paper of a busy board runs long: as the other lists do, the caller is
// told how to stop it, and a key (Q, X or the space bar) stops it.
void CryNews(const char* heading, const char* file) {
  ClearScreen(0);
  PrintText(heading, 12, 1, 1);
  PrintText("(Hit ^SPACE^ to stop him)", 9, 0, 0);
  RequireOwnFileIfThere(file);  // a planted link would show the caller any file
  if (!PathExists(file)) WriteTextFile(file, MissingNewsHeader());
  if (StreamFile(file, 0, 1, Links::kRefuse)) {
    PrintText("", 0, 0, 0);
    PrintText("The Town Crier stops... that's enough news for now.", 9, 0, 0);
  }
  PressEnter();
}

void MakeAnnouncement() {
  ClearScreen(0);
  AppendNews(news::kToday,
             {kEsc + "[0;1;32m" + NewsSafe(session.alias) + " announced the following:"});
  for (;;) {
    const std::string line = AskCaller({.maxLength = 75, .autoEnter = false, .prompt = "> ",
                                        .promptColour = 14, .col = 1, .echoColour = 15});
    AppendNews(news::kToday, {kEsc + "[0;32m" + NewsSafe(line)});
    if (line.empty()) return;
  }
}

void TownCrier() {
  for (;;) {
    ClearScreen(0);
    ShowText("(^H^)ear Town Crier, (^M^)ake Announcement Yourself, (^R^)ecap Yesterday's News: ",
             {.colour = 4, .row = 1, .col = 1});
    const std::string key = Upper(AskCaller({.echoColour = 15}));
    if (key == "H")
      CryNews("The Town Crier Emerges from his home and bellows@:@", news::kToday);
    else if (key == "R")
      CryNews("You Recall The Town Crier Bellowing Yesterday@:@", news::kYesterday);
    else if (key == "M")
      MakeAnnouncement();
    else
      return;
  }
}

// --- Bar -------------------------------------------------------------------
// A conversation the file does not hold shows as empty lines: the bar reads
// its six records regardless.
std::string ConverseLine(int conversation, int line) {
  try {
    return ReadTextRecord(kConverseFile, ConverseLineRecord(conversation, line),
                          kConverseRecordSize);
  } catch (const DoorError& e) {
    if (e.number != err::kFileNotFound && e.number != err::kInputPastEnd) throw;
    return {};
  }
}

void Bar() {
  ClearScreen(0);
  PrintText("You are in a fairly modern bar. You see a table with an empty chair and", 15, 0, 0);
  PrintText("decide to go over and listen in.", 15, 0, 0);
  PrintText("", 0, 0, 0);
  PrintText("", 0, 0, 0);
  Randomize(static_cast<uint64_t>(ClockSecondsSinceMidnight()));
  int k = 0;
  while (k == 0) k = static_cast<int>(std::nearbyint(Rnd() * kConversations));
  for (int j = 1; j <= kConversationLines; ++j) {
    PrintText(ConverseLine(k, j), j % 2 == 1 ? 10 : 12, 0, 0);
    PauseSeconds(4);
  }
  PrintText("", 0, 0, 0);
  PrintText("At this, you get up and leave. You wonder if they were talking about you.", 15, 0,
            0);
  PurgeInput(0);
  PressEnter();
}

// --- Kellie's --------------------------------------------------------------
struct Service {
  char key;
  int price;
  const char* narrative[4];
  const char* results[3];
  int experience, strength, maxHitPoints;
};

constexpr Service kServices[] = {
    {'o', 75,
     {"You find yourself alone in a room with", "a greasy, but pretty girl. After some time",
      "and ^erotic^ actions, you emerge with the", "following changes to your physique{:{"},
     {"~+20~ Experience", "~+1~ Strength", "~+1~ Max HP"}, 20, 1, 1},
    {'t', 175,
     {"You find yourself alone in a room with", "two greasy, but pretty girls. After some time",
      "and ^erotic^ actions, you emerge with the", "following changes to your physique{:{"},
     {"~+50~ Experience", "~+2~ Strength", "~+1~ Max HP"}, 50, 2, 1},
    {'a', 300,
     {"You find yourself alone in a room with", "two greasy, but pretty girls, and a real ",
      "sexy, muscular guy. After an enthusiastic", "threesome, you see the following changes{:{"},
     {"~+90~ Experience", "~+2~ Strength", "~+2~ Max HP"}, 90, 2, 2},
    {'h', 120,
     {"You find yourself alone in a room with", "a clean, handsome young man. You give it",
      "your all and after your romp, notice the", "following changes to your physique{:{"},
     {"~+30~ Experience", "~+1~ Strength", "~+1~ Max HP"}, 30, 1, 1},
};

constexpr MenuLine kServiceMenu[] = {
    {"(`O`)ne girl                @75 GP@", 2, 3, 3},
    {"(`T`)wo girls               @175 GP@", 2, 4, 3},
    {"(`A`)nother Guy & 2 Girls   @300 GP@", 2, 5, 3},
    {"(`H`)omosexual              @120 GP@", 2, 6, 3},
    {"(`C`)hicken Out             @Free@", 2, 7, 3},
};

void BuyService(const Service& s) {
  ClearMenuArea();
  for (int i = 0; i < 4; ++i) PrintText(s.narrative[i], 11, 3 + i, 3);
  PrintText("Press a key...", 4, 7, 3);
  WaitForKey();
  ClearMenuArea();
  for (int i = 0; i < 3; ++i) PrintText(s.results[i], 6, 3 + i, 3);
  // Paid or not is the stored gold's say, not the screen's: another node
  // on this player may have spent it since.
  int16_t hitPoints = 0;
  bool paid = true, levelUp = false;
  StoreGains(
      hitPoints, -s.price, s.experience, levelUp,
      [&s, &paid](const PlayerChange& change, Gains& gains) {
        gains.hitPoints = change.Number(field::kHitPoints);
        paid = change.Number(field::kGold) >= s.price;
        if (!paid) {
          gains.hitPoints = 1;
          gains.experienceChange = 0;
        }
        return true;
      },
      [&s](PlayerChange& change) {
        change.SetNumber(field::kMaxHitPoints,
                         SaturatedAdd(change.Number(field::kMaxHitPoints), s.maxHitPoints));
        const int strength = TextToInt(change.Text(field::kStrength));
        change.SetText(field::kStrength, NumberToText(SaturatedAdd(strength, s.strength)));
      });
  if (!paid) {
    PrintText("You stupid ass! You can't pay me off!", 12, 6, 3);
    PrintText("He beats you to a pulp. (Yer cash in the hole!)", 14, 7, 3);
  }
  ShowGains(levelUp, false);
}

void Kellies() {
  ClearMenuArea();
  PrintText("Hi there. Welcome to Kellie's!", 12, 3, 3);
  PrintText("(`B`)uy Services", 2, 4, 3);
  PrintText("(`R`)eturn to London", 2, 5, 3);
  PurgeInput(0);
  if (Upper(AskKey("Your selection: ", 180, 15, 6, 3)) != "B") return;
  ClearMenuArea();
  ShowMenu(kServiceMenu);
  std::string key = AskCaller({.timeout = 180, .prompt = "Your selection: ", .promptColour = 15,
                               .row = 8, .col = 3, .echoColour = 14});
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Service& s : kServices)
    if (key.size() == 1 && key[0] == s.key) return BuyService(s);
}
}  // namespace

void London() {
  for (;;) {
    ClearMenuArea();
    ShowMenu(kLondonMenu);
    PurgeInput(0);
    std::string key = Upper(AskKey("Your selection: ", 180, 15, 8, 28));
    if (key == "*") {
      PlayerMenu();
    } else if (key == "A") {
      ShowFile(gamefile::kArmourScreen, 0, 1);
      return ArmourShop();
    } else if (key == "W") {
      ShowFile(gamefile::kWeaponsScreen, 1, 1);
      return WeaponsShop();
    } else if (key == "I") {
      ShowFile(gamefile::kItemsScreen, 0, 1);
      return ItemsShop();
    } else if (key == "H") {
      return TownCrier();
    } else if (key == "C") {
      if (ContinueTrek()) return;
    } else if (key == "B") {
      return Bar();
    } else if (key == "K") {
      return Kellies();
    } else if (key == "F") {
      ForestVisit(area::kLondon);
    } else if (key == "T") {
      TravellersInn(kLondonInn);
    } else if (key == "Q") {
      ClearScreen(0);
      ExitDoor("y");
    } else {
      return;
    }
  }
}
