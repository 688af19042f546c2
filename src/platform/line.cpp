// The caller's line: standard input/output handed over by the BBS, a serial
// device, or descriptors attached by a test. Descriptors are non-blocking
// while the line is open and get their flags and terminal settings back at
// close; nothing here ever hangs up the caller or closes fd 0/1.
#include "platform/line.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/callerglyphs.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/screen.h"

namespace {

constexpr size_t kInputBufferSize = 4096;
// A send that moves nothing for this long is a dead line, not flow control.
constexpr int64_t kSendStallMs = 120000;
// Poll slices while a send waits, so that a DCD drop is noticed.
constexpr int kSendPollMs = 1000;
constexpr int kPurgeReads = 64;
// Output is gathered and written in one go before the door next waits (or
// once this much is waiting): a screen is one write, not a hundred.
constexpr size_t kOutputBatch = 16384;
// While the door waits for its last output to leave: how often the queue is
// asked, and how long a pty's other side gets after the last write.
constexpr int kDrainPollMs = 10;
constexpr int64_t kPtyReadGraceMs = 1000;

// A terminal whose settings we changed and give back at close.
struct SavedTerminal {
  int fd = -1;
  termios settings{};
};

struct Line {
  bool open = false;
  int inFd = -1, outFd = -1;
  bool ownsDevice = false;  // a device we opened ourselves (UART mode)
  bool outIsSocket = false;
  bool outIsPty = false;
  int savedInFlags = -1, savedOutFlags = -1;
  SavedTerminal terminals[2];
  bool carrierDown = false;
  bool noModemLines = false;  // TIOCMGET failed once (a pty, a socket): never ask again
  bool inIsTerminal = false;  // asked once: a descriptor stays what it is while open
  size_t head = 0, tail = 0;  // what of lineInput is read ahead
  // A wait has just seen the line readable: the next look reads at once.
  bool readable = false;
  // The last look took all the kernel held (a short read, or nothing there).
  bool drained = false;
  std::string output;  // sent but not yet written
  int64_t lastWriteMs = 0;
  size_t copied = 0;  // how much of output the caller's copy has been given
};
Line state;
// Outside the Line: a new line (state = Line{}) then clears a few fields on
// the stack, not 4 KiB.
char lineInput[kInputBufferSize];

volatile sig_atomic_t hangupSignal = 0;
volatile sig_atomic_t carrierEvent = 0;

void OnHangupSignal(int) {
  hangupSignal = 1;
  carrierEvent = 1;
}

void BlockHangUps(bool block) {
  sigset_t hangUps;
  sigemptyset(&hangUps);
  sigaddset(&hangUps, SIGHUP);
  sigaddset(&hangUps, SIGTERM);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &hangUps, nullptr);
}

// Read back only by the map walks: rendered when read (see DeferredScreen).
DeferredScreen& CallerCopy() {
  static DeferredScreen screen;
  return screen;
}

// The copy takes what was sent in one piece when it is written or read,
// rather than in the many small pieces the display engine sends.
void CopyOutput() {
  CallerCopy().Feed(std::string_view(state.output).substr(state.copied));
  state.copied = state.output.size();
}

