// `nodes` and `watch`: clients of the doors' console endpoints. Every wait
// here has a deadline (a node that does not take the connection, answer or
// take keys in time is given up), except the watch itself, which sleeps
// until the door or the sysop has something. Nothing a node sends reaches
// the sysop's terminal as it came: listings are escaped, and the watch
// draws frames of its own from the screen it rebuilds.
#include "game/sysopwatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/sysopconsole.h"
#include "platform/viewdraw.h"

namespace fs = std::filesystem;

namespace {

int answerMs = 1500;
constexpr int kMinRows = 25, kMinCols = 80;
constexpr size_t kReadChunk = 4096;
constexpr size_t kMaxAnswer = 4096;  // a query's line is a small fraction of it
const std::string kShellKey = std::string(1, '\0') + static_cast<char>(scan::kF1 + 4);
constexpr std::string_view kShellNote =
    " F5 (the shell) is not run from a console; use a shell of your own. ";
constexpr uint8_t kNoteAttr = 0x4f;  // bright white on red

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buf[1024];
  const std::string number = "uid " + std::to_string(uid);
  if (getpwuid_r(uid, &entry, buf, sizeof buf, &found) == 0 && found != nullptr)
    return TerminalSafe(found->pw_name) + " (" + number + ")";
  return number;
}

// The door's user (see sysopwatch.h).
uid_t DoorUser(const fs::path& gameDir) {
  const uid_t self = geteuid();
  if (self != 0) return self;
  struct stat st{};
  return stat(gameDir.c_str(), &st) == 0 ? st.st_uid : 0;
}

bool Trusted(uid_t uid, uid_t doorUser) { return uid == 0 || uid == doorUser; }

std::string TrustedUsers(uid_t doorUser) {
  return doorUser == 0 ? "root" : UserName(doorUser) + " or root";
}

