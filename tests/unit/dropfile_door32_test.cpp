// DOOR32.SYS: the 11 lines into the record, the strict comm type and
// handle, and start-up's choice of line: an open socket is the caller's
// line, anything else falls back to standard input/output, nothing is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "door/dropexchange.h"
#include "door/session.h"
#include "dropfile/dropfile.h"
#include "dropfile/textformats.h"
#include "dropfile_testing.h"
#include "platform/error.h"

namespace {
using droptest::kNoon;

DropLines Lines(const std::vector<std::string>& eleven) {
  DropLines lines(1);
  lines.insert(lines.end(), eleven.begin(), eleven.end());
  return lines;
}

const std::vector<std::string> kTelnet = {"2",  "7",          "38400", "Mystic 1.12 A48",
                                          "17", "John Smith", "Johnny", "100",
                                          "45", "1",          "3"};

DropRecord Read(std::vector<std::string> eleven, int line = 0, const std::string& text = "") {
  if (line > 0) eleven[line - 1] = text;
  DropRecord s;
  Door32FromLines(Lines(eleven), kNoon, s);
  return s;
}

TEST(Door32, CallerFieldsOfATelnetLogon) {
  DropRecord s = Read(kTelnet);
  EXPECT_EQ(s.door32CommType, door32::kTelnet);
  EXPECT_EQ(s.door32Handle, 7);
  EXPECT_EQ(s.baudText, "38400");
  EXPECT_EQ(s.lockedBaudText, "38400");
  EXPECT_EQ(s.commPort, 1);
  EXPECT_EQ(s.dropBbsName, "Mystic 1.12 A48");
  EXPECT_EQ(s.userRecord, 17);
  EXPECT_EQ(s.userName, "John Smith");
  EXPECT_EQ(s.firstName, "John");
  EXPECT_EQ(s.lastName, "Smith");
  EXPECT_EQ(s.alias, "Johnny");
  EXPECT_EQ(s.securityLevel, 100);
  EXPECT_EQ(s.timeLeft, 45);
  EXPECT_EQ(s.ansi, -1);
  EXPECT_EQ(s.color, -1);
  EXPECT_EQ(s.node, 3);
  EXPECT_EQ(s.localDisplay, -1);
  EXPECT_EQ(s.loginTime, "12:00");
  EXPECT_EQ(s.loginMinute, 12 * 60);
  EXPECT_EQ(s.timesOn, 1);
  EXPECT_EQ(s.lineHandle, -1);  // chosen apart, against the real descriptors
}

TEST(Door32, CommTypeZeroIsALocalLogon) {
  DropRecord s = Read(kTelnet, 1, "0");
  EXPECT_EQ(s.baudText, "LOCAL");
  EXPECT_EQ(s.commPort, 0);
  EXPECT_EQ(s.commPortText, "COM0:");
}

TEST(Door32, EmulationGivesAnsiForAllButAscii) {
  const std::pair<const char*, int16_t> cases[] = {
      {"0", 0}, {"1", -1}, {"2", -1}, {"3", -1}, {"4", -1}, {"", 0}, {"x", 0}};
  for (const auto& [line, ansi] : cases) {
    DropRecord s = Read(kTelnet, 10, line);
    EXPECT_EQ(s.ansi, ansi) << line;
    EXPECT_EQ(s.graphicsText, line);
  }
}

TEST(Door32, UserNumbersPastSixteenBits) {
  for (int32_t number : {32768, 40000, 100000, 2147483647})
    EXPECT_EQ(Read(kTelnet, 5, std::to_string(number)).userRecord, number);
  try {
    Read(kTelnet, 5, "2147483648");
    ADD_FAILURE() << "accepted";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, err::kOverflow);
    EXPECT_NE(std::string(e.what()).find("DOOR32.SYS line 5: user number 2147483648"),
              std::string::npos)
        << e.what();
  }
}

TEST(Door32, OddValuesOfTheOtherLines) {
  EXPECT_EQ(Read(kTelnet, 11, "0").node, 1);
  EXPECT_EQ(Read(kTelnet, 3, " ").baudText, "38400");
  EXPECT_EQ(Read(kTelnet, 6, "Cher").firstName, "");
  EXPECT_EQ(Read(kTelnet, 1, " 2 ").door32CommType, door32::kTelnet);  // CR or blanks around it
  EXPECT_EQ(Read(kTelnet, 2, "-1").door32Handle, -1);
}

TEST(Door32, LinesThatDecideTheConnectionAreNeverGuessed) {
  const std::tuple<int, const char*, int> cases[] = {
      {1, "", err::kTypeMismatch},        {1, "telnet", err::kTypeMismatch},
      {1, "2x", err::kTypeMismatch},      {1, "3", err::kIllegalFunctionCall},
      {1, "-1", err::kIllegalFunctionCall}, {2, "", err::kTypeMismatch},
      {2, "0x10", err::kTypeMismatch},    {2, "99999999999", err::kTypeMismatch},
      {9, "99999", err::kOverflow},
  };
  for (const auto& [line, text, error] : cases) {
    SCOPED_TRACE(std::to_string(line) + ": " + text);
    try {
      Read(kTelnet, line, text);
      ADD_FAILURE() << "accepted";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, error) << e.what();
    }
  }
}

