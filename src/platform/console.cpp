// The sysop's console: the local screen model and its view on a real
// terminal (changed cells drawn as UTF-8 in one write per flush), the raw
// keyboard, and the shell. Without a terminal only the model is kept, and
// not even that when the caller has the door's stdio.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/line.h"
#include "platform/screen.h"
#include "platform/sysopconsole.h"
#include "platform/viewdraw.h"

namespace {

// A stuck terminal costs the frame (redrawn whole later), never the session.
constexpr int kWriteStallMs = 25, kWriteStalls = 4;
constexpr int kMaxBellsPerFlush = 3;
constexpr size_t kReadChunk = 64;

struct Console {
  bool attached = false;
  bool suspended = false;
  bool gone = false;  // the terminal hung up: neither drawn nor read any more
  // The caller has the door's stdio: no terminal of ours can show the model
  // nor send a sysop key, so the model is not kept unless a console watches.
  bool unseen = false;
  bool watched = false;  // a sysop console shows the model even then
  bool restoreRegistered = false;
  int inFd = -1, outFd = -1;
  int drawFd = -1;  // outFd's terminal opened anew without blocking, when it can be
  bool ownDrawFd = false;
  bool haveSaved = false;
  termios saved{};
  viewdraw::Drawn drawn;  // what the terminal shows, as of the last flush
  int bellsShown = 0;
  KeyDecoder decoder;
  std::deque<std::string> keys;
  // The caller's line descriptors last compared with ours (-2: not yet).
  int lineInChecked = -2, lineOutChecked = -2;
  bool sharesLine = false;
};

Console& State() {
  static Console console;
  return console;
}

// Made at the first need: with the caller on stdio and no console watching
// nothing draws on it, so start-up makes none. Kept to the end (the
// renderer holds it), never replaced.
ScreenModel* localModel = nullptr;
constexpr int kHomeRow = 1, kHomeCol = 1;  // where a fresh model's cursor stands

// A resized terminal may have dropped, moved or reflowed what it showed:
// the next flush draws the whole model again.
volatile sig_atomic_t resized = 0;
void OnResize(int) { resized = 1; }

void WatchResizes() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction sa{};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // a wait ends at a resize, and the next wait's flush redraws
  sigaction(SIGWINCH, &sa, nullptr);
}

AnsiRenderer& LocalRenderer() {
  static AnsiRenderer renderer(LocalScreen());
  return renderer;
}

termios RawMode(termios t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// Everything or as much as the terminal takes within a short stall; false
// when the frame did not get through whole.
bool WriteTerminal(std::string_view data) {
  Console& c = State();
  int stalls = 0;
  while (!data.empty()) {
    const ssize_t n = write(c.drawFd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{c.drawFd, POLLOUT, 0};
      if (++stalls > kWriteStalls || poll(&p, 1, kWriteStallMs) <= 0) return false;
    } else {
      if (n < 0 && (errno == EIO || errno == EPIPE || errno == EBADF)) c.gone = true;
      return false;
    }
  }
  return true;
}

void EnterView() {
  Console& c = State();
  if (c.haveSaved) {
    const termios raw = RawMode(c.saved);
    tcsetattr(c.inFd, TCSANOW, &raw);
  }
  WriteTerminal(viewdraw::kEnter);
  resized = 0;
  c.drawn.Forget();
  c.bellsShown = LocalRenderer().bells();  // bells rung while nobody watched stay silent
}

bool Blank(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) && (cell.attr & 0x70) == 0;
}

