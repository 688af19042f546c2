// Whose keyboard is the sysop's: under every way a board starts the door,
// what the caller sends is a caller's key and nothing more (no shell, no
// time or level change, no chat, no dump), and the caller never sees the
// sysop's view. The drop files are as Synchronet and ENiGMA wrote them.
// Also: a hang-up signal ends every session, a local one included.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "harness/harness.h"

namespace {
using harness::DoorRun;
using harness::DoorSysCaller;
using harness::RunOptions;

constexpr int kSynchronetSocketFd = 16;
const char* const kShellMarker = "SHELL-RAN";

std::string Lf(const std::vector<std::string>& lines) { return harness::JoinLines(lines, "\n"); }

const std::string kSynchronetStdio =
    Lf({"0", "-1", "38400", "Synchronet BBS for Linux  Version 3.22a", "1", "Pat Player",
        "Player", "50", "239", "1", "1"});
const std::string kSynchronetSocket =
    Lf({"2", "16", "38400", "Synchronet BBS for Linux  Version 3.22a", "1", "Pat Player",
        "Player", "50", "239", "1", "1"});
const std::string kEnigma = Lf({"2", "-1", "115200", "Morrowvane Test BBS", "1", "Door Tester",
                                "doortester", "100", "546", "1", "1"});

// Every sysop key of the key table in the forms terminals send them (CSI,
// SS3, VT220 tilde, Linux console, Alt as ESC + letter), and as the PC's
// own NUL + scan code.
std::string EverySysopKeySequence() {
  std::string keys;
  for (const char* seq :
       {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1bOA", "\x1bOB", "\x1bOC", "\x1bOD", "\x1b[H",
        "\x1bOH", "\x1b[1~", "\x1b[7~", "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[11~",
        "\x1b[12~", "\x1b[13~", "\x1b[14~", "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
        "\x1b[20~", "\x1b[21~", "\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E", "\x1bx",
        "\x1bX", "\x1bn", "\x1bN", "\x1b"})
    keys += seq;
  for (int scan : {72, 80, 75, 77, 71, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 45, 49}) {
    keys += '\0';
    keys += static_cast<char>(scan);
  }
  return keys;
}

// Keys once the prompt is there and the field waits for them.
void Reply(DoorRun& door, const std::string& prompt, const std::string& keys) {
  door.ReadUntil(prompt);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  door.Send(keys);
}

// A shell the door would run leaves a file behind.
void ArmShellMarker(DoorRun& door, RunOptions& options) {
  door.WriteFile("shell.sh", "#!/bin/sh\necho ran > " + door.PathOf(kShellMarker) + "\n");
  chmod(door.PathOf("shell.sh").c_str(), 0755);
  options.env.push_back({"SHELL", door.PathOf("shell.sh")});
}

// What only the sysop's terminal may receive: the view's own set-up, its
// UTF-8 box characters, the status rows and what the sysop keys show.
void ExpectNothingOfTheSysopsSide(const std::string& output) {
  for (const char* text :
       {"\x1b[?1049h", "\xe2\x94", "\xe2\x95", "HOME=Help", "F5=Shell", "Sysop has exited",
        "I'm back", "Sysop CHAT"})
    EXPECT_EQ(output.find(text), std::string::npos)
        << ::testing::PrintToString(std::string(text)) << " in "
        << ::testing::PrintToString(output);
}

struct Start {
  const char* name;
  const char* dropName;
  std::string dropFile;  // empty: a DOOR.SYS from the caller below
  std::vector<std::string> args;
  int inheritedSocketFd;
  const char* port;  // DOOR.SYS line 1
};

void PrintTo(const Start& s, std::ostream* out) { *out << s.name; }

class CallersKeys : public ::testing::TestWithParam<Start> {};

TEST_P(CallersKeys, AreNeverTheSysopsKeys) {
  const Start& start = GetParam();
  DoorRun door;
  door.CopyGameData();
  door.WriteConfig(start.dropName);
  DoorSysCaller caller;
  if (start.dropFile.empty()) {
    caller.port = start.port;
    door.WriteDoorSys(caller);
  } else {
    door.WriteFile(start.dropName, start.dropFile);
  }
  RunOptions options;
  options.inheritedSocketFd = start.inheritedSocketFd;
  ArmShellMarker(door, options);
  door.Start(start.args, options);

  // The keys go into the pause before London, where a caller's typing is
  // dropped (at a menu every letter would do something).
  Reply(door, "RipTerm? (y/N): ", "n");
  Reply(door, "to continue...", "\r");
  Reply(door, "(Y or N): ", "y");
  Reply(door, "TOO long... ", "n");
  Reply(door, "to Continue", EverySysopKeySequence() + "\r");
  Reply(door, "Your selection: ", "Q");
  door.ReadUntil("reloads.");
  EXPECT_EQ(door.Wait(), 0);

  EXPECT_FALSE(door.Exists(kShellMarker));
  EXPECT_GE(door.ansiRequests(), 1);  // a line, so probed
  ExpectNothingOfTheSysopsSide(door.output());
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  if (start.dropFile.empty()) {  // no time given, no level changed
    EXPECT_EQ(door.ReadFile("DOOR.SYS"),
              harness::JoinLines(harness::WithLine(harness::DoorSysLines(caller), 19, "30")));
  } else {
    EXPECT_EQ(door.ReadFile(start.dropName), start.dropFile);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, CallersKeys,
    ::testing::Values(
        Start{"SynchronetStdioDoor32", "DOOR32.SYS", kSynchronetStdio, {"DOOR.CFG", "/FD"}, -1, ""},
        Start{"SynchronetSocketDoor32", "DOOR32.SYS", kSynchronetSocket, {"DOOR.CFG"},
              kSynchronetSocketFd, ""},
        Start{"SynchronetSocketDoor32WithFd", "DOOR32.SYS", kSynchronetSocket,
              {"DOOR.CFG", "/FD"}, kSynchronetSocketFd, ""},
        Start{"EnigmaDoor32", "DOOR32.SYS", kEnigma, {"DOOR.CFG", "/FD"}, -1, ""},
        // Handle -1 puts the caller on stdio even without /FD.
        Start{"EnigmaDoor32WithoutFd", "DOOR32.SYS", kEnigma, {"DOOR.CFG"}, -1, ""},
        Start{"DoorSys", "DOOR.SYS", "", {"DOOR.CFG", "/FD"}, -1, "COM1:"},
        Start{"DoorSysLocalLogon", "DOOR.SYS", "", {"DOOR.CFG", "/FD"}, -1, "COM0:"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same marker shows the sysop's own F5 does run the shell, from the
// terminal of a LOCAL session.
TEST(SysopsKeys, TheLocalTerminalRunsTheShell) {
  DoorRun door;
  door.CopyGameData();
  RunOptions options;
  ArmShellMarker(door, options);
  door.Start({"LOCAL"}, options);
  door.ReadUntil("RipTerm?");
  door.Send("\x1b[15~");
  door.ReadUntil("Thanks for waiting!");
  EXPECT_TRUE(door.Exists(kShellMarker)) << ::testing::PrintToString(door.output());
  door.Send("\r");
  harness::PlayToLondonAndQuit(door);
  door.ReadUntil("Returning you to DOS");
  EXPECT_EQ(door.Wait(), 0);
}

struct HangUp {
  const char* name;
  int signal;
  bool local;
};

void PrintTo(const HangUp& h, std::ostream* out) { *out << h.name; }

class HangUpSignal : public ::testing::TestWithParam<HangUp> {};

// On the real clock: the test clock would run the idle limit out for a
// door that ignored the signal.
TEST_P(HangUpSignal, EndsTheSession) {
  const HangUp& h = GetParam();
  DoorRun door;
  door.CopyGameData();
  RunOptions options;
  options.clock = "";
  if (h.local) {
    door.Start({"LOCAL"}, options);
  } else {
    door.WriteConfig("DOOR32.SYS");
    door.WriteFile("DOOR32.SYS", kSynchronetStdio);
    door.Start({"DOOR.CFG", "/FD"}, options);
  }
  harness::PlayToLondon(door);
  ASSERT_EQ(kill(door.pid(), h.signal), 0);
  EXPECT_EQ(door.Wait(), 0);
  if (h.local) {
    EXPECT_TRUE(door.Saw("Returning you to DOS")) << door.output();
  }
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
}

INSTANTIATE_TEST_SUITE_P(Sessions, HangUpSignal,
                         ::testing::Values(HangUp{"TermLocal", SIGTERM, true},
                                           HangUp{"HupLocal", SIGHUP, true},
                                           HangUp{"TermStdio", SIGTERM, false},
                                           HangUp{"HupStdio", SIGHUP, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
