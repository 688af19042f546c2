// The caller's line over a socket pair and a pty: bytes both ways, purge,
// carrier loss from a closed peer or a hang-up signal, raw mode and its
// restoration, and a serial device named by COMn.
#include "platform/line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/screen.h"

namespace {

constexpr int kKernelWaitMs = 5000;  // a pty hands bytes over asynchronously

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// Reads exactly n bytes from fd, waiting in poll() for the kernel.
std::string ReadExactly(int fd, size_t n) {
  std::string got;
  char buf[4096];
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kKernelWaitMs) <= 0) break;
    ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Reads n characters from the line, waiting in poll() on its descriptor.
std::string ReadFromLine(size_t n) {
  std::string got;
  while (got.size() < n) {
    if (SerialCharsWaiting() == 0) {
      pollfd p{SerialPollFd(), POLLIN, 0};
      if (poll(&p, 1, kKernelWaitMs) <= 0) break;
      if (SerialCharsWaiting() == 0) break;
    }
    got += static_cast<char>(SerialReadChar());
  }
  return got;
}

bool WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, kKernelWaitMs) > 0;
}

// Runs body in a child process (for fd 0/1 and signal dispositions) and
// gives its exit code: 0 is success, others say which check failed.
int InChild(int (*body)(const std::string&), const std::string& arg) {
  pid_t pid = fork();
  if (pid == 0) _exit(body(arg));
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    SerialAttach(fds_[0], fds_[0]);
  }
  void TearDown() override {
    SerialClose();
    ClearCarrierLostEvent();
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int peer() const { return fds_[1]; }
  void ClosePeer() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(SocketLineTest, BytesGoBothWaysUntranslated) {
  const std::string bytes = AllBytes() + "\r\n\n\r";
  SerialSend(bytes);
  SerialFlush();
  EXPECT_EQ(ReadExactly(peer(), bytes.size()), bytes);
  ASSERT_EQ(write(peer(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ReadFromLine(bytes.size()), bytes);
  EXPECT_FALSE(CarrierLostEventPending());
  EXPECT_EQ(SerialCarrierLost(), 0);
}

TEST_F(SocketLineTest, ReadWithNothingWaitingReturnsZeroAtOnce) {
  EXPECT_EQ(SerialReadChar(), 0);
  EXPECT_EQ(SerialCharsWaiting(), 0);
  EXPECT_EQ(SerialCarrierLost(), 0);
  EXPECT_FALSE(CarrierLostEventPending());
}

TEST_F(SocketLineTest, PurgeDropsBufferedAndKernelInput) {
  ASSERT_EQ(write(peer(), "abc", 3), 3);
  EXPECT_EQ(SerialCharsWaiting(), 3);  // now in the line's own buffer
  ASSERT_EQ(write(peer(), "def", 3), 3);  // still in the kernel
  SerialPurgeInput();
  EXPECT_EQ(SerialReadChar(), 0);
  ASSERT_EQ(write(peer(), "g", 1), 1);
  EXPECT_EQ(SerialReadChar(), 'g');
  EXPECT_EQ(SerialCarrierLost(), 0);
}

// A wait that saw the line readable hands its next look the key (or the
// end) without asking poll() again; the line says when that look took all
// there was, which is when the input loop may go straight to its next wait.
TEST_F(SocketLineTest, AWaitThatSawTheLineLeavesTheKeyToTheRead) {
  int fd = SerialPollFd();
  ASSERT_EQ(write(peer(), "k", 1), 1);
  ASSERT_EQ(ClockWaitReadable(&fd, 1, kKernelWaitMs), 1);
  EXPECT_EQ(SerialReadChar(), 'k');
  EXPECT_TRUE(SerialInputDrained());

  ASSERT_EQ(write(peer(), "ab", 2), 2);
  ASSERT_EQ(ClockWaitReadable(&fd, 1, kKernelWaitMs), 1);
  EXPECT_EQ(SerialReadChar(), 'a');
  EXPECT_FALSE(SerialInputDrained());  // "b" is still to come
  EXPECT_EQ(SerialReadChar(), 'b');
  EXPECT_TRUE(SerialInputDrained());
  EXPECT_EQ(SerialReadChar(), 0);
  EXPECT_TRUE(SerialInputDrained());

  ClosePeer();
  ASSERT_EQ(ClockWaitReadable(&fd, 1, kKernelWaitMs), 1);
  EXPECT_EQ(SerialCharsWaiting(), 0);
  EXPECT_TRUE(CarrierLostEventPending());
}

TEST_F(SocketLineTest, ClosedPeerIsCarrierLoss) {
  ClosePeer();
  EXPECT_EQ(SerialReadChar(), 0);
  EXPECT_FALSE(CarrierLostEventPending());  // reading alone raises nothing
  EXPECT_EQ(SerialCharsWaiting(), 0);
  EXPECT_TRUE(CarrierLostEventPending());
  EXPECT_NE(SerialCarrierLost(), 0);
  ClearCarrierLostEvent();
  EXPECT_FALSE(CarrierLostEventPending());
  EXPECT_NE(SerialCarrierLost(), 0);  // the state stays; only the notice is taken
}

TEST_F(SocketLineTest, SendAfterPeerClosedStopsWithoutSigpipe) {
  ClosePeer();
  SerialSend(std::string(100000, 'x'));  // SIGPIPE would end the test here
  SerialFlush();
  EXPECT_TRUE(CarrierLostEventPending());
  EXPECT_NE(SerialCarrierLost(), 0);
}

TEST_F(SocketLineTest, LargeSendArrivesWhole) {
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 256);
  std::string got;
  std::thread reader([&] { got = ReadExactly(peer(), big.size()); });
  SerialSend(big);
  reader.join();
  EXPECT_TRUE(got == big) << got.size() << " bytes arrived";
  EXPECT_FALSE(CarrierLostEventPending());
}

TEST_F(SocketLineTest, SentBytesReachTheCallerScreenModel) {
  SerialSend("\x1b[2J\x1b[1;1HHello\x1b[3;5H\x01");
  SerialFlush();
  EXPECT_EQ(CallerScreen().RowText(1).substr(0, 6), "Hello ");
  EXPECT_EQ(CallerScreen().at(3, 5).ch, 1);
  ReadExactly(peer(), 22);
  // Sent but not yet written counts too (the map walks read it between
  // sends), and is taken once, not again when it is written.
  SerialSend("\x1b[1;1HW");
  EXPECT_EQ(CallerScreen().RowText(1).substr(0, 6), "Wello ");
  SerialSend("o");
  EXPECT_EQ(CallerScreen().RowText(1).substr(0, 6), "Wollo ");
  SerialFlush();
  EXPECT_EQ(CallerScreen().RowText(1).substr(0, 6), "Wollo ");
  EXPECT_EQ(CallerScreen().col, 3);
  EXPECT_EQ(ReadExactly(peer(), 8), "\x1b[1;1HWo");
  char extra;
  EXPECT_EQ(recv(peer(), &extra, 1, MSG_DONTWAIT), -1) << "sent twice";
}

TEST_F(SocketLineTest, CloseGivesTheDescriptorsBackAsTheyWere) {
  EXPECT_TRUE(SerialIsOpen());
  EXPECT_EQ(SerialPollFd(), fds_[0]);
  SerialClose();
  EXPECT_FALSE(SerialIsOpen());
  EXPECT_EQ(SerialPollFd(), -1);
  int flags = fcntl(fds_[0], F_GETFL);
  ASSERT_GE(flags, 0);  // still open
  EXPECT_FALSE(flags & O_NONBLOCK);
  // A closed line takes nothing and gives nothing.
  SerialSend("lost");
  SerialFlush();
  ASSERT_EQ(write(peer(), "k", 1), 1);
  EXPECT_EQ(SerialReadChar(), 0);
  EXPECT_EQ(SerialCharsWaiting(), 0);
  EXPECT_FALSE(CarrierLostEventPending());
  char c;
  EXPECT_EQ(recv(peer(), &c, 1, MSG_DONTWAIT), -1);
}

int HangupSignalBody(const std::string& signalNumber) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 1;
  SerialAttach(fds[0], fds[0]);
  SerialInstallSignalHandlers();
  if (SerialCarrierLost() != 0 || CarrierLostEventPending()) return 2;
  raise(std::atoi(signalNumber.c_str()));  // the process lives on
  if (!CarrierLostEventPending()) return 3;
  if (SerialCarrierLost() == 0) return 4;
  SerialSend("after the hang-up");
  SerialFlush();
  char c;
  if (recv(fds[1], &c, 1, MSG_DONTWAIT) != -1) return 5;  // nothing went out
  return 0;
}

TEST(LineSignalTest, HangupAndTerminateSignalsAreCarrierLoss) {
  for (int sig : {SIGHUP, SIGTERM})
    EXPECT_EQ(InChild(HangupSignalBody, std::to_string(sig)), 0) << "signal " << sig;
}

class PtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slavePath_ = ptsname(master_);
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    SerialClose();
    ClearCarrierLostEvent();
    unsetenv("COM1");
    unsetenv("COM2");
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  int master_ = -1, slave_ = -1;
  std::string slavePath_;
};

