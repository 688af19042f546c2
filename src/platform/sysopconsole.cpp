// The sysop's console endpoint (see sysopconsole.h): the socket, its
// clients, the keys they send and the view drawn for the one that watches.
// Nothing here ever waits: every read, write and accept is non-blocking,
// and the door's own waits poll the descriptors.
#include "platform/sysopconsole.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/viewdraw.h"

namespace {

constexpr int kBacklog = 4;
constexpr size_t kMaxWaitingClients = 4;
// A client that connects and says nothing, or a watcher whose terminal stops
// taking the view, is let go after this long; the caller never waits for it.
constexpr int64_t kSilentClientMs = 5000;
constexpr int64_t kStuckViewMs = 5000;
constexpr size_t kMaxUnsentView = 256 * 1024;
constexpr size_t kReadChunk = 256;
// Out of descriptors, a client stays in the backlog and the socket stays
// readable: the listener rests this long rather than wake every wait.
constexpr int64_t kListenRestMs = 1000;

struct Client {
  int fd = -1;
  int64_t since = 0;
};

struct Watcher {
  int fd = -1;
  std::string unsent;
  int64_t stuckSince = 0;  // when unsent last stopped draining
  std::string keyBytes;  // a frame received in part
  viewdraw::Drawn drawn;  // what the watcher was last sent
};

struct Endpoint {
  bool open = false;
  int node = 0;
  pid_t owner = 0;  // a child the door forked never removes the door's endpoint
  int dirFd = -1;
  int listenFd = -1;
  int64_t listenRestUntil = 0;
  std::string name;
  dev_t dev = 0;
  ino_t ino = 0;
  SysopConsoleHooks hooks;
  std::vector<Client> waiting;  // a few at most; a deque would allocate when made
  Watcher watcher;
  bool closeRegistered = false;
  // Another live door holds the node's endpoint: its removal is watched
  // for, and the endpoint taken over then.
  int heldFd = -1;
  pid_t heldOwner = 0;
  std::string heldName;
};

Endpoint& State() {
  static Endpoint endpoint;
  return endpoint;
}

// An open asked for at the next wait.
struct PendingOpen {
  bool pending = false;
  pid_t owner = 0;
  int node = 0;
  SysopConsoleHooks hooks;
  void (*failed)(const std::string& why) = nullptr;
};

PendingOpen& Pending() {
  static PendingOpen pending;
  return pending;
}

void SendNow(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // a short answer to a client that does not read is its loss
    }
  }
}

void Refuse(int fd, const std::string& reason) {
  SendNow(fd, std::string(sysopconsole::kRefusedPrefix) + reason + "\n");
  close(fd);
}

bool PeerAllowed(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == 0 || cred.uid == geteuid();
}

void DropWatcher() {
  Endpoint& e = State();
  if (e.watcher.fd < 0) return;
  close(e.watcher.fd);
  e.watcher = Watcher{};
  if (e.hooks.detached != nullptr) e.hooks.detached();
}

// Pushes out what the terminal has not taken yet; a watcher that takes
// nothing for too long, or lets too much pile up, is dropped.
void SendUnsent() {
  Watcher& w = State().watcher;
  if (w.fd < 0 || w.unsent.empty()) return;
  size_t sent = 0;
  while (sent < w.unsent.size()) {
    const ssize_t n = send(w.fd, w.unsent.data() + sent, w.unsent.size() - sent,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      DropWatcher();
      return;
    }
  }
  w.unsent.erase(0, sent);
  const int64_t now = ClockSteadyMs();
  if (sent > 0 || w.unsent.empty()) w.stuckSince = now;
  if (!w.unsent.empty() && (now - w.stuckSince > kStuckViewMs || w.unsent.size() > kMaxUnsentView))
    DropWatcher();
}

// The cells that differ from what the watcher was last sent, and the cursor.
std::string ViewChanges(Watcher& w, const ScreenModel& m) {
  std::string out;
  viewdraw::AppendChangedCells(out, m, w.drawn);
  viewdraw::AppendCursor(out, m, w.drawn);
  if (!out.empty()) w.drawn.valid = true;
  return out;
}

void Attach(int fd) {
  Endpoint& e = State();
  e.watcher = Watcher{};
  e.watcher.fd = fd;
  e.watcher.stuckSince = ClockSteadyMs();
  e.watcher.unsent = std::string(sysopconsole::kAccepted);
  if (e.hooks.attached != nullptr) e.hooks.attached();
  SysopConsoleFlush();
}

// A waiting client's request: false while it has not come yet.
bool TakeRequest(const Client& c) {
  Endpoint& e = State();
  char request = 0;
  const ssize_t n = recv(c.fd, &request, 1, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    if (ClockSteadyMs() - c.since <= kSilentClientMs) return false;
    close(c.fd);
    return true;
  }
  if (n == 1 && request == sysopconsole::kQuery) {
    std::string line = e.hooks.describe != nullptr ? e.hooks.describe() : "";
    SendNow(c.fd, line + "\n");
    close(c.fd);
  } else if (n == 1 && request == sysopconsole::kWatch) {
    if (e.watcher.fd >= 0)
      Refuse(c.fd, "node " + std::to_string(e.node) +
                       " is already being watched from another console; one at a time");
    else
      Attach(c.fd);
  } else if (n == 1) {
    Refuse(c.fd, "unknown request");
  } else {
    close(c.fd);
  }
  return true;
}

