// The hang-up signals are caught from the program's first moment, before
// the configuration or the drop file are read, and held off once the call
// is over (a leak check after main must not be broken into).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "door/exit.h"
#include "game/processstate.h"

namespace {
bool gCaught = false;

bool Blocked(int sig) {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

void SetBlocked(bool blocked) {
  sigset_t both;
  sigemptyset(&both);
  sigaddset(&both, SIGHUP);
  sigaddset(&both, SIGTERM);
  sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &both, nullptr);
}

void CheckHandlers() {
  struct sigaction hup {}, term {};
  sigaction(SIGHUP, nullptr, &hup);
  sigaction(SIGTERM, nullptr, &term);
  gCaught = hup.sa_handler != SIG_DFL && hup.sa_handler != SIG_IGN &&
            term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN && !Blocked(SIGHUP) &&
            !Blocked(SIGTERM);
}

// Started with both blocked, as a board may start it: the door still hears
// them during the call, and holds them off after it.
TEST(HangUpSignals, AreCaughtBeforeTheDoorStartsUpAndHeldOffAfterTheCall) {
  ResetProcessState();
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  SetBlocked(true);
  char name[] = "morrowvane";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(RunDoor(1, argv, CheckHandlers), 0);
  EXPECT_TRUE(gCaught);
  EXPECT_TRUE(Blocked(SIGHUP));
  EXPECT_TRUE(Blocked(SIGTERM));
  gCaught = false;
  EXPECT_EQ(RunDoor(1, argv, CheckHandlers), 0);  // a second call in one process
  EXPECT_TRUE(gCaught);
  SetBlocked(false);
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

void Ends() {}

// A door that leads its session on the caller's pty, as boards start it,
// lets go of that terminal once the call is over: a hang-up then sends it
// nothing (the hang-up's SIGCONT would cancel the leak check's stop).
TEST(HangUpSignals, TheTerminalIsLetGoAfterTheCall) {
  ResetProcessState();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(2);
    const int before = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (before < 0) _exit(3);
    close(before);
    char name[] = "morrowvane";
    char* argv[] = {name, nullptr};
    RunDoor(1, argv, Ends);
    _exit(open("/dev/tty", O_RDWR | O_NOCTTY) < 0 ? 0 : 4);
  }
  close(slave);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
}  // namespace
