// morrowvane-sysop's clients of live doors in process, against endpoints the
// test plays: only a door's directory and a door's server are trusted, no
// node can hang them, nothing a node sends reaches the sysop's terminal as
// it came, F5 never leaves the console, and who plays is asked before a
// player file is moved or deleted.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "game/player.h"
#include "harness/harness.h"
#include "harness/terminal.h"
#include "platform/nodequery.h"
#include "platform/viewdraw.h"
#include "sysop/sysoptool.h"
#include "sysop/sysopwatch.h"

namespace {
namespace fs = std::filesystem;

constexpr int kShortMs = 50;  // the nodes' deadline in these tests
const char* const kRow = "1\tJOHN SMITH\tJohnny\tLondon\t3\t27\t5\tsocket\tMITH1234.dat\n";

sockaddr_un AddressOf(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

// A door's endpoint as the test plays it: listening at nodes/nodeN.sock; it
// answers the first client's request, and hangs up after a query; a
// watcher's keys are kept until it goes.
class StubDoor {
 public:
  StubDoor(const fs::path& nodes, int node, int backlog = 4) : path_(nodes / ("node" + std::to_string(node) + ".sock")) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = AddressOf(path_);
    EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << path_;
    EXPECT_EQ(listen(fd_, backlog), 0);
  }
  ~StubDoor() {
    if (thread_.joinable()) thread_.join();
    for (int fd : {fd_, filler_})
      if (fd >= 0) close(fd);
  }
  // Takes no connection: with a backlog of 0 one queued client fills it.
  void Stop() {
    filler_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = AddressOf(path_);
    EXPECT_EQ(connect(filler_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  }
  // takesKeys false: a door that stops reading (stopped, or in a transfer).
  void Answer(const std::string& answer, bool takesKeys = true) {
    thread_ = std::thread([this, answer, takesKeys] {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) != 1) return;
      const int client = accept(fd_, nullptr, nullptr);
      char request = 0;
      if (read(client, &request, 1) == 1) {
        request_ = request;
        if (write(client, answer.data(), answer.size()) < 0) request_ = '!';
        char buf[256];
        ssize_t n;
        while (request == 'W' && takesKeys && (n = read(client, buf, sizeof buf)) > 0)
          received_.append(buf, static_cast<size_t>(n));
        pollfd gone{client, POLLRDHUP, 0};
        while (request == 'W' && !takesKeys && poll(&gone, 1, 5000) == 0) {
        }
      }
      close(client);
    });
  }
  // What the client sent after its request, once it has gone.
  const std::string& Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  // Whether a client is waiting to be taken.
  bool Knocked() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }

 private:
  fs::path path_;
  int fd_ = -1, filler_ = -1;
  std::thread thread_;
  char request_ = 0;
  std::string received_;
};

// `watch` on a pty of 80x25 in a thread of its own.
class PtyWatch {
 public:
  PtyWatch(const fs::path& dir, int node) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    thread_ = std::thread([this, dir, node] { code_ = SysopWatch(dir, node, slave_, slave_, err_); });
  }
  ~PtyWatch() {
    Wait();
    close(master_);
    close(slave_);
  }
  // Reads the terminal until text has come (after from) or a few seconds passed.
  bool ReadUntil(const std::string& text, size_t from = 0) {
    for (int waited = 0; received_.find(text, from) == std::string::npos; waited += 10)
      if (waited > 5000 || Read(10) < 0) return received_.find(text, from) != std::string::npos;
    return true;
  }
  void Type(const std::string& bytes) {
    EXPECT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // As much as the terminal takes now; false once the watch has ended.
  bool TypeWhileItRuns(const std::string& bytes) {
    pollfd p{master_, POLLOUT, 0};
    if (poll(&p, 1, 10) == 1) {
      if (write(master_, bytes.data(), bytes.size()) < 0) return false;
    }
    Read(0);
    return received_.find("\x1b[?1049l") == std::string::npos;
  }
  int Wait() {
    if (thread_.joinable()) thread_.join();
    while (Read(0) > 0) {
    }
    return code_;
  }
  const std::string& received() const { return received_; }
  std::string errors() const { return err_.str(); }

 private:
  // Bytes read, 0 when none came in time, -1 at the end.
  int Read(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) < 0) return -1;
    if (p.revents == 0) return 0;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return -1;
    received_.append(buf, static_cast<size_t>(n));
    return static_cast<int>(n);
  }
  int master_ = -1, slave_ = -1;
  std::thread thread_;
  int code_ = -1;
  std::ostringstream err_;
  std::string received_;
};

