// Idle cost of the input wait: one InputField on a pty with nothing typed,
// for 60 s of real time (MORROWVANE_BENCH_IDLE_SECONDS), and the CPU it
// used and how often it woke. The goal is under 5 ms of CPU a minute.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bench.h"
#include "door/exit.h"
#include "platform/error.h"
#include "door/input.h"
#include "pty_child.h"

namespace {

struct IdleReport {
  double cpuMs = 0;
  long wakeUps = 0;  // voluntary context switches: each blocking wait that ended
  bool ok = false;
};

double CpuMs(const struct rusage& u) {
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

[[noreturn]] void IdleChild(int slave, int report, int seconds) {
  IdleReport r;
  if (benchpty::StartRemoteSession(slave, 3600)) {
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    try {
      InputField({.timeout = seconds, .echoFg = 15, .promptFg = 11});
      r.ok = session.answer == "-1";
    } catch (const SessionEnd&) {
    } catch (const DoorError&) {
    }
    getrusage(RUSAGE_SELF, &after);
    r.cpuMs = CpuMs(after) - CpuMs(before);
    r.wakeUps = after.ru_nvcsw - before.ru_nvcsw;
  }
  ssize_t ignored = write(report, &r, sizeof r);
  (void)ignored;
  _exit(0);
}

void IdleWait(int) {
  const char* env = std::getenv("MORROWVANE_BENCH_IDLE_SECONDS");
  int seconds = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 60;
  int master, slave, pipeFds[2];
  if (!benchpty::OpenRawPty(master, slave) || pipe(pipeFds) != 0) {
    std::printf("cannot open a pty\n");
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    close(pipeFds[0]);
    IdleChild(slave, pipeFds[1], seconds);
  }
  close(slave);
  close(pipeFds[1]);
  // Whatever the door sends meanwhile is read away; the report ends the wait.
  IdleReport r;
  pollfd fds[2] = {{pipeFds[0], POLLIN, 0}, {master, POLLIN, 0}};
  char buf[4096];
  while (poll(fds, 2, (seconds + 30) * 1000) > 0) {
    if (fds[1].revents & POLLIN) {
      if (read(master, buf, sizeof buf) <= 0) fds[1].fd = -1;
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      r.ok = read(pipeFds[0], &r, sizeof r) == sizeof r && r.ok;
      break;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  close(pipeFds[0]);
  if (!r.ok) {
    std::printf("the wait did not end with its time-out\n");
    return;
  }
  std::printf("InputField idle for %d s on a pty: CPU %.3f ms, %ld wake-ups (goal under 5 ms a minute)\n",
              seconds, r.cpuMs, r.wakeUps);
  BenchRecord({"idle: CPU of one InputField wait, per minute", BenchFormat("%.3f ms", r.cpuMs * 60 / seconds),
               "0 ms", "under 5 ms"});
}

const BenchSection kIdle("idle", IdleWait);

}  // namespace
