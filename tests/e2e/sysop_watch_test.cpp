// The sysop's console from morrowvane-sysop: `watch` on a pty of its own
// shows a live caller's screen with the status line and takes the sysop
// keys, `nodes` lists the live sessions; endpoints go with their doors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "harness/harness.h"
#include "harness/sysopconsole.h"

namespace {
using harness::CallerScreen;
using harness::DoorRun;
using harness::RunOptions;
using harness::WatchConsole;

constexpr int kSocketFd = 5;
const std::string kUp = "\x1b[A", kF5 = "\x1b[15~", kF8 = "\x1b[19~", kF10 = "\x1b[21~", kEscKey = "\x1b";

std::string Door32(int node) {
  return "2\r\n" + std::to_string(kSocketFd) + "\r\n38400\r\nMystic 1.12 A48\r\n17\r\nJohn Smith\r\n" +
         "Johnny\r\n100\r\n45\r\n1\r\n" + std::to_string(node) + "\r\n";
}

// How a board started the door.
struct Board {
  const char* name;
  bool door32;  // DOOR32.SYS comm type 2 on an inherited socket; else DOOR.SYS with /FD
};

void PrintTo(const Board& b, std::ostream* out) { *out << b.name; }

// A caller at London's menu on node `node`.
void StartCallerAtLondon(DoorRun& door, const Board& board, int node = 1) {
  door.CopyGameData();
  RunOptions options = harness::OnSocket();
  if (board.door32) {
    door.WriteConfig("DOOR32.SYS");
    door.WriteFile("DOOR32.SYS", Door32(node));
    options = RunOptions{};
    options.inheritedSocketFd = kSocketFd;
    door.Start({"DOOR.CFG"}, options);
  } else {
    harness::DoorSysCaller caller;
    caller.node = node;
    door.WriteConfig("DOOR.SYS");
    door.WriteDoorSys(caller);
    door.Start({"DOOR.CFG", "/FD"}, options);
  }
  harness::PlayToLondon(door);
}

// A second caller in the first one's game directory, by DOOR32.SYS on its
// inherited socket, at London's menu.
void StartSecondCallerAtLondon(DoorRun& second, int node) {
  second.WriteConfig("DOOR32.SYS", {}, "DOOR2.CFG");
  second.WriteFile("DOOR32.SYS", Door32(node));
  RunOptions options;
  options.inheritedSocketFd = kSocketFd;
  second.Start({"DOOR2.CFG"}, options);
  harness::PlayToLondon(second);
}

// Whether the caller's terminal shows text, read on until it does (typed
// text arrives a character at a time, each in its colour).
bool CallerSees(DoorRun& door, const std::string& text) {
  for (;;) {
    if (CallerScreen(door.output()).Find(text).first != 0) return true;
    if (!door.ReadMore()) return false;
  }
}

std::string Dump(const WatchConsole& w) { return w.screen().Dump() + "stderr: " + w.errors(); }

bool StatusLeft(const CallerScreen& s, const std::string& minutes) {
  return s.Text(25, 71, 3) == minutes;
}

class Watch : public ::testing::TestWithParam<Board> {};

// The console shows London and the status line as the local screen has it;
// Up gives the caller 5 minutes, which the drop file takes back to the board.
TEST_P(Watch, ShowsTheCallersScreenAndTakesTheSysopKeys) {
  const Board& board = GetParam();
  DoorRun door;
  StartCallerAtLondon(door, board);
  WatchConsole watch(door.dir(), 1);
  ASSERT_TRUE(watch.WaitForText("HOME=Help")) << Dump(watch);
  const CallerScreen& s = watch.screen();
  EXPECT_EQ(s.Find("Welcome to London."), std::make_pair(2, 3)) << Dump(watch);
  const std::string caller = board.door32 ? "(38400) John Smith" : "(38400E) JOHN SMITH";
  EXPECT_EQ(s.Text(24, 1, 2 + static_cast<int>(caller.size())), "1 " + caller) << Dump(watch);
  EXPECT_EQ(s.Cell(24, 1).background, 1);  // the node in yellow on red
  EXPECT_EQ(s.Cell(24, 1).foreground, 3);
  EXPECT_EQ(s.Text(24, 71, 3), "  0");  // minutes used
  EXPECT_EQ(s.Text(24, 75, 5), "10:00");
  EXPECT_EQ(s.Cell(25, 60).background, 7);  // black on light grey
  const std::string left = board.door32 ? " 45" : " 30";
  EXPECT_TRUE(StatusLeft(s, left)) << Dump(watch);

  watch.Send(kF5);  // the shell is not the console's
  watch.Send(kUp);
  const std::string more = board.door32 ? " 50" : " 35";
  ASSERT_TRUE(watch.WaitFor([&](const CallerScreen& sc) { return StatusLeft(sc, more); }))
      << Dump(watch);
  door.Send("Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_NE(watch.received().find("Node 1: the call has ended."), std::string::npos);
  EXPECT_FALSE(door.Exists("nodes/node1.sock"));
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  if (!board.door32) {
    EXPECT_EQ(door.ReadFile("DOOR.SYS"),
              harness::JoinLines(harness::WithLine(harness::WithLine(harness::DoorSysLines(), 18, "2100"), 19, "35")));
  }
  EXPECT_FALSE(door.Saw("HOME=Help"));  // the caller never sees the sysop's rows
  EXPECT_FALSE(door.Saw("Sysop has exited to DOS")) << door.output();
}

INSTANTIATE_TEST_SUITE_P(Boards, Watch,
                         ::testing::Values(Board{"DoorSysFd", false}, Board{"Door32Socket", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// F10 from the console: both sides type, each sees the other; ESC ends the
// chat, and F8 sends the caller back with the drop file written.
TEST(WatchChat, CarriesTextBothWaysAndF8EndsTheCall) {
  DoorRun door;
  StartCallerAtLondon(door, Board{"DoorSysFd", false});
  WatchConsole watch(door.dir(), 1);
  ASSERT_TRUE(watch.WaitForText("HOME=Help")) << Dump(watch);
  watch.Send(kF10);
  door.ReadUntil("Sysop CHAT active at ");
  ASSERT_TRUE(watch.WaitForText("Sysop CHAT active at ")) << Dump(watch);
  watch.Send("Hello from the sysop\r");
  EXPECT_TRUE(CallerSees(door, "Hello from the sysop")) << door.output();
  door.Send("Hi from the caller\r");
  EXPECT_TRUE(watch.WaitForText("Hi from the caller")) << Dump(watch);
  watch.Send(kEscKey);
  door.ReadUntil("Sysop CHAT ended at ");
  ASSERT_TRUE(door.Saw("Sysop CHAT ended at ")) << door.output();
  door.Send("\r");
  const size_t back = door.output().size();
  ASSERT_EQ(door.ReadUntilAny({"Your selection: "}, back), 0) << door.output();

  watch.Send(kF8);
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(watch.Wait(), 0);
  EXPECT_EQ(door.ReadFile("DOOR.SYS"),
            harness::JoinLines(harness::WithLine(harness::DoorSysLines(), 19, "30")));
  EXPECT_FALSE(door.Exists("nodes/node1.sock"));
}

// Ctrl-], a console killed outright and one that hangs all leave the caller
// playing; while one console watches, a second is refused.
TEST(WatchEnds, DetachAndAKilledConsoleLeaveTheCallerPlaying) {
  DoorRun door;
  StartCallerAtLondon(door, Board{"DoorSysFd", false});
  {
    WatchConsole watch(door.dir(), 1);
    ASSERT_TRUE(watch.WaitForText("HOME=Help")) << Dump(watch);
    WatchConsole second(door.dir(), 1);
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_EQ(second.errors(),
              "morrowvane-sysop watch: node 1: node 1 is already being watched from another "
              "console; one at a time\n");
    watch.Send("\x1d");
    EXPECT_EQ(watch.Wait(), 0);
    EXPECT_NE(watch.received().find("Detached from node 1; the caller plays on."),
              std::string::npos);
  }
  {
    WatchConsole watch(door.dir(), 1);
    ASSERT_TRUE(watch.WaitForText("HOME=Help")) << Dump(watch);
    watch.Kill();
  }
  WatchConsole hung(door.dir(), 1);  // the node takes a console again
  ASSERT_TRUE(hung.WaitForText("HOME=Help")) << Dump(hung);
  hung.Signal(SIGSTOP);
  for (int screen = 0; screen < 20; ++screen) {  // whole screens the console never reads
    const size_t from = door.output().size();
    door.Send("x");
    ASSERT_EQ(door.ReadUntilAny({"Your selection: "}, from), 0);
  }
  door.Send("Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ReadFile("DOOR.SYS"),
            harness::JoinLines(harness::WithLine(harness::DoorSysLines(), 19, "30")));
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
}

// What a client of another user gets: no way through the directory, and a
// refusal from the door even when the modes have been opened up.
int ConnectAsNobody(const std::string& socketPath, std::string& answer) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    // From inside the directory: the test's own directories above it stay closed.
    const size_t slash = socketPath.rfind('/');
    if (chdir(socketPath.substr(0, slash).c_str()) != 0) _exit(7);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.substr(slash + 1).c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      _exit(errno == EACCES ? 1 : 4);
    const char query = 'Q';
    if (write(fd, &query, 1) != 1) _exit(5);
    char buf[256];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
      if (write(pipeFds[1], buf, static_cast<size_t>(n)) != n) _exit(6);
    _exit(0);
  }
  close(pipeFds[1]);
  char buf[256];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WatchAccess, AClientOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch a child to another user";
  DoorRun door;
  StartCallerAtLondon(door, Board{"DoorSysFd", false});
  const std::string socketPath = door.PathOf("nodes/node1.sock");
  struct stat st{};
  ASSERT_EQ(stat(door.PathOf("nodes").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  std::string answer;
  EXPECT_EQ(ConnectAsNobody(socketPath, answer), 1);  // EACCES

  ASSERT_EQ(chmod(door.PathOf("nodes").c_str(), 0755), 0);
  ASSERT_EQ(chmod(socketPath.c_str(), 0777), 0);
  answer.clear();
  EXPECT_EQ(ConnectAsNobody(socketPath, answer), 0);
  EXPECT_EQ(answer, "NO refused: only the door's own user and root may use its console\n");

  door.Send("Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
}

// A door killed outright leaves its endpoint; the next door on the node
// takes the node over without a word.
TEST(WatchEndpoint, AStaleEndpointIsReplaced) {
  DoorRun killed;
  StartCallerAtLondon(killed, Board{"DoorSysFd", false});
  ASSERT_TRUE(killed.Exists("nodes/node1.sock"));
  ASSERT_EQ(kill(killed.pid(), SIGKILL), 0);
  killed.Wait();
  ASSERT_TRUE(killed.Exists("nodes/node1.sock"));

  DoorRun next(killed.dir());
  harness::DoorSysCaller caller;
  caller.name = "MARY JONES";  // a new player: the same dialogue to London
  next.WriteDoorSys(caller);
  next.Start({"DOOR.CFG", "/FD"}, harness::OnSocket());
  harness::PlayToLondon(next);
  WatchConsole watch(next.dir(), 1);
  EXPECT_TRUE(watch.WaitForText("HOME=Help")) << Dump(watch);
  next.Send("Q");
  next.ReadUntil("reloads.");
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_EQ(next.errors(), "");
  EXPECT_FALSE(next.Exists("nodes/node1.sock"));
}

// A node that cannot publish its console plays on, and says why once on
// stderr (a pipe here, not the caller's line).
TEST(WatchEndpoint, ANodeWithoutAConsolePlaysOn) {
  DoorRun door;
  door.WriteFile("nodes", "not a directory");
  StartCallerAtLondon(door, Board{"DoorSysFd", false});
  door.Send("Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.errors(),
            "morrowvane: no sysop console for this node (cannot open nodes/: Not a directory); "
            "the caller plays on\n");
  EXPECT_EQ(door.ReadFile("DOOR.SYS"),
            harness::JoinLines(harness::WithLine(harness::DoorSysLines(), 19, "30")));
}

// Two doors started on one node number: both play on, the second says on
// stderr why it has no console, and takes the node's console over when the
// first leaves.
TEST(WatchEndpoint, TwoDoorsOnOneNodeBothPlayAndTheSecondTakesOver) {
  DoorRun first;
  StartCallerAtLondon(first, Board{"DoorSysFd", false}, 1);
  DoorRun second(first.dir());
  StartSecondCallerAtLondon(second, 1);
  {
    WatchConsole watch(first.dir(), 1);
    ASSERT_TRUE(watch.WaitForText("(38400E) JOHN SMITH")) << Dump(watch);
    watch.Send("\x1d");
    EXPECT_EQ(watch.Wait(), 0);
  }
  for (DoorRun* door : {&first, &second}) {
    const size_t from = door->output().size();
    door->Send("x");
    EXPECT_EQ(door->ReadUntilAny({"Your selection: "}, from), 0) << door->output();
  }
  first.Send("Q");
  first.ReadUntil("reloads.");
  EXPECT_EQ(first.Wait(), 0);
  // The second door hears of the endpoint's going in its own wait.
  bool watched = false;
  for (int attempt = 0; attempt < 100 && !watched; ++attempt) {
    WatchConsole watch(second.dir(), 1);
    watched = watch.WaitForText("(38400) John Smith", 2000);
    if (!watched) {
      watch.Wait();
      usleep(20 * 1000);
    } else {
      watch.Send("\x1d");
      EXPECT_EQ(watch.Wait(), 0);
    }
  }
  EXPECT_TRUE(watched);
  second.Send("Q");
  second.ReadUntil("reloads.");
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(second.errors(),
            "morrowvane: no sysop console for this node (nodes/node1.sock is held by another live "
            "door on node 1); the caller plays on\n");
  EXPECT_FALSE(first.Exists("nodes/node1.sock"));
  EXPECT_FALSE(first.Exists("LINTEL.ERR")) << first.ReadFile("LINTEL.ERR");
}

// When the caller has the door's stderr too, why the door has no console
// goes to LINTEL.ERR and never to the caller.
TEST(WatchEndpoint, ADoorWithoutAConsoleLogsWhyWhenStderrIsTheCallers) {
  DoorRun first;
  first.CopyGameData();
  first.WriteConfig("DOOR32.SYS", {}, "DOOR2.CFG");
  first.WriteFile("DOOR32.SYS", Door32(1));
  RunOptions inherited;
  inherited.inheritedSocketFd = kSocketFd;
  first.Start({"DOOR2.CFG"}, inherited);
  harness::PlayToLondon(first);
  DoorRun second(first.dir());
  harness::DoorSysCaller caller;
  caller.node = 1;
  second.WriteConfig("DOOR.SYS");
  second.WriteDoorSys(caller);
  RunOptions options = harness::OnSocket();
  options.stderrOnLine = true;
  second.Start({"DOOR.CFG", "/FD"}, options);
  harness::PlayToLondon(second);
  for (DoorRun* door : {&second, &first}) {
    door->Send("Q");
    door->ReadUntil("reloads.");
    EXPECT_EQ(door->Wait(), 0);
  }
  EXPECT_TRUE(std::regex_match(
      first.ReadFile("LINTEL.ERR"),
      std::regex("morrowvane: no sysop console for this node \\(nodes/node1\\.sock is held by "
                 "another live door on node 1\\); the caller plays on ON 03-15-2024 AT "
                 "10:[0-9]{2}:[0-9]{2}\r\n")))
      << first.ReadFile("LINTEL.ERR");
  EXPECT_FALSE(second.Saw("sysop console")) << second.output();
}

// What watch says when it cannot watch.
TEST(WatchRefusals, SaysWhyInPlainWords) {
  DoorRun door;
  harness::ToolResult r = harness::RunSysopTool(door.dir(), {"watch", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "morrowvane-sysop watch: watch needs a terminal (80x25 or larger) on standard "
                   "input and output\n");
  {
    WatchConsole small(door.dir(), 1, 24, 80);
    EXPECT_EQ(small.Wait(), 1);
    EXPECT_EQ(small.errors(),
              "morrowvane-sysop watch: watch needs a terminal of 80x25 or larger; this one is "
              "80x24\n");
  }
  WatchConsole none(door.dir(), 7);
  EXPECT_EQ(none.Wait(), 1);
  EXPECT_EQ(none.errors(), "morrowvane-sysop watch: node 7 has no live door (no " + door.dir() +
                               "/nodes/node7.sock)\n");
  r = harness::RunSysopTool(door.dir(), {"watch", "seven"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "morrowvane-sysop watch: \"seven\" is not a node number");
}

// `nodes`: a row for each live door, and a dead endpoint reported and gone.
TEST(Nodes, ListsTheLiveNodesAndCleansTheDeadOnes) {
  DoorRun first;
  StartCallerAtLondon(first, Board{"DoorSysFd", false}, 1);
  DoorRun second(first.dir());
  StartSecondCallerAtLondon(second, 2);
  {  // the endpoint of a door that died: nobody listens on it
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = first.PathOf("nodes/node3.sock");
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  }

  harness::ToolResult r = harness::RunSysopTool(first.dir(), {"nodes"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = harness::SplitLines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0],
            "Node Caller                    Alias            Area            Used  Left  Idle  Line");
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex("1    JOHN SMITH                Johnny           London             0    30 +[0-9]+  stdio")))
      << r.out;
  EXPECT_TRUE(std::regex_match(
      lines[2], std::regex("2    John Smith                Johnny           London             0    45 +[0-9]+  socket")))
      << r.out;
  EXPECT_EQ(lines[3], "node 3: dead (left by a door that was killed); removed");
  EXPECT_FALSE(first.Exists("nodes/node3.sock"));

  for (DoorRun* door : {&first, &second}) {
    door->Send("Q");
    door->ReadUntil("reloads.");
    EXPECT_EQ(door->Wait(), 0);
  }
  r = harness::RunSysopTool(first.dir(), {"nodes"});
  EXPECT_EQ(r.out, "No live nodes.\n");
}

// The door says whose file it plays: deleting or moving that file during
// the call is refused naming the node, and the call ends as it should.
TEST(Nodes, APlayerInPlayIsNeitherDeletedNorMoved) {
  DoorRun door;
  StartCallerAtLondon(door, Board{"DoorSysFd", false});
  std::string player;
  for (const auto& entry : std::filesystem::directory_iterator(door.PathOf("users")))
    if (entry.path().extension() == ".dat") player = entry.path().filename().string();
  ASSERT_FALSE(player.empty());
  harness::ToolResult r = harness::RunSysopTool(door.dir(), {"delete", player});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "morrowvane-sysop delete: " + player +
                       " is being played on node 1 right now; nothing was deleted\n");
  r = harness::RunSysopTool(door.dir(), {"rename", player, "user00017.dat"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "morrowvane-sysop rename: " + player +
                       " is being played on node 1 right now; nothing was moved\n");
  ASSERT_TRUE(door.Exists("users/" + player));
  door.Send("Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  r = harness::RunSysopTool(door.dir(), {"delete", player});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(door.Exists("users/" + player));
}

}  // namespace
