// Many callers on one machine: N door processes (MORROWVANE_BENCH_SCALE,
// "100,300,1000") on one game directory, each on its own pty with its own
// drop file and player, all started at once and driven to London's menu.
// For each N: the time until the last is there, PSS together and per node,
// the CPU of all of them idling at the menu, news lines posted by up to 100
// nodes at the same moment (each must arrive whole), and the echo latency
// of a tenth of them typing into an announcement while the rest idle,
// beside as many poll() echo loops typed the same way in the same run.
// Runs only when named: morrowvane_bench scale.
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench.h"
#include "door_driver.h"
#include "pty_child.h"

namespace {
using benchdoor::Door;

constexpr int64_t kKeyPauseUs = 50000;      // a caller's pause before answering a prompt
constexpr int64_t kTypingGapUs = 100000;    // a fast typist: ten keys a second
constexpr int kAnnouncementLength = 70;     // keys typed before the line is ended
constexpr int kNewsRounds = 5;
constexpr int kNewsPosters = 100;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

std::vector<int> NodeCounts() {
  const char* v = std::getenv("MORROWVANE_BENCH_SCALE");
  std::vector<int> counts;
  std::stringstream list(v != nullptr ? v : "100,300,1000");
  for (std::string item; std::getline(list, item, ',');)
    if (std::atoi(item.c_str()) > 0) counts.push_back(std::atoi(item.c_str()));
  return counts;
}

const char* LimitFor(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
      return "files (ulimit -n, fs.file-max)";
    case EAGAIN:
      return "processes (ulimit -u, kernel.pid_max, kernel.threads-max)";
    case ENOMEM:
      return "memory";
    default:
      return "ptys (/proc/sys/kernel/pty/max)";
  }
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

struct Node {
  std::unique_ptr<Door> door = std::make_unique<Door>();
  int step = 0;
  int64_t sendAtUs = -1;  // a key waiting for the caller's pause to pass
  std::string keys;
  bool lost = false;
};

// All the nodes' lines in one epoll set, read as they come.
class Lines {
 public:
  explicit Lines(std::vector<Node>& nodes) : nodes_(nodes), epoll_(epoll_create1(EPOLL_CLOEXEC)) {}
  ~Lines() { close(epoll_); }
  void Watch(int fd, uint64_t tag) {
    epoll_event e = {};
    e.events = EPOLLIN;
    e.data.u64 = tag;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
  }
  void Forget(int fd) { epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }
  // Waits up to timeoutMs; reads every node that has sent something and
  // returns the tags of what woke (nodes are tagged by index).
  std::vector<uint64_t> Wait(int timeoutMs) {
    epoll_event events[256];
    std::vector<uint64_t> woke;
    int n = epoll_wait(epoll_, events, 256, timeoutMs);
    for (int i = 0; i < n; ++i) {
      uint64_t tag = events[i].data.u64;
      woke.push_back(tag);
      if (tag < nodes_.size()) {
        Node& node = nodes_[tag];
        if (!node.lost && !node.door->Pump()) {
          node.lost = true;
          Forget(node.door->master());
        }
      }
    }
    return woke;
  }
  // Reads what comes for `ms`, keeping the nodes' output from piling up.
  void Drain(int ms) {
    for (int64_t end = benchpty::NowMicros() + ms * 1000.0; benchpty::NowMicros() < end;) {
      Wait(static_cast<int>(std::max<int64_t>(1, (end - benchpty::NowMicros()) / 1000)));
      for (Node& node : nodes_) node.door->ClearOutput();
    }
  }

 private:
  std::vector<Node>& nodes_;
  int epoll_;
};

// Until every node in [first, last) shows `text`; false at the deadline.
bool AllShow(Lines& lines, std::vector<Node>& nodes, size_t first, size_t last,
             const std::string& text, int timeoutMs) {
  const double end = benchpty::NowMicros() + timeoutMs * 1000.0;
  for (;;) {
    size_t missing = 0;
    for (size_t i = first; i < last; ++i)
      if (nodes[i].door->output().find(text) == std::string::npos && !nodes[i].lost) ++missing;
    if (missing == 0) return true;
    if (benchpty::NowMicros() > end) return false;
    lines.Wait(50);
  }
}

struct Typist {
  int fd = -1;        // our end of the line
  size_t node = 0;    // the door node, or none for a poll() loop
  bool door = false;
  pid_t floorPid = -1;
  int64_t nextUs = 0;
  int64_t sentUs = -1;  // a key on its way back
  int typed = 0;        // keys in the current line
  bool endingLine = false;
  bool inRedrawSecond = false;  // the key went in a second of the nodes' status redraws
};

// The doors redraw their status line when the local time of day is a whole
// multiple of 30 seconds: every idle node of the machine in the same second.
bool InRedrawSecond() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) % 30 == 0;
}

