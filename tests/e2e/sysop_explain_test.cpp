// morrowvane-sysop explain and bulletin through the real binary: explain's
// whole report for a board's DOOR.SYS and DOOR32.SYS, each fault said with
// its place and a non-zero exit, and neither command changing a single file
// of the game directory or the board's (tree compared before and after).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/player.h"
#include "harness/harness.h"

namespace {
namespace fs = std::filesystem;

// How the child's standard input is made. RunTool creates the pipe or the socket pair before the
// fork and opens /dev/null in the child. With kPipe or kSocket the parent closes its ends right
// after the fork, so the tool reads end of file and never waits for typing.
enum class Stdin { kPipe, kDevNull, kSocket };

// What one finished run left behind: the two output streams, kept apart, and the exit code. The
// code stays -1 for a child ended by a signal, so no expected value of 0, 1 or 2 can match a
// crash.
struct ToolRun {
  int code = -1;
  std::string out, err;
};

// One run of the tool. The args follow "--dir GAMEDIR" on the command line, and env is laid over
// an environment from which RunTool has first removed the variables it names.
struct Invocation {
  std::vector<std::string> args;
  Stdin in = Stdin::kPipe;
  std::vector<std::pair<std::string, std::string>> env;
  int socketAt = -1;  // a socket the board hands over, at this descriptor
};

// Appends what arrives on fd until end of file, an error or the deadline. The deadline is a point
// on the clock that now() reads, not a duration, so several calls can share one time limit.
void ReadAll(int fd, std::string& into, int64_t deadlineMs, const std::function<int64_t()>& now) {
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The time left is worked out again on each pass, so a slow trickle of output cannot stretch
    // the limit. The clamp to 0 matters because a negative timeout would make poll wait without
    // end; with 0 it still takes bytes that are already there.
    int left = static_cast<int>(std::max<int64_t>(deadlineMs - now(), 0));
    if (poll(&p, 1, left) <= 0) return;
    ssize_t n = read(fd, buf, sizeof buf);
    // A read of 0 means that the last write end has been closed, which for a pipe from the tool
    // normally means that the tool has ended.
    if (n <= 0) return;
    into.append(buf, static_cast<size_t>(n));
  }
}

// The tool with its standard input (and a handed-over socket) as a board would give them.
ToolRun RunTool(const fs::path& gameDir, const Invocation& how) {
  // -1 marks a pair that this run does not need, and the closing loop in the parent skips it.
  int out[2], err[2], in[2] = {-1, -1}, handed[2] = {-1, -1};
  // Close-on-exec makes the original descriptors vanish when the tool starts, while the dup2
  // copies at 0, 1 and 2 stay open because dup2 does not copy that flag. Without it the tool would
  // inherit the write end of its own standard input and never see end of file there.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (how.in == Stdin::kPipe && pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // The socket pair takes the same two slots as the pipe would, so the code after the fork uses
  // in[0] for either kind.
  if (how.in == Stdin::kSocket && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
    throw std::runtime_error("socketpair");
  if (how.socketAt >= 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handed) != 0)
    throw std::runtime_error("socketpair");
  const pid_t pid = fork();
  if (pid == 0) {
    // Values from the shell that runs the tests must not reach the tool. Clearing comes before the
    // settings from how.env, otherwise it would wipe out what the case asks for.
    for (const char* name : {"PCBNODE", "PCBDRIVE", "PCBDIR", "WCNODEID", "IRQ", "COM2", "PCBDAT"})
      unsetenv(name);
    for (const auto& [name, value] : how.env) setenv(name.c_str(), value.c_str(), 1);
    const int stdinFd = how.in == Stdin::kDevNull ? open("/dev/null", O_RDONLY) : in[0];
    dup2(stdinFd, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (how.socketAt >= 0) {  // open across exec, as the board leaves it
      // This comes after the three dup2 calls because the wanted number, such as 7, may be one of
      // the pipe ends just made; by now those are already copied to 0, 1 and 2 and may be
      // overwritten.
      if (handed[0] != how.socketAt) dup2(handed[0], how.socketAt);
      // Needed when socketpair happened to return the wanted number itself: no dup2 is made then,
      // and the close-on-exec flag from its creation would close the socket as the tool starts.
      fcntl(how.socketAt, F_SETFD, 0);
    }
    // The words are complete before any pointer is taken, since argv points into these strings and
    // a growing vector could move them.
    std::vector<std::string> words = {MORROWVANE_SYSOP_BINARY, "--dir", gameDir.string()};
    words.insert(words.end(), how.args.begin(), how.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit leaves without running the exit handlers or flushing the
    // buffers copied from the test process, and the run then shows code 127.
    _exit(127);
  }
  // The parent has to give up its copies of the write ends, or ReadAll would see no end of file
  // and would sit until the deadline after every run.
  close(out[1]);
  close(err[1]);
  for (int fd : {in[0], in[1], handed[0], handed[1]})
    if (fd >= 0) close(fd);
  auto now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  // One limit covers both streams together: time spent on standard output is no longer available
  // for standard error.
  const int64_t deadline = now() + harness::kDefaultTimeoutMs;
  ToolRun run;
  ReadAll(out[0], run.out, deadline, now);
  ReadAll(err[0], run.err, deadline, now);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Every entry under root: kind, mode, size, modification time and a hash of its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // The root itself gets no entry. Links to directories are listed but not entered, which is the
  // iterator's default.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    // lstat describes a symbolic link itself and not its target, so a file replaced by a link to
    // equal bytes still shows as changed.
    lstat(entry.path().c_str(), &st);
    // The modification time catches a file rewritten with the same bytes, and a directory's own
    // time catches a temporary file made and removed again inside it. Access time is left out
    // because merely reading a file may move it.
    std::string facts = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode))
      facts += " " + std::to_string(std::hash<std::string>{}(harness::ReadBytes(entry.path().string())));
    tree[fs::relative(entry.path(), root).string()] = facts;
  }
  return tree;
}

