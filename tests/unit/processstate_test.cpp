// The one reset of the process-wide state: every record a test can leave
// behind is back to how a fresh process starts it.
#include "game/processstate.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <string>

#include "door/input.h"
#include "door/session.h"
#include "door/watch.h"
#include "dropfile/convert.h"
#include "game/player.h"
#include "harness/harness.h"
#include "platform/callerglyphs.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/screen.h"

namespace {

// The first number after Randomize(seed) in a fresh process.
double FreshDraw(uint64_t seed) {
  // Both calls of FreshDraw() must start from the same generator state, so the reset comes before
  // the seeding and no earlier draw can show in the result.
  ResetProcessState();
  Randomize(seed);
  return Rnd();
}

// Takes reference values from a fresh state, changes the records one after another, resets once
// and checks each change is gone.
TEST(ProcessStateTest, ResetPutsEveryRecordBack) {
  harness::ScratchDirectory scratch;
  const std::string file = scratch.path() + "/F.DAT";
  const double fresh = FreshDraw(9);
  // The comma runs the reset before the draw, so this is the first number of a process that never
  // called Randomize().
  const double firstUnseeded = (ResetProcessState(), Rnd());
  const int lockWait = FilesLockWaitMs();

  session.userName = "Left Over";
  session.cursorRow = 7;
  runtime.carrierArmed = true;
  runtime.pendingErrorNumber = 53;
  gameState.playerFile = "LEFT0001.dat";
  gameState.gold = 500;
  QueueLocalKey("A");
  SetSysopConsoleArea("London");
  SetSysopConsolePlayer("LEFT0001.dat");
  ClockSetTest({2024, 3, 9, 12, 0, 0});
  // The variable is set only around the call that reads it, so the reset and the draws below run
  // without it.
  setenv("MORROWVANE_SEED", "77", 1);
  RandomInitFromEnvironment();
  unsetenv("MORROWVANE_SEED");
  Rnd();
  SetCallerGlyphs(CallerGlyphs::Utf8);
  const std::string drop = scratch.path() + "/DOOR.SYS";
  harness::WriteBytes(drop, "one\n");
  ReadDropLines(drop, 30, 1, false);  // an LF-only file, remembered for its writer
  FilesSetLockWaitMs(1);
  // Armed after the drop file has been read, so that reading cannot use the fault up before the
  // reset.
  FilesFailAfter(1, EIO);
  LocalScreen().windowTop = 5;
  LocalWrite("\x1b[");  // a sequence cut off
  LocalPushKey("Q");  // sent by a sysop console, never read

  ResetProcessState();

  EXPECT_EQ(session.userName, "");
  EXPECT_EQ(session.cursorRow, 1);
  EXPECT_FALSE(runtime.carrierArmed);
  EXPECT_EQ(runtime.pendingErrorNumber, 0);
  EXPECT_EQ(gameState.playerFile, "");
  EXPECT_EQ(gameState.gold, 0);
  EXPECT_FALSE(LocalKeyReady());
  EXPECT_FALSE(LocalKeyWaiting()) << "a key of the local keyboard from before the reset";
  const std::string description = SysopConsoleDescription();
  EXPECT_NE(description.find("\tstart-up\t"), std::string::npos) << description;
  EXPECT_EQ(description.find("LEFT0001"), std::string::npos) << description;
  EXPECT_FALSE(ClockIsTest());
  // Has to be the first draw after the reset, and has to come before FreshDraw(), which resets
  // once more.
  EXPECT_EQ(Rnd(), firstUnseeded);
  EXPECT_EQ(FreshDraw(9), fresh) << "the seed from the environment is still mixed in";
  EXPECT_EQ(CallerGlyphsInUse(), CallerGlyphs::Cp437);
  EXPECT_EQ(FilesLockWaitMs(), lockWait);
  EXPECT_NO_THROW(WriteBinaryFile(file, "x")) << "a fault injected before the reset";
  // The same path that was read with bare LF above: a remembered line end would give "one\n".
  WriteDropLines(drop, {"one"});
  EXPECT_EQ(harness::ReadBytes(drop), "one\r\n") << "the line end of a file read before the reset";
  EXPECT_EQ(LocalScreen().windowTop, ScreenModel{}.windowTop);
  // ESC [ A moves the cursor up, so a renderer still inside the sequence would take this A as its
  // end and draw nothing.
  LocalWrite("A");
  EXPECT_EQ(LocalScreen().RowText(1).substr(0, 1), "A") << "read as the end of the cut-off sequence";
}

}  // namespace