void MakeRaw(termios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8 | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// Raw mode on a terminal descriptor whose settings were read, remembering them.
void SaveAndMakeRaw(SavedTerminal& slot, int fd, const termios& settings) {
  slot.fd = fd;
  slot.settings = settings;
  termios t = settings;
  MakeRaw(t);
  tcsetattr(fd, TCSANOW, &t);
}

void RestoreTerminal(SavedTerminal& slot) {
  if (slot.fd < 0) return;
  termios t = slot.settings;
  t.c_cflag &= ~HUPCL;  // the BBS still owns the call after the door
  tcsetattr(slot.fd, TCSANOW, &t);
  slot = SavedTerminal{};
}

// flags: the descriptor's flags as just read.
void MakeNonBlocking(int fd, int flags, int& saved) {
  saved = flags;
  if (saved >= 0 && !(saved & O_NONBLOCK)) fcntl(fd, F_SETFL, saved | O_NONBLOCK);
}

void RestoreFlags(int fd, int& saved) {
  if (fd >= 0 && saved >= 0) fcntl(fd, F_SETFL, saved);
  saved = -1;
}

// A pty's slave side: Unix98 (majors 136-143) or an old BSD one (3).
bool IsPtySlave(const struct stat& st) {
  if (!S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return (m >= 136 && m <= 143) || m == 3;
}

bool IsPtySlave(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && IsPtySlave(st);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

// What the line needs to know of a descriptor, each asked of the kernel once.
struct Descriptor {
  int flags = -1;  // F_GETFL; -1 when the descriptor is not open
  struct stat status {};
  bool statusKnown = false;
  bool terminal = false;
  termios settings{};  // a terminal's, as it was handed over
};

// sameAs: a descriptor already examined; when this one is the same file,
// its terminal settings are not asked for again.
Descriptor Examine(int fd, const Descriptor* sameAs = nullptr) {
  Descriptor d;
  d.flags = fcntl(fd, F_GETFL);
  if (d.flags < 0) return d;
  d.statusKnown = fstat(fd, &d.status) == 0;
  if (d.statusKnown && (S_ISSOCK(d.status.st_mode) || S_ISFIFO(d.status.st_mode))) return d;
  if (sameAs != nullptr && sameAs->statusKnown && d.statusKnown &&
      SameFile(sameAs->status, d.status)) {
    d.terminal = sameAs->terminal;
    d.settings = sameAs->settings;
    return d;
  }
  d.terminal = tcgetattr(fd, &d.settings) == 0;
  return d;
}

// A new line starts with its own carrier: a loss noticed on an earlier line
// is not this one's. A hang-up signal stays, and is noticed again.
void ForgetEarlierCarrier() {
  if (!hangupSignal) carrierEvent = 0;
}

// Takes descriptors someone else owns as the line; terminals go raw.
void UseDescriptors(int inFd, int outFd, const Descriptor& in, const Descriptor& out) {
  state = Line{};
  ForgetEarlierCarrier();
  state.inFd = inFd;
  state.outFd = outFd;
  state.outIsSocket = out.statusKnown && S_ISSOCK(out.status.st_mode);
  state.outIsPty = out.statusKnown && IsPtySlave(out.status);
  state.inIsTerminal = in.terminal;
  // A pty has no modem lines; anything but a terminal has none to ask.
  state.noModemLines = !in.terminal || (in.statusKnown && IsPtySlave(in.status));
  if (in.terminal) SaveAndMakeRaw(state.terminals[0], inFd, in.settings);
  const bool sameFile = in.statusKnown && out.statusKnown && SameFile(in.status, out.status);
  if (outFd != inFd && out.terminal && !sameFile)
    SaveAndMakeRaw(state.terminals[1], outFd, out.settings);
  MakeNonBlocking(inFd, in.flags, state.savedInFlags);
  // Asked again: two numbers of one open file share their flags.
  if (outFd != inFd) MakeNonBlocking(outFd, fcntl(outFd, F_GETFL), state.savedOutFlags);
  state.open = true;
}

void DropCarrier() { state.carrierDown = true; }

// Data carrier detect, for a terminal that has modem lines and is told to
// watch them (CLOCAL off). A pty has no modem lines: TIOCMGET fails there.
bool DcdDown(int fd) {
  if (state.noModemLines) return false;
  termios t;
  if (tcgetattr(fd, &t) != 0) {
    state.noModemLines = true;  // not a terminal at all
    return false;
  }
  if (t.c_cflag & CLOCAL) return false;
  int status = 0;
  if (ioctl(fd, TIOCMGET, &status) != 0) {
    state.noModemLines = true;
    return false;
  }
  return !(status & TIOCM_CAR);
}

// Moves what the kernel holds into our buffer, without waiting, and notes
// an end of the input (EOF, EIO, reset, hang-up) as carrier loss.
// The read goes without a poll() first only right after a wait saw the line
// readable (a key, an end or an error is there, so it cannot block even if
// someone sharing the descriptor made it blocking).
void FillInput() {
  if (!state.open || state.carrierDown) return;
  if (state.head == state.tail) state.head = state.tail = 0;
  state.drained = false;
  while (state.tail < kInputBufferSize) {
    if (!state.readable) {
      pollfd p{state.inFd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) {
        state.drained = true;
        return;
      }
      if (!(p.revents & POLLIN)) {
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) DropCarrier();
        return;
      }
    }
    state.readable = false;
    const size_t room = kInputBufferSize - state.tail;
    ssize_t n = read(state.inFd, lineInput + state.tail, room);
    if (n > 0) {
      state.tail += static_cast<size_t>(n);
      // A read shorter than the room took all there was: asking again at
      // once would only cost a key's echo another system call.
      if (static_cast<size_t>(n) < room) {
        state.drained = true;
        return;
      }
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      DropCarrier();  // EOF, EIO, ECONNRESET, ...
      return;
    } else {
      state.drained = errno != EINTR;
      return;
    }
  }
}

// Whether carrier is down, looking at everything but unread input.
bool CarrierDownNow() {
  if (hangupSignal) DropCarrier();
  if (state.open && !state.carrierDown && DcdDown(state.inFd)) DropCarrier();
  return state.carrierDown;
}

bool CarrierDownRaising() {
  if (!CarrierDownNow()) return false;
  carrierEvent = 1;
  return true;
}

ssize_t WriteSome(const char* data, size_t len) {
  if (state.outIsSocket) return send(state.outFd, data, len, MSG_NOSIGNAL);
  return write(state.outFd, data, len);
}

// Bytes written that the other side has not taken yet; -1 when the line
// cannot tell. A socket's figure is the memory its queue holds, not bytes,
// but it is 0 exactly when the queue is empty.
int UnsentBytes() {
  int n = 0;
  if (state.outIsPty) return -1;
  if (state.outIsSocket) return ioctl(state.outFd, SIOCOUTQ, &n) == 0 ? n : -1;
  struct stat st;
  if (fstat(state.outFd, &st) != 0) return -1;
  if (S_ISFIFO(st.st_mode)) return ioctl(state.outFd, FIONREAD, &n) == 0 ? n : -1;
  if (isatty(state.outFd)) return ioctl(state.outFd, TIOCOUTQ, &n) == 0 ? n : -1;
  return -1;
}

// Waits in poll() until the line takes more output; false when it never will.
bool WaitWritable(int64_t lastProgressMs) {
  for (;;) {
    if (CarrierDownNow()) return false;
    if (ClockSteadyMs() - lastProgressMs > kSendStallMs) {
      DropCarrier();
      return false;
    }
    pollfd p{state.outFd, POLLOUT, 0};
    int r = poll(&p, 1, kSendPollMs);
    if (r < 0 && errno != EINTR) {
      DropCarrier();
      return false;
    }
    if (r <= 0) continue;
    if (p.revents & POLLOUT) return true;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      DropCarrier();
      return false;
    }
  }
}

const char* DevicePath(int port, std::string& buf) {
  std::string name = "COM" + std::to_string(port);
  if (const char* env = std::getenv(name.c_str()); env != nullptr && *env != '\0') return env;
  buf = "/dev/ttyS" + std::to_string(port - 1);
  return buf.c_str();
}

speed_t SpeedCode(int32_t speed) {
  switch (speed) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;  // an unknown speed keeps the line's own
  }
}