// The entries that differ, came or went; "" when the trees are the same.
std::string Changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  std::string changes;
  for (const auto& [path, facts] : before) {
    // The first pass finds lost and altered entries, the second only those with no earlier
    // counterpart, so each path is reported once. A renamed file gives two lines: "gone" for the
    // old name and "new" for the new one.
    auto it = after.find(path);
    if (it == after.end()) changes += "gone: " + path + "\n";
    else if (it->second != facts) changes += "changed: " + path + "\n";
  }
  for (const auto& [path, facts] : after)
    if (!before.count(path)) changes += "new: " + path + "\n";
  return changes;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at every position and
// the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 are where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A ready game directory and a board's node directory beside it, the drop
// files in the board's lower case.
class SysopExplain : public ::testing::Test {
 public:
  void SetUp() override {
    root_ = fs::path(scratch_.path());
    MakeDirectories();
  }
  // A fresh game directory and board, whatever an earlier case did to them.
  void MakeDirectories() {
    // Only the contents of the scratch root are removed, not the root, so root_ stays valid
    // however often this runs.
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    game_ = root_ / "game";
    fs::copy(MORROWVANE_GAME_DIR, game_, fs::copy_options::recursive);
    // Players that come with the source game directory are dropped, so every test starts with an
    // empty roster and adds the players it expects.
    fs::remove_all(game_ / "users");
    fs::create_directories(game_ / "users");
    fs::remove(game_ / "LINTEL.ERR");
    fs::create_directories(root_ / "board/node3");
    // The files lie in lower case while the configurations below name them in upper case. With
    // PCBNODE=3 the path becomes BOARD/NODE3/DOOR.SYS and the tool has to find
    // board/node3/door.sys.
    Put("board/node3/door.sys", harness::ReadBytes(harness::DropFixturePath("door52.sys")));
    Put("board/node3/door32.sys", harness::ReadBytes(harness::DropFixturePath("d32-telnet.sys")));
    Config("door.cfg", "BOARD/NODE%PCBNODE%/DOOR.SYS");
    Config("door32.cfg", "BOARD/NODE%PCBNODE%/DOOR32.SYS");
  }
  // Missing parent directories are made on the way, which is how a case gets a new node directory
  // such as board/node4 just by putting a file there.
  void Put(const std::string& relative, const std::string& bytes) {
    fs::create_directories((root_ / relative).parent_path());
    harness::WriteBytes((root_ / relative).string(), bytes);
  }
  // A configuration in the game directory whose line 1 names a file under the scratch root.
  void Config(const std::string& name, const std::string& underRoot) {
    // A configuration needs at least four lines: the drop-file path, the name of the board, and
    // the sysop's first and last name, which the report shows as "sysop First Last".
    Put("game/" + name, (root_ / underRoot).string() + "\r\nMy Synchronet BBS\r\nFirst\r\nLast\r\n");
  }
  // The report with the scratch root as $ROOT (line 1 is read upper-cased).
  ToolRun Explain(Invocation how) {
    // The Invocation is passed by value, so putting the command in front does not alter the
    // caller's copy.
    how.args.insert(how.args.begin(), "explain");
    ToolRun run = RunTool(game_, how);
    run.out = Replaced(Replaced(run.out, root_.string(), "$ROOT"), Upper(root_.string()), "$ROOT");
    return run;
  }

