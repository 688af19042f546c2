// The sysop console endpoint in process: requests, the one watcher, its key
// frames (F5 never passes, garbage ends the watch), and the endpoint file
// (a stale one replaced, a live one left alone, removed at close).
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/processstate.h"
#include "harness/harness.h"
#include "platform/console.h"
#include "platform/sysopconsole.h"

namespace {

int attachedCalls = 0, detachedCalls = 0;
std::string Describe() { return "1\tJOHN SMITH\tJohnny\tLondon\t3\t27\t5\tsocket"; }
void Attached() { ++attachedCalls; }
void Detached() { ++detachedCalls; }

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

// Reads what has come, waiting up to a second for the first byte; "" at EOF.
std::string ReadSome(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 1000) <= 0) return "<nothing>";
  char buf[8192];
  const ssize_t n = read(fd, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

class SysopConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    attachedCalls = detachedCalls = 0;
  }
  void TearDown() override {
    SysopConsoleClose();
    while (!LocalReadKey().empty()) {
    }
  }
  void Open(int node = 1) {
    std::string why;
    ASSERT_TRUE(SysopConsoleOpen(node, {Describe, Attached, Detached}, why)) << why;
  }
  // A client that has sent its request, served once by the door.
  int Client(char request, int node = 1) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = AddressOf("nodes/" + sysopconsole::EndpointName(node));
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(write(fd, &request, 1), 1);
    SysopConsoleService();
    return fd;
  }
  bool SendFrame(int fd, const std::string& frame) {
    EXPECT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    return SysopConsoleService();
  }
  harness::ScratchDirectory scratch;
};

TEST_F(SysopConsoleTest, AQueryGetsTheSessionLine) {
  Open();
  struct stat st{};
  ASSERT_EQ(stat("nodes", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  const int fd = Client(sysopconsole::kQuery);
  EXPECT_EQ(ReadSome(fd), Describe() + "\n");
  EXPECT_EQ(ReadSome(fd), "");  // and the door hangs up
  close(fd);
  EXPECT_EQ(attachedCalls, 0);
}

TEST_F(SysopConsoleTest, OneWatcherItsKeysAndTheRefusalOfASecond) {
  Open();
  const int watcher = Client(sysopconsole::kWatch);
  EXPECT_TRUE(SysopConsoleWatched());
  EXPECT_EQ(attachedCalls, 1);
  EXPECT_EQ(ReadSome(watcher).substr(0, 3), "OK\n");

  const int second = Client(sysopconsole::kWatch);
  EXPECT_EQ(ReadSome(second),
            "NO node 1 is already being watched from another console; one at a time\n");
  close(second);

  const std::string up = std::string("\x02\0", 2) + "\x48";
  EXPECT_TRUE(SendFrame(watcher, up + "\x01" "a"));
  EXPECT_EQ(LocalReadKey(), std::string("\0\x48", 2));
  EXPECT_EQ(LocalReadKey(), "a");
  // A frame in two pieces is one key.
  EXPECT_FALSE(SendFrame(watcher, "\x01"));
  EXPECT_TRUE(SendFrame(watcher, "b"));
  EXPECT_EQ(LocalReadKey(), "b");
  // F5 never reaches the door from here.
  EXPECT_FALSE(SendFrame(watcher, std::string("\x02\0\x3f", 3)));
  EXPECT_EQ(LocalReadKey(), "");
  // A length the exchange never uses ends the watch.
  EXPECT_FALSE(SendFrame(watcher, "\x09"));
  EXPECT_FALSE(SysopConsoleWatched());
  EXPECT_EQ(detachedCalls, 1);
  close(watcher);
}

// Each frame is taken by its length and kind: one character, or NUL and a
// scan code the door knows. Anything else, F5 in any frame, is dropped and
// the watch goes on.
TEST_F(SysopConsoleTest, FramesAreKeysExactlyOrNothing) {
  Open();
  const int watcher = Client(sysopconsole::kWatch);
  ASSERT_TRUE(SysopConsoleWatched());
  using namespace std::string_literals;
  const std::string dropped[] = {
      "\x02\0\x3f"s,          // F5
      "\x03\0\x3f\0"s,        // F5 and a byte more
      "\x03\0\x3f" "x"s,       // the same with a character
      "\x08\0\x3f\0\0\0\0\0\0"s,
      "\x01\0"s,              // NUL alone
      "\x02\0\x01"s,          // a scan code no key has
      "\x02" "ab"s,            // two characters in one frame
      "\x03\0\x48\x48"s,      // Up and a byte more
  };
  for (const std::string& frame : dropped) {
    SCOPED_TRACE(::testing::PrintToString(frame));
    EXPECT_FALSE(SendFrame(watcher, frame));
    EXPECT_EQ(LocalReadKey(), "");
    EXPECT_TRUE(SysopConsoleWatched());
  }
  EXPECT_TRUE(SendFrame(watcher, "\x02\0\x44"s "\x02\0\x2d"s "\x01\xdb"s));  // F10, Alt-X, a block
  EXPECT_EQ(LocalReadKey(), "\0\x44"s);
  EXPECT_EQ(LocalReadKey(), "\0\x2d"s);
  EXPECT_EQ(LocalReadKey(), "\xdb");
  close(watcher);
}

TEST_F(SysopConsoleTest, AWatcherThatHangsUpIsLetGo) {
  Open();
  const int watcher = Client(sysopconsole::kWatch);
  ASSERT_TRUE(SysopConsoleWatched());
  close(watcher);
  SysopConsoleService();
  EXPECT_FALSE(SysopConsoleWatched());
  EXPECT_EQ(detachedCalls, 1);
  const int next = Client(sysopconsole::kWatch);  // the node takes the next one
  EXPECT_TRUE(SysopConsoleWatched());
  close(next);
}

TEST_F(SysopConsoleTest, AStaleEndpointIsReplacedALiveOneLeftAlone) {
  ASSERT_EQ(mkdir("nodes", 0700), 0);
  const sockaddr_un stale = AddressOf("nodes/node1.sock");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&stale), sizeof stale), 0);
  close(fd);  // bound, never listening: what a killed door leaves
  Open(1);
  const int client = Client(sysopconsole::kQuery);
  EXPECT_EQ(ReadSome(client), Describe() + "\n");
  close(client);
  SysopConsoleClose();
  EXPECT_NE(access("nodes/node1.sock", F_OK), 0);

  const sockaddr_un live = AddressOf("nodes/node2.sock");
  fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&live), sizeof live), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  std::string why;
  EXPECT_FALSE(SysopConsoleOpen(2, {Describe, Attached, Detached}, why));
  EXPECT_EQ(why, "nodes/node2.sock is held by another live door on node 2");
  EXPECT_EQ(access("nodes/node2.sock", F_OK), 0);
  close(fd);
}

