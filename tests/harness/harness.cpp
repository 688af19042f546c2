// The door run: a child process on a pty or socketpair, read through poll()
// with deadlines, and its game directory.
#include "harness/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "game/player.h"
#include "platform/error.h"

extern char** environ;

namespace harness {
namespace {
namespace fs = std::filesystem;

const std::string kAnsiRequest = "\x1b[6n";
const std::string kAnsiAnswer = "\x1b[1;1R";

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The door's settings come only from what a test gives it.
bool InheritedVariable(const std::string& entry) {
  static const char* kDropped[] = {"MORROWVANE_", "COM", "IRQ=", "PCB", "WCNODEID="};
  for (const char* prefix : kDropped)
    if (entry.rfind(prefix, 0) == 0) return false;
  return true;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Descriptors are made and marked close-on-exec, and the child forked, under
// one lock: a door forked by another thread meanwhile would otherwise keep
// this run's end of the line open, and its caller could never hang up.
std::mutex& StartLock() {
  static std::mutex lock;
  return lock;
}

// Whether the child has ended, leaving it for Wait to collect.
bool Ended(pid_t pid) {
  if (pid <= 0) return true;
  siginfo_t info = {};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid != 0;
}
}  // namespace

std::vector<std::string> DoorSysLines(const DoorSysCaller& c) {
  std::vector<std::string> lines = {
      c.port, c.baud, "8", std::to_string(c.node), "38400", "Y", "N", "N", "N", c.name,
      c.city, "555-1234", "555-5678", "SECRET", std::to_string(c.securityLevel),
      std::to_string(c.timesOn), c.lastCall, std::to_string(c.minutesLeft * 60),
      std::to_string(c.minutesLeft), c.graphics, "24", "N", "1,2,3", "1", "12-31-99", c.userNumber,
      "Z", "3", "7", "100", "5000", "01-01-70",
      "C:\\BBS\\MAIN", "C:\\BBS\\GEN", "Sysop Person", c.alias, "00:00", "Y", "Y", "N", "7",
      "0", "03-14-24", c.loginTime, "09:00", "999", "2", "300", "700", "A comment", "4", "11"};
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    size_t end = lf == std::string::npos ? text.size() : lf;
    size_t cut = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, cut - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::vector<std::string> WithLine(std::vector<std::string> lines, int number,
                                  const std::string& text) {
  if (number >= 1 && static_cast<size_t>(number) <= lines.size()) lines[number - 1] = text;
  return lines;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

int HoldReadLock(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  struct flock shared = {};
  shared.l_type = F_RDLCK;
  shared.l_whence = SEEK_SET;
  EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &shared), 0) << path;
  return fd;
}

std::string FirstDifference(const std::string& want, const std::string& got, size_t recordSize) {
  if (want == got) return "same";
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  std::ostringstream out;
  out << "sizes " << want.size() << "/" << got.size() << ", first difference at offset " << i;
  // The record around the first difference (or 16 bytes from it) of each,
  // so a failure shows the one field that moved, not two whole files.
  const size_t from = recordSize ? i / recordSize * recordSize : i;
  const size_t length = recordSize ? recordSize : 16;
  if (recordSize) out << ", record " << i / recordSize + 1;
  auto slice = [&](const std::string& s) {
    return from < s.size() ? ::testing::PrintToString(s.substr(from, length)) : std::string("(none)");
  };
  out << "\n  want " << slice(want) << "\n  got  " << slice(got);
  return out.str();
}

int16_t PlayerNumber(const std::string& file, int record) {
  int16_t value = 0;
  ReadNumberField(file, record, value);
  return value;
}

std::string PlayerText(const std::string& file, int record) {
  std::string value;
  ReadTextField(file, record, value);
  return value;
}

int DoorErrorNumber(const std::function<void()>& op) {
  try {
    op();
  } catch (const DoorError& e) {
    return e.number;
  }
  return 0;
}

std::string DropFixturePath(const std::string& name) {
  return std::string(MORROWVANE_FIXTURES) + "/dropfiles/" + name;
}

RunOptions OnSocket() {
  RunOptions options;
  options.socket = true;
  return options;
}

std::string DoorRun::ErrorLogLine() const {
  std::string log = ReadFile("LINTEL.ERR");
  size_t end = log.find("\r\n");
  EXPECT_TRUE(end != std::string::npos && end + 2 == log.size()) << "LINTEL.ERR: " << log;
  std::string line = log.substr(0, end);
  return std::regex_replace(line, std::regex("AT \\d\\d:\\d\\d:\\d\\d$"), "AT hh:mm:ss");
}

DoorRun::DoorRun() {
  char pattern[] = "/tmp/mrw-run-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  fs::create_directory(dir_ + "/users");
  fs::create_directory(dir_ + "/screens");
}

DoorRun::DoorRun(const std::string& sharedDirectory) : dir_(sharedDirectory), ownsDir_(false) {
  fs::create_directories(dir_ + "/users");
  fs::create_directories(dir_ + "/screens");
}

DoorRun::~DoorRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseLine();
  for (int fd : {errFd_, consoleFd_, deviceSlaveFd_})
    if (fd >= 0) close(fd);
  if (pidFd_ >= 0) close(pidFd_);
  if (!ownsDir_) return;
  std::error_code ignored;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir_, ignored);
}