  harness::ScratchDirectory scratch_;
  fs::path root_, game_;
};

TEST_F(SysopExplain, SaysWhatTheDoorMakesOfADoorSys) {
  // The file name fits the caller in the drop file, John Smith with phone 555-123-4567. The report
  // must announce its renaming to user00017.dat, user number 17 padded to five digits, while the
  // tree comparison shows that explain does not do it.
  WriteNewPlayer((game_ / "users/mith4567.dat").string(), "Johnny");
  const auto before = Tree(root_);
  ToolRun run = Explain({.args = {"door.cfg", "/FD"}, .env = {{"PCBNODE", "3"}}});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.out,
            "Command line:   door.cfg /FD\n"
            "Configuration:  $ROOT/game/door.cfg\n"
            "BBS:            My Synchronet BBS, sysop First Last\n"
            "Drop-file path: $ROOT/BOARD/NODE3/DOOR.SYS (line 1)\n"
            "Drop file:      DOOR.SYS, found as $ROOT/board/node3/door.sys\n"
            "Caller:         John Smith\n"
            "Alias:          Johnny\n"
            "User number:    17\n"
            "Phone:          555-123-4567: counts as real\n"
            "Node:           3\n"
            "Minutes left:   30\n"
            "Emulation:      GR: colour; the door asks the terminal for ANSI and RIP itself\n"
            "Caller's line:  standard input/output (/FD): standard input is a pipe, standard "
            "output a pipe\n"
            "Sysop screen:   none: the caller has standard input/output\n"
            "                morrowvane-sysop watch 3 shows the session and takes the sysop keys\n"
            "Player file:    users/user00017.dat, new: named by the board's user number 17\n"
            "                users/mith4567.dat (\"Johnny\", level 0), this caller's by name and "
            "phone, is renamed to it at the first call\n"
            "Written back:   DOOR.SYS to $ROOT/board/node3/door.sys at the end of the call (time "
            "left, sysop switches)\n"
            "Game directory: $ROOT/game: the game directory is ready\n"
            "The door would start and play.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Changes(before, Tree(root_)), "");
}

TEST_F(SysopExplain, SaysWhatTheDoorMakesOfADoor32SysAndItsSocket) {
  const auto before = Tree(root_);
  // d32-telnet.sys: comm type 2 on descriptor 7.
  ToolRun run = Explain({.args = {"door32.cfg", "/FD"}, .in = Stdin::kDevNull,
                         .env = {{"PCBNODE", "3"}}, .socketAt = 7});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.out,
            "Command line:   door32.cfg /FD\n"
            "Configuration:  $ROOT/game/door32.cfg\n"
            "BBS:            My Synchronet BBS, sysop First Last\n"
            "Drop-file path: $ROOT/BOARD/NODE3/DOOR32.SYS (line 1)\n"
            "Drop file:      DOOR32.SYS, found as $ROOT/board/node3/door32.sys\n"
            "Caller:         John Smith\n"
            "Alias:          Johnny\n"
            "User number:    17\n"
            "Phone:          (none): no real phone\n"
            "Node:           3\n"
            "Minutes left:   45\n"
            "Emulation:      1: colour, ANSI; the door asks the terminal for ANSI and RIP itself\n"
            "Caller's line:  the board's descriptor 7 (DOOR32.SYS line 2): a socket (Unix domain)\n"
            "Sysop screen:   none: standard input/output is no terminal\n"
            "                morrowvane-sysop watch 3 shows the session and takes the sysop keys\n"
            "Player file:    users/user00017.dat, new (made at the first call): named by the "
            "board's user number 17\n"
            "Written back:   nothing: DOOR32.SYS is not written back\n"
            "Game directory: $ROOT/game: the game directory is ready\n"
            "The door would start and play.\n");
  EXPECT_EQ(Changes(before, Tree(root_)), "");

  // Run from a shell, the board's socket is not there: stdio is the line.
  run = Explain({.args = {"door32.cfg"}, .in = Stdin::kSocket, .env = {{"PCBNODE", "3"}}});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("Caller's line:  standard input/output (DOOR32.SYS handle 7): standard "
                         "input is a socket (Unix domain), standard output a pipe\n"
                         "                descriptor 7 is not open to this program; started by "
                         "the board, the door talks on it when\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Changes(before, Tree(root_)), "");
}

