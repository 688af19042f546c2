// The four areas beyond London: their menus, rests, obstacles and treks,
// and the keypad walk over the map each draws in the message window. The
// walk's rules are in mapwalk.cpp; here they meet the screen and the keys.
#include "game/wilderness.h"

#include <cctype>
#include <cmath>
#include <iterator>

#include "door/display/display.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/prompts.h"
#include "door/session.h"
#include "door/wait.h"
#include "game/areas.h"
#include "game/areatable.h"
#include "game/console.h"
#include "game/gamefiles.h"
#include "game/player.h"
#include "game/progress.h"
#include "game/statusscreen.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/text.h"

namespace {
const char* const kCastleRooms[] = {gamefile::kCastleScreen, gamefile::kCastleSecondRoom,
                                    gamefile::kCastleThirdRoom};
const char* const kDraculaScreen = AreaRowFor(area::kDraculaLand).ansiScreen;
constexpr Inn kWeirdTownInn{.price = 175,
                            .prompt = "Pay 175 GP for a rest? ",
                            .turnedAway = "Hee hee hee ha! You get out, boy! No dough! Haha!",
                            .waitWhenTurnedAway = true,
                            .rested = "Hee hee! You ain't tired, boy! Keep your dough!"};
constexpr int kMenuTimeout = 180;
constexpr int kBridgeTimeout = 45;
constexpr int kAntigoniaTrekDays = 19, kWeirdTownTrekDays = 25;
// Messages of the walk go into the menu window, never onto the map.
constexpr int kWalkMessageRow = 8;

int16_t PlayerNumber(int record) {
  int16_t value;
  ReadNumberField(PlayerFilePath(), record, value);
  return value;
}

// The menus' one-key question; the answer comes back upper-cased.
std::string MenuKey(int row, int col) {
  PurgeInput(0);
  return Upper(AskCaller({.timeout = kMenuTimeout, .prompt = "Your selection: ",
                          .promptColour = 15, .row = row, .col = col, .echoColour = 14}));
}

[[noreturn]] void QuitForNow() {
  ClearScreen(0);
  ExitDoor("y");
}

void RedrawMap(const char* screen) {
  ClearTextArea();
  ShowFile(screen, 0, 0);
  SetAreaPicture(screen);
}

// --- rests ------------------------------------------------------------------
void TentRest(const char* refreshed) {
  ClearMenuArea();
  bool pitched = false;
  {
    PlayerChange change(PlayerFilePath());
    if (change.Number(field::kHasTent) != 0) {
      change.SetNumber(field::kHitPoints, change.Number(field::kMaxHitPoints));
      change.Commit();
      pitched = true;
    }
  }
  if (!pitched) {
    PrintText("You don't have a tent!!", 12, 0, 3);
    WaitForKey();
    return;
  }
  PrintText(refreshed, 10, 0, 3);
  PrintText("Press `ENTER` to continue.", 9, 0, 3);
  WaitForKey();
  RefreshStatus();
}

}  // namespace

void TravellersInn(const Inn& inn) {
  ClearMenuArea();
  const std::string answer =
      AskCaller({.prompt = inn.prompt, .promptColour = 13, .row = 3, .col = 3, .echoColour = 15});
  if (Upper(answer) == "N") return;
  int16_t gold;
  bool rested = false;
  {
    PlayerChange change(PlayerFilePath());
    gold = change.Number(field::kGold);
    rested = change.Number(field::kHitPoints) >= change.Number(field::kMaxHitPoints);
    if (!rested && gold >= inn.price) {
      change.SetNumber(field::kGold, static_cast<int16_t>(gold - inn.price));
      change.SetNumber(field::kHitPoints, change.Number(field::kMaxHitPoints));
      change.Commit();
    }
  }
  if (rested) {
    // A rest that heals nothing is not sold.
    PrintText(inn.rested, 15, 0, 3);
  } else if (gold < inn.price) {
    PrintText(inn.turnedAway, 10, 0, 3);
    if (inn.waitWhenTurnedAway) WaitForKey();
    return;
  } else {
    gold = static_cast<int16_t>(gold - inn.price);
    PrintText("Good night, m'lord.", 15, 0, 3);
  }
  gameState.gold = gold;
  PrintText("Press `ENTER` to continue.", 9, 0, 3);
  WaitForKey();
  RefreshStatus();
}

