// `nodes` and `watch`: clients of the doors' console endpoints. Every wait
// here has a deadline (a node that does not take the connection, answer or
// take keys in time is given up), except the watch itself, which sleeps
// until the door or the sysop has something. Nothing a node sends reaches
// the sysop's terminal as it came: listings are escaped, and the watch
// draws frames of its own from the screen it rebuilds.
#include "sysop/sysopwatch.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <map>
#include <ostream>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/nodequery.h"
#include "platform/sysopconsole.h"
#include "platform/viewdraw.h"

namespace fs = std::filesystem;
using nodequery::AskNode;
using nodequery::Connect;
using nodequery::Connection;
using nodequery::Endpoints;
using nodequery::NodeAnswer;
using nodequery::NodesDir;
using nodequery::PermissionHint;
using nodequery::ReadAnswer;
using nodequery::SendAll;
using nodequery::TrustedUsers;
using nodequery::UserName;

namespace {

constexpr int kMinRows = 25, kMinCols = 80;
constexpr size_t kReadChunk = 4096;
// The string is built from a counted NUL because a literal beginning with \0 would be cut to
// nothing. F5 lies four scan codes past F1.
const std::string kShellKey = std::string(1, '\0') + static_cast<char>(scan::kF1 + 4);
constexpr std::string_view kShellNote =
    " F5 (the shell) is not run from a console; use a shell of your own. ";
constexpr uint8_t kNoteAttr = 0x4f;  // bright white on red

// Loops because write may take only part of the bytes. Empty input succeeds without a write, so a
// frame with no changes costs nothing.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 counts as failure too; retrying it could loop forever.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Puts the sysop's terminal in raw mode for the watch and back.
class RawTerminal {
 public:
  // If the settings cannot be read or changed, have_ stays false and the destructor leaves the
  // terminal alone. Raw mode also turns off signal keys, so Ctrl-C arrives as a byte and is passed
  // on like other keys.
  explicit RawTerminal(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    cfmakeraw(&raw);
    // A read returns as soon as one byte is there, with no timer of the terminal's own; the timing
    // of a lone ESC is left to Follow.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    have_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    // TCSADRAIN lets output already written go out before the old settings return.
    if (have_) tcsetattr(fd_, TCSADRAIN, &saved_);
  }
  // A copy would restore the saved settings a second time, at the wrong moment.
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool have_ = false;
};

// The node's screen as its frames rebuild it; what the sysop's terminal
// is sent is drawn from it, with a note of the console's own over row 25.
class View {
 public:
  void Feed(std::string_view bytes) { reader_.Feed(bytes, model_); }
  void Note(std::string_view note) { note_ = note; }
  // The note is laid over a copy, so model_ keeps what the node drew on row 25 and the row comes
  // back once the note is emptied. drawn_ lives across calls, which is why the result can be empty
  // when nothing differs.
  std::string Frame() {
    ScreenModel shown = model_;
    if (!note_.empty()) {
      // Centres the note in 1-based columns: the F5 note has 68 characters, so on 80 columns it
      // starts at 1 + 12 / 2 = 7 and ends at 74. A note must fit within kCols, as nothing here
      // cuts it.
      const int first = 1 + (ScreenModel::kCols - static_cast<int>(note_.size())) / 2;
      for (size_t i = 0; i < note_.size(); ++i)
        shown.at(ScreenModel::kRows, first + static_cast<int>(i)) =
            Cell{static_cast<uint8_t>(note_[i]), kNoteAttr};
    }
    std::string out;
    viewdraw::AppendChangedCells(out, shown, drawn_);
    viewdraw::AppendCursor(out, shown, drawn_);
    if (!out.empty()) drawn_.valid = true;
    return out;
  }

