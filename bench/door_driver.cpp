// The benchmarks' door driver; see door_driver.h.
#include "door_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace benchdoor {
namespace fs = std::filesystem;

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

void WriteDropFiles(const fs::path& dir, const std::string& sub, const std::string& name,
                    int node) {
  std::string dosSub = sub;
  for (char& c : dosSub)
    if (c == '/') c = '\\';
  WriteLines(dir / sub / "DOOR.CFG",
             {sub.empty() ? "DOOR.SYS" : dosSub + "\\DOOR.SYS", "Bench BBS", "Sys", "Op"});
  std::vector<std::string> doorSys(52, "0");
  doorSys[0] = "COM1:";
  doorSys[1] = "38400";
  doorSys[3] = std::to_string(node);
  doorSys[5] = "Y";
  doorSys[9] = name;
  doorSys[10] = "London";
  doorSys[11] = "555-1234";
  doorSys[14] = "100";
  doorSys[17] = "3600";
  doorSys[18] = "60";
  doorSys[19] = "GR";
  doorSys[20] = "24";
  doorSys[35] = "Bencher";
  doorSys[43] = "10:00";
  WriteLines(dir / sub / "DOOR.SYS", doorSys);
}
}  // namespace

std::string MakeGameCopy(const std::string& name) {
  char pattern[] = "/tmp/mrw-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return "";
  fs::path dir = pattern;
  std::error_code error;
  fs::copy(MORROWVANE_GAME_DIR, dir, fs::copy_options::recursive, error);
  if (error) return "";
  WriteDropFiles(dir, "", name, 1);
  return dir.string();
}

std::string AddNode(const std::string& dir, const std::string& sub, const std::string& name,
                    int node) {
  std::error_code error;
  fs::create_directories(fs::path(dir) / sub, error);
  if (error) return "";
  WriteDropFiles(dir, sub, name, node);
  return sub + "/DOOR.CFG";
}

void RemoveGameCopy(const std::string& dir) {
  std::error_code ignored;
  if (!dir.empty()) fs::remove_all(dir, ignored);
}

double ProcessCpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e6;
}

long ProcessRssKiB(pid_t pid, const char* field) {
  std::string file = std::string(field) == "Pss:" ? "smaps_rollup" : "status";
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string word;
  while (in >> word)
    if (word == field) {
      long kib = -1;
      in >> kib;
      return kib;
    }
  return -1;
}

Door::~Door() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool OpenCallerPty(int& master, int& slave) {
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  return openpty(&master, &slave, nullptr, nullptr, &size) == 0;
}

void TakePtyAsStdio(int slave, const std::string& dir) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 2);
  if (chdir(dir.c_str()) != 0) _exit(126);
}

bool Door::Start(const std::string& dir, bool testClock, const std::string& config) {
  int slave = -1;
  if (!OpenCallerPty(master_, slave)) {
    master_ = -1;
    return false;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  pid_ = fork();
  if (pid_ == 0) {
    TakePtyAsStdio(slave, dir);
    if (testClock) {
      setenv("MORROWVANE_CLOCK", "2024-03-15 10:00:00", 1);
      setenv("MORROWVANE_CLOCK_GRACE_MS", "300", 1);
    }
    setenv("MORROWVANE_SEED", "1", 1);
    // MORROWVANE_BENCH_DOOR names another build of the door to measure instead.
    const char* other = std::getenv("MORROWVANE_BENCH_DOOR");
    const char* door = other != nullptr && *other != '\0' ? other : MORROWVANE_BINARY;
    execl(door, door, config.c_str(), "/FD", static_cast<char*>(nullptr));
    _exit(127);
  }
  const int forkError = errno;
  close(slave);
  if (pid_ < 0) {
    close(master_);
    master_ = -1;
    errno = forkError;
    return false;
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return pid_ > 0;
}

bool Door::ReadUntil(const std::string& text, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  while (output_.find(text) == std::string::npos) {
    int64_t left = deadline - NowMs();
    if (left <= 0 || master_ < 0) return false;
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    if (!Pump()) return false;
  }
  return true;
}

bool Door::Pump() {
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    // The ANSI probe: answer as a terminal would.
    size_t at = output_.find("\x1b[6n", scanned_);
    if (at != std::string::npos) {
      scanned_ = at + 4;
      Send("\x1b[1;1R");
    }
  }
}

void Door::Send(const std::string& keys) {
  if (master_ >= 0 && write(master_, keys.data(), keys.size()) < 0) return;
}

bool Door::ToLondon() {
  const std::pair<const char*, const char*> steps[] = {
      {"RipTerm? (y/N): ", "n"}, {"to continue... ", "\r"}, {"(Y or N): ", "y"},
      {"TOO long... ", "n"},     {"to Continue", "\r"}};
  for (const auto& [prompt, keys] : steps) {
    // A returning player (another node made the file) goes straight on.
    if (std::string(prompt) == "(Y or N): ") {
      ReadUntil("Your selection: ", 1500);
      if (output_.find("Your selection: ") != std::string::npos) return true;
    }
    if (!ReadUntil(prompt)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ClearOutput();
    Send(keys);
  }
  return ReadUntil("Your selection: ");
}

double Door::CpuMs() const { return ProcessCpuMs(pid_); }

long Door::RssKiB(const char* field) const { return ProcessRssKiB(pid_, field); }

long Door::QuitAndWait() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Send("Q");
  ReadUntil("reloads.", 10000);
  struct rusage usage = {};
  int status = 0;
  for (int64_t deadline = NowMs() + 10000; NowMs() < deadline;) {
    pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      pid_ = -1;
      return usage.ru_maxrss;
    }
    pollfd p = {master_, POLLIN, 0};
    char buffer[4096];
    if (poll(&p, 1, 50) > 0 && read(master_, buffer, sizeof buffer) <= 0) {
      close(master_);
      master_ = -1;
    }
  }
  return -1;
}

}  // namespace benchdoor