namespace {
// --- the walk ---------------------------------------------------------------
void DrawCell(WalkPos p, MapCell c) {
  ShowText(std::string(1, static_cast<char>(c.ch)),
           {.colour = AttrForeground(c.attr), .background = AttrBackground(c.attr), .row = p.row,
            .col = p.col, .blink = AttrBlink(c.attr), .colourCodes = false});
}

// One key of the walk, upper-cased, with the limits running as in a field.
// It reads the caller's side only: a sysop's key beside a caller's line is
// left for the next field and does not wake the walk. The session's answer
// holds the key as after a field: the display's scroll looks at it.
char WalkKey() {
  session.answer.clear();
  std::string pressed;
  Wait({.from = KeySource::CallerSide}, [&pressed](const WaitKey& key) {
    pressed = key.text;
    return WaitStep::Done;
  });
  const std::string key = Upper(pressed);
  session.answer = key;
  return key.empty() ? '\0' : key[0];
}

int StartRow(WalkArea area) { return AreaRowFor(static_cast<int>(area)).walkStartRow; }

void WalkInstructions(WalkArea area) {
  const std::string q = "\"";
  ClearMenuArea();
  switch (area) {
    case WalkArea::Antigonia:
      PrintText("Hit " + q + "Q" + q + " to quit or " + q + "S" + q + " to search the area.", 12,
                3, 3);
      PrintText("Use your keypad to move. All buttons except", 11, 4, 3);
      PrintText("number 5 are operative.", 11, 5, 3);
      break;
    case WalkArea::Castle:
      PrintText("Hit " + q + "Q" + q + " to quit or " + q + "T" + q + " to turn or " + q + "S" + q,
                12, 3, 3);
      PrintText("to search the wall directly to your north.", 12, 4, 3);
      PrintText("Use your keypad to move. All buttons except", 11, 5, 3);
      PrintText("number 5 are operative.", 11, 6, 3);
      break;
    case WalkArea::DraculaLand:
      PrintText("Hit " + q + "Q" + q + " to quit.", 12, 3, 3);
      PrintText("Use your keypad to move. All buttons except", 11, 4, 3);
      PrintText("number 5 are operative. (Including DIAGONALS!)", 11, 6, 3);
      break;
  }
}

void ClearWalkMessage() { ClearLines(kWalkMessageRow, region::kMenuLeft, region::kMenuWidth, 0); }

// True when a fight came (the map was drawn again after it).
bool AntigoniaSearch() {
  Randomize(static_cast<uint64_t>(ClockSecondsSinceMidnight()));
  int x = static_cast<int>(std::nearbyint(7 * Rnd()));
  int y = static_cast<int>(std::nearbyint(3 * Rnd()));
  int amount = static_cast<int>(std::nearbyint(75 * Rnd()));
  if (y == 1) {
    WalkEncounter(AreaRowFor(area::kAntigonia).ansiScreen);
    return true;
  }
  ClearWalkMessage();
  if (x == 4) {
    PrintText("You found `" + NumberToText(amount) + " GP`!", 14, kWalkMessageRow, 3);
    int16_t gold;
    {
      PlayerChange change(PlayerFilePath());
      gold = SaturatedAdd(change.Number(field::kGold), amount);
      change.SetNumber(field::kGold, gold);
      change.Commit();
    }
    gameState.gold = gold;
    WaitForKey();
    UpdateStatusPanel();
  } else {
    int colour = static_cast<int>(std::nearbyint(1 + 14 * Rnd()));
    PrintText("You found nothing.", colour, kWalkMessageRow, 3);
    WaitForKey();
  }
  return false;
}

// The retreat runs the weird town's menu inside the walk; the walk then goes
// on over the land's map drawn again, since the town's choices leave shops,
// treks or the status screen where the map was.
void Retreat() {
  ClearMenuArea();
  PrintText("You retreat back to the wierd town.", 10, 3, 3);
  WaitForKey();
  WeirdTown();
  RefreshStatus();
  RedrawMap(kDraculaScreen);
  WalkInstructions(WalkArea::DraculaLand);
}

struct Move {
  WalkPos to;
  bool blocked = false;
  bool leaves = false;  // the castle's exit or the last fight
};

Move CastleMove(WalkPos from, WalkPos to, int& room) {
  CellEffect effect = CastleCell(MapCellAt(to), room);
  if (effect == CellEffect::Blocked) return {from, true};
  if (effect == CellEffect::Exit) {
    WriteTextField(PlayerFilePath(), field::kArea, NumberToText(gameState.areaNumber + 1));
    return {to, false, true};
  }
  if (effect == CellEffect::RoomUp || effect == CellEffect::RoomDown) {
    room = RoomAfter(effect, room);
    RedrawMap(kCastleRooms[room - 1]);
  }
  return {to};
}

Move DraculaMove(WalkPos from, WalkPos to) {
  CellEffect effect = DraculaCell(MapCellAt(to), PlayerNumber(field::kHasKey) > 0);
  switch (effect) {
    case CellEffect::Dracula:
      DraculaFight();  // ends the call in death or victory
      return {to, false, true};
    case CellEffect::NeedsKey:
      PrintText("You don't have a key, baby!", 12, kWalkMessageRow, 3);
      WaitForKey();
      ClearWalkMessage();
      return {from, true};
    case CellEffect::Blocked: return {from, true};
    default: return {to};
  }
}

// True when a fight came (the map was drawn again after it).
bool EncounterRoll(WalkArea area, int room) {
  if (area == WalkArea::Castle && CastleEncounter(Rnd())) {
    WalkEncounter(kCastleRooms[room - 1]);
    return true;
  }
  if (area == WalkArea::DraculaLand && DraculaEncounter(Rnd())) {
    WalkEncounter(kDraculaScreen);
    return true;
  }
  return false;
}

// The marker on the map as it stands; returns the cell it covers.
MapCell ShowMarker(WalkPos pos) {
  const MapCell under = MapCellAt(pos);
  DrawCell(pos, {walk::kMarker, walk::kMarkerAttr});
  return under;
}
}  // namespace

