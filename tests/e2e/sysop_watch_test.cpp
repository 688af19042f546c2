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
#include <regex>

#include "harness/harness.h"
#include "harness/sysopconsole.h"

namespace {
using harness::CallerScreen;
using harness::DoorRun;
using harness::RunOptions;
using harness::WatchConsole;

constexpr int kSocketFd = 5;
const std::string kUp = "\x1b[A", kF8 = "\x1b[19~", kF10 = "\x1b[21~", kEscKey = "\x1b";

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

std::string Dump(const WatchConsole& w) { return w.screen().Dump(); }

class Watch : public ::testing::TestWithParam<Board> {};

TEST_P(Watch, ShowsTheCallersScreenAndStatusLine) {
  DoorRun door;
  StartCallerAtLondon(door, GetParam());
  WatchConsole watch(door.dir(), 1);
  ASSERT_TRUE(watch.WaitForText("HOME=Help")) << Dump(watch) << watch.errors();
  std::cerr << Dump(watch);
}

INSTANTIATE_TEST_SUITE_P(Boards, Watch,
                         ::testing::Values(Board{"DoorSysFd", false}, Board{"Door32Socket", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