TEST_F(SysopExplain, WordsFromTheFilesCannotDriveTheTerminal) {
  // The name is written as two literals because a hex escape takes in every hex digit after it:
  // "\x9b2" would be read as one character. The control bytes must come out as visible text, such
  // as \x1b, and the rest unchanged.
  Put("board/node3/door.sys",
      harness::JoinLines(harness::WithLine(
          harness::SplitLines(harness::ReadBytes(harness::DropFixturePath("door52.sys"))), 10,
          "John\x1b]2;owned\x07\x9b" "2JSmith")));
  ToolRun run = Explain({.args = {"door.cfg", "/FD"}, .env = {{"PCBNODE", "3"}}});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("Caller:         John\\x1b]2;owned\\x07\\x9b2JSmith\n"), std::string::npos)
      << run.out;
}

// One fault to provoke. An empty setUp leaves the fresh directories as they are, and an empty
// how.env lets Check supply PCBNODE=3.
struct FaultCase {
  const char* name;
  std::function<void(SysopExplain&)> setUp;
  Invocation how;
  std::vector<std::string> said;  // lines (or their starts) of the report, in order
};

class SysopExplainFaults : public SysopExplain {
 public:
  void Check(const FaultCase& c) {
    // Puts the case's name into each failure message, as all cases run through the same checks.
    SCOPED_TRACE(c.name);
    MakeDirectories();
    // A case does its damage here: after the rebuild, which would discard it, and before the
    // snapshot, so that it does not count as a change made by the tool.
    if (c.setUp) c.setUp(*this);
    const auto before = Tree(root_);
    Invocation how = c.how;
    // A case that wants PCBNODE unset must therefore give some other variable; "PCBNODE not set"
    // passes an empty IRQ for that.
    if (how.env.empty()) how.env = {{"PCBNODE", "3"}};
    ToolRun run = Explain(how);
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    size_t at = 0;
    for (const std::string& line : c.said) {
      size_t found = run.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << "missing: " << line << "\nin:\n" << run.out;
      // The next search starts behind this match, which checks the order as well as the presence.
      // A missing line leaves the position alone, so the lines after it are still looked for.
      if (found != std::string::npos) at = found + line.size();
    }
    // Lower case on purpose: the marks within the report are written FAULT, so this asks for the
    // closing count, such as "1 fault: the door would not play as it should."
    EXPECT_NE(run.out.find("fault"), std::string::npos);
    EXPECT_EQ(Changes(before, Tree(root_)), "");
  }
};