// The watch's model of the node's screen is exactly what the frames drew:
// every character and colour, the cursor, in pieces of any size.
TEST(ViewReader, RebuildsTheScreenTheFramesDraw) {
  ScreenModel drawn;
  for (int row = 1; row <= ScreenModel::kRows; ++row)
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      const int n = (row - 1) * ScreenModel::kCols + col;
      // Character 0 is a blank on the PC's screen, and drawn as one.
      drawn.at(row, col) = Cell{static_cast<uint8_t>(n % 255 + 1), static_cast<uint8_t>((n * 7) % 256)};
    }
  drawn.row = 24;
  drawn.col = 80;
  drawn.cursorVisible = false;
  std::string frames;
  viewdraw::Drawn sent;
  viewdraw::AppendChangedCells(frames, drawn, sent);
  viewdraw::AppendCursor(frames, drawn, sent);
  sent.valid = true;
  drawn.at(10, 10) = Cell{'x', 0x9c};
  drawn.row = 3;
  drawn.cursorVisible = true;
  viewdraw::AppendChangedCells(frames, drawn, sent);
  viewdraw::AppendCursor(frames, drawn, sent);
  for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}}) {
    SCOPED_TRACE(piece);
    ScreenModel rebuilt;
    viewdraw::Reader reader;
    for (size_t at = 0; at < frames.size(); at += piece) reader.Feed(frames.substr(at, piece), rebuilt);
    for (int row = 1; row <= ScreenModel::kRows; ++row)
      for (int col = 1; col <= ScreenModel::kCols; ++col)
        ASSERT_EQ(rebuilt.at(row, col), drawn.at(row, col)) << row << "," << col;
    EXPECT_EQ(rebuilt.row, 3);
    EXPECT_EQ(rebuilt.col, 80);
    EXPECT_TRUE(rebuilt.cursorVisible);
  }
}

class SysopClient : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNodeAnswerMs(kShortMs);
    dir_ = fs::path(scratch_.path()) / "game";
    fs::create_directories(dir_ / "users");
    ASSERT_EQ(mkdir(Nodes().c_str(), 0700), 0);
  }
  void TearDown() override { SetNodeAnswerMs(1500); }
  fs::path Nodes() const { return dir_ / "nodes"; }
  int Nodes(std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int code = SysopNodes(dir_, o, e);
    out = o.str();
    err = e.str();
    return code;
  }
  int Tool(std::vector<std::string> args, std::string& out, std::string& err) {
    args.insert(args.begin(), {"--dir", dir_.string()});
    std::ostringstream o, e;
    const int code = SysopToolMain(args, o, e);
    out = o.str();
    err = e.str();
    return code;
  }
  harness::ScratchDirectory scratch_;
  fs::path dir_;
};

