// Whole runs of the door that end before a caller is served: no
// configuration path, an unknown drop-file name, the error trap's log line
// for failures at start-up, and a LOCAL session.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/harness.h"

namespace {
using harness::DoorRun;
using harness::DoorSysCaller;
using harness::kEsc;
using harness::OnSocket;
using harness::RunOptions;
using harness::WithLine;

TEST(EarlyEnds, NoConfigurationPathEndsQuietly) {
  // A lone argument of three blanks has to count as no path at all, so both argument lists must
  // give the same silent end.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"   "}}) {
    DoorRun door;
    door.Start(args, OnSocket());
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.output(), "");  // the banner is for the sysop only
    EXPECT_FALSE(door.Exists("LINTEL.ERR"));
  }
}

TEST(EarlyEnds, NoConfigurationPathShowsTheBannerLocally) {
  DoorRun door;
  // Neither OnSocket() nor /FD here, so output() holds what the sysop would see, and the banner
  // kept off the socket above must appear.
  door.Start({});
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.Saw("No Configuration file has been specified!")) << door.output();
  EXPECT_TRUE(door.Saw("#")) << door.output();
}

TEST(EarlyEnds, UnknownDropFileNameOnARemoteRunLeavesTheLineAlone) {
  DoorRun door;
  door.WriteConfig("C:\\BBS\\EXITINFO.BBS");
  // Read before the start, so that comparing it after the run catches a door that writes to its
  // configuration instead of a drop file.
  std::string config = door.ReadFile("DOOR.CFG");
  door.Start({"DOOR.CFG", "/FD"}, OnSocket());
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.output(), "");
  EXPECT_EQ(door.ReadFile("DOOR.CFG"), config);
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
}

TEST(EarlyEnds, UnknownDropFileNameTellsTheSysopTheNames) {
  DoorRun door;
  door.WriteConfig("C:\\BBS\\EXITINFO.BBS");
  door.Start({"door.cfg"});
  EXPECT_EQ(door.Wait(), 0);
  for (const char* text : {"Configuration error!  You must specify the path to one of the following:",
                           "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
                           "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS"})
    EXPECT_TRUE(door.Saw(text)) << text << "\n" << door.output();
}

// One failure at start-up: the files and arguments that provoke it and the exact log line it must
// leave.
struct TrapCase {
  const char* name;
  std::vector<std::string> config;  // empty: no configuration file
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  // The time of day is the literal hh:mm:ss, the form ErrorLogLine() returns it in, so the
  // comparison doesn't depend on how long the start took.
  const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TrapCase; without it a failing case is printed as raw bytes.
void PrintTo(const TrapCase& c, std::ostream* out) { *out << c.name; }

class TrappedStart : public ::testing::TestWithParam<TrapCase> {};

TEST_P(TrappedStart, LogsTheErrorAndWritesNothingBack) {
  const TrapCase& c = GetParam();
  DoorRun door;
  if (!c.config.empty()) door.WriteFile("DOOR.CFG", harness::JoinLines(c.config));
  RunOptions options = OnSocket();
  options.env = c.env;
  door.Start(c.args, options);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.ErrorLogLine(), c.line);
  EXPECT_EQ(door.output(), "");
  // The test itself never creates DOOR.SYS, so one found here could only be a write-back by the
  // trapped door.
  EXPECT_FALSE(door.Exists("DOOR.SYS"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrappedStart,
    ::testing::Values(
        TrapCase{"MissingDoorSys", {"DOOR.SYS", "Test BBS", "Sys", "Op"}, {"DOOR.CFG", "/FD"}, {},
                 "Lintel: ERROR #  53  in Line 30  ON 03-15-2024 AT hh:mm:ss"},
        TrapCase{"ShortConfiguration", {"DOOR.SYS", "Test BBS", "Sys"}, {"DOOR.CFG", "/FD"}, {},
                 "Lintel: ERROR #  62  in Line 0  ON 03-15-2024 AT hh:mm:ss"},
        TrapCase{"MissingConfiguration", {}, {"NOSUCH.CFG", "/FD"}, {},
                 "Lintel: ERROR #  53  in Line 0  ON 03-15-2024 AT hh:mm:ss"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrappedStartWithoutALog, EndsAndTellsStderr) {
  DoorRun door;
  door.WriteConfig("DOOR.SYS");
  // A directory under the log's name can't be opened for writing, even by root. The error being
  // reported is the missing DOOR.SYS, as in the MissingDoorSys case.
  std::filesystem::create_directory(door.PathOf("LINTEL.ERR"));
  door.Start({"DOOR.CFG", "/FD"}, OnSocket());
  EXPECT_EQ(door.Wait(), 0);
  // The expected text stops before the time, because stderr is compared as it came.
  EXPECT_NE(door.errors().find("Lintel: ERROR #  53  in Line 30  ON 03-15-2024 AT "),
            std::string::npos)
      << door.errors();
}

// The door upper-cases the configuration path and the drop file's, but the
// files it opens are the ones the sysop spelled, even where another entry
// differs from them only in case (here a directory that would come first).
TEST(SysopsSpelling, NamesTheConfigurationAndTheDropFile) {
  DoorRun door;
  std::filesystem::create_directory(door.PathOf("Node1"));
  std::filesystem::create_directory(door.PathOf("Node1/Door.sys"));
  std::filesystem::create_directory(door.PathOf("Door.cfg"));
  door.WriteDoorSys({}, "Node1/door.sys");
  door.WriteConfig(door.PathOf("Node1/door.sys"), {}, "door.cfg");
  door.Start({door.PathOf("door.cfg"), "/FD"}, OnSocket());
  door.ReadUntil("RipTerm");
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.Saw("Testing your terminal's graphics capabilities.")) << door.output();
  EXPECT_FALSE(door.Exists("LINTEL.ERR")) << door.ReadFile("LINTEL.ERR");
  EXPECT_TRUE(std::filesystem::is_directory(door.PathOf("Node1/Door.sys")));
}

// The sysop plays on the terminal the door was started from.
TEST(LocalSession, PlaysWithoutConfigurationAndWritesNoDropFile) {
  DoorRun door;
  door.CopyGameData();
  door.Start({"local"});
  harness::PlayToLondonAndQuit(door);
  door.ReadUntil("Returning you to DOS");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.Saw("Returning you to DOS")) << door.output();
  EXPECT_EQ(door.ansiRequests(), 0);
  EXPECT_FALSE(door.Exists("LINTEL.ERR"));
  // Last four characters of the name, then of the phone: JOHN SMITH with 555-1234 gives MITH1234,
  // and SysOp gives ysOp with nothing after it.
  EXPECT_TRUE(door.Exists("users/ysOp.dat"));  // "SysOp" with no phone
  EXPECT_FALSE(door.Exists("DOOR.SYS"));
}

// The door's view lives on the alternate screen; leaving it, the last
// screen's text stays on the terminal's own screen for the sysop to read.
TEST(LocalSession, LeavesItsLastScreenReadableOnTheTerminal) {
  DoorRun door;
  door.CopyGameData();
  door.Start({"local"});
  harness::PlayToLondonAndQuit(door);
  EXPECT_EQ(door.Wait(), 0);
  const std::string& out = door.output();
  // The last switch back from the alternate screen counts: the same text drawn before it would
  // vanish with that screen and prove nothing.
  const size_t left = out.rfind("\x1b[?1049l");
  // Fatal, because substr() in the next check would throw on npos.
  ASSERT_NE(left, std::string::npos) << out;
  EXPECT_NE(out.find("Returning you to DOS", left), std::string::npos) << out.substr(left);
}

}  // namespace