TEST_F(PtyLineTest, RawTerminalPassesEveryByte) {
  SerialAttach(slave_, slave_);
  termios t = Settings();
  EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | ISTRIP));
  const std::string bytes = AllBytes() + "\n\r";
  SerialSend(bytes);
  SerialFlush();
  EXPECT_EQ(ReadExactly(master_, bytes.size()), bytes);
  ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ReadFromLine(bytes.size()), bytes);
  // Echoed input would reach the master before this mark.
  SerialSend("!");
  SerialFlush();
  EXPECT_EQ(ReadExactly(master_, 1), "!");
}

TEST_F(PtyLineTest, ClosedMasterIsCarrierLoss) {
  SerialAttach(slave_, slave_);
  close(master_);
  master_ = -1;
  ASSERT_TRUE(WaitFor(slave_, POLLIN));
  EXPECT_EQ(SerialCharsWaiting(), 0);
  EXPECT_TRUE(CarrierLostEventPending());
  EXPECT_NE(SerialCarrierLost(), 0);
  SerialSend("bye");  // must end, not wait
  SerialFlush();
  SerialClose();
}

int FossilStdioBody(const std::string& slavePath) {
  int fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0 || dup2(fd, 0) < 0 || dup2(fd, 1) < 0) return 1;
  termios before{};
  tcgetattr(0, &before);
  if (!(before.c_lflag & ECHO)) return 2;
  int16_t inout = 0;
  SerialOpen(2, inout, 0, 0, 0, 3, 1);
  if (inout != 6484 || !SerialIsOpen() || SerialPollFd() != 0) return 3;
  termios raw{};
  tcgetattr(0, &raw);
  if (raw.c_lflag & (ECHO | ICANON) || raw.c_oflag & OPOST) return 4;
  if (!(fcntl(0, F_GETFL) & O_NONBLOCK)) return 5;
  SerialClose();
  termios after{};
  tcgetattr(0, &after);
  if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag ||
      after.c_oflag != before.c_oflag)
    return 6;
  if (fcntl(0, F_GETFL) & O_NONBLOCK) return 7;
  if (fcntl(1, F_GETFD) < 0) return 8;  // never closed
  return 0;
}