// The text rows as they last stood, written as lines onto the terminal's
// own screen: leaving the alternate screen would take the goodbye with it.
// Blank rows above and below and blanks at the ends of rows are left out.
std::string LastScreenLines(const ScreenModel& m) {
  constexpr int kTextRows = 23;  // rows 24-25 are the status line's
  auto blankRow = [&m](int r) {
    for (int col = 1; col <= ScreenModel::kCols; ++col)
      if (!Blank(m.at(r, col))) return false;
    return true;
  };
  int first = 1, last = kTextRows;
  while (first <= last && blankRow(first)) ++first;
  while (last >= first && blankRow(last)) --last;
  std::string out;
  for (int r = first; r <= last; ++r) {
    int end = ScreenModel::kCols;
    while (end > 0 && Blank(m.at(r, end))) --end;
    int attr = -1;
    for (int col = 1; col <= end; ++col) {
      const Cell& cell = m.at(r, col);
      if (cell.attr != attr) viewdraw::AppendSgr(out, cell.attr);
      attr = cell.attr;
      AppendUtf8(out, Cp437ToUnicode(cell.ch));
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}

// `after` goes out on the terminal's own screen while it is still raw.
void LeaveView(std::string_view after = {}) {
  Console& c = State();
  std::string out(viewdraw::kLeave);
  out += after;
  WriteTerminal(out);
  if (c.haveSaved) tcsetattr(c.inFd, TCSADRAIN, &c.saved);
}

// The last word on whose keyboard this is: a terminal that is also the
// caller's line is never read as the sysop's keys nor drawn on, whatever
// start-up decided. Asked again only when the line's descriptors change.
bool SharesCallerLine(Console& c) {
  const int in = SerialPollFd(), out = SerialOutFd();
  if (in != c.lineInChecked || out != c.lineOutChecked) {
    c.lineInChecked = in;
    c.lineOutChecked = out;
    c.sharesLine = SerialIsOnFd(c.inFd) || SerialIsOnFd(c.outFd);
  }
  return c.sharesLine;
}

bool Drawing() {
  Console& c = State();
  if (!c.attached || c.suspended || c.gone) return false;
  if (SharesCallerLine(c)) {
    c.gone = true;  // for good: the view is not handed back to the caller's line
    return false;
  }
  return true;
}

// Takes what the terminal has typed, without waiting.
void ReadTerminal() {
  Console& c = State();
  if (!Drawing()) return;
  pollfd p{c.inFd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  if (!(p.revents & POLLIN)) {
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) c.gone = true;
    return;
  }
  char buf[kReadChunk];
  const ssize_t n = read(c.inFd, buf, sizeof buf);
  if (n > 0)
    c.decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), ClockMillis());
  else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
    c.gone = true;
}

// A sequence begun but not finished: give its rest the quiet gap (a clock
// wait, so the test clock jumps it), then take what stands (a lone ESC is ESC).
std::string AwaitRestOfSequence() {
  Console& c = State();
  constexpr int kMaxRounds = static_cast<int>(KeyDecoder::kMaxSequence);
  for (int round = 0; round < kMaxRounds && c.decoder.Pending() && Drawing(); ++round) {
    const int fd = c.inFd;
    if (ClockWaitReadable(&fd, 1, KeyDecoder::kLoneEscMs) == 0) break;
    ReadTerminal();
    std::string key = c.decoder.Next(ClockMillis());
    if (!key.empty()) return key;
  }
  return c.decoder.Next(ClockMillis() + KeyDecoder::kLoneEscMs);
}

void RestoreAtExit() { ConsoleRestore(); }

// Writes to a terminal that stopped reading must not block the door. A
// description of our own keeps O_NONBLOCK away from the shared stdout.
void OpenDrawFd(Console& c) {
  c.drawFd = c.outFd;
  c.ownDrawFd = false;
  const char* name = ttyname(c.outFd);
  if (name == nullptr) return;
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  c.drawFd = fd;
  c.ownDrawFd = true;
}

}  // namespace

ScreenModel& LocalScreen() {
  if (localModel == nullptr) localModel = new ScreenModel;
  return *localModel;
}

int LocalCursorRow() { return localModel != nullptr ? localModel->row : kHomeRow; }
int LocalCursorCol() { return localModel != nullptr ? localModel->col : kHomeCol; }

void LocalScreenReset() {
  if (localModel != nullptr) {  // one not made yet is as fresh as this makes it
    *localModel = ScreenModel{};
    LocalRenderer().Restart();
  }
  State().keys.clear();
}

void ConsoleAttach(bool callerOnStdio) {
  Console& c = State();
  if (c.attached) return;
  c.unseen = callerOnStdio;
  if (callerOnStdio) return;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) ConsoleAttachFds(STDIN_FILENO, STDOUT_FILENO);
}

void ConsoleAttachFds(int inFd, int outFd) {
  Console& c = State();
  if (c.attached) return;
  c.inFd = inFd;
  c.outFd = outFd;
  OpenDrawFd(c);
  c.haveSaved = tcgetattr(inFd, &c.saved) == 0;
  c.attached = true;
  c.suspended = false;
  c.gone = false;
  c.unseen = false;
  c.lineInChecked = c.lineOutChecked = -2;
  if (!Drawing()) return;
  WatchResizes();
  EnterView();
  if (!c.restoreRegistered) {
    c.restoreRegistered = true;
    std::atexit(RestoreAtExit);
  }
}