MapCell MapCellAt(WalkPos p) {
  const ShownCell c = CellShown(p.row, p.col);
  return {c.ch, c.attr};
}

// The marker shows wherever the walk waits for a key: at the start, after a
// retreat and after a fight, each of which drew the map afresh.
WalkEnd MapWalk(WalkArea area, int& room) {
  WalkInstructions(area);
  WalkPos pos{StartRow(area), walk::kStartCol};
  MapCell saved = ShowMarker(pos);
  for (;;) {
    char key = WalkKey();
    DrawCell(pos, saved);
    if (key == 'Q') {
      if (area != WalkArea::DraculaLand) return WalkEnd::Quit;
      Retreat();
      saved = ShowMarker(pos);
      continue;
    }
    WalkPos to = MoveMarker(pos, key);
    Move move{to};
    if (area == WalkArea::Castle) move = CastleMove(pos, to, room);
    if (area == WalkArea::DraculaLand) move = DraculaMove(pos, to);
    if (move.leaves) return WalkEnd::LeftArea;
    pos = move.to;
    saved = ShowMarker(pos);
    bool fought = area == WalkArea::Antigonia && key == 'S' && AntigoniaSearch();
    if (!move.blocked) fought = EncounterRoll(area, room) || fought;
    if (fought) {
      WalkInstructions(area);  // over the fight's last texts
      saved = ShowMarker(pos);
    }
  }
}

namespace {
// --- Antigonia ----------------------------------------------------------------
constexpr MenuLine kAntigoniaMenu[] = {
    {"Welcome to Antigonia?", 14, 2, 3},     {"(`F`)ight monsters", 2, 3, 5},
    {"Set up a (`T`)ent", 2, 4, 5},          {"(`G`)o for a walk", 2, 5, 5},
    {"(`C`)ontinue on", 2, 6, 5},            {"(`*`) Player's Menu", 2, 7, 5},
    {"(^Q^)uit for now", 4, 8, 5},
};

void TrekOnFromAntigonia() {
  ClearTextArea();
  Trek(kAntigoniaTrekDays);
}

// Returns true when the player got through (the trek follows).
bool Boulder() {
  ClearMenuArea();
  constexpr const char* kStory[] = {
      "You continue you trek about a few feet (or", "meters, depending on your country) and end",
      "up in front of a big marble boulder. You get", "the stupid idea of punching it and it chips ",
      "away with ease. WOW how a pick would get me", "through this easy!"};
  for (int i = 0; i < 6; ++i) PrintText(kStory[i], 13, 3 + i, 3);
  PrintText("If you don't have a keyboard, press a key...", 10, 9, 3);
  WaitForKey();
  ClearMenuArea();
  PrintText("<@U@>se that pick I got in London.", 10, 3, 3);
  PrintText("<@P@>unch my way through it.", 10, 4, 3);
  PrintText("<@*@> Player's Menu!", 10, 5, 3);
  std::string key = Upper(AskCaller({.timeout = kMenuTimeout,
                                     .prompt = "Your choice, oh clumsy one: ", .promptColour = 15,
                                     .row = 7, .col = 3, .echoColour = 2}));
  ClearMenuArea();
  // The key that leaves the player's menu is taken as the choice here.
  if (key == "*") key = PlayerMenu();
  if (key == "P") {
    PrintText("You punch and PUNCH and PUNCH!! WOW!", 10, 3, 3);
    PrintText("You made it. ^But your hit points seem^", 10, 4, 3);
    PrintText("to be lower. Maybe you shouldv'e used", 12, 5, 3);
    PrintText("a {pick{...", 12, 6, 3);
    {
      // Halved as the file holds them now, not as they were read before.
      PlayerChange change(PlayerFilePath());
      change.SetNumber(field::kHitPoints, static_cast<int16_t>(std::nearbyint(
                                              change.Number(field::kHitPoints) / 2.0)));
      change.Commit();
    }
    WaitForKey();
    return true;
  }
  if (PlayerNumber(field::kHasPick) > 0) {
    PrintText("You pick your way through the boulder", 10, 3, 3);
    PrintText("with great ease and strength.", 10, 4, 3);
    PrintText("Press a key, if you feel ambitious.", 12, 5, 3);
    WaitForKey();
    return true;
  }
  PrintText("Maybe if you HAD one...", 9, 3, 3);
  WaitForKey();
  return false;
}

// --- the weird town -------------------------------------------------------------
constexpr MenuLine kWeirdTownMenu[] = {
    {"Where the heck is this?", 14, 2, 3},
    {"(`W`)eapons Shop         (`F`)ight monsters", 2, 3, 5},
    {"(`A`)rmour Shop          (`T`)raveller's Inn", 2, 4, 5},
    {"(`I`)tems Shop           (`*`) Player's Menu", 2, 5, 5},
    {"(`C`)ontinue Trek", 2, 6, 5},
    {"(^Q^)uit for now", 4, 7, 5},
};

// Returns true when the trek ran. A trek from the Dracula's land (after a
// retreat) leads back into it: the area stays 5 whatever the trek did.
bool Bridge() {
  ClearTextArea();
  ClearMenuArea();
  PrintText("You continue on your trek and see a gully", 11, 3, 3);
  PrintText("ahead. You notice that the bridge which", 11, 4, 3);
  PrintText("stands here needs a new rope. What will you", 11, 5, 3);
  PrintText("do?    <^R^>eplace Rope   <^G^>o back", 11, 6, 3);
  if (Upper(AskCaller({.timeout = kBridgeTimeout, .row = 12, .col = 3, .echo = false})) != "R")
    return false;
  ClearMenuArea();
  if (PlayerNumber(field::kHasRope) == 0) {
    PrintText("You don't have a rope!", 12, 3, 3);
    WaitForKey();
    return false;
  }
  PrintText("You replace the rope and carry on...", 14, 3, 3);
  WaitForKey();
  std::string before;
  ReadTextField(PlayerFilePath(), field::kArea, before);
  Trek(kWeirdTownTrekDays);
  if (before == "5") WriteTextField(PlayerFilePath(), field::kArea, "5");
  return true;
}
}  // namespace