// The device's own settings kept where speed is 0 (the BBS set the line);
// otherwise speed, data bits and parity as asked. The line stays 8-bit raw.
void SetUpDevice(int fd, const char* path, int dataBits, int parity, int32_t speed, int flow) {
  termios t;
  if (tcgetattr(fd, &t) != 0) {
    int e = errno;
    close(fd);
    RaiseError(err::kDeviceUnavailable,
               std::string("Device unavailable: ") + path + ": " + std::strerror(e));
  }
  state.terminals[0] = {fd, t};
  tcflag_t keptSize = t.c_cflag & (CSIZE | PARENB | PARODD);
  MakeRaw(t);
  if (speed == 0) {
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD)) | keptSize;
  } else {
    if (speed_t code = SpeedCode(speed); code != B0) {
      cfsetispeed(&t, code);
      cfsetospeed(&t, code);
    }
    t.c_cflag = (t.c_cflag & ~CSIZE) | (dataBits == 8 ? CS8 : CS7);
    if (parity == 1) t.c_cflag |= PARENB | PARODD;
    if (parity == 2) t.c_cflag |= PARENB;
  }
  t.c_cflag &= ~(HUPCL | CRTSCTS);
  t.c_iflag &= ~(IXON | IXOFF);
  if (flow & 1) t.c_iflag |= IXON | IXOFF;
  if (flow & 2) t.c_cflag |= CRTSCTS;
  tcsetattr(fd, TCSANOW, &t);
}