TEST_F(SysopExplainFaults, EachFaultIsSaidWithItsPlaceAndNothingChanges) {
  const FaultCase cases[] = {
      {"no configuration file", nullptr, {.args = {"missing.cfg", "/FD"}},
       {"Configuration:  FAULT: cannot open MISSING.CFG: no MISSING.CFG in $ROOT/game (in any "
        "letter case)\n",
        "Game directory: $ROOT/game: the game directory is ready\n"}},
      {"empty command line", nullptr, {.args = {""}},
       {"Configuration:  FAULT: no configuration file on the command line\n",
        "\"No Configuration file has been specified!\""}},
      {"configuration too short",
       [](SysopExplain& t) { t.Put("game/short.cfg", "/x/DOOR.SYS\r\nBBS\r\n"); },
       {.args = {"short.cfg", "/FD"}},
       {"Configuration:  FAULT: configuration file SHORT.CFG has fewer than four lines (error 62, "
        "Input Past End, location 0)\n"}},
      {"PCBNODE not set", nullptr, {.args = {"door.cfg", "/FD"}, .env = {{"IRQ", ""}}},
       {"Drop-file path: $ROOT/BOARD/NODE/DOOR.SYS (line 1)\n",
        "                %PCBNODE% is empty: PCBNODE is not set in the environment",
        "Drop file:      FAULT: cannot open $ROOT/BOARD/NODE/DOOR.SYS: no NODE in $ROOT/board (in "
        "any letter case)\n",
        "\"Error reading System File!!\""}},
      {"drop file missing in its directory",
       [](SysopExplain& t) { t.Config("dorinfo.cfg", "board/node3/DORINFO1.DEF"); },
       {.args = {"dorinfo.cfg", "/FD"}},
       {"Drop file:      FAULT: cannot open $ROOT/BOARD/NODE3/DORINFO1.DEF: no DORINFO1.DEF in "
        "$ROOT/board/node3 (in any letter case)\n"}},
      {"unknown drop-file name",
       [](SysopExplain& t) { t.Config("node2.cfg", "board/node3/DOOR2.SYS"); },
       {.args = {"node2.cfg", "/FD"}},
       {"Drop file:      FAULT: line 1 of the configuration ends in no drop-file name the door knows\n",
        "                  USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\n",
        "                  DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS\n"}},
      {"USERINFO.DAT without its DOOR.SYS",
       [](SysopExplain& t) {
         // node4 receives userinfo.dat alone, so the fault has to name the DOOR.SYS that the tool
         // also looks for beside it.
         t.Put("board/node4/userinfo.dat",
               harness::ReadBytes(harness::DropFixturePath("userinfo.dat")));
         t.Config("userinfo.cfg", "board/node4/USERINFO.DAT");
       },
       {.args = {"userinfo.cfg", "/FD"}},
       {"Drop file:      FAULT: cannot open $ROOT/BOARD/NODE4/DOOR.SYS: no DOOR.SYS in "
        "$ROOT/board/node4 (in any letter case)\n"}},
      {"USERS.SYS without its PCBOARD.SYS",
       [](SysopExplain& t) {
         t.Put("board/node4/users.sys", std::string(300, ' '));
         t.Config("users.cfg", "board/node4/USERS.SYS");
       },
       {.args = {"users.cfg", "/FD"}},
       {"Drop file:      FAULT: the door ends at once on this drop file, without playing\n",
        "                It shows \"Error reading PCBOARD.SYS\".\n"}},
      {"DOOR32.SYS line that does not parse",
       [](SysopExplain& t) {
         t.Put("board/node3/door32.sys", harness::JoinLines({"2", "five", "38400", "B", "17",
                                                              "John Smith", "Johnny", "100", "45",
                                                              "1", "3"}));
       },
       {.args = {"door32.cfg"}},
       {"Drop file:      DOOR32.SYS, found as $ROOT/board/node3/door32.sys\n",
        "Drop file:      FAULT: DOOR32.SYS comm handle (line 2) is not a number: \"five\" (error "
        "13, Type Mismatch, location 32)\n"}},
      {"DOOR.SYS number out of range",
       [](SysopExplain& t) {
         t.Put("board/node3/door.sys",
               harness::JoinLines(harness::WithLine(
                   harness::SplitLines(harness::ReadBytes(harness::DropFixturePath("door52.sys"))),
                   4, "99999")));
       },
       {.args = {"door.cfg", "/FD"}},
       {"Drop file:      FAULT: ", "(error 6, Overflow, location 30)\n"}},
      {"stdio that cannot be the caller's line", nullptr,
       {.args = {"door.cfg", "/FD"}, .in = Stdin::kDevNull},
       {"Caller's line:  standard input/output (/FD): standard input is a character device, "
        "/dev/null, standard output a pipe\n",
        "Caller's line:  FAULT: standard input/output is no socket, pipe or terminal\n",
        "\"Fossil driver not initialized!\""}},
      {"serial device missing", nullptr,
       {.args = {"door.cfg"}, .env = {{"PCBNODE", "3"}, {"COM2", "/nonexistent/ttyX"}}},
       {"Caller's line:  FAULT: serial port 2: no device /nonexistent/ttyX"}},
      {"game directory not ready",
       [](SysopExplain& t) { fs::remove(t.game_ / "monsters.dat"); },
       {.args = {"door.cfg", "/FD"}},
       {"Written back:   DOOR.SYS", "Game directory: FAULT: monsters.dat: missing\n",
        "1 fault: the door would not play as it should.\n"}},
      {"damaged player file",
       [](SysopExplain& t) { t.Put("game/users/mith4567.dat", std::string(40, '\x7f')); },
       {.args = {"door.cfg", "/FD"}},
       {"Player file:    FAULT: users/mith4567.dat is damaged: "}},
  };
  // The checks are EXPECTs, which do not stop the test, so one failing case does not hide the
  // results of those after it.
  for (const FaultCase& c : cases) Check(c);
}

