// The seven sysop lines go to the local screen only; the two lines for the
// caller go through the display engine to both sides.
#include "game/errornotice.h"

#include "door/exit.h"
#include "door/sysop.h"
#include "game/console.h"

namespace {
const char* const kSysopLines[] = {
    "There is an Error in Morrowvane. The Program trapped it and wrote it into",
    "LINTEL.ERR in the Morrowvane directory. (This IS beta! :]) So anyways, ",
    "please send that LINTEL.ERR line to the Morrowvane maintainers with a word",
    "AS SOON AS POSSIBLE so this won't happen to someone else!! EVEN CALL VOICE",
    "if you must, but reversing the charges under the name of the error won't work.",
    "(The operator does not believe anybody is called Input Past End.)",
    "Press a key or wait 10 seconds...",
};
constexpr int kBeeps = 15;
}  // namespace

void GameErrorNotice(int errorNumber, int location) {
  ShowSysopLines(kSysopLines);
  PrintText("There was an error trapped in the game. You will be returned to the BBS soon.", 10,
            13, 1);
  PrintText("Tell yer sysop dude please.", 10, 14, 1);
  for (int i = 0; i < kBeeps; ++i) {
    SysopBeep();
    SettlePause(20);
  }
  PauseSeconds(10);
  TrapReport(errorNumber, location);
}