struct Figures {
  int started = 0;
  double londonSeconds = 0;
  double pssKiB = 0, rssKiB = 0;
  double idleMsPerMinute = 0;
  int idleSeconds = 0;
  std::vector<double> doorEcho, floorEcho;
  std::vector<double> doorEchoQuiet, floorEchoQuiet;  // keys outside the redraw seconds
  int newsPosted = 0, newsWhole = 0, newsTorn = 0;
  std::string limit;
};

// News lines of `posters` nodes, all written at the same moment, kNewsRounds
// times; counts the lines the file holds whole and the fragments.
void PostNews(Lines& lines, std::vector<Node>& nodes, size_t posters, const std::string& dir,
              Figures& f) {
  for (size_t i = 0; i < posters; ++i) {
    nodes[i].door->ClearOutput();
    nodes[i].door->Send("H");
  }
  AllShow(lines, nodes, 0, posters, "News: ", 20000);
  for (size_t i = 0; i < posters; ++i) {
    nodes[i].door->ClearOutput();
    nodes[i].door->Send("M");
  }
  AllShow(lines, nodes, 0, posters, "> ", 20000);
  std::vector<std::string> posted;
  for (int round = 0; round < kNewsRounds; ++round) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < posters; ++i) {
      char head[64];
      std::snprintf(head, sizeof head, "node %04zu round %d ", i + 1, round);
      std::string text = head;
      while (text.size() < kAnnouncementLength) text += static_cast<char>('a' + text.size() % 26);
      texts.push_back(text);
      nodes[i].door->ClearOutput();
    }
    // Every line goes out before any door has read its own.
    for (size_t i = 0; i < posters; ++i) nodes[i].door->Send(texts[i] + "\r");
    posted.insert(posted.end(), texts.begin(), texts.end());
    AllShow(lines, nodes, 0, posters, "> ", 20000);
  }
  std::ifstream in(dir + "/tdynews.ans", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> fileLines;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find("\r\n", at);
    if (end == std::string::npos) end = all.size();
    fileLines.push_back(all.substr(at, end - at));
    at = end + 2;
  }
  f.newsPosted = static_cast<int>(posted.size());
  std::sort(posted.begin(), posted.end());
  for (const std::string& line : fileLines) {
    if (line.find("node ") == std::string::npos && line.find("announced") == std::string::npos)
      continue;
    const std::string prefix = "\x1b[0;32m";
    const std::string text = line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
    if (line.find("announced") != std::string::npos) {
      if (line != "\x1b[0;1;32mBencher announced the following:") ++f.newsTorn;
    } else if (std::binary_search(posted.begin(), posted.end(), text)) {
      ++f.newsWhole;
    } else {
      ++f.newsTorn;
    }
  }
}