void Antigonia() {
  for (;;) {
    ClearMenuArea();
    ShowMenu(kAntigoniaMenu);
    std::string key = MenuKey(6, 28);
    if (key == "F") {
      ForestVisit(area::kAntigonia);
      return;
    } else if (key == "T") {
      TentRest("You have a great sleep and wake up feeling refreshed.");
    } else if (key == "G") {
      int room = 0;
      MapWalk(WalkArea::Antigonia, room);
    } else if (key == "C") {
      if (Boulder()) return TrekOnFromAntigonia();
    } else if (key == "*") {
      PlayerMenu();
      return;
    } else if (key == "Q") {
      QuitForNow();
    }
  }
}

namespace {
constexpr MenuLine kCastleMenu[] = {
    {"You are in the castle that leads", 14, 3, 3},
    {"through the mountain.", 14, 4, 3},
    {"Set up a (`T`)ent", 2, 5, 5},
    {"(`M`)ove on through castle", 2, 6, 5},
    {"(`*`) Player's Menu", 2, 7, 5},
    {"(^Q^)uit for now", 4, 8, 5},
};
}  // namespace

void Castle() {
  int room = 1;
  for (;;) {
    ClearMenuArea();
    ShowMenu(kCastleMenu);
    std::string key = MenuKey(9, 5);
    if (key == "T") {
      TentRest("You have a great sleep and wake up refreshed.");
    } else if (key == "M") {
      if (MapWalk(WalkArea::Castle, room) == WalkEnd::LeftArea) return;
    } else if (key == "*") {
      PlayerMenu();
    } else if (key == "Q") {
      QuitForNow();
    } else {
      return;
    }
  }
}

void WeirdTown() {
  for (;;) {
    ClearMenuArea();
    ShowMenu(kWeirdTownMenu);
    std::string key = MenuKey(8, 3);
    if (key == "W") {
      ShowFile(gamefile::kWeaponsScreen, 1, 1);
      return WeaponsShop();
    } else if (key == "A") {
      ShowFile(gamefile::kArmourScreen, 1, 1);
      return ArmourShop();
    } else if (key == "I") {
      ShowFile(gamefile::kItemsScreen, 1, 1);
      return ItemsShop();
    } else if (key == "F") {
      ForestVisit(area::kWeirdTown);
    } else if (key == "T") {
      TravellersInn(kWeirdTownInn);
    } else if (key == "C") {
      if (Bridge()) return;
    } else if (key == "*") {
      PlayerMenu();
      return;
    } else if (key == "Q") {
      QuitForNow();
    } else {
      return;
    }
  }
}

void DraculaRealm() {
  int room = 0;
  MapWalk(WalkArea::DraculaLand, room);
}