// nodes/ as a door makes it, or why not: anyone in the game's group can
// put a directory or a link of their own there.
class NodesDir {
 public:
  explicit NodesDir(const fs::path& gameDir)
      : path_(gameDir / sysopconsole::kDirectory), doorUser_(DoorUser(gameDir)) {
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    if (fd_ < 0) {
      const int why = errno;
      if (why == ENOENT)
        missing_ = true;
      else if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        problem_ = path_.string() + " is a link, not the directory a door makes; nothing from it is used";
      else
        problem_ = "cannot read " + path_.string() + ": " + std::strerror(why);
      return;
    }
    if (fstat(fd_, &st) != 0) {
      problem_ = "cannot read " + path_.string() + ": " + std::strerror(errno);
    } else if (!Trusted(st.st_uid, doorUser_)) {
      problem_ = path_.string() + " belongs to " + UserName(st.st_uid) + ", not to " +
                 TrustedUsers(doorUser_) + "; it is no door's and nothing from it is used";
      if (geteuid() == 0 && doorUser_ == 0)
        problem_ += " (root trusts the doors of the game directory's owner, here root: run the "
                    "tool as the user the board runs its doors as)";
    } else if ((st.st_mode & 077) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
      problem_ = path_.string() + " is open to other users (mode " + mode +
                 ", a door makes it 0700); nothing from it is used";
    }
    if (!problem_.empty()) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~NodesDir() {
    if (fd_ >= 0) close(fd_);
  }
  NodesDir(const NodesDir&) = delete;
  NodesDir& operator=(const NodesDir&) = delete;

  int fd() const { return fd_; }
  bool missing() const { return missing_; }
  const std::string& problem() const { return problem_; }
  uid_t doorUser() const { return doorUser_; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  uid_t doorUser_;
  int fd_ = -1;
  bool missing_ = false;
  std::string problem_;
};

struct Connection {
  int fd = -1;
  int error = 0;     // errno of a failed connect; ETIMEDOUT when the door took none in time
  bool stranger = false;  // served by another user: refused
  uid_t peer = 0;
};

// Connects through the directory opened, so a long game directory path
// never meets the socket address's length limit and no link is followed.
Connection Connect(const NodesDir& dir, const std::string& name) {
  Connection c;
  struct stat st{};
  if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    c.error = errno;
    return c;
  }
  if (!S_ISSOCK(st.st_mode)) {
    c.error = ENOTSOCK;
    return c;
  }
  const std::string fdPath = "/proc/self/fd/" + std::to_string(dir.fd());
  std::string path = fdPath + "/" + name;
  if (access(fdPath.c_str(), F_OK) != 0) path = (dir.path() / name).string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    c.error = ENAMETOOLONG;
    return c;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  c.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (c.fd < 0) {
    c.error = errno;
    return c;
  }
  // A door that does not accept (stopped, or in a file transfer) lets its
  // backlog fill; a connect then waits for room, at most this long.
  const timeval limit{answerMs / 1000, (answerMs % 1000) * 1000};
  setsockopt(c.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(c.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    c.error = errno == EAGAIN || errno == EINPROGRESS || errno == EINTR ? ETIMEDOUT : errno;
    close(c.fd);
    c.fd = -1;
    return c;
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(c.fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
      !Trusted(cred.uid, dir.doorUser())) {
    c.stranger = true;
    c.peer = cred.uid;
    close(c.fd);
    c.fd = -1;
  }
  return c;
}

// 0, or why the bytes did not all go: ETIMEDOUT when the door took none
// for the deadline, else the error (the door has gone).
int SendAll(int fd, std::string_view bytes) {
  int64_t deadline = ClockSteadyMs() + answerMs;
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      deadline = ClockSteadyMs() + answerMs;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int64_t left = deadline - ClockSteadyMs();
      if (left <= 0) return ETIMEDOUT;
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return errno;
      continue;
    }
    return n < 0 ? errno : EPIPE;
  }
  return 0;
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
  const int64_t deadline = ClockSteadyMs() + answerMs;
  for (;;) {
    if (!untilEnd && text.find('\n') != std::string::npos) return true;
    if (text.size() >= kMaxAnswer) return text.find('\n') != std::string::npos;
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
std::map<int, std::string> Endpoints(const NodesDir& dir, int& error) {
  std::map<int, std::string> found;
  error = 0;
  const int copy = fcntl(dir.fd(), F_DUPFD_CLOEXEC, 0);
  DIR* d = copy < 0 ? nullptr : fdopendir(copy);
  if (d == nullptr) {
    error = errno;
    if (copy >= 0) close(copy);
    return found;
  }
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name.rfind("node", 0) != 0 || name.size() < 10 || !name.ends_with(".sock")) continue;
    const std::string digits = name.substr(4, name.size() - 9);
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (name == sysopconsole::EndpointName(std::stoi(digits))) found[std::stoi(digits)] = name;
  }
  closedir(d);
  return found;
}

std::string PermissionHint() { return "permission denied: run as the door's user or root"; }
constexpr const char* kNotAnswering = "not answering (the door is stopped or busy)";

// What one node said to a query: its row, or a note in plain words.
struct NodeAnswer {
  std::vector<std::string> fields;  // empty: see note
  std::string note;                 // "" with no fields: the endpoint went meanwhile
  bool dead = false;                // a killed door's endpoint, removed
};

NodeAnswer AskNode(const NodesDir& dir, const std::string& name) {
  NodeAnswer a;
  Connection c = Connect(dir, name);
  if (c.stranger) {
    a.note = "refused: its endpoint is served by " + UserName(c.peer) + ", not by " +
             TrustedUsers(dir.doorUser()) + "; nothing from it is shown";
    return a;
  }
  if (c.fd < 0) {
    if (c.error == ECONNREFUSED) {
      unlinkat(dir.fd(), name.c_str(), 0);
      a.dead = true;
      a.note = "dead (left by a door that was killed); removed";
    } else if (c.error == ETIMEDOUT) {
      a.note = kNotAnswering;
    } else if (c.error == EACCES || c.error == EPERM) {
      a.note = PermissionHint();
    } else if (c.error == ENOTSOCK) {
      a.note = "no socket; passed over";
    } else if (c.error != ENOENT) {
      a.note = std::strerror(c.error);
    }
    return a;
  }
  std::string answer;
  const bool answered = SendAll(c.fd, std::string(1, sysopconsole::kQuery)) == 0 &&
                        ReadAnswer(c.fd, true, answer);
  close(c.fd);
  const std::string line = answer.substr(0, answer.find('\n'));
  if (line.rfind(sysopconsole::kRefusedPrefix, 0) == 0) {
    a.note = TerminalSafe(line.substr(sysopconsole::kRefusedPrefix.size()));
    return a;
  }
  std::vector<std::string> fields = SplitTabs(line);
  if (!answered || fields.size() < 8) {
    a.note = kNotAnswering;
    return a;
  }
  for (std::string& f : fields) f = TerminalSafe(f);
  a.fields = std::move(fields);
  return a;
}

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

// The node's screen as its frames rebuild it; what the sysop's terminal
// is sent is drawn from it, with a note of the console's own over row 25.
class View {
 public:
  void Feed(std::string_view bytes) { reader_.Feed(bytes, model_); }
  void Note(std::string_view note) { note_ = note; }
  std::string Frame() {
    ScreenModel shown = model_;
    if (!note_.empty()) {
      const int first = 1 + (ScreenModel::kCols - static_cast<int>(note_.size())) / 2;
      for (size_t i = 0; i < note_.size(); ++i)
        shown.at(ScreenModel::kRows, first + static_cast<int>(i)) =
            Cell{static_cast<uint8_t>(note_[i]), kNoteAttr};
    }
    std::string out;
    viewdraw::AppendChangedCells(out, shown, drawn_);
    viewdraw::AppendCursor(out, shown, drawn_);
    if (!out.empty()) drawn_.valid = true;
    return out;
  }

