// The call from start to end. Every area handler saves what it changed to
// the player file before it returns, because the loop rebuilds everything
// from that file.
#include "game/mainflow.h"

#include <filesystem>

#include "door/display/display.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/prompts.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/wait.h"
#include "door/watch.h"
#include "game/areas.h"
#include "game/areatable.h"
#include "game/console.h"
#include "game/errornotice.h"
#include "game/gamefiles.h"
#include "game/london.h"
#include "game/news.h"
#include "game/player.h"
#include "game/playerrename.h"
#include "game/statusscreen.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {
constexpr int kRipMinimumVersion = 15400;  // RipTerm 1.54
constexpr size_t kRipReplyLength = 14;     // "RIPSCRIP" + six digits
constexpr int64_t kRipReplyMs = 4500;

// The terminal's answer to the RIPscrip version query, collected until 14
// characters are in or the time is up; the terminal is not the caller
// typing, so no limit runs.
std::string CollectRipReply() {
  std::string reply;
  Wait({.from = KeySource::CallerSide, .deadlineMs = ClockMillis() + kRipReplyMs, .limits = false},
       [&reply](const WaitKey& key) {
         reply += key.text;
         return reply.size() < kRipReplyLength ? WaitStep::Continue : WaitStep::Done;
       });
  return reply;
}

void RipTest() {
  SettlePause(50);
  gameState.ripMode = kSwitchOn;
  PrintGraphic("\x1b[!");
  gameState.ripMode = kSwitchOff;
  if (RipVersion(CollectRipReply()) >= kRipMinimumVersion) {
    gameState.ripMode = kSwitchOn;
    SendCp437AsItIs();  // RipTerm is a PC terminal; its scenes go as they are
    PrintGraphic("!|*|*|#|#|#");
    PrintText("R^I^P ^G^R^A^P^H^I^C^S^ D^E^T^E^C^T^E^D^!^", 10, 0, 0);
    PrintGraphic("!|1\x1b" "0000$MUSIC$|1F000000dead.rip|1\x1b" "0000$SBAROFF$|#|#");
    // The terminal's own reply.
    const std::string reply = AskCaller({.timeout = 9, .echo = false});
    gameState.hasRipPackage = reply == "1" ? 1 : 0;
    if (gameState.hasRipPackage == 0) OfferRipPackage();
    PauseSeconds(3);
  } else {
    ClearScreen(0);
    PrintText("Unfortunately, you need RipTerm Version 1.54 or better to use RIP in this", 10, 4, 1);
    PrintText("game. Dropping you on down to ^ANSI^! HAHAHA!", 10, 5, 1);
    gameState.ripMode = kSwitchOff;
    WaitForKey();
  }
}

}  // namespace

int RipVersion(const std::string& reply) {
  if (Upper(reply.substr(0, 8)) != "RIPSCRIP") return 0;
  return TextToInt(reply.size() > 6 ? reply.substr(reply.size() - 6) : reply);
}

void TerminalTests() {
  ClearScreen(0);
  PrintText("Testing your terminal's graphics capabilities.", 7, 0, 0);
  PrintText("Type nothing... doing that will interfere with terminal tests.", 7, 0, 0);
  PauseSeconds(1);
  DetectAnsi();
  const std::string rip =
      AskCaller({.timeout = 30, .prompt = "Are you calling from RipTerm? (y/N): ",
                 .promptColour = 14, .echoColour = 7});
  if (rip == "Y" || rip == "y") RipTest();
  if (IsOff(session.ansi)) {
    PrintText("You can't play this without ANSI! Please call back with ANSI support.", 7, 1, 1);
    const std::string turnOn =
        AskCaller({.timeout = 60, .prompt = " Override this and turn on ANSI? (y/N) ",
                   .promptColour = 7, .echoColour = 7});
    // The caller was told to call back with ANSI; only "y" plays on.
    if (turnOn != "y") ExitDoor("Y");
  }
  session.ansi = kSwitchOn;
  session.color = kSwitchOn;
}