 private:
  ScreenModel model_;
  viewdraw::Reader reader_;
  viewdraw::Drawn drawn_;
  std::string note_;
};

// GoesOn is no end: SendKeys returns it to keep Follow looping. Follow itself returns one of the
// others, from which SysopWatch picks the closing message and exit code.
enum class WatchEnd { GoesOn, Detached, CallEnded, DoorStuck, TerminalGone };

// The keys decoded so far go to the door; F5 stays here, said so on the view.
WatchEnd SendKeys(int sock, KeyDecoder& decoder, int64_t now, View& view, bool& noted) {
  for (std::string key = decoder.Next(now); !key.empty(); key = decoder.Next(now)) {
    // The length must fit the single byte that precedes the key on the wire; a longer key is
    // dropped and the rest still go.
    if (key.size() > sysopconsole::kMaxKeyText) continue;
    if (key == kShellKey) {
      view.Note(kShellNote);
      noted = true;
      continue;
    }
    // The next key that is sent takes the F5 note away.
    if (noted) view.Note("");
    noted = false;
    // One length byte, then the key: "n" goes as 01 6e. The length lets a key contain NUL, as
    // function keys do.
    std::string frame(1, static_cast<char>(key.size()));
    frame += key;
    const int sent = SendAll(sock, frame);
    // A timeout means the connection stands but the door is not reading; other errors are taken as
    // the end of the call.
    if (sent == ETIMEDOUT) return WatchEnd::DoorStuck;
    if (sent != 0) return WatchEnd::CallEnded;
  }
  return WatchEnd::GoesOn;
}

// Expects termIn in raw mode and leaves both the socket and the terminal for the caller to close
// or restore. The first frame shows what was fed to the view before the loop.
WatchEnd Follow(int sock, int termIn, int termOut, View& view) {
  KeyDecoder decoder;
  bool noted = false;
  char buf[kReadChunk];
  if (!WriteAll(termOut, view.Frame())) return WatchEnd::TerminalGone;
  for (;;) {
    pollfd p[2] = {{sock, POLLIN, 0}, {termIn, POLLIN, 0}};
    // A lone ESC is given once it has stood alone long enough.
    const int timeout = decoder.Pending() ? static_cast<int>(KeyDecoder::kLoneEscMs) : -1;
    const int r = poll(p, 2, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return WatchEnd::TerminalGone;
    bool changed = false;
    // Tests for any event, not just POLLIN, so a hang-up or error also leads to the read, which
    // then reports the end.
    if (p[0].revents != 0) {
      const ssize_t n = read(sock, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return WatchEnd::CallEnded;
      view.Feed(std::string_view(buf, static_cast<size_t>(n)));
      changed = true;
    }
    bool detach = false;
    // -1 means there are no keys to decode in this round; otherwise it is the time handed to the
    // decoder.
    int64_t keysAt = -1;
    if (p[1].revents != 0) {
      const ssize_t n = read(termIn, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return WatchEnd::TerminalGone;
      std::string_view typed(buf, static_cast<size_t>(n));
      // Keys before Ctrl-] still reach the door and those after it are dropped: of "ab", Ctrl-],
      // "cd" only "ab" is fed. Without Ctrl-], at is npos and substr takes everything.
      const size_t at = typed.find(watchkeys::kDetach);
      detach = at != std::string_view::npos;
      decoder.Feed(typed.substr(0, at), ClockSteadyMs());
      keysAt = ClockSteadyMs();
    } else if (r == 0) {
      // Only a pending ESC sets a timeout. The time is moved ahead by the full wait so that the
      // ESC counts as old enough even if poll woke slightly early.
      keysAt = ClockSteadyMs() + KeyDecoder::kLoneEscMs;
    }
    if (keysAt >= 0) {
      const bool wasNoted = noted;
      const WatchEnd end = SendKeys(sock, decoder, keysAt, view, noted);
      if (end != WatchEnd::GoesOn) return end;
      // Redraws when the note was put up, taken away or is still showing, even if the node sent
      // nothing.
      changed = changed || noted != wasNoted || noted;
    }
    if (changed && !WriteAll(termOut, view.Frame())) return WatchEnd::TerminalGone;
    if (detach) return WatchEnd::Detached;
  }
}

}  // namespace

int SysopNodes(const fs::path& gameDir, std::ostream& out, std::ostream& err) {
  NodesDir dir(gameDir);
  // Tested before problem(), since a directory that does not exist just means no nodes, with exit
  // code 0.
  if (dir.missing()) {
    out << "No live nodes (no door has published a console in " << dir.path().string() << ").\n";
    return 0;
  }
  if (!dir.problem().empty()) {
    err << dir.problem() << "\n";
    return 1;
  }
  int error = 0;
  const std::map<int, std::string> endpoints = Endpoints(dir, error);
  if (error != 0) {
    err << "cannot read " << dir.path().string() << ": " << std::strerror(error) << "\n";
    return 1;
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> notes;
  for (const auto& [node, name] : endpoints) {
    NodeAnswer a = AskNode(dir, name);
    if (!a.fields.empty()) {
      // The number comes from the endpoint's name, not from what the node says of itself. The
      // table below reads fields 0 to 7, so an answer with fields must have at least eight.
      a.fields[0] = std::to_string(node);
      rows.push_back(std::move(a.fields));
    } else if (!a.note.empty()) {
      notes.push_back("node " + std::to_string(node) + ": " + a.note);
    }
  }
  if (rows.empty()) {
    out << "No live nodes.\n";
  } else {
    // Widths must match those of the rows below. Text columns are cut one short of their width,
    // such as 25 of 26 for the caller, so a space always separates them.
    out << std::left << std::setw(5) << "Node" << std::setw(26) << "Caller" << std::setw(17)
        << "Alias" << std::setw(15) << "Area" << std::right << std::setw(5) << "Used"
        << std::setw(6) << "Left" << std::setw(6) << "Idle" << "  Line\n";
    for (const std::vector<std::string>& f : rows)
      out << std::left << std::setw(5) << f[0] << std::setw(26) << f[1].substr(0, 25)
          << std::setw(17) << f[2].substr(0, 16) << std::setw(15) << f[3].substr(0, 14)
          << std::right << std::setw(5) << f[4].substr(0, 5) << std::setw(6) << f[5].substr(0, 5)
          << std::setw(6) << f[6].substr(0, 5) << "  " << f[7].substr(0, 8) << "\n";
  }
  // Notes follow the table and do not alter the exit code.
  for (const std::string& note : notes) out << note << "\n";
  return 0;
}

int SysopWatch(const fs::path& gameDir, int node, int termIn, int termOut, std::ostream& err) {
  // The size is taken once, here; the watch does not follow later resizing.
  winsize size{};
  if (!isatty(termIn) || ioctl(termOut, TIOCGWINSZ, &size) != 0) {
    err << "watch needs a terminal (80x25 or larger) on standard input and output\n";
    return 1;
  }
  if (size.ws_row < kMinRows || size.ws_col < kMinCols) {
    err << "watch needs a terminal of 80x25 or larger; this one is " << size.ws_col << "x"
        << size.ws_row << "\n";
    return 1;
  }
  NodesDir dir(gameDir);
  const std::string name = sysopconsole::EndpointName(node);
  const std::string label = "node " + std::to_string(node) + ": ";
  if (dir.missing()) {
    err << "node " << node << " has no live door (no " << (dir.path() / name).string() << ")\n";
    return 1;
  }
  if (!dir.problem().empty()) {
    err << dir.problem() << "\n";
    return 1;
  }
  Connection c = Connect(dir, name);
  if (c.stranger) {
    err << label << "refused: its endpoint is served by " << UserName(c.peer) << ", not by "
        << TrustedUsers(dir.doorUser()) << "\n";
    return 1;
  }
  if (c.fd < 0) {
    // A refused connection means a socket file with nobody listening, so it is removed, relative
    // to the open directory rather than by path. If the removal fails, the last branch prints the
    // refusal itself.
    if (c.error == ENOENT || c.error == ENOTSOCK)
      err << "node " << node << " has no live door (no " << (dir.path() / name).string() << ")\n";
    else if (c.error == ECONNREFUSED && unlinkat(dir.fd(), name.c_str(), 0) == 0)
      err << "node " << node << "'s door was killed; its endpoint is removed\n";
    else if (c.error == ETIMEDOUT)
      err << label << "the door does not answer (stopped or busy); watch gives up\n";
    else if (c.error == EACCES || c.error == EPERM)
      err << label << PermissionHint() << "\n";
    else
      err << label << std::strerror(c.error) << "\n";
    return 1;
  }
  std::string answer;
  if (SendAll(c.fd, std::string(1, sysopconsole::kWatch)) != 0 ||
      !ReadAnswer(c.fd, false, answer) || answer.rfind(sysopconsole::kAccepted, 0) != 0) {
    close(c.fd);
    // Only the first line is shown, and only with the refusal prefix; an empty or unknown answer
    // falls to the general message.
    const std::string line = answer.substr(0, answer.find('\n'));
    if (line.rfind(sysopconsole::kRefusedPrefix, 0) == 0)
      err << label << TerminalSafe(line.substr(sysopconsole::kRefusedPrefix.size())) << "\n";
    else
      err << label << "the door does not answer (stopped or busy); watch gives up\n";
    return 1;
  }
  View view;
  // What follows the acceptance is already screen data; skipping it would lose the start of the
  // picture.
  view.Feed(std::string_view(answer).substr(sysopconsole::kAccepted.size()));
  // The block ends the raw mode before the closing messages, after the view has been left.
  WatchEnd end;
  {
    RawTerminal raw(termIn);
    std::string enter(sysopconsole::kEnterView);
    // The help goes on row 26, below the node's screen, so a terminal of exactly 25 rows goes
    // without it.
    if (size.ws_row > kMinRows)
      enter += "\x1b[26;1H\x1b[0;7m Node " + std::to_string(node) +
               ": sysop keys as on the local keyboard (not F5); Ctrl-] detaches \x1b[0m";
    WriteAll(termOut, enter);
    end = Follow(c.fd, termIn, termOut, view);
    close(c.fd);
    WriteAll(termOut, sysopconsole::kLeaveView);
  }
  if (end == WatchEnd::Detached)
    WriteAll(termOut, "Detached from node " + std::to_string(node) + "; the caller plays on.\r\n");
  else if (end == WatchEnd::CallEnded)
    WriteAll(termOut, "Node " + std::to_string(node) + ": the call has ended.\r\n");
  // The one end that gives exit code 1; a vanished terminal ends with 0 and no message.
  if (end == WatchEnd::DoorStuck) {
    WriteAll(termOut, "Node " + std::to_string(node) +
                          ": the door takes no keys (stopped or busy); watch gave up.\r\n");
    return 1;
  }
  return 0;
}
