// The RIP package: a RIP caller whose terminal lacks the game's scenes is
// offered mrwrips.zip, sent by gsz/zup (Zmodem) over the caller's line. A
// missing sender or a failed transfer is not detected: the caller gets the
// unzip instructions all the same and the start-up goes on.
#include <cctype>

#include "door/display/display.h"
#include "door/input.h"
#include "door/session.h"
#include "door/wait.h"
#include "game/console.h"
#include "game/gamefiles.h"
#include "game/mainflow.h"
#include "game/player.h"
#include "platform/directory.h"
#include "platform/files.h"

namespace {
// Only the digits of the port speed; a local session's speed text has none
// and passes an empty argument in its place, so the others keep theirs.
std::string SpeedDigits(const std::string& speed) {
  std::string digits;
  for (char c : speed)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits;
}

void SendPackage() {
  if (!PathExists("gsz")) return;
  ChangeDirectory("gsz");
  RunOnCallerLine("./zup", {SpeedDigits(session.lockedBaudText), NumberToText(session.commPort),
                            "x", HostPath(gamefile::FromSubdirectory(gamefile::kRipPackage))});
  ChangeDirectory("..");
}
}  // namespace

void OfferRipPackage() {
  ClearScreen(0);
  ShowRip(gamefile::kDownloadRip);
  const std::string answer = AskCaller({.echo = false});
  if (answer == "Q" || answer == "q") return;
  PrintText("Preparing to send ZIP file via Zmodem!  @Ctrl-X Several times aborts@", 12, 0, 0);
  SendPackage();
  ClearScreen(0);
  PrintText("You should now go and unzip the MRWRIPS.ZIP into your ICONS\\ directory off", 11,
            1, 0);
  PrintText("of your RipTerm main directory. Press enter twice when finished.", 11, 2, 0);
  WaitForKey();
  WaitForKey();
  ClearLocalWindow();
}