// Descriptors of each kind the board may hand over, closed at the end.
class Door32LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets_), 0);
    ASSERT_EQ(pipe(pipe_), 0);
    unconnected_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(unconnected_, 0);
    closedFd_ = open("/dev/null", O_RDONLY);
    ASSERT_GE(closedFd_, 0);
    close(closedFd_);
  }
  void TearDown() override {
    for (int fd : {sockets_[0], sockets_[1], pipe_[0], pipe_[1], unconnected_}) close(fd);
  }
  DoorSession Chosen(int commType, int handle) {
    DoorSession s;
    s.door32CommType = static_cast<int16_t>(commType);
    s.door32Handle = handle;
    ChooseDoor32Line(s);
    return s;
  }
  int sockets_[2] = {-1, -1};
  int pipe_[2] = {-1, -1};
  int closedFd_ = -1;
  int unconnected_ = -1;
};

TEST_F(Door32LineTest, OpenSocketIsTheLineAnythingElseIsStdio) {
  struct Case {
    const char* what;
    int commType;
    int handle;
    int lineHandle;  // -1: none
    int16_t useFossil;
  };
  const Case cases[] = {
      {"open socket", door32::kTelnet, sockets_[1], sockets_[1], 0},
      {"handle 0", door32::kTelnet, 0, -1, 1},
      {"handle -1", door32::kTelnet, -1, -1, 1},
      {"a pipe", door32::kTelnet, pipe_[0], -1, 1},
      {"a closed descriptor", door32::kTelnet, closedFd_, -1, 1},
      {"serial on a socket", door32::kSerial, sockets_[1], -1, 1},
      {"local on a connected socket", door32::kLocal, sockets_[1], sockets_[1], 0},
      {"local on an unconnected socket", door32::kLocal, unconnected_, -1, 0},
      {"local on a pipe", door32::kLocal, pipe_[0], -1, 0},
      {"local, handle 0", door32::kLocal, 0, -1, 0},
      {"local, handle -1", door32::kLocal, -1, -1, 0},
  };
  for (const auto& c : cases) {
    DoorSession s = Chosen(c.commType, c.handle);
    EXPECT_EQ(s.lineHandle, c.lineHandle) << c.what;
    EXPECT_EQ(s.useFossil, c.useFossil) << c.what;
  }
  EXPECT_GE(fcntl(sockets_[1], F_GETFD), 0);  // still open: the board owns it
}

// WWIV's "DOOR32 (Socket)" chains on Linux: comm type 0, the caller's socket.
TEST_F(Door32LineTest, LocalLogonOnAConnectedSocketIsTheCaller) {
  DoorSession s;
  static_cast<DropRecord&>(s) = Read(kTelnet, 1, "0");
  s.door32Handle = sockets_[1];
  ChooseDoor32Line(s);
  EXPECT_EQ(s.lineHandle, sockets_[1]);
  EXPECT_EQ(s.door32CommType, door32::kTelnet);
  EXPECT_EQ(s.commPort, 1);
  EXPECT_EQ(s.commPortText, "COM1:");
  EXPECT_EQ(s.baudText, "38400");
  EXPECT_EQ(s.lockedBaudText, "38400");

  DoorSession local;
  static_cast<DropRecord&>(local) = Read(kTelnet, 1, "0");
  local.door32Handle = unconnected_;
  ChooseDoor32Line(local);
  EXPECT_EQ(local.lineHandle, -1);
  EXPECT_EQ(local.baudText, "LOCAL");
  EXPECT_EQ(local.commPort, 0);
}

// Through the file, as start-up reads it.
class Door32FileTest : public droptest::DropFileTest {};

TEST_F(Door32FileTest, BoardFilesReadWithEitherLineEnd) {
  const std::tuple<const char*, int16_t, const char*, const char*> cases[] = {
      {"d32-telnet.sys", door32::kTelnet, "John Smith", "38400"},
      {"d32-local.sys", door32::kLocal, "Sam Sysop", "LOCAL"},
  };
  for (const auto& [fixture, commType, name, baud] : cases) {
    SCOPED_TRACE(fixture);
    session.dropFilePath = Install(fixture, "DOOR32.SYS");
    session.useFossil = 0;
    ReadDropFileOrEnd(drop::kDoor32);
    EXPECT_EQ(session.dropType, drop::kDoor32);
    EXPECT_EQ(session.door32CommType, commType);
    EXPECT_EQ(session.userName, name);
    EXPECT_EQ(session.baudText, baud);
    // Handle 7 of the telnet file is no socket in this process: stdio.
    EXPECT_EQ(session.lineHandle, -1);
    EXPECT_EQ(session.useFossil, commType == door32::kTelnet ? 1 : 0);
  }
}

TEST_F(Door32FileTest, ShortFileIsInputPastEnd) {
  for (const char* text : {"", "2\r\n7\r\n38400\r\n", "2\n7\n1\nx\n1\nA B\nA\n10\n10\n1\n"}) {
    SCOPED_TRACE(text);
    droptest::WriteBytes(PathOf("DOOR32.SYS"), text);
    try {
      droptest::GetSysRecord(drop::kDoor32, droptest::In(PathOf("DOOR32.SYS")));
      ADD_FAILURE() << "accepted";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, err::kInputPastEnd);
      EXPECT_EQ(e.location, droploc::kDoor32);
    }
  }
}
}  // namespace