void OpenDevice(int port, int dataBits, int parity, int32_t speed, int flow) {
  std::string buf;
  const char* path = port >= 1 ? DevicePath(port, buf) : "(no port)";
  int fd = port >= 1 ? open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    RaiseError(err::kDeviceUnavailable, std::string("Device unavailable: ") + path + ": " +
                                            std::strerror(port >= 1 ? errno : ENODEV));
  }
  state = Line{};
  ForgetEarlierCarrier();
  state.inFd = state.outFd = fd;  // opened non-blocking, and closed again at the end
  state.ownsDevice = true;
  SetUpDevice(fd, path, dataBits, parity, speed, flow);
  state.inIsTerminal = true;  // SetUpDevice raises for anything but a terminal
  state.outIsPty = IsPtySlave(fd);
  state.open = true;
}

// fd 0 readable and fd 1 writable, each a socket, pipe, FIFO or terminal.
bool UsableStdio(const Descriptor& d, int accessWanted) {
  if (d.flags < 0 || !d.statusKnown) return false;
  int mode = d.flags & O_ACCMODE;
  if (mode != O_RDWR && mode != accessWanted) return false;
  return S_ISSOCK(d.status.st_mode) || S_ISFIFO(d.status.st_mode) || d.terminal;
}

}  // namespace

std::string SerialDevicePath(int port) {
  std::string buf;
  return DevicePath(port, buf);
}

bool SerialStdioUsable() {
  const Descriptor in = Examine(0);
  return UsableStdio(in, O_RDONLY) && UsableStdio(Examine(1, &in), O_WRONLY);
}

void SerialOpen(int port, int16_t& inout, int dataBits, int parity, int32_t speed, int flow,
                int fossil) {
  if (state.open) SerialClose();
  if (fossil == 1) {
    const Descriptor in = Examine(0);
    bool usable = UsableStdio(in, O_RDONLY);
    const Descriptor out = usable ? Examine(1, &in) : Descriptor{};
    usable = usable && UsableStdio(out, O_WRONLY);
    inout = usable ? line::kFossilSignature : 0;
    if (usable) UseDescriptors(0, 1, in, out);
    return;
  }
  OpenDevice(port, dataBits, parity, speed, flow);  // the IRQ in inout means nothing here
}

void SerialClose() {
  if (!state.open) return;
  SerialFlush();
  RestoreTerminal(state.terminals[1]);
  RestoreTerminal(state.terminals[0]);
  if (state.outFd != state.inFd) RestoreFlags(state.outFd, state.savedOutFlags);
  RestoreFlags(state.inFd, state.savedInFlags);
  if (state.ownsDevice) close(state.inFd);
  state.open = false;
  state.inFd = state.outFd = -1;
  state.head = state.tail = 0;
}

void SerialPurgeInput() {
  state.head = state.tail = 0;
  if (!state.open) return;
  if (state.inIsTerminal) {
    tcflush(state.inFd, TCIFLUSH);
    state.readable = state.drained = false;
    return;
  }
  // A socket or pipe has no flush: read what is there, a bounded number of times.
  for (int i = 0; i < kPurgeReads && !state.carrierDown; ++i) {
    FillInput();
    if (state.tail == 0) break;
    state.head = state.tail = 0;
  }
}

int SerialCharsWaiting() {
  if (!state.open) return 0;
  FillInput();
  if (CarrierDownRaising()) return 0;
  return static_cast<int>(state.tail - state.head);
}

int SerialReadChar() {
  if (!state.open) return 0;
  if (state.head == state.tail) FillInput();
  if (state.head == state.tail) return 0;
  return static_cast<unsigned char>(lineInput[state.head++]);
}