TEST_F(PtyLineTest, FossilTakesStdioRawAndRestoresIt) {
  EXPECT_EQ(InChild(FossilStdioBody, slavePath_), 0);
}

int FossilWithoutStdioBody(const std::string&) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0 || dup2(null, 0) < 0) return 1;
  int16_t inout = 99;
  SerialOpen(1, inout, 0, 0, 0, 3, 1);
  if (inout != 0) return 2;
  if (SerialIsOpen()) return 3;
  close(1);
  inout = 99;
  SerialOpen(1, inout, 0, 0, 0, 3, 1);
  return inout == 0 && !SerialIsOpen() ? 0 : 4;
}

TEST(LineFossilTest, NoFossilAnswerWithoutAUsableStdio) {
  EXPECT_EQ(InChild(FossilWithoutStdioBody, ""), 0);
}

TEST_F(PtyLineTest, UartPortIsTheDeviceNamedByComN) {
  termios t = Settings();
  t.c_cflag |= HUPCL;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
  termios before = Settings();
  setenv("COM1", slavePath_.c_str(), 1);
  int16_t irq = 4;
  SerialOpen(1, irq, 0, 0, 0, 3, 0);
  ASSERT_TRUE(SerialIsOpen());
  termios open = Settings();
  EXPECT_FALSE(open.c_cflag & HUPCL);
  EXPECT_TRUE(open.c_iflag & IXON);
  EXPECT_TRUE(open.c_iflag & IXOFF);
  EXPECT_TRUE(open.c_cflag & CRTSCTS);
  EXPECT_FALSE(open.c_lflag & (ECHO | ICANON));
  EXPECT_EQ(open.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(cfgetospeed(&open), cfgetospeed(&before));  // speed 0 keeps the line's
  SerialSend("ATH\xb0");
  SerialFlush();
  EXPECT_EQ(ReadExactly(master_, 4), "ATH\xb0");
  ASSERT_EQ(write(master_, "\x13k", 2), 2);  // an XOFF/XON byte is flow control
  ASSERT_TRUE(WaitFor(SerialPollFd(), POLLIN));
  EXPECT_EQ(SerialReadChar(), 'k');
  ASSERT_EQ(write(master_, "\x11", 1), 1);
  SerialClose();
  termios after = Settings();
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~HUPCL);  // closing never hangs up
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(PtyLineTest, MissingDeviceIsDeviceUnavailable) {
  setenv("COM2", "/nonexistent/ttyUSB9", 1);
  ErrorLocation at(7);
  int16_t irq = 0;
  const int ports[] = {2, 0};
  for (int port : ports) {
    try {
      SerialOpen(port, irq, 0, 0, 0, 3, 0);
      ADD_FAILURE() << "port " << port << " opened";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, 68);
      EXPECT_EQ(e.location, 7);
    }
    EXPECT_FALSE(SerialIsOpen());
  }
  char tmpl[] = "/tmp/mrw-line-XXXXXX";
  int file = mkstemp(tmpl);
  ASSERT_GE(file, 0);
  setenv("COM2", tmpl, 1);  // not a terminal
  EXPECT_THROW(SerialOpen(2, irq, 0, 0, 0, 3, 0), DoorError);
  EXPECT_FALSE(SerialIsOpen());
  close(file);
  unlink(tmpl);
}

}  // namespace

