// fork/execv with the line's descriptors on 0 and 1; waitpid blocks, so the
// door sleeps while the child has the line.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/line.h"

namespace {
constexpr int kCannotExec = 127;

// The line is non-blocking for the door's own polling; a child reading it
// expects ordinary blocking reads.
int MakeBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return flags;
}

void RestoreFlags(int fd, int flags) {
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

[[noreturn]] void ExecChild(const std::string& program, const std::vector<std::string>& args,
                            int inFd, int outFd) {
  // dup2 of a descriptor onto itself leaves close-on-exec as it was.
  int in = inFd == 0 ? 0 : dup2(inFd, 0);
  int out = outFd == 1 ? 1 : dup2(outFd, 1);
  if (inFd == 0) fcntl(0, F_SETFD, 0);
  if (outFd == 1) fcntl(1, F_SETFD, 0);
  int null = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || null < 0 || dup2(null, 2) < 0) _exit(kCannotExec);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  signal(SIGPIPE, SIG_DFL);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(kCannotExec);
}
}  // namespace

int RunOnLine(const std::string& program, const std::vector<std::string>& args, int inFd,
              int outFd) {
  if (access(program.c_str(), X_OK) != 0) return -1;
  SerialFlush();  // what the caller was told must come before the program's own bytes
  int inFlags = MakeBlocking(inFd);
  int outFlags = outFd == inFd ? inFlags : MakeBlocking(outFd);
  pid_t pid = fork();
  if (pid == 0) ExecChild(program, args, inFd, outFd);
  int status = 0;
  pid_t ended = -1;
  if (pid > 0) {
    do {
      ended = waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
  }
  RestoreFlags(inFd, inFlags);
  if (outFd != inFd) RestoreFlags(outFd, outFlags);
  if (ended != pid) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
