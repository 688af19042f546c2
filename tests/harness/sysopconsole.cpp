// The sysop's tool run for tests: a watch on a pty, other commands on pipes.
#include "harness/sysopconsole.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace harness {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<std::string> ToolArgv(const std::string& gameDir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {MORROWVANE_SYSOP_BINARY, "--dir", gameDir};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

[[noreturn]] void Exec(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  signal(SIGPIPE, SIG_DFL);
  execv(argv[0], argv.data());
  _exit(127);
}

// Appends what the descriptor has; false at its end.
bool Drain(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Waits for the child until the deadline, then kills it.
int Reap(pid_t pid, int64_t deadline) {
  int status = 0;
  while (NowMs() < deadline) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return ExitCodeOf(status);
    poll(nullptr, 0, 10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace

ToolResult RunSysopTool(const std::string& gameDir, const std::vector<std::string>& args,
                        int timeoutMs) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int nullFd = open("/dev/null", O_RDONLY);
    dup2(nullFd, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    Exec(ToolArgv(gameDir, args));
  }
  close(out[1]);
  close(err[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  ToolResult result;
  const int64_t deadline = NowMs() + timeoutMs;
  bool outOpen = true, errOpen = true;
  while ((outOpen || errOpen) && NowMs() < deadline) {
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    poll(p, 2, static_cast<int>(std::max<int64_t>(deadline - NowMs(), 0)));
    if (outOpen) outOpen = Drain(out[0], result.out);
    if (errOpen) errOpen = Drain(err[0], result.err);
  }
  close(out[0]);
  close(err[0]);
  result.exitCode = Reap(pid, deadline);
  return result;
}

WatchConsole::WatchConsole(const std::string& gameDir, int node, int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  int slave = -1;
  if (openpty(&masterFd_, &slave, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  fcntl(masterFd_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(err[1], 2);
    Exec(ToolArgv(gameDir, {"watch", std::to_string(node)}));
  }
  close(slave);
  close(err[1]);
  errFd_ = err[0];
  fcntl(masterFd_, F_SETFL, O_NONBLOCK);
  fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

WatchConsole::~WatchConsole() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (masterFd_ >= 0) close(masterFd_);
  if (errFd_ >= 0) close(errFd_);
}

void WatchConsole::Pump(int timeoutMs) {
  pollfd p[2] = {{masterFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  poll(p, 2, timeoutMs);
  std::string fresh;
  // EIO once the watch's side of the pty is gone: nothing more will come.
  if (masterFd_ >= 0 && !Drain(masterFd_, fresh)) {
    close(masterFd_);
    masterFd_ = -1;
  }
  if (!fresh.empty()) {
    received_ += fresh;
    screen_.FeedUtf8(fresh);
  }
  if (errFd_ >= 0 && !Drain(errFd_, errors_)) {
    close(errFd_);
    errFd_ = -1;
  }
}

bool WatchConsole::WaitFor(const std::function<bool(const CallerScreen&)>& test, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    if (test(screen_)) return true;
    const int64_t left = deadline - NowMs();
    if (left <= 0 || masterFd_ < 0) return false;
    Pump(static_cast<int>(std::min<int64_t>(left, 100)));
  }
}

bool WatchConsole::WaitForText(const std::string& text, int timeoutMs) {
  return WaitFor([&](const CallerScreen& s) { return s.Find(text).first != 0; }, timeoutMs);
}

void WatchConsole::Send(const std::string& bytes) {
  if (masterFd_ < 0) return;
  size_t at = 0;
  const int64_t deadline = NowMs() + 5000;
  while (at < bytes.size() && NowMs() < deadline) {
    const ssize_t n = write(masterFd_, bytes.data() + at, bytes.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{masterFd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

int WatchConsole::Wait(int timeoutMs) {
  if (pid_ <= 0) return status_;
  const int64_t deadline = NowMs() + timeoutMs;
  int status = 0;
  while (NowMs() < deadline) {
    Pump(10);
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      Pump(0);
      status_ = ExitCodeOf(status);
      return status_;
    }
  }
  Kill();
  return -1;
}

void WatchConsole::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

void WatchConsole::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  status_ = -1;
}

}  // namespace harness