// Planted by anyone in the game's group: a link, a directory of another
// user's, one open to others. Each is refused in so many words, and its
// endpoint is never spoken to.
TEST_F(SysopClient, ANodesDirectoryNoDoorMadeIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the directory to another user";
  const std::string path = Nodes().string();
  const std::string rootHint =
      " (root trusts the doors of the game directory's owner, here root: run the tool as the "
      "user the board runs its doors as)";
  struct Case {
    const char* what;
    void (*plant)(const fs::path& nodes);
    std::string message;
  };
  const Case cases[] = {
      {"a link", [](const fs::path& nodes) {
         fs::rename(nodes, nodes.string() + ".real");
         fs::create_directory_symlink(nodes.string() + ".real", nodes);
       }, path + " is a link, not the directory a door makes; nothing from it is used"},
      {"another user's", [](const fs::path& nodes) { ASSERT_EQ(chown(nodes.c_str(), 65534, 65534), 0); },
       path + " belongs to nobody (uid 65534), not to root; it is no door's and nothing from it is used" + rootHint},
      {"open to the group", [](const fs::path& nodes) { ASSERT_EQ(chmod(nodes.c_str(), 0750), 0); },
       path + " is open to other users (mode 0750, a door makes it 0700); nothing from it is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Nodes());
    fs::remove_all(Nodes().string() + ".real");
    ASSERT_EQ(mkdir(Nodes().c_str(), 0700), 0);
    StubDoor planted(Nodes(), 1);
    c.plant(Nodes());
    std::string out, err;
    EXPECT_EQ(Nodes(out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, c.message + "\n");
    {
      PtyWatch watch(dir_, 1);
      EXPECT_EQ(watch.Wait(), 1);
      EXPECT_EQ(watch.errors(), c.message + "\n");
    }
    std::string why;
    EXPECT_EQ(NodePlayingFile(dir_, "MITH1234.dat", why), -1);
    EXPECT_EQ(why, "cannot tell who plays now: " + c.message);
    EXPECT_FALSE(planted.Knocked());  // never spoken to
  }
}

// A server of another user inside a door's directory (a door of another
// user on the same game): refused, and nothing of its answer shown.
TEST_F(SysopClient, AnEndpointServedByAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to serve as another user";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const fs::path socketPath = Nodes() / "node4.sock";
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = AddressOf(socketPath);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    if (listen(fd, 4) != 0) _exit(4);
    if (write(ready[1], "x", 1) != 1) _exit(5);
    const char evil[] = "4\tEVIL\x1b]0;owned\x07\tx\tx\t0\t0\t0\tstdio\tx.dat\nOK\n";
    for (;;) {
      const int client = accept(fd, nullptr, nullptr);
      if (client < 0) _exit(6);
      send(client, evil, sizeof evil - 1, MSG_NOSIGNAL);  // a client that went is no matter
      close(client);
    }
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  std::string out, err;
  EXPECT_EQ(Nodes(out, err), 0);
  EXPECT_EQ(out, "No live nodes.\nnode 4: refused: its endpoint is served by nobody (uid 65534), "
                 "not by root; nothing from it is shown\n");
  {
    PtyWatch watch(dir_, 4);
    EXPECT_EQ(watch.Wait(), 1);
    EXPECT_EQ(watch.errors(),
              "node 4: refused: its endpoint is served by nobody (uid 65534), not by root\n");
    EXPECT_EQ(watch.received().find("EVIL"), std::string::npos);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

// A door that takes no connection, one that takes it and says nothing, and
// a live one: the first two are named, the third still listed, and a watch
// of either of the first two gives up.
TEST_F(SysopClient, ANodeThatDoesNotAnswerIsNamedAndTheOthersListed) {
  StubDoor stopped(Nodes(), 1, 0);
  stopped.Stop();
  StubDoor silent(Nodes(), 2);
  StubDoor live(Nodes(), 3);
  live.Answer("3\tMARY JONES\tMary\tCastle\t1\t40\t0\tstdio\tuser00003.dat\n");
  std::string out, err;
  EXPECT_EQ(Nodes(out, err), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out,
            "Node Caller                    Alias            Area            Used  Left  Idle  Line\n"
            "3    MARY JONES                Mary             Castle             1    40     0  stdio\n"
            "node 1: not answering (the door is stopped or busy)\n"
            "node 2: not answering (the door is stopped or busy)\n");
  for (int node : {1, 2}) {
    SCOPED_TRACE(node);
    PtyWatch watch(dir_, node);
    EXPECT_EQ(watch.Wait(), 1);
    EXPECT_EQ(watch.errors(), "node " + std::to_string(node) +
                                  ": the door does not answer (stopped or busy); watch gives up\n");
  }
  // Nor can it be told whether they play a file; nothing is deleted.
  WriteNewPlayer((dir_ / "users/MITH1234.dat").string(), "Johnny");
  EXPECT_EQ(Tool({"delete", "MITH1234.dat"}, out, err), 1);
  EXPECT_EQ(err, "morrowvane-sysop delete: node 1: not answering (the door is stopped or busy); "
                 "cannot tell whether it plays MITH1234.dat; nothing was deleted\n");
  EXPECT_TRUE(fs::exists(dir_ / "users/MITH1234.dat"));
}

// Bytes 128-159 are controls to many terminals, as those below 32 are.
TEST_F(SysopClient, NodesShowsControlCharactersEscaped) {
  StubDoor door(Nodes(), 1);
  door.Answer("1\tJOHN\x9b" "2J\tJo\x1b\x85\tLondon\t3\t27\t5\tsocket\tMITH1234.dat\n");
  std::string out, err;
  EXPECT_EQ(Nodes(out, err), 0) << err;
  EXPECT_EQ(harness::SplitLines(out).at(1),
            "1    JOHN\\x9b2J                Jo\\x1b\\x85       London             3    27     5  socket");
}

// What the watch sends the sysop's terminal is its own drawing of the
// node's screen: a title, a clipboard write, a device-control string, a
// status request and a C1 introducer in the node's frames never get there.
TEST_F(SysopClient, WatchDrawsOnlyTheScreenItRebuilds) {
  ScreenModel screen;
  const std::string hello = "Hello, sysop";
  for (size_t i = 0; i < hello.size(); ++i) screen.at(3, 5 + static_cast<int>(i)) = Cell{static_cast<uint8_t>(hello[i]), 0x0e};
  screen.at(4, 1) = Cell{0xdb, 0x1f};  // a full block
  std::string frame;
  viewdraw::Drawn drawn;
  viewdraw::AppendChangedCells(frame, screen, drawn);
  viewdraw::AppendCursor(frame, screen, drawn);
  const std::string hostile =
      "\x1b]0;owned\x07\x1b]52;c;ZXZpbA==\x1b\\\x1bP$qm\x1b\\\x1b[5n\x1b[6n\x1b[?1049l\x1b[c"
      "\xc2\x9b" "2J\x9b" "6n\x1b_apc\x1b\\\x1b^pm\x07\x1bX\x07\x1b[1;1Hmarker";
  StubDoor door(Nodes(), 1);
  door.Answer("OK\n" + frame.substr(0, 40) + hostile + frame.substr(40));
  PtyWatch watch(dir_, 1);
  ASSERT_TRUE(watch.ReadUntil("marker")) << watch.received();
  watch.Type("\x1d");
  EXPECT_EQ(watch.Wait(), 0) << watch.errors();
  const std::string seen = watch.received().substr(0, watch.received().rfind("\x1b[?1049l"));
  for (char c : seen)
    if (static_cast<unsigned char>(c) < 0x20) {
      EXPECT_EQ(c, '\x1b');
    }
  for (const char* never : {"\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX", "\x1b[5n", "\x1b[6n", "\x1b[c",
                            "\x9b", "owned", "ZXZp", "$q", "apc", "pm\x07"})
    EXPECT_EQ(seen.find(never), std::string::npos) << "\"" << never << "\" in " << seen;
  harness::CallerScreen sysop;
  sysop.FeedUtf8(seen);
  EXPECT_EQ(sysop.Text(3, 5, static_cast<int>(hello.size())), hello) << sysop.Dump();
  EXPECT_EQ(sysop.Text(1, 1, 6), "marker") << sysop.Dump();
  EXPECT_EQ(sysop.Text(4, 1, 1), "\u2588") << sysop.Dump();
}

// F5 is kept from the node whatever else is typed, and the watch says why;
// the keys around it go as they were typed.
TEST_F(SysopClient, WatchKeepsF5AndSaysSo) {
  for (const char* f5 : {"\x1b[15~", "\x1b[[E"}) {  // xterm's, the Linux console's
    SCOPED_TRACE(f5 + 1);
    StubDoor door(Nodes(), 1);
    door.Answer("OK\n");
    PtyWatch watch(dir_, 1);
    ASSERT_TRUE(watch.ReadUntil("\x1b[?25l")) << watch.received();
    watch.Type(f5);
    EXPECT_TRUE(watch.ReadUntil("F5 (the shell) is not run from a console")) << watch.received();
    watch.Type("a\x1b[A\x1d");
    EXPECT_EQ(watch.Wait(), 0) << watch.errors();
    EXPECT_EQ(door.Received(), std::string("\x01" "a" "\x02\0\x48", 5));
    fs::remove(Nodes() / "node1.sock");
  }
}

// A door that stops taking keys while watched: the watch gives up on it
// with a word instead of hanging with the sysop's terminal in raw mode.
TEST_F(SysopClient, AWatchGivesUpOnADoorThatTakesNoKeys) {
  StubDoor door(Nodes(), 1);
  door.Answer("OK\n", false);
  PtyWatch watch(dir_, 1);
  ASSERT_TRUE(watch.ReadUntil("\x1b[?25l")) << watch.received();
  for (int typed = 0; typed < 5000 && watch.TypeWhileItRuns(std::string(64, 'a')); ++typed) {
  }
  EXPECT_EQ(watch.Wait(), 1);
  EXPECT_NE(watch.received().find("Node 1: the door takes no keys (stopped or busy); watch gave up."),
            std::string::npos);
}

// The door that plays a file says so; deleting or moving it is refused
// naming the node, in any letter case. A file nobody plays goes.
TEST_F(SysopClient, APlayerOnANodeIsNeitherDeletedNorMoved) {
  WriteNewPlayer((dir_ / "users/MITH1234.dat").string(), "Johnny");
  WriteNewPlayer((dir_ / "users/ANNA5678.dat").string(), "Anna");
  std::string out, err;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"delete", "MITH1234.dat"}, {"rename", "MITH1234.dat", "user00001.dat"}}) {
    SCOPED_TRACE(args[0]);
    StubDoor door(Nodes(), 2);
    door.Answer("2\tJOHN SMITH\tJohnny\tLondon\t3\t27\t5\tsocket\tmith1234.dat\n");
    EXPECT_EQ(Tool(args, out, err), 1);
    EXPECT_EQ(err, "morrowvane-sysop " + args[0] + ": MITH1234.dat is being played on node 2 right now; " +
                       (args[0] == "delete" ? "nothing was deleted" : "nothing was moved") + "\n");
    EXPECT_TRUE(fs::exists(dir_ / "users/MITH1234.dat"));
    fs::remove(Nodes() / "node2.sock");
  }
  StubDoor door(Nodes(), 2);
  door.Answer(kRow);
  EXPECT_EQ(Tool({"delete", "ANNA5678.dat"}, out, err), 0) << err;
  EXPECT_FALSE(fs::exists(dir_ / "users/ANNA5678.dat"));
}

}  // namespace