TEST_F(SysopExplainFaults, ADropFileTheDoorCannotWriteBackIsAFault) {
  // Permission bits do not hold root back, so for root the file would count as writable.
  if (geteuid() == 0) GTEST_SKIP() << "root writes any file";
  fs::permissions(root_ / "board/node3/door.sys", fs::perms::owner_read);
  Check({"read-only DOOR.SYS", nullptr, {.args = {"door.cfg", "/FD"}},
         {"Written back:   FAULT: $ROOT/board/node3/door.sys is not writable by this user"}});
}

TEST_F(SysopExplain, HasHelpAndWantsTheCommandLine) {
  ToolRun run = RunTool(game_, {.args = {"explain", "--help"}});
  EXPECT_EQ(run.code, 0);
  // rfind with position 0 can match only at the very start, so this tests that the help begins
  // with the usage line.
  EXPECT_EQ(run.out.rfind("usage: morrowvane-sysop [--dir GAMEDIR] explain CONFIG [/FD]\n", 0), 0u)
      << run.out;
  run = RunTool(game_, {.args = {"explain"}});
  // Wrong usage exits with 2 and speaks on standard error, unlike a fault found by explain, which
  // exits with 1 and stands in the report.
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("wrong number of arguments"), std::string::npos) << run.err;
  run = RunTool(game_, {.args = {"--help"}});
  EXPECT_NE(run.out.find("  explain CONFIG [/FD]\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  bulletin [--text]\n"), std::string::npos) << run.out;
}

// The best warriors, for a board's screens: ranked, names cleaned, files untouched.
class SysopBulletin : public SysopExplain {
 protected:
  // Makes a valid player file and then overwrites single fields, so a name can hold raw control
  // bytes. Level and experience are stored as 16-bit numbers and must not exceed 32767.
  void Player(const std::string& file, const std::string& name, int level, int experience) {
    const std::string path = (game_ / "users" / file).string();
    WriteNewPlayer(path, "x");
    WriteTextField(path, field::kPlayerName, name);  // as a sysop's set could leave it
    WriteNumberField(path, field::kLevel, static_cast<int16_t>(level));
    WriteNumberField(path, field::kExperience, static_cast<int16_t>(experience));
  }
  // Four readable players, one damaged file and one file that is no player, so the count must be
  // 4. They cover an upper-case extension, a name longer than the 30-character column, and a tie
  // at level 3 with 1200 experience, where Evil must come before Sir Lancelot although it was
  // written later.
  void Roster() {
    Player("LANC1111.dat", "Sir Lancelot", 3, 1200);
    Player("JOAN2222.DAT", "Joan", 5, 3000);
    Player("user00003.dat", "Morgana la Fay of the Misty Isle Evermore", 3, 1500);
    Player("ESCA3333.dat", "Evil\x1b[2JOne", 3, 1200);
    Put("game/users/BROK4444.dat", std::string(30, '\x7f'));  // passed over
    Put("game/users/notes.txt", "not a player");
  }
};

