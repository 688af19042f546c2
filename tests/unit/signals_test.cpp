// The hang-up signals are caught from the program's first moment, before
// the configuration or the drop file are read.
#include <gtest/gtest.h>
#include <signal.h>

#include "door/exit.h"

namespace {
bool gCaught = false;

void CheckHandlers() {
  struct sigaction hup {}, term {};
  sigaction(SIGHUP, nullptr, &hup);
  sigaction(SIGTERM, nullptr, &term);
  gCaught = hup.sa_handler != SIG_DFL && hup.sa_handler != SIG_IGN &&
            term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN;
}

TEST(HangUpSignals, AreCaughtBeforeTheDoorStartsUp) {
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  char name[] = "morrowvane";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(RunDoor(1, argv, CheckHandlers), 0);
  EXPECT_TRUE(gCaught);
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}
}  // namespace