void AcceptClients() {
  Endpoint& e = State();
  for (;;) {
    const int fd = accept4(e.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
        e.listenRestUntil = ClockSteadyMs() + kListenRestMs;
      return;
    }
    if (!PeerAllowed(fd)) {
      Refuse(fd, "refused: only the door's own user and root may use its console");
      continue;
    }
    if (e.waiting.size() >= kMaxWaitingClients) {
      close(e.waiting.front().fd);
      e.waiting.erase(e.waiting.begin());
    }
    e.waiting.push_back({fd, ClockSteadyMs()});
  }
}

// The keys a terminal's decoder makes: one character, or "\0" and the scan
// code of an extended key the door knows. F5 is none of them here: the
// watching sysop has a shell of their own, and one started by the door
// would be the caller's to reach if anything went wrong.
bool ConsoleKey(std::string_view key) {
  if (key.size() == 1) return key[0] != '\0';
  if (key.size() != 2 || key[0] != '\0') return false;
  const auto code = static_cast<uint8_t>(key[1]);
  if (code == scan::kF1 + 4) return false;
  if (code >= scan::kF1 && code <= scan::kF1 + 9) return true;
  for (uint8_t known : {scan::kHome, scan::kUp, scan::kPgUp, scan::kLeft, scan::kRight, scan::kEnd,
                        scan::kDown, scan::kPgDn, scan::kIns, scan::kDel})
    if (code == known) return true;
  for (uint8_t alt : scan::kAltLetter)
    if (code == alt) return true;
  return false;
}