namespace {
// A screen's many sends reach the caller as one write, made before the
// door next waits; a packet socket shows each write on its own.
TEST(LineBatching, SendsGoOutAsOneWriteAtTheNextWait) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  SerialAttach(fds[0], fds[0]);
  SerialSend("\x1b[1;1fWelcome");
  SerialSend(" to London.");
  char buf[256];
  EXPECT_EQ(recv(fds[1], buf, sizeof buf, MSG_DONTWAIT), -1);  // nothing yet
  ClockWaitReadable(nullptr, 0, 0);
  ssize_t n = recv(fds[1], buf, sizeof buf, MSG_DONTWAIT);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, n), "\x1b[1;1fWelcome to London.");
  EXPECT_EQ(recv(fds[1], buf, sizeof buf, MSG_DONTWAIT), -1);  // and in one piece
  SerialSend("bye");
  SerialClose();  // closing writes what is left
  n = recv(fds[1], buf, sizeof buf, MSG_DONTWAIT);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "bye");
  close(fds[0]);
  close(fds[1]);
}
}  // namespace

namespace {
// The last output has left the line when the drain returns: a caller that
// reads slowly has it all by then, on a socket and on a pipe alike.
TEST(LineDrain, ReturnsOnceTheCallerHasReadEverything) {
  for (bool socket : {true, false}) {
    SCOPED_TRACE(socket ? "socket" : "pipe");
    int in[2], out[2];
    if (socket) {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, in), 0);
      out[0] = in[1];
      out[1] = in[0];
    } else {
      ASSERT_EQ(pipe(in), 0);
      ASSERT_EQ(pipe(out), 0);
    }
    SerialAttach(in[0], out[1]);
    const std::string bytes(32768, 'x');
    std::atomic<size_t> received{0};
    std::thread caller([&] {
      char buf[512];
      while (received < bytes.size()) {
        poll(nullptr, 0, 1);  // a slow reader
        if (!WaitFor(out[0], POLLIN)) break;
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        received += static_cast<size_t>(n);
      }
    });
    SerialSend(bytes);
    SerialDrain(kKernelWaitMs);
    EXPECT_EQ(received.load(), bytes.size());
    caller.join();
    EXPECT_EQ(SerialCarrierLost(), 0);
    SerialClose();
    close(in[0]);
    close(in[1]);
    if (!socket) {
      close(out[0]);
      close(out[1]);
    }
  }
}
}  // namespace