TEST_F(SysopBulletin, RanksTheBestAsAnAnsiScreen) {
  Roster();
  // Without write permission the tool can list and read the players but, unless run as root,
  // cannot create or remove anything in users.
  fs::permissions(game_ / "users", fs::perms::owner_read | fs::perms::owner_exec);
  const auto before = Tree(root_);
  ToolRun run = RunTool(game_, {.args = {"bulletin"}, .in = Stdin::kDevNull});
  // Compared before the permissions are restored, because Tree records the mode and would report
  // users itself as changed.
  EXPECT_EQ(Changes(before, Tree(root_)), "");
  fs::permissions(game_ / "users", fs::perms::owner_all);
  EXPECT_EQ(run.code, 0) << run.err;
  const std::string m(10, ' ');
  const std::string blue = "\x1b[0;34m", white = "\x1b[1;37m", gold = "\x1b[1;33m",
                    green = "\x1b[1;32m";
  // Builds one line of the table, with blue borders and the cells in the given colour. It does not
  // pad, so cells must arrive at full width: 2, 30, 5 and 10 characters. With a space on either
  // side they match the border runs of 4, 32, 7 and 12.
  auto row = [&](const std::string& colour, const std::string& rank, const std::string& name,
                 const std::string& level, const std::string& experience) {
    return m + blue + "\xBA" + colour + " " + rank + " " + blue + "\xB3" + colour + " " + name +
           " " + blue + "\xB3" + colour + " " + level + " " + blue + "\xB3" + colour + " " +
           experience + " " + blue + "\xBA\r\n";
  };
  const std::string name30(30, ' ');
  // The leader's row is gold and the others green. Morgana's name is cut to 30 characters, and
  // Evil's loses only its escape byte, so "[2J" remains as harmless text.
  EXPECT_EQ(run.out,
            "\x1b[0m\r\n" + gold + std::string(30, ' ') + "M O R R O W V A N E\r\n" +
                "\x1b[0;36m" + std::string(22, ' ') + "The Mightiest Warriors of the Realm\r\n\r\n" +
                m + blue + "\xC9" + std::string(4, '\xCD') + "\xD1" + std::string(32, '\xCD') +
                "\xD1" + std::string(7, '\xCD') + "\xD1" + std::string(12, '\xCD') + "\xBB\r\n" +
                row(white, " #", "Warrior                       ", "Level", "Experience") + m +
                blue + "\xC7" + std::string(4, '\xC4') + "\xC5" + std::string(32, '\xC4') + "\xC5" +
                std::string(7, '\xC4') + "\xC5" + std::string(12, '\xC4') + "\xB6\r\n" +
                row(gold, " 1", "Joan                          ", "    5", "      3000") +
                row(green, " 2", "Morgana la Fay of the Misty Is", "    3", "      1500") +
                row(green, " 3", "Evil[2JOne                    ", "    3", "      1200") +
                row(green, " 4", "Sir Lancelot                  ", "    3", "      1200") + m +
                blue + "\xC8" + std::string(4, '\xCD') + "\xCF" + std::string(32, '\xCD') +
                "\xCF" + std::string(7, '\xCD') + "\xCF" + std::string(12, '\xCD') + "\xBC\r\n" +
                "\r\n\x1b[0;37m" + std::string(23, ' ') + "4 warriors have entered the game." +
                "\x1b[0m\r\n");
}

TEST_F(SysopBulletin, PlainTextAndAnEmptyRoster) {
  // SetUp left users empty, which is a valid state: the bulletin says so and exits with 0.
  ToolRun run = RunTool(game_, {.args = {"bulletin", "--text"}, .in = Stdin::kDevNull});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::string title = std::string(16, ' ') + "MORROWVANE: THE MIGHTIEST WARRIORS OF THE REALM\r\n\r\n";
  EXPECT_EQ(run.out, title + std::string(22, ' ') + "No warrior has entered the game yet.\r\n");
  Roster();
  const auto before = Tree(root_);
  run = RunTool(game_, {.args = {"bulletin", "--text"}, .in = Stdin::kDevNull});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::string m(10, ' ');
  EXPECT_EQ(run.out, title +
                         m + "  #  Warrior                         Level  Experience\r\n" +
                         m + " --  ------------------------------  -----  ----------\r\n" +
                         m + "  1  Joan                                5        3000\r\n" +
                         m + "  2  Morgana la Fay of the Misty Is      3        1500\r\n" +
                         m + "  3  Evil[2JOne                          3        1200\r\n" +
                         m + "  4  Sir Lancelot                        3        1200\r\n\r\n" +
                         std::string(23, ' ') + "4 warriors have entered the game.\r\n");
  EXPECT_EQ(Changes(before, Tree(root_)), "");
  // An unknown option is wrong usage, hence 2 and not 1.
  run = RunTool(game_, {.args = {"bulletin", "--html"}});
  EXPECT_EQ(run.code, 2);
  // A users directory that is missing, unlike an empty one, is an error: exit code 1 and a message
  // that begins with the command's name.
  fs::remove_all(game_ / "users");
  run = RunTool(game_, {.args = {"bulletin"}});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("morrowvane-sysop bulletin: "), std::string::npos) << run.err;
}

}  // namespace