// Whole frames become local keys, each taken by its length and kind and
// dropped unless it is a key; a length the exchange never uses ends the watch.
bool ReadKeys() {
  Watcher& w = State().watcher;
  char buf[kReadChunk];
  const ssize_t n = recv(w.fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
  if (n <= 0) {
    DropWatcher();
    return false;
  }
  w.keyBytes.append(buf, static_cast<size_t>(n));
  bool queued = false;
  size_t at = 0;
  while (at < w.keyBytes.size()) {
    const size_t len = static_cast<unsigned char>(w.keyBytes[at]);
    if (len == 0 || len > sysopconsole::kMaxKeyText) {
      DropWatcher();
      return queued;
    }
    if (at + 1 + len > w.keyBytes.size()) break;
    const std::string key = w.keyBytes.substr(at + 1, len);
    at += 1 + len;
    if (!ConsoleKey(key)) continue;
    LocalPushKey(key);
    queued = true;
  }
  w.keyBytes.erase(0, at);
  return queued;
}

bool BindAt(int fd, const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

// Whether a door answers at the path (a socket left by a killed door refuses).
bool SomeoneListens(const std::string& path) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const bool live = connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ||
                    errno == EAGAIN || errno == EINPROGRESS;
  close(probe);
  return live;
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

void StopWatchingHolder() {
  Endpoint& e = State();
  if (e.heldFd >= 0 && e.heldOwner == getpid()) close(e.heldFd);
  e.heldFd = -1;
}

// Until the door that holds the endpoint removes it: the directory is
// watched for its going (no wake-up before then).
void WatchHolder(int dirFd, int node, const std::string& name, const SysopConsoleHooks& hooks) {
  Endpoint& e = State();
  StopWatchingHolder();
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;  // the node goes unwatched this call
  const std::string dirPath = "/proc/self/fd/" + std::to_string(dirFd);
  if (inotify_add_watch(fd, dirPath.c_str(), IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR) < 0) {
    close(fd);
    return;
  }
  e.heldFd = fd;
  e.heldOwner = getpid();
  e.heldName = name;
  e.node = node;
  e.hooks = hooks;
}

// Whether the endpoint's name went from the directory (events drained).
bool HolderLeft() {
  Endpoint& e = State();
  alignas(inotify_event) char buf[4096];
  bool left = false;
  for (;;) {
    const ssize_t n = read(e.heldFd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
      if (event->len > 0 && e.heldName == event->name) left = true;
      if ((event->mask & (IN_IGNORED | IN_Q_OVERFLOW)) != 0) left = true;  // not known: try
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return left;
}

void CloseAtExit() { SysopConsoleClose(); }

}  // namespace

namespace sysopconsole {
std::string EndpointName(int node) { return "node" + std::to_string(node) + ".sock"; }
}  // namespace sysopconsole

bool SysopConsoleOpen(int node, const SysopConsoleHooks& hooks, std::string& why) {
  Endpoint& e = State();
  if (e.open) return true;
  StopWatchingHolder();
  const std::string dirName = sysopconsole::kDirectory;
  if (mkdir(dirName.c_str(), 0700) != 0 && errno != EEXIST) {
    why = Reason("cannot make " + dirName + "/");
    return false;
  }
  const int dirFd = open(dirName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) {
    why = Reason("cannot open " + dirName + "/");
    return false;
  }
  struct stat st{};
  if (fstat(dirFd, &st) != 0 || st.st_uid != geteuid()) {
    why = dirName + "/ belongs to another user";
    close(dirFd);
    return false;
  }
  if ((st.st_mode & 07777) != 0700 && fchmod(dirFd, 0700) != 0) {
    why = Reason("cannot make " + dirName + "/ private");
    close(dirFd);
    return false;
  }
  const std::string name = sysopconsole::EndpointName(node);
  // Bound through the directory as opened, not through its name again.
  std::string path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
  if (access(("/proc/self/fd/" + std::to_string(dirFd)).c_str(), X_OK) != 0)
    path = dirName + "/" + name;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  bool bound = fd >= 0 && BindAt(fd, path);
  if (fd >= 0 && !bound && errno == EADDRINUSE) {
    if (SomeoneListens(path)) {
      why = dirName + "/" + name + " is held by another live door on node " + std::to_string(node);
      close(fd);
      WatchHolder(dirFd, node, name, hooks);
      close(dirFd);
      return false;
    }
    unlinkat(dirFd, name.c_str(), 0);  // left by a door that was killed
    bound = BindAt(fd, path);
  }
  if (!bound || listen(fd, kBacklog) != 0) {
    why = Reason("cannot create " + dirName + "/" + name);
    if (fd >= 0) close(fd);
    close(dirFd);
    return false;
  }
  fchmodat(dirFd, name.c_str(), 0600, 0);
  struct stat sock{};
  fstatat(dirFd, name.c_str(), &sock, AT_SYMLINK_NOFOLLOW);
  e.open = true;
  e.owner = getpid();
  e.node = node;
  e.dirFd = dirFd;
  e.listenFd = fd;
  e.name = name;
  e.dev = sock.st_dev;
  e.ino = sock.st_ino;
  e.hooks = hooks;
  if (!e.closeRegistered) {
    e.closeRegistered = true;
    std::atexit(CloseAtExit);
  }
  return true;
}

void SysopConsoleOpenAtNextWait(int node, const SysopConsoleHooks& hooks,
                                void (*failed)(const std::string& why)) {
  if (State().open) return;
  Pending() = PendingOpen{true, getpid(), node, hooks, failed};
}

void SysopConsoleClose() {
  if (Pending().owner == getpid()) Pending().pending = false;
  Endpoint& e = State();
  StopWatchingHolder();
  if (!e.open || e.owner != getpid()) return;
  e.hooks.detached = nullptr;  // the session is ending: nothing to hand back
  DropWatcher();
  for (const Client& c : e.waiting) close(c.fd);
  e.waiting.clear();
  close(e.listenFd);
  struct stat st{};
  if (fstatat(e.dirFd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == e.dev &&
      st.st_ino == e.ino)
    unlinkat(e.dirFd, e.name.c_str(), 0);
  close(e.dirFd);
  e.open = false;
  e.listenFd = e.dirFd = -1;
}

bool SysopConsoleOpened() { return State().open; }
bool SysopConsoleWatched() { return State().watcher.fd >= 0; }

void SysopConsolePollFds(std::vector<pollfd>& set) {
  if (PendingOpen& p = Pending(); p.pending && p.owner == getpid()) {
    p.pending = false;
    std::string why;
    if (!SysopConsoleOpen(p.node, p.hooks, why) && p.failed != nullptr) p.failed(why);
  }
  Endpoint& e = State();
  if (e.heldFd >= 0) set.push_back({e.heldFd, POLLIN, 0});
  if (!e.open) return;
  if (ClockSteadyMs() >= e.listenRestUntil) set.push_back({e.listenFd, POLLIN, 0});
  for (const Client& c : e.waiting) set.push_back({c.fd, POLLIN, 0});
  if (e.watcher.fd >= 0) {
    const short events = e.watcher.unsent.empty() ? POLLIN : static_cast<short>(POLLIN | POLLOUT);
    set.push_back({e.watcher.fd, events, 0});
  }
}

bool SysopConsoleService() {
  Endpoint& e = State();
  if (e.heldFd >= 0 && HolderLeft()) {
    std::string why;
    const SysopConsoleHooks hooks = e.hooks;
    SysopConsoleOpen(e.node, hooks, why);  // held again by a newer door: watched again
  }
  if (!e.open) return false;
  if (ClockSteadyMs() >= e.listenRestUntil) AcceptClients();
  std::vector<Client> still;
  for (size_t i = 0; i < e.waiting.size(); ++i) {
    const Client c = e.waiting[i];
    if (!TakeRequest(c)) still.push_back(c);
  }
  e.waiting = std::move(still);
  bool keys = false;
  if (e.watcher.fd >= 0) keys = ReadKeys();
  SysopConsoleFlush();
  return keys;
}

void SysopConsoleFlush() {
  Watcher& w = State().watcher;
  if (w.fd < 0) return;
  // While the terminal has not taken the last frame, the next one waits:
  // what is sent is always the newest screen, never a backlog of old ones.
  if (w.unsent.empty() || !w.drawn.valid) w.unsent += ViewChanges(w, LocalScreen());
  SendUnsent();
}