namespace {
void Title() {
  if (IsOn(gameState.ripMode))
    ShowRip(gamefile::kTitleRip);
  else
    ShowFile(gamefile::kTitleScreen, 0, 1);
  PurgeInput(0);
  ShowText(" Press }<ENTER>} to continue... ", {.colour = 13, .row = 23, .centred = true});
  WaitForKey();
}

// The caller as start-up placed him in the session; from the first loaded
// player file on, the session's alias is the player's name instead.
CallerId BoardsCaller() {
  return {.userName = session.userName,
          .homePhone = session.homePhone,
          .alias = session.alias,
          .userNumber = session.userRecord};
}

// A numbered caller's character from before numbers named characters moves
// to the number's name once, by the sysop tool's own rename; where that is
// refused (another node took the name first, a link) the file that is
// there is played.
void CarryOverOldPlayerFile(const CallerId& caller) {
  auto exists = [](const std::string& name) { return PathExists(PlayerPath(name)); };
  const std::string before =
      PlayerFileToCarryOver(caller.userName, caller.homePhone, caller.userNumber, exists);
  if (before.empty()) return;
  const std::string onDisk = std::filesystem::path(HostPath(PlayerPath(before))).filename();
  std::string why;
  if (!RenamePlayerFile(".", onDisk, gameState.playerFile, why, session.node) &&
      !exists(gameState.playerFile))
    gameState.playerFile = before;
}

void FindOrCreatePlayer(const CallerId& caller) {
  gameState.playerFile = ChoosePlayerFile(caller.userName, caller.homePhone, caller.userNumber);
  CarryOverOldPlayerFile(caller);
  SetSysopConsolePlayer(gameState.playerFile);
  if (!DailyMaintenance()) {
    PrintText("The Town Crier could not get at the day's paper in time.", 12, 0, 0);
    PrintText("It is turned over on a later call.", 12, 0, 0);
    PressEnter();
  }
  ChangeDirectory("users");
  if (!PathExists(gameState.playerFile)) CreatePlayer(gameState.playerFile, caller);
  ShowRip(gamefile::FromSubdirectory(gamefile::kNewDayRip));
  ChangeDirectory("..");
  if (IsOn(gameState.ripMode)) WaitForKey();
}

[[noreturn]] void FatalAreaError() {
  ClearScreen(1);
  PrintText("Fatal error. Tell sysop to reset game or call the maintainers.", 10, 10,
            18);
  WaitForKey();
  ExitDoor("y");
}

// Whoever holds the player file's lock (another node, or anyone who may
// open the file), the action it stopped changed nothing: the caller is
// told, and the loop rebuilds the screen from the file.
void RecordsBusy() {
  ClearScreen(0);
  PrintText("The scribe could not get at your records in time.", 12, 3, 3);
  PrintText("Your last deed went unrecorded: nothing was paid or gained.", 14, 4, 3);
  PrintText("Try again in a moment.", 14, 5, 3);
  PressEnter();
}

[[noreturn]] void MainLoop() {
  for (;;) {
    PlayerValues player = LoadPlayer(gameState.playerFile);
    uint64_t loadedAt = ClockWaitCount();
    const AreaRow* row = nullptr;
    for (const AreaRow& r : kAreaRows)
      if (player.area == std::to_string(r.number)) row = &r;
    if (row == nullptr) FatalAreaError();
    SetSysopConsoleArea(row->name);
    if (row->number == area::kLondon) NewLines(1);
    ShowRip(row->ripScreen);
    RefreshStatus(player, loadedAt);
    ClearTextArea();
    ShowFile(row->ansiScreen, 0, 0);
    SetAreaPicture(row->ansiScreen);
    try {
      row->menu();
    } catch (const FileBusy&) {
      RecordsBusy();
    }
  }
}
}  // namespace

void PlayMorrowvane() {
  session.programName = "Morrowvane";
  session.programVersion = "    v2.00";
  DoorStartup();
  try {
    TerminalTests();
    Title();
    FindOrCreatePlayer(BoardsCaller());
    MainLoop();
  } catch (const DoorError& e) {
    GameErrorNotice(e.number, e.location);
  }
}