int SerialCharsBuffered() { return state.open ? static_cast<int>(state.tail - state.head) : 0; }

void SerialSawReadable(int fd) {
  if (state.open && fd == state.inFd && !state.carrierDown) state.readable = true;
}

bool SerialInputDrained() { return state.open && state.drained && state.head == state.tail; }

int SerialCarrierLost() {
  if (!state.open) return hangupSignal ? 1 : 0;
  FillInput();
  return CarrierDownNow() ? 1 : 0;
}

void SerialSend(std::string_view bytes) {
  if (!state.open) return;
  if (state.carrierDown || hangupSignal) {
    CarrierDownRaising();
    return;
  }
  state.output.append(bytes);
  if (state.output.size() >= kOutputBatch) SerialFlush();
}

void SerialFlush() {
  if (!state.open || state.output.empty()) return;
  CopyOutput();
  // The copy keeps CP437; only the line's bytes are the caller terminal's.
  const std::string& out = ForCallersTerminal(state.output);
  size_t done = 0;
  int64_t lastProgress = ClockSteadyMs();
  while (done < out.size()) {
    if (CarrierDownRaising()) break;
    ssize_t n = WriteSome(out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = state.lastWriteMs = ClockSteadyMs();
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!WaitWritable(lastProgress)) continue;  // the loop's carrier check stops it
    } else {
      DropCarrier();  // EPIPE, ECONNRESET, EIO, ...
    }
  }
  state.output.clear();  // what a lost line did not take is lost with it
  state.copied = 0;
}

void SerialDrain(int timeoutMs) {
  if (!state.open) return;
  SerialFlush();
  const int64_t deadline = ClockSteadyMs() + ClockRealMs(timeoutMs);
  for (;;) {
    if (CarrierDownNow()) return;
    const int unsent = UnsentBytes();
    if (unsent == 0 || (unsent < 0 && !state.outIsPty)) return;
    const int64_t until =
        unsent < 0 ? std::min(deadline, state.lastWriteMs + kPtyReadGraceMs) : deadline;
    const int64_t now = ClockSteadyMs();
    if (now >= until) return;
    // Asks for nothing but a hang-up or an error of the line.
    pollfd p{state.outFd, 0, 0};
    const int64_t slice = unsent < 0 ? until - now : std::min<int64_t>(kDrainPollMs, until - now);
    const int r = poll(&p, 1, static_cast<int>(slice));
    if (r < 0 && errno != EINTR) return;
    if (r > 0) {
      DropCarrier();
      return;
    }
  }
}

bool SerialIsOpen() { return state.open; }

int SerialPollFd() { return state.open ? state.inFd : -1; }

int SerialOutFd() { return state.open ? state.outFd : -1; }

bool SameOpenFile(int a, int b) {
  struct stat sa, sb;
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return SameFile(sa, sb);
}

bool SerialIsOnFd(int fd) {
  return state.open && (SameOpenFile(fd, state.inFd) || SameOpenFile(fd, state.outFd));
}

void SerialAttach(int inFd, int outFd) {
  if (state.open) SerialClose();
  const Descriptor in = Examine(inFd);
  UseDescriptors(inFd, outFd, in, outFd == inFd ? in : Examine(outFd, &in));
}

bool CarrierLostEventPending() { return carrierEvent != 0; }

void ClearCarrierLostEvent() { carrierEvent = 0; }

bool HangUpSignalPending() { return hangupSignal != 0; }

void SerialInstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnHangupSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a wait in poll() ends at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sa, nullptr);
  // A board may start the door with them blocked, which would hide a hang-up.
  BlockHangUps(false);
}

void SerialEndOfCall() {
  // Blocked, not only ignored: a traced process still stops for an ignored signal.
  signal(SIGHUP, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  BlockHangUps(true);
  // What exit would do a moment later: a session leader's terminal hangs
  // up its foreground group (ours, now deaf) and signals it no more.
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty < 0) return;
  ioctl(tty, TIOCNOTTY);
  close(tty);
}

ScreenModel& CallerScreen() {
  CopyOutput();
  return CallerCopy().Model();
}