// A tenth of the nodes type into their announcement field, beside as many
// poll() echo loops typed the same way; `seconds` of typing.
void TypeAlong(Lines& lines, std::vector<Node>& nodes, size_t typers, int seconds, Figures& f) {
  std::vector<Typist> typists;
  for (size_t i = 0; i < typers; ++i) {
    Typist door;
    door.fd = nodes[i].door->master();
    door.node = i;
    door.door = true;
    typists.push_back(door);
    int master = -1, slave = -1;
    if (!benchpty::OpenRawPty(master, slave)) {
      typists.pop_back();  // a door typist only beside a loop of its own
      f.limit = std::string(LimitFor(errno)) + ": " + std::strerror(errno) + " at the poll() loop " +
                std::to_string(i + 1) + " of " + std::to_string(typers);
      break;
    }
    pid_t pid = fork();
    if (pid == 0) {
      close(master);
      benchpty::PollEchoChild(slave);
    }
    close(slave);
    Typist floor;
    floor.fd = master;
    floor.floorPid = pid;
    typists.push_back(floor);
    lines.Watch(master, nodes.size() + typists.size() - 1);
  }
  const int64_t start = static_cast<int64_t>(benchpty::NowMicros()) + 100000;
  for (size_t t = 0; t < typists.size(); ++t)
    typists[t].nextUs = start + static_cast<int64_t>(t) * kTypingGapUs / static_cast<int64_t>(typists.size());
  const int64_t end = start + seconds * 1000000LL;
  for (;;) {
    int64_t now = static_cast<int64_t>(benchpty::NowMicros());
    if (now > end) break;
    int64_t wake = end;
    for (Typist& t : typists) {
      if (t.sentUs < 0 && !t.endingLine && t.nextUs <= now) {
        if (t.door) nodes[t.node].door->ClearOutput();
        const bool lineEnds = t.door && t.typed == kAnnouncementLength;
        const char key = lineEnds ? '\r' : 'x';
        if (write(t.fd, &key, 1) != 1) continue;
        if (lineEnds) {
          t.endingLine = true;  // untimed: the line goes to the news
          t.typed = 0;
        } else {
          t.sentUs = now;
          t.inRedrawSecond = InRedrawSecond();
          ++t.typed;
        }
        t.nextUs += kTypingGapUs;
      }
      if (t.sentUs < 0 && !t.endingLine) wake = std::min(wake, t.nextUs);
    }
    std::vector<uint64_t> woke =
        lines.Wait(static_cast<int>(std::max<int64_t>(0, (wake - now + 999) / 1000)));
    const int64_t seen = static_cast<int64_t>(benchpty::NowMicros());
    for (uint64_t tag : woke) {
      if (tag < nodes.size()) continue;
      Typist& t = typists[tag - nodes.size()];
      char buf[4096];
      ssize_t n = read(t.fd, buf, sizeof buf);
      if (n > 0 && t.sentUs >= 0 && std::memchr(buf, 'x', static_cast<size_t>(n)) != nullptr) {
        f.floorEcho.push_back(static_cast<double>(seen - t.sentUs));
        if (!t.inRedrawSecond) f.floorEchoQuiet.push_back(f.floorEcho.back());
        t.sentUs = -1;
      }
    }
    for (Typist& t : typists) {
      if (!t.door) continue;
      const std::string& out = nodes[t.node].door->output();
      // The echo: the key in the field's colours, then the colours reset (a
      // status redraw on its way is not it).
      if (t.sentUs >= 0 && out.find("x\x1b[0m") != std::string::npos) {
        f.doorEcho.push_back(static_cast<double>(seen - t.sentUs));
        if (!t.inRedrawSecond) f.doorEchoQuiet.push_back(f.doorEcho.back());
        t.sentUs = -1;
      } else if (t.endingLine && out.find("> ") != std::string::npos) {
        t.endingLine = false;
        t.nextUs = std::max(t.nextUs, seen);
      }
      if (t.sentUs < 0 && !t.endingLine) nodes[t.node].door->ClearOutput();
    }
  }
  for (Typist& t : typists)
    if (!t.door) {
      lines.Forget(t.fd);
      kill(t.floorPid, SIGKILL);
      waitpid(t.floorPid, nullptr, 0);
      close(t.fd);
    }
}