void ConsoleRestore() {
  Console& c = State();
  c.unseen = false;
  if (!c.attached) return;
  if (!c.suspended && !c.gone) LeaveView(LastScreenLines(LocalScreen()));
  c.attached = false;
  c.suspended = false;
  if (c.ownDrawFd) close(c.drawFd);
  c.ownDrawFd = false;
  c.inFd = c.outFd = c.drawFd = -1;
}

bool ConsoleAttached() { return State().attached; }
bool LocalScreenKept() { return !State().unseen || State().watched; }

void LocalScreenWatched(bool watched) {
  Console& c = State();
  if (watched && !LocalScreenKept()) LocalRenderer().Restart();
  c.watched = watched;
}

void LocalWrite(std::string_view bytes) {
  if (LocalScreenKept()) LocalRenderer().Feed(bytes);
}

void LocalNewLine() {
  if (LocalScreenKept()) LocalScreen().NewLine();
}

void LocalBeep() { LocalWrite("\a"); }

void LocalSetColor(int fg, int bg) {
  if (!LocalScreenKept()) return;
  int attr = (fg & 0x0F) | ((bg & 0x07) << 4);
  if (fg & 0x10) attr |= 0x80;
  LocalScreen().attr = static_cast<uint8_t>(attr);
}

void LocalLocate(int row, int col) {
  if (LocalScreenKept()) LocalScreen().MoveTo(row, col);
}

void LocalShowCursor(bool visible) {
  if (LocalScreenKept()) LocalScreen().cursorVisible = visible;
}

void LocalSetWindow(int top, int bottom) {
  if (!LocalScreenKept() || top < 1 || bottom > ScreenModel::kRows || top > bottom) return;
  LocalScreen().windowTop = top;
  LocalScreen().windowBottom = bottom;
}

void LocalClearWindow() {
  if (LocalScreenKept()) LocalScreen().ClearWindow();
}

void LocalPutCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (!LocalScreenKept()) return;
  if (row < 1 || row > ScreenModel::kRows || col < 1 || col > ScreenModel::kCols) return;
  LocalScreen().at(row, col) = Cell{ch, attr};
}

void LocalFlush() {
  SysopConsoleFlush();
  if (!Drawing()) return;
  Console& c = State();
  const ScreenModel& m = LocalScreen();
  std::string out;
  if (resized) {
    resized = 0;
    c.drawn.Forget();
    out += "\x1b[?25l\x1b[0m\x1b[2J";
  }
  viewdraw::AppendChangedCells(out, m, c.drawn);
  const int bells = LocalRenderer().bells();
  for (int i = 0; i < bells - c.bellsShown && i < kMaxBellsPerFlush; ++i) out += '\a';
  c.bellsShown = bells;
  viewdraw::AppendCursor(out, m, c.drawn);
  if (out.empty()) return;
  c.drawn.valid = WriteTerminal(out);
}

void ConsoleSuspend() {
  Console& c = State();
  if (!c.attached || c.suspended) return;
  if (!c.gone) LeaveView();
  c.suspended = true;
}

void ConsoleResume() {
  Console& c = State();
  if (!c.attached || !c.suspended) return;
  c.suspended = false;
  if (!c.gone) EnterView();
}

bool LocalKeyWaiting() {
  Console& c = State();
  if (!c.keys.empty()) return true;
  ReadTerminal();
  std::string key = c.decoder.Next(ClockMillis());
  if (key.empty() && c.decoder.Pending()) key = AwaitRestOfSequence();
  if (key.empty()) return false;
  c.keys.push_back(std::move(key));
  return true;
}

std::string LocalReadKey() {
  Console& c = State();
  if (!LocalKeyWaiting()) return {};
  std::string key = std::move(c.keys.front());
  c.keys.pop_front();
  return key;
}

int LocalKeyFd() { return Drawing() ? State().inFd : -1; }

void LocalPushKey(std::string_view key) {
  if (!key.empty()) State().keys.emplace_back(key);
}

void RunLocalShell() {
  Console& c = State();
  if (!Drawing()) return;
  SerialFlush();  // the caller is told the sysop has left before the shell runs
  LocalFlush();
  ConsoleSuspend();
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  // As system() does: the terminal's interrupt keys are the shell's, not ours.
  struct sigaction ignore{}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  const pid_t pid = fork();
  if (pid == 0) {
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(c.inFd, STDIN_FILENO);
    dup2(c.outFd, STDOUT_FILENO);
    dup2(c.outFd, STDERR_FILENO);
    execl(shell, shell, static_cast<char*>(nullptr));
    execl("/bin/sh", "/bin/sh", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  ConsoleResume();
}
