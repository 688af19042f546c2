// `nodes` and `watch`: clients of the doors' console endpoints. Every wait
// here is a poll() with a deadline, except the watch itself, which sleeps
// until the door or the sysop has something.
#include "game/sysopwatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/sysopconsole.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAnswerMs = 5000;
constexpr int kMinRows = 25, kMinCols = 80;
constexpr size_t kReadChunk = 4096;

struct Connection {
  int fd = -1;
  int error = 0;  // errno of a failed connect
};

// Connects through the directory opened, so a long game directory path
// never meets the socket address's length limit.
Connection Connect(const fs::path& nodesDir, const std::string& name) {
  Connection c;
  const int dirFd = open(nodesDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    c.error = errno;
    return c;
  }
  std::string path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
  if (access(("/proc/self/fd/" + std::to_string(dirFd)).c_str(), F_OK) != 0)
    path = (nodesDir / name).string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    close(dirFd);
    c.error = ENAMETOOLONG;
    return c;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  c.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (c.fd >= 0 && connect(c.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    c.error = errno;
    close(c.fd);
    c.fd = -1;
  }
  close(dirFd);
  return c;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads until a line end (or, with untilEnd, the door's close) or the
// deadline; false when the door said nothing in time.
bool ReadAnswer(int fd, bool untilEnd, std::string& text) {
  const int64_t deadline = ClockSteadyMs() + kAnswerMs;
  for (;;) {
    if (!untilEnd && text.find('\n') != std::string::npos) return true;
    const int64_t left = deadline - ClockSteadyMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !text.empty();
    text.append(buf, static_cast<size_t>(n));
  }
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// node*.sock names in nodes/, by node number.
std::map<int, std::string> Endpoints(const fs::path& nodesDir, std::error_code& ec) {
  std::map<int, std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(nodesDir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("node", 0) != 0 || name.size() < 10 || !name.ends_with(".sock")) continue;
    const std::string digits = name.substr(4, name.size() - 9);
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (name == sysopconsole::EndpointName(std::stoi(digits))) found[std::stoi(digits)] = name;
  }
  return found;
}

std::string PermissionHint() { return "permission denied: run as the door's user or root"; }

// Puts the sysop's terminal in raw mode for the watch and back.
class RawTerminal {
 public:
  explicit RawTerminal(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    have_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (have_) tcsetattr(fd_, TCSADRAIN, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool have_ = false;
};

enum class WatchEnd { Detached, CallEnded, TerminalGone };

bool SendKeys(int sock, KeyDecoder& decoder, int64_t now) {
  for (std::string key = decoder.Next(now); !key.empty(); key = decoder.Next(now)) {
    if (key.size() > sysopconsole::kMaxKeyText) continue;
    std::string frame(1, static_cast<char>(key.size()));
    frame += key;
    if (!SendAll(sock, frame)) return false;
  }
  return true;
}

WatchEnd Follow(int sock, int termIn, int termOut) {
  KeyDecoder decoder;
  char buf[kReadChunk];
  for (;;) {
    pollfd p[2] = {{sock, POLLIN, 0}, {termIn, POLLIN, 0}};
    // A lone ESC is given once it has stood alone long enough.
    const int timeout = decoder.Pending() ? static_cast<int>(KeyDecoder::kLoneEscMs) : -1;
    const int r = poll(p, 2, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return WatchEnd::TerminalGone;
    if (p[0].revents != 0) {
      const ssize_t n = read(sock, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return WatchEnd::CallEnded;
      if (!WriteAll(termOut, std::string_view(buf, static_cast<size_t>(n))))
        return WatchEnd::TerminalGone;
    }
    if (p[1].revents != 0) {
      const ssize_t n = read(termIn, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return WatchEnd::TerminalGone;
      std::string_view typed(buf, static_cast<size_t>(n));
      const size_t detach = typed.find(watchkeys::kDetach);
      decoder.Feed(typed.substr(0, detach), ClockSteadyMs());
      if (!SendKeys(sock, decoder, ClockSteadyMs())) return WatchEnd::CallEnded;
      if (detach != std::string_view::npos) return WatchEnd::Detached;
    }
    if (r == 0 && !SendKeys(sock, decoder, ClockSteadyMs() + KeyDecoder::kLoneEscMs))
      return WatchEnd::CallEnded;
  }
}

}  // namespace

int SysopNodes(const fs::path& gameDir, std::ostream& out, std::ostream& err) {
  const fs::path nodesDir = gameDir / sysopconsole::kDirectory;
  std::error_code ec;
  if (!fs::exists(nodesDir, ec)) {
    out << "No live nodes (no door has published a console in " << nodesDir.string() << ").\n";
    return 0;
  }
  const std::map<int, std::string> endpoints = Endpoints(nodesDir, ec);
  if (ec) {
    err << "cannot read " << nodesDir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> notes;
  for (const auto& [node, name] : endpoints) {
    const std::string label = "node " + std::to_string(node) + ": ";
    Connection c = Connect(nodesDir, name);
    if (c.fd < 0) {
      if (c.error == ECONNREFUSED) {
        fs::remove(nodesDir / name, ec);
        notes.push_back(label + "dead (left by a door that was killed); removed");
      } else if (c.error == EACCES || c.error == EPERM) {
        notes.push_back(label + PermissionHint());
      } else if (c.error != ENOENT) {
        notes.push_back(label + std::strerror(c.error));
      }
      continue;
    }
    std::string answer;
    const bool sent = SendAll(c.fd, std::string(1, sysopconsole::kQuery));
    const bool answered = sent && ReadAnswer(c.fd, true, answer);
    close(c.fd);
    if (answer.rfind(sysopconsole::kRefusedPrefix, 0) == 0) {
      notes.push_back(label + answer.substr(sysopconsole::kRefusedPrefix.size(),
                                            answer.find('\n') - sysopconsole::kRefusedPrefix.size()));
      continue;
    }
    std::vector<std::string> fields = SplitTabs(answer.substr(0, answer.find('\n')));
    if (!answered || fields.size() < 8) {
      notes.push_back(label + "no answer (the door is busy or hung)");
      continue;
    }
    rows.push_back(fields);
  }
  if (rows.empty()) {
    out << "No live nodes.\n";
  } else {
    out << std::left << std::setw(5) << "Node" << std::setw(26) << "Caller" << std::setw(17)
        << "Alias" << std::setw(15) << "Area" << std::right << std::setw(5) << "Used"
        << std::setw(6) << "Left" << std::setw(6) << "Idle" << "  Line\n";
    for (const std::vector<std::string>& f : rows)
      out << std::left << std::setw(5) << f[0] << std::setw(26) << f[1].substr(0, 25)
          << std::setw(17) << f[2].substr(0, 16) << std::setw(15) << f[3].substr(0, 14)
          << std::right << std::setw(5) << f[4] << std::setw(6) << f[5] << std::setw(6) << f[6]
          << "  " << f[7] << "\n";
  }
  for (const std::string& note : notes) out << note << "\n";
  return 0;
}

int SysopWatch(const fs::path& gameDir, int node, int termIn, int termOut, std::ostream& err) {
  winsize size{};
  if (!isatty(termIn) || ioctl(termOut, TIOCGWINSZ, &size) != 0) {
    err << "watch needs a terminal (80x25 or larger) on standard input and output\n";
    return 1;
  }
  if (size.ws_row < kMinRows || size.ws_col < kMinCols) {
    err << "watch needs a terminal of 80x25 or larger; this one is " << size.ws_col << "x"
        << size.ws_row << "\n";
    return 1;
  }
  const fs::path nodesDir = gameDir / sysopconsole::kDirectory;
  const std::string name = sysopconsole::EndpointName(node);
  Connection c = Connect(nodesDir, name);
  if (c.fd < 0) {
    std::error_code ec;
    if (c.error == ENOENT)
      err << "node " << node << " has no live door (no " << (nodesDir / name).string() << ")\n";
    else if (c.error == ECONNREFUSED && fs::remove(nodesDir / name, ec))
      err << "node " << node << "'s door was killed; its endpoint is removed\n";
    else if (c.error == EACCES || c.error == EPERM)
      err << "node " << node << ": " << PermissionHint() << "\n";
    else
      err << "node " << node << ": " << std::strerror(c.error) << "\n";
    return 1;
  }
  std::string answer;
  if (!SendAll(c.fd, std::string(1, sysopconsole::kWatch)) || !ReadAnswer(c.fd, false, answer) ||
      answer.rfind(sysopconsole::kAccepted, 0) != 0) {
    close(c.fd);
    if (answer.rfind(sysopconsole::kRefusedPrefix, 0) == 0)
      err << "node " << node << ": "
          << answer.substr(sysopconsole::kRefusedPrefix.size(),
                           answer.find('\n') - sysopconsole::kRefusedPrefix.size())
          << "\n";
    else
      err << "node " << node << ": no answer from the door (busy or hung)\n";
    return 1;
  }
  WatchEnd end;
  {
    RawTerminal raw(termIn);
    std::string enter(sysopconsole::kEnterView);
    if (size.ws_row > kMinRows)
      enter += "\x1b[26;1H\x1b[0;7m Node " + std::to_string(node) +
               ": sysop keys as on the local keyboard (not F5); Ctrl-] detaches \x1b[0m";
    WriteAll(termOut, enter);
    WriteAll(termOut, std::string_view(answer).substr(sysopconsole::kAccepted.size()));
    end = Follow(c.fd, termIn, termOut);
    close(c.fd);
    WriteAll(termOut, sysopconsole::kLeaveView);
  }
  if (end == WatchEnd::Detached)
    WriteAll(termOut, "Detached from node " + std::to_string(node) + "; the caller plays on.\r\n");
  else if (end == WatchEnd::CallEnded)
    WriteAll(termOut, "Node " + std::to_string(node) + ": the call has ended.\r\n");
  return 0;
}