Figures RunNodes(int count) {
  Figures f;
  std::string dir = benchdoor::MakeGameCopy();
  if (dir.empty()) {
    f.limit = "cannot copy the game directory";
    return f;
  }
  std::vector<Node> nodes(static_cast<size_t>(count));
  std::vector<std::string> configs;
  for (int i = 0; i < count; ++i) {
    char sub[32], name[32];
    std::snprintf(sub, sizeof sub, "NODES/N%04d", i + 1);
    std::snprintf(name, sizeof name, "BENCH %04d", i + 1);
    configs.push_back(benchdoor::AddNode(dir, sub, name, i + 1));
  }
  Lines lines(nodes);
  // The steps of a new caller's first call, as Door::ToLondon takes them.
  const std::pair<const char*, const char*> steps[] = {
      {"RipTerm? (y/N): ", "n"}, {"to continue... ", "\r"}, {"(Y or N): ", "y"},
      {"TOO long... ", "n"},     {"to Continue", "\r"},     {"Your selection: ", ""}};
  const int kSteps = static_cast<int>(std::size(steps));
  const double t0 = benchpty::NowMicros();
  for (int i = 0; i < count; ++i) {
    if (!nodes[i].door->Start(dir, false, configs[i])) {
      f.limit = std::string(LimitFor(errno)) + ": " + std::strerror(errno) + " at node " +
                std::to_string(i + 1);
      nodes.resize(static_cast<size_t>(i));
      break;
    }
    lines.Watch(nodes[i].door->master(), static_cast<uint64_t>(i));
  }
  f.started = static_cast<int>(nodes.size());
  int arrived = 0;
  double lastArrival = t0;
  const double deadline = t0 + 300e6;
  while (arrived < f.started && benchpty::NowMicros() < deadline) {
    lines.Wait(5);
    const int64_t now = static_cast<int64_t>(benchpty::NowMicros());
    arrived = 0;
    for (Node& node : nodes) {
      if (node.step == kSteps) {
        ++arrived;
        continue;
      }
      if (node.lost) continue;
      if (node.sendAtUs >= 0 && now >= node.sendAtUs) {
        node.door->Send(node.keys);
        node.sendAtUs = -1;
      }
      if (node.sendAtUs >= 0) continue;
      if (node.door->output().find(steps[node.step].first) == std::string::npos) continue;
      node.door->ClearOutput();
      node.keys = steps[node.step].second;
      if (++node.step == kSteps) {
        lastArrival = now;
        ++arrived;
      } else {
        node.sendAtUs = now + kKeyPauseUs;
      }
    }
  }
  f.londonSeconds = (lastArrival - t0) / 1e6;
  if (arrived < f.started) {
    int lost = 0;
    for (Node& node : nodes) lost += node.lost;
    f.limit += (f.limit.empty() ? "" : "; ") + std::to_string(f.started - arrived) +
               " nodes did not reach London (" + std::to_string(lost) + " ended)";
    f.started = arrived;
  }
  lines.Drain(1000);
  for (Node& node : nodes) {
    if (node.step != kSteps) continue;
    f.pssKiB += std::max(0L, node.door->RssKiB("Pss:"));
    f.rssKiB += std::max(0L, node.door->RssKiB("VmRSS:"));
  }
  f.idleSeconds = EnvInt("MORROWVANE_BENCH_IDLE_SECONDS", 60);
  double before = 0, after = 0;
  for (Node& node : nodes) before += node.door->CpuMs();
  lines.Drain(f.idleSeconds * 1000);
  for (Node& node : nodes) after += node.door->CpuMs();
  f.idleMsPerMinute = (after - before) * 60 / f.idleSeconds;
  if (f.started == count) {
    const size_t posters = std::min<size_t>(kNewsPosters, nodes.size());
    PostNews(lines, nodes, posters, dir, f);
    TypeAlong(lines, nodes, std::max<size_t>(1, nodes.size() / 10),
              EnvInt("MORROWVANE_BENCH_TYPING_SECONDS", 20), f);
  }
  nodes.clear();  // each door is killed and waited for
  benchdoor::RemoveGameCopy(dir);
  return f;
}

void Scale(int) {
  struct rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  std::printf("| nodes | all at London | PSS together (per node) | idle CPU a minute, all nodes "
              "| echo median / p99, 10%% typing | poll() floor | ratio | news lines whole |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- |\n");
  std::vector<std::string> notes;
  for (int count : NodeCounts()) {
    Figures f = RunNodes(count);
    if (f.started > 0) {
      const double dm = Percentile(f.doorEcho, 0.5), d99 = Percentile(f.doorEcho, 0.99);
      const double fm = Percentile(f.floorEcho, 0.5), f99 = Percentile(f.floorEcho, 0.99);
      std::printf("| %d | %.2f s | %.1f MiB (%.0f KiB) | %.1f ms (%.3f%% of a core) "
                  "| %.1f / %.1f us (%zu keys) | %.1f / %.1f us | %.2fx / %.2fx | %d of %d, %d torn |\n",
                  f.started, f.londonSeconds, f.pssKiB / 1024, f.pssKiB / f.started,
                  f.idleMsPerMinute, f.idleMsPerMinute / 600, dm, d99, f.doorEcho.size(), fm,
                  f99, fm > 0 ? dm / fm : 0, f99 > 0 ? d99 / f99 : 0, f.newsWhole, f.newsPosted,
                  f.newsTorn);
      const double q99 = Percentile(f.doorEchoQuiet, 0.99);
      const double qf99 = Percentile(f.floorEchoQuiet, 0.99);
      char note[256];
      std::snprintf(note, sizeof note,
                    "%d nodes: %zu of %zu keys typed in a second of the status redraws (every "
                    "idle node at once); the others: p99 %.1f us, floor %.1f us, %.2fx",
                    f.started, f.doorEcho.size() - f.doorEchoQuiet.size(), f.doorEcho.size(), q99,
                    qf99, qf99 > 0 ? q99 / qf99 : 0);
      notes.push_back(note);
      std::fflush(stdout);
    }
    if (!f.limit.empty()) {
      std::printf("stopped at %d nodes: %s\n", count, f.limit.c_str());
      break;
    }
  }
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
}

const BenchSection kScale("scale", Scale, true);
}  // namespace
