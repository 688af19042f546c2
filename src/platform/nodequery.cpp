// The client's end of the nodes' console endpoints (see nodequery.h).
#include "platform/nodequery.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/sysopconsole.h"

namespace fs = std::filesystem;

namespace {

int answerMs = 1500;
constexpr size_t kMaxAnswer = 4096;  // a query's line is a small fraction of it
constexpr const char* kNotAnswering = "not answering (the door is stopped or busy)";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

// The door's user (see nodequery.h).
uid_t DoorUser(const fs::path& gameDir) {
  const uid_t self = geteuid();
  if (self != 0) return self;
  struct stat st{};
  return stat(gameDir.c_str(), &st) == 0 ? st.st_uid : 0;
}

bool Trusted(uid_t uid, uid_t doorUser) { return uid == 0 || uid == doorUser; }

// As getline at each tab splits it: no field after a last tab. Without a
// string stream, whose tables the door would otherwise copy in at every start.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  for (size_t at = 0; at < line.size();) {
    const size_t tab = line.find('\t', at);
    if (tab == std::string::npos) {
      fields.push_back(line.substr(at));
      break;
    }
    fields.push_back(line.substr(at, tab - at));
    at = tab + 1;
  }
  return fields;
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

namespace nodequery {

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buf[1024];
  const std::string number = "uid " + std::to_string(uid);
  if (getpwuid_r(uid, &entry, buf, sizeof buf, &found) == 0 && found != nullptr)
    return TerminalSafe(found->pw_name) + " (" + number + ")";
  return number;
}

std::string TrustedUsers(uid_t doorUser) {
  return doorUser == 0 ? "root" : UserName(doorUser) + " or root";
}

std::string PermissionHint() { return "permission denied: run as the door's user or root"; }

NodesDir::NodesDir(const fs::path& gameDir)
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

NodesDir::~NodesDir() {
  if (fd_ >= 0) close(fd_);
}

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

// 0, or why the bytes did not all go (see nodequery.h).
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

}  // namespace nodequery

int NodePlayingFile(const fs::path& gameDir, const std::string& file, std::string& why,
                    int selfNode) {
  using namespace nodequery;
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