// Start-up asks for the endpoint at the next wait, so that its first bytes
// to the caller do not wait for it; a reason it cannot be made reaches the
// door there, and a session that ends before any wait makes none.
std::string failure;
void Failed(const std::string& why) { failure = why; }

TEST_F(SysopConsoleTest, AnOpenAtTheNextWaitWaitsForIt) {
  SysopConsoleOpenAtNextWait(1, {Describe, Attached, Detached}, Failed);
  EXPECT_FALSE(SysopConsoleOpened());
  EXPECT_NE(access("nodes/node1.sock", F_OK), 0);
  std::vector<pollfd> set;
  SysopConsolePollFds(set);  // what every wait asks first
  EXPECT_TRUE(SysopConsoleOpened());
  EXPECT_EQ(set.size(), 1u);
  EXPECT_EQ(access("nodes/node1.sock", F_OK), 0);
  const int fd = Client(sysopconsole::kQuery);
  EXPECT_EQ(ReadSome(fd), Describe() + "\n");
  close(fd);
  SysopConsoleClose();

  SysopConsoleOpenAtNextWait(2, {Describe, Attached, Detached}, Failed);
  SysopConsoleClose();
  set.clear();
  SysopConsolePollFds(set);
  EXPECT_FALSE(SysopConsoleOpened());
  EXPECT_TRUE(set.empty());

  ASSERT_EQ(mkdir("nodes/node3.sock", 0700), 0);  // nothing can be bound there
  failure.clear();
  SysopConsoleOpenAtNextWait(3, {Describe, Attached, Detached}, Failed);
  SysopConsolePollFds(set);
  EXPECT_FALSE(SysopConsoleOpened());
  EXPECT_NE(failure, "");
}

TEST_F(SysopConsoleTest, ADirectoryOpenToOthersIsMadePrivate) {
  ASSERT_EQ(mkdir("nodes", 0777), 0);
  ASSERT_EQ(chmod("nodes", 0777), 0);
  Open();
  struct stat st{};
  ASSERT_EQ(stat("nodes", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

}  // namespace