std::string DoorRun::PathOf(const std::string& relative) const { return dir_ + "/" + relative; }

void DoorRun::CopyGameData() { CopyGameDataTo(dir_); }

void CopyBuiltDataTo(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator(MORROWVANE_GAME_DIR)) {
    const fs::path& file = entry.path();
    if (file.extension() == ".dat" && file.filename() != "dayinfo.dat")
      fs::copy_file(file, fs::path(dir) / file.filename(), fs::copy_options::overwrite_existing);
  }
}

void CopyGameDataTo(const std::string& dir) {
  fs::copy(std::string(MORROWVANE_SOURCE_DIR) + "/data", dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void DoorRun::WriteFile(const std::string& relative, const std::string& contents) const {
  WriteBytes(PathOf(relative), contents);
}

std::string DoorRun::ReadFile(const std::string& relative) const {
  return ReadBytes(PathOf(relative));
}

bool DoorRun::Exists(const std::string& relative) const { return fs::exists(PathOf(relative)); }

void DoorRun::WriteConfig(const std::string& dropPath, const std::vector<std::string>& more,
                          const std::string& name) const {
  std::vector<std::string> lines = {dropPath, "Test BBS", "Sys", "Op"};
  lines.insert(lines.end(), more.begin(), more.end());
  WriteFile(name, JoinLines(lines));
}

void DoorRun::WriteDoorSys(const DoorSysCaller& caller, const std::string& name,
                           const std::string& lineEnd) const {
  WriteFile(name, JoinLines(DoorSysLines(caller), lineEnd));
}

void DoorRun::Start(const std::vector<std::string>& args, const RunOptions& options) {
  if (pid_ > 0) throw std::runtime_error("the door is already running");
  answerAnsi_ = options.answerAnsi;
  cursorReport_ = options.cursorReport;

  // Everything the child needs is built before fork.
  std::vector<std::string> argText = {MORROWVANE_BINARY};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<std::string> envText;
  // A variable the run sets is not also inherited: the first one would win.
  auto setByRun = [&options](const std::string& entry) {
    for (const auto& [name, value] : options.env)
      if (entry.rfind(name + "=", 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e)
    if (InheritedVariable(*e) && !setByRun(*e)) envText.push_back(*e);
  std::lock_guard<std::mutex> startLock(StartLock());
  int deviceMaster = -1;
  if (options.serialDevice) {
    if (openpty(&deviceMaster, &deviceSlaveFd_, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    fcntl(deviceMaster, F_SETFD, FD_CLOEXEC);
    fcntl(deviceSlaveFd_, F_SETFD, FD_CLOEXEC);
    envText.push_back("COM" + std::to_string(options.serialPort) + "=" + ttyname(deviceSlaveFd_));
  }
  if (!options.clock.empty()) {
    envText.push_back("MORROWVANE_CLOCK=" + options.clock);
    envText.push_back("MORROWVANE_CLOCK_GRACE_MS=" + std::to_string(options.clockGraceMs));
  }
  if (!options.seed.empty()) envText.push_back("MORROWVANE_SEED=" + options.seed);
  for (const auto& [name, value] : options.env) envText.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int parentEnd = -1, childEnd = -1;
  const bool inherited = options.inheritedSocketFd >= 0;
  if (options.socket || options.noLine || inherited) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      throw std::runtime_error("socketpair failed");
    parentEnd = pair[0];
    childEnd = pair[1];
  } else {
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&parentEnd, &childEnd, nullptr, nullptr, &size) != 0)
      throw std::runtime_error("openpty failed");
    fcntl(parentEnd, F_SETFD, FD_CLOEXEC);
    fcntl(childEnd, F_SETFD, FD_CLOEXEC);
  }

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();
    if (!options.socket && !options.noLine && !inherited) ioctl(childEnd, TIOCSCTTY, 0);
    dup2(childEnd, 0);
    dup2(childEnd, 1);
    dup2(options.stderrOnLine ? childEnd : errPipe[1], 2);
    if (options.noLine) {
      close(0);
      close(1);
    }
    if (inherited) {
      if (childEnd == options.inheritedSocketFd)
        fcntl(childEnd, F_SETFD, 0);
      else
        dup2(childEnd, options.inheritedSocketFd);  // dup2 clears close-on-exec
      int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
      dup2(nullFd, 0);
      dup2(nullFd, 1);
    }
    if (options.serialDevice && options.serialDeviceFd >= 0) {
      if (deviceSlaveFd_ == options.serialDeviceFd)
        fcntl(deviceSlaveFd_, F_SETFD, 0);
      else
        dup2(deviceSlaveFd_, options.serialDeviceFd);
    }
    if (chdir(dir_.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  close(childEnd);
  close(errPipe[1]);
  lineFd_ = parentEnd;
  errFd_ = errPipe[0];
  if (options.serialDevice) {
    consoleFd_ = parentEnd;
    lineFd_ = deviceMaster;
    SetNonBlocking(consoleFd_);
  }
  SetNonBlocking(lineFd_);
  SetNonBlocking(errFd_);
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

bool DoorRun::ChildEnded() const { return Ended(pid_); }

bool DoorRun::ReadLine() {
  if (lineFd_ < 0) return false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(lineFd_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    CloseLine();  // EOF, or EIO once the door's side of a pty is gone
    return false;
  }
}

void DoorRun::ReadErrors() {
  if (errFd_ < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(errFd_, buffer, sizeof buffer);
    if (n > 0) {
      errors_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR)) continue;
    if (n == 0) {
      close(errFd_);
      errFd_ = -1;
    }
    return;
  }
}

void DoorRun::ReadConsole() {
  if (consoleFd_ < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(consoleFd_, buffer, sizeof buffer);
    if (n > 0) {
      console_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    close(consoleFd_);
    consoleFd_ = -1;
    return;
  }
}

void DoorRun::AnswerRequests() {
  for (;;) {
    size_t at = output_.find(kAnsiRequest, answerScan_);
    if (at == std::string::npos) break;
    answerScan_ = at + kAnsiRequest.size();
    ++ansiRequests_;
    if (answerAnsi_)
      Send(cursorReport_ ? cursorReport_(output_.substr(0, answerScan_)) : kAnsiAnswer);
  }
  // A request cut between two reads is found next time.
  if (output_.size() >= kAnsiRequest.size())
    answerScan_ = std::max(answerScan_, output_.size() - kAnsiRequest.size() + 1);
}

void DoorRun::Pump(int timeoutMs) {
  pollfd fds[4];
  int count = 0;
  if (lineFd_ >= 0) fds[count++] = {lineFd_, POLLIN, 0};
  if (consoleFd_ >= 0) fds[count++] = {consoleFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[count++] = {errFd_, POLLIN, 0};
  if (pidFd_ >= 0 && pid_ > 0) fds[count++] = {pidFd_, POLLIN, 0};
  if (count == 0) return;
  poll(fds, static_cast<nfds_t>(count), timeoutMs);
  ReadLine();
  ReadConsole();
  ReadErrors();
  AnswerRequests();
}

std::string DoorRun::ReadUntil(const std::string& text, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  while (!Saw(text) && lineFd_ >= 0) {
    int64_t left = deadline - NowMs();
    if (left <= 0) break;
    Pump(static_cast<int>(left));
    if (ChildEnded()) {  // take what is left, then stop
      ReadLine();
      break;
    }
  }
  return output_;
}

bool DoorRun::ReadMore(int timeoutMs) {
  const size_t before = output_.size();
  const int64_t deadline = NowMs() + timeoutMs;
  while (output_.size() == before && lineFd_ >= 0) {
    int64_t left = deadline - NowMs();
    if (left <= 0) break;
    Pump(static_cast<int>(left));
    if (ChildEnded()) {
      ReadLine();
      break;
    }
  }
  return output_.size() > before;
}

int DoorRun::ReadUntilAny(const std::vector<std::string>& texts, size_t from, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  for (bool last = false;; ) {
    size_t best = std::string::npos;
    int found = -1;
    for (size_t i = 0; i < texts.size(); ++i) {
      size_t at = output_.find(texts[i], std::min(from, output_.size()));
      if (at < best) {
        best = at;
        found = static_cast<int>(i);
      }
    }
    if (found >= 0 || last) return found;
    int64_t left = deadline - NowMs();
    if (left <= 0 || lineFd_ < 0) return -1;
    Pump(static_cast<int>(left));
    if (ChildEnded()) {  // take what is left, look once more
      ReadLine();
      last = true;
    }
  }
}

void DoorRun::ReadSlowlyWhileRunning(size_t chunk, int pauseMs, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  std::string buffer(chunk, '\0');
  while (lineFd_ >= 0 && NowMs() < deadline) {
    pollfd end = {pidFd_, POLLIN, 0};
    if (poll(&end, 1, pauseMs) != 0 || ChildEnded()) break;
    ssize_t n = read(lineFd_, buffer.data(), chunk);
    if (n > 0) {
      output_.append(buffer.data(), static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  CloseLine();
}

void DoorRun::Send(const std::string& bytes) {
  size_t done = 0;
  const int64_t deadline = NowMs() + kDefaultTimeoutMs;
  while (lineFd_ >= 0 && done < bytes.size() && NowMs() < deadline) {
    ssize_t n = write(lineFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out = {lineFd_, POLLOUT, 0};
      poll(&out, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
}

void DoorRun::HangUp() {
  ReadLine();
  CloseLine();
}

void DoorRun::CloseLine() {
  if (lineFd_ >= 0) close(lineFd_);
  lineFd_ = -1;
}

namespace {
// What a door that will not end is doing, per thread, from /proc: its state,
// the kernel function it sleeps in and the system call it is in; and the
// same of whatever traces it (a debugger, the leak check's helper).
std::string ProcessState(const std::string& proc) {
  std::string where;
  std::error_code error;
  for (const auto& thread : std::filesystem::directory_iterator(proc + "/task", error)) {
    auto first = [&](const char* name) {
      std::ifstream in(thread.path() / name);
      std::string line;
      std::getline(in, line);
      return line;
    };
    std::string state, tracer;
    std::ifstream status(thread.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("State:", 0) == 0) state = line;
      if (line.rfind("TracerPid:", 0) == 0) tracer = line;
    }
    where += "thread " + thread.path().filename().string() + ": " + state + ", " + tracer +
             ", wchan " + first("wchan") + ", syscall " + first("syscall") + "\n";
  }
  return where;
}

std::string WhereItWaits(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string where = ProcessState(proc);
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("TracerPid:", 0) == 0 && std::atoi(line.c_str() + 10) > 0)
      where += "traced by " + ProcessState("/proc/" + std::to_string(std::atoi(line.c_str() + 10)));
  return where;
}
}  // namespace

int DoorRun::Wait(int timeoutMs) {
  if (pid_ <= 0) {
    ADD_FAILURE() << "Wait without a running door";
    return -1;
  }
  const int64_t deadline = NowMs() + timeoutMs;
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0) {
    int64_t left = deadline - NowMs();
    if (left <= 0) break;
    Pump(static_cast<int>(std::min<int64_t>(left, pidFd_ >= 0 ? left : 50)));
  }
  if (done == 0) {
    const std::string where = WhereItWaits(pid_);
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    ADD_FAILURE() << "the door did not end within " << timeoutMs << " ms; " << where
                  << "caller saw:\n" << output_ << "\nstderr:\n" << errors_;
    return -1;
  }
  pid_ = -1;
  ReadLine();
  ReadConsole();
  // The door's stderr ends at EOF unless something it started still holds it.
  for (int64_t until = NowMs() + 1000; errFd_ >= 0 && NowMs() < until;) {
    pollfd err = {errFd_, POLLIN, 0};
    poll(&err, 1, 100);
    ReadErrors();
  }
  AnswerRequests();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

int DoorRun::RunOnCallerSide(const std::vector<std::string>& argv, const std::string& cwd,
                             int timeoutMs) {
  if (lineFd_ < 0 || argv.empty()) return -1;
  // The program reads the line the ordinary, blocking way.
  int flags = fcntl(lineFd_, F_GETFL);
  fcntl(lineFd_, F_SETFL, flags & ~O_NONBLOCK);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (chdir(cwd.c_str()) != 0 || dup2(lineFd_, 0) < 0 || dup2(lineFd_, 1) < 0 ||
        null < 0 || dup2(null, 2) < 0)
      _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  int pidFd = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
  if (pidFd >= 0) {
    pollfd p = {pidFd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
      ADD_FAILURE() << argv[0] << " did not end within " << timeoutMs << " ms";
      kill(pid, SIGKILL);
    }
    close(pidFd);
  }
  if (pid > 0) waitpid(pid, &status, 0);
  fcntl(lineFd_, F_SETFL, flags);
  if (pid < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

ScratchDirectory::ScratchDirectory() {
  char pattern[] = "/tmp/mrw-unit-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  previous_ = fs::current_path().string();
  fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

std::string ScratchDirectory::Read(const std::string& relative) const {
  return ReadBytes(path_ + "/" + relative);
}

namespace {
// Waits for a prompt, gives the door a moment to get to its wait (a "press a
// key" drops keys typed before it), then types.
void Answer(DoorRun& door, const std::string& prompt, const std::string& keys) {
  door.ReadUntil(prompt);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  door.Send(keys);
}
}  // namespace

void PlayToLondon(DoorRun& door) {
  Answer(door, "RipTerm? (y/N): ", "n");
  Answer(door, "to continue...", "\r");
  Answer(door, "(Y or N): ", "y");
  Answer(door, "TOO long... ", "n");
  Answer(door, "to Continue", "\r");
  door.ReadUntil("Your selection: ");
}

void PlayToLondonAndQuit(DoorRun& door) {
  PlayToLondon(door);
  Answer(door, "Your selection: ", "Q");
}

}  // namespace harness