 private:
  ScreenModel model_;
  viewdraw::Reader reader_;
  viewdraw::Drawn drawn_;
  std::string note_;
};

enum class WatchEnd { GoesOn, Detached, CallEnded, DoorStuck, TerminalGone };

// The keys decoded so far go to the door; F5 stays here, said so on the view.
WatchEnd SendKeys(int sock, KeyDecoder& decoder, int64_t now, View& view, bool& noted) {
  for (std::string key = decoder.Next(now); !key.empty(); key = decoder.Next(now)) {
    if (key.size() > sysopconsole::kMaxKeyText) continue;
    if (key == kShellKey) {
      view.Note(kShellNote);
      noted = true;
      continue;
    }
    if (noted) view.Note("");
    noted = false;
    std::string frame(1, static_cast<char>(key.size()));
    frame += key;
    const int sent = SendAll(sock, frame);
    if (sent == ETIMEDOUT) return WatchEnd::DoorStuck;
    if (sent != 0) return WatchEnd::CallEnded;
  }
  return WatchEnd::GoesOn;
}

WatchEnd Follow(int sock, int termIn, int termOut, View& view) {
  KeyDecoder decoder;
  bool noted = false;
  char buf[kReadChunk];
  if (!WriteAll(termOut, view.Frame())) return WatchEnd::TerminalGone;
  for (;;) {
    pollfd p[2] = {{sock, POLLIN, 0}, {termIn, POLLIN, 0}};
    // A lone ESC is given once it has stood alone long enough.
    const int timeout = decoder.Pending() ? static_cast<int>(KeyDecoder::kLoneEscMs) : -1;
    const int r = poll(p, 2, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return WatchEnd::TerminalGone;
    bool changed = false;
    if (p[0].revents != 0) {
      const ssize_t n = read(sock, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return WatchEnd::CallEnded;
      view.Feed(std::string_view(buf, static_cast<size_t>(n)));
      changed = true;
    }
    bool detach = false;
    int64_t keysAt = -1;
    if (p[1].revents != 0) {
      const ssize_t n = read(termIn, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return WatchEnd::TerminalGone;
      std::string_view typed(buf, static_cast<size_t>(n));
      const size_t at = typed.find(watchkeys::kDetach);
      detach = at != std::string_view::npos;
      decoder.Feed(typed.substr(0, at), ClockSteadyMs());
      keysAt = ClockSteadyMs();
    } else if (r == 0) {
      keysAt = ClockSteadyMs() + KeyDecoder::kLoneEscMs;
    }
    if (keysAt >= 0) {
      const bool wasNoted = noted;
      const WatchEnd end = SendKeys(sock, decoder, keysAt, view, noted);
      if (end != WatchEnd::GoesOn) return end;
      changed = changed || noted != wasNoted || noted;
    }
    if (changed && !WriteAll(termOut, view.Frame())) return WatchEnd::TerminalGone;
    if (detach) return WatchEnd::Detached;
  }
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c < 32 || (c >= 127 && c < 160)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

void SetNodeAnswerMs(int ms) { answerMs = std::max(ms, 1); }

int SysopNodes(const fs::path& gameDir, std::ostream& out, std::ostream& err) {
  NodesDir dir(gameDir);
  if (dir.missing()) {
    out << "No live nodes (no door has published a console in " << dir.path().string() << ").\n";
    return 0;
  }
  if (!dir.problem().empty()) {
    err << dir.problem() << "\n";
    return 1;
  }
  int error = 0;
  const std::map<int, std::string> endpoints = Endpoints(dir, error);
  if (error != 0) {
    err << "cannot read " << dir.path().string() << ": " << std::strerror(error) << "\n";
    return 1;
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> notes;
  for (const auto& [node, name] : endpoints) {
    NodeAnswer a = AskNode(dir, name);
    if (!a.fields.empty()) {
      a.fields[0] = std::to_string(node);
      rows.push_back(std::move(a.fields));
    } else if (!a.note.empty()) {
      notes.push_back("node " + std::to_string(node) + ": " + a.note);
    }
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
          << std::right << std::setw(5) << f[4].substr(0, 5) << std::setw(6) << f[5].substr(0, 5)
          << std::setw(6) << f[6].substr(0, 5) << "  " << f[7].substr(0, 8) << "\n";
  }
  for (const std::string& note : notes) out << note << "\n";
  return 0;
}

int NodePlayingFile(const fs::path& gameDir, const std::string& file, std::string& why,
                    int selfNode) {
  NodesDir dir(gameDir);
  if (dir.missing()) return 0;
  if (!dir.problem().empty()) {
    why = "cannot tell who plays now: " + dir.problem();
    return -1;
  }
  int error = 0;
  const std::map<int, std::string> endpoints = Endpoints(dir, error);
  if (error != 0) {
    why = "cannot tell who plays now: cannot read " + dir.path().string() + ": " +
          std::strerror(error);
    return -1;
  }
  for (const auto& [node, name] : endpoints) {
    if (node == selfNode) continue;
    const NodeAnswer a = AskNode(dir, name);
    if (a.fields.size() > 8) {
      if (Lower(a.fields[8]) == Lower(TerminalSafe(file))) return node;
    } else if (!a.dead && !(a.fields.empty() && a.note.empty())) {
      why = "node " + std::to_string(node) + ": " +
            (a.fields.empty() ? a.note : "its door does not say whom it plays") +
            "; cannot tell whether it plays " + TerminalSafe(file);
      return -1;
    }
  }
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
  NodesDir dir(gameDir);
  const std::string name = sysopconsole::EndpointName(node);
  const std::string label = "node " + std::to_string(node) + ": ";
  if (dir.missing()) {
    err << "node " << node << " has no live door (no " << (dir.path() / name).string() << ")\n";
    return 1;
  }
  if (!dir.problem().empty()) {
    err << dir.problem() << "\n";
    return 1;
  }
  Connection c = Connect(dir, name);
  if (c.stranger) {
    err << label << "refused: its endpoint is served by " << UserName(c.peer) << ", not by "
        << TrustedUsers(dir.doorUser()) << "\n";
    return 1;
  }
  if (c.fd < 0) {
    if (c.error == ENOENT || c.error == ENOTSOCK)
      err << "node " << node << " has no live door (no " << (dir.path() / name).string() << ")\n";
    else if (c.error == ECONNREFUSED && unlinkat(dir.fd(), name.c_str(), 0) == 0)
      err << "node " << node << "'s door was killed; its endpoint is removed\n";
    else if (c.error == ETIMEDOUT)
      err << label << "the door does not answer (stopped or busy); watch gives up\n";
    else if (c.error == EACCES || c.error == EPERM)
      err << label << PermissionHint() << "\n";
    else
      err << label << std::strerror(c.error) << "\n";
    return 1;
  }
  std::string answer;
  if (SendAll(c.fd, std::string(1, sysopconsole::kWatch)) != 0 ||
      !ReadAnswer(c.fd, false, answer) || answer.rfind(sysopconsole::kAccepted, 0) != 0) {
    close(c.fd);
    const std::string line = answer.substr(0, answer.find('\n'));
    if (line.rfind(sysopconsole::kRefusedPrefix, 0) == 0)
      err << label << TerminalSafe(line.substr(sysopconsole::kRefusedPrefix.size())) << "\n";
    else
      err << label << "the door does not answer (stopped or busy); watch gives up\n";
    return 1;
  }
  View view;
  view.Feed(std::string_view(answer).substr(sysopconsole::kAccepted.size()));
  WatchEnd end;
  {
    RawTerminal raw(termIn);
    std::string enter(sysopconsole::kEnterView);
    if (size.ws_row > kMinRows)
      enter += "\x1b[26;1H\x1b[0;7m Node " + std::to_string(node) +
               ": sysop keys as on the local keyboard (not F5); Ctrl-] detaches \x1b[0m";
    WriteAll(termOut, enter);
    end = Follow(c.fd, termIn, termOut, view);
    close(c.fd);
    WriteAll(termOut, sysopconsole::kLeaveView);
  }
  if (end == WatchEnd::Detached)
    WriteAll(termOut, "Detached from node " + std::to_string(node) + "; the caller plays on.\r\n");
  else if (end == WatchEnd::CallEnded)
    WriteAll(termOut, "Node " + std::to_string(node) + ": the call has ended.\r\n");
  if (end == WatchEnd::DoorStuck) {
    WriteAll(termOut, "Node " + std::to_string(node) +
                          ": the door takes no keys (stopped or busy); watch gave up.\r\n");
    return 1;
  }
  return 0;
}
