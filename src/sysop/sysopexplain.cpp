// `morrowvane-sysop explain`: the door's start-up steps (command line,
// configuration, drop-file name match and reader) run into the session
// record as the door runs them, and what the door would then do, said in
// words. The door's own error ends show banners, pause and append to
// LINTEL.ERR; explain looks before it lets a reader stumble, catches what
// the readers raise and prints it, and keeps the door's pauses from waiting.
#include "sysop/sysopexplain.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>

#include "door/dropexchange.h"
#include "door/exit.h"
#include "door/session.h"
#include "door/startup.h"
#include "dropfile/dropfile.h"
#include "dropfile/formats.h"
#include "dropfile/textformats.h"
#include "game/player.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/nodequery.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "sysop/sysoptool.h"

namespace fs = std::filesystem;

namespace {

// The column where the text of each report line starts; More indents by the same width so that its
// lines fall under the text above.
constexpr size_t kLabelWidth = 16;
const std::string kIndent(kLabelWidth, ' ');

// A fault stops what depends on it; the report still ends with the game directory.
struct Stop {};

// What the files hold must not drive the terminal: the tool's one escape.
std::string Printable(const std::string& text) { return TerminalSafe(text); }

// Every line of the report goes out here, with the files' words made printable.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  // The colon counts towards the width: "Caller:" is filled up to 16 characters. A head that
  // already has 16 or more gets one blank, so label and text never run together. The label is
  // written as it is, and only the text passes through Printable, so words from files belong in
  // text.
  void Line(const std::string& label, const std::string& text) {
    std::string head = label + ":";
    if (head.size() < kLabelWidth) head.resize(kLabelWidth, ' ');
    else head += ' ';
    out_ << head << Printable(text) << "\n";
  }
  void More(const std::string& text) { out_ << kIndent << Printable(text) << "\n"; }
  // The count decides the closing sentence and the exit code of SysopExplain. Details of the same
  // fault go through More, which does not count them again.
  void Fault(const std::string& label, const std::string& text) {
    ++faults_;
    Line(label, "FAULT: " + text);
  }
  int faults() const { return faults_; }

 private:
  std::ostream& out_;
  int faults_ = 0;
};

// The door's records and clock as they were, whatever explain did to them.
class DoorStateGuard {
 public:
  // The copies are taken in the initialiser list, before the body empties the globals. The readers
  // fill session and runtime directly, so without the reset they would start from whatever was
  // left there.
  DoorStateGuard() : session_(session), runtime_(runtime), testClock_(ClockIsTest()) {
    session = DoorSession{};
    runtime = DoorRuntime{};
    // The door's notices pause for a sysop to read them; here they are
    // printed instead, so a pause ends at once.
    if (!testClock_) ClockSetTest(ClockNow(), 0);
  }
  // The clock is put back only if the constructor changed it; a test clock that was already set
  // stays in force throughout.
  ~DoorStateGuard() {
    session = session_;
    runtime = runtime_;
    if (!testClock_) ClockUseReal();
  }
  DoorStateGuard(const DoorStateGuard&) = delete;
  DoorStateGuard& operator=(const DoorStateGuard&) = delete;

 private:
  DoorSession session_;
  DoorRuntime runtime_;
  // Whether a test clock was already running when the guard was made.
  bool testClock_;
};

// The door runs in its game directory; relative paths are read from there.
class InDirectory {
 public:
  // The old directory is held as an open descriptor rather than a path, so the way back works even
  // if that directory is renamed meanwhile.
  explicit InDirectory(const fs::path& dir) : back_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (chdir(dir.c_str()) != 0) {
      // A constructor that throws gets no destructor call, so the descriptor has to be closed
      // here.
      if (back_ >= 0) close(back_);
      throw std::runtime_error("cannot enter " + dir.string());
    }
  }
  ~InDirectory() {
    if (back_ < 0) return;
    // A destructor has no good way to report a failure, so the result is taken and dropped; the
    // attribute quiets the unused warning.
    [[maybe_unused]] const int ignored = fchdir(back_);
    close(back_);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  int back_;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A path as the door finds it: letter case matched, from the game directory.
std::string Found(const std::string& dosPath) {
  // A relative path is completed from the current directory, so this gives the door's answer only
  // while InDirectory is in force.
  return fs::absolute(HostPath(dosPath)).lexically_normal().string();
}

// Where a path that cannot be opened stops: the first name that is missing
// in its directory, in any letter case.
std::string WhereMissing(const std::string& dosPath) {
  // Walks the path from the root, one name at a time. With /bbs there but no nodes in it,
  // /bbs/nodes/1/door.sys gives "no nodes in /bbs". The root itself is not checked, as walked is
  // still empty then.
  const fs::path host = Found(dosPath);
  fs::path walked;
  for (const fs::path& part : host) {
    fs::path next = walked / part;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone counts as present.
    if (!walked.empty() && !fs::exists(fs::symlink_status(next, ec)))
      return "no " + part.string() + " in " + walked.string() + " (in any letter case)";
    walked = next;
  }
  // Every name was found, so it is the opening that failed, not the path.
  return host.string() + " is there but cannot be read by this user";
}

std::string DoorErrorText(const DoorError& e) {
  return std::string(e.what()) + " (error " + std::to_string(e.number) + ", " +
         ErrorName(e.number) + ", location " + std::to_string(e.location) + ")";
}

constexpr const char* kTrapEnd =
    "The door shows its error banner, appends a line to LINTEL.ERR and ends.";

// What the door put on the sysop's screen before it ended quietly.
std::vector<std::string> LocalScreenLines() {
  // Takes the text from the screen model, row by row; blank rows are left out and the rest lose
  // the blanks around them. ReadDropFile uses it when a reader ends the session without raising a
  // DoorError.
  std::vector<std::string> lines;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    std::string text = Trim(LocalScreen().RowText(row));
    if (!text.empty()) lines.push_back(text);
  }
  return lines;
}

// Tokens line 1 may name; an unset one leaves its place empty.
void NoteUnsetTokens(Report& r, const std::string& line1) {
  // The token is found in any letter case, but the variable is looked up in capitals, as
  // environment names are case-sensitive here. An empty value is treated like a missing one. These
  // are notes, not faults: the path they spoil is reported by the steps that follow.
  for (const char* name : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"}) {
    if (Upper(line1).find(std::string("%") + name + "%") == std::string::npos) continue;
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
      r.More(std::string("%") + name + "% is empty: " + name +
             " is not set in the environment (give it as the board's command line does)");
  }
}

// Returns only when the configuration was read; every failure reports one fault and throws Stop,
// as the drop-file path that ChooseFormat needs comes from here.
void ReadConfigurationFile(Report& r, const std::string& configPath) {
  if (Trim(configPath).empty()) {
    r.Fault("Configuration", "no configuration file on the command line");
    r.More("The door shows \"No Configuration file has been specified!\" and ends.");
    throw Stop{};
  }
  const std::string path = Trim(configPath);
  // Opening is tried first so that a missing file can be explained by WhereMissing; the catch
  // below is left with errors in reading the contents.
  if (!CanOpenFile(path)) {
    r.Fault("Configuration", "cannot open " + path + ": " + WhereMissing(path));
    r.More(kTrapEnd);
    throw Stop{};
  }
  r.Line("Configuration", Found(path));
  try {
    ReadConfiguration(path);
  } catch (const DoorError& e) {
    r.Fault("Configuration", DoorErrorText(e));
    r.More(kTrapEnd);
    throw Stop{};
  }
  r.Line("BBS", session.bbsName + ", sysop " + session.sysopName);
  r.Line("Drop-file path", session.dropFilePath + " (line 1)");
  NoteUnsetTokens(r, runtime.configLines[0]);
}

// The format is chosen by the path alone, before the drop file is opened. The result is never
// null, since an unknown name throws Stop, and Explain relies on that when it dereferences it.
const DropFormat* ChooseFormat(Report& r) {
  const DropFormat* format = DropFormatForPath(session.dropFilePath);
  if (format == nullptr) {
    r.Fault("Drop file", "line 1 of the configuration ends in no drop-file name the door knows");
    r.More("The door shows \"Configuration error!  You must specify the path to one of the following:\"");
    for (const std::string& line : DropFormatListLines()) r.More("  " + line);
    r.More("and ends.");
    throw Stop{};
  }
  return format;
}

// The files a reader gives up on through the error trap, looked at first.
std::vector<std::string> FilesTheReaderChecks(const DropFormat& format) {
  std::vector<std::string> paths = {session.dropFilePath};
  if (format.code == drop::kUserinfo) {
    // USERINFO.DAT is read after the DOOR.SYS beside it.
    const std::string& p = session.dropFilePath;
    // USERINFO.DAT has 12 characters, so cutting them off leaves the directory with its separator:
    // C:\BBS\USERINFO.DAT becomes C:\BBS\DOOR.SYS. A path shorter than that leaves nothing before
    // DOOR.SYS. It goes to the front because it is read first, so its absence is the one reported.
    paths.insert(paths.begin(), Left(p, p.size() >= 12 ? p.size() - 12 : 0) + "DOOR.SYS");
  }
  return paths;
}

// Needs the drop-file path from the configuration and fills session for all the reports after it.
// It looks at each file in the order the reader wants them and stops at the first that cannot be
// opened.
void ReadDropFile(Report& r, const DropFormat& format) {
  for (const std::string& path : FilesTheReaderChecks(format)) {
    if (CanOpenFile(path)) continue;
    r.Fault("Drop file", "cannot open " + path + ": " + WhereMissing(path));
    r.More("The door shows \"Error reading System File!!\", appends error 53 to LINTEL.ERR");
    r.More("and ends without writing the drop file back.");
    throw Stop{};
  }
  r.Line("Drop file", std::string(format.name) + ", found as " + Found(session.dropFilePath));
  try {
    ReadDropFileOrEnd(format.code);
  } catch (const DoorError& e) {
    r.Fault("Drop file", DoorErrorText(e));
    r.More(std::string(kTrapEnd) + " Nothing is written back.");
    // A reader can also end the door without an error, by SessionEnd. What it had to say is then
    // found only on the local screen, so those lines are quoted in the report.
    throw Stop{};
  } catch (const SessionEnd&) {
    r.Fault("Drop file", "the door ends at once on this drop file, without playing");
    for (const std::string& line : LocalScreenLines()) r.More("It shows \"" + line + "\".");
    throw Stop{};
  }
}

std::string OrNone(const std::string& text) { return text.empty() ? "(none)" : text; }

void Caller(Report& r) {
  r.Line("Caller", OrNone(session.userName));
  r.Line("Alias", OrNone(session.alias));
  // Numbers below 1 mean that the board gave none; PlayerFile and SerialDevice draw the line at 1
  // in the same way.
  r.Line("User number", session.userRecord >= 1 ? std::to_string(session.userRecord) : "(none)");
  if (session.homePhone.empty())
    r.Line("Phone", "(none): no real phone");
  else
    r.Line("Phone", session.homePhone + (IsRealPhone(session.homePhone)
                                             ? ": counts as real"
                                             : ": does not count as real (it tells no callers apart)"));
  r.Line("Node", std::to_string(session.node));
  r.Line("Minutes left", std::to_string(session.timeLeft));
  std::string emulation = session.graphicsText.empty() ? "(not given)" : session.graphicsText;
  emulation += IsOn(session.color) ? ": colour" : ": no colour";
  if (IsOn(session.ansi)) emulation += ", ANSI";
  // On a local session there is no remote terminal to ask, so the remark is left out.
  if (!LocalSession()) emulation += "; the door asks the terminal for ANSI and RIP itself";
  r.Line("Emulation", emulation);
}

// What a descriptor is, in a sysop's words.
std::string DescriptorKind(int fd) {
  struct stat st;
  // fstat fails on a descriptor that is not open, which settles that case before anything else is
  // asked.
  if (fstat(fd, &st) != 0) return "closed";
  char link[256] = {};
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  // readlink adds no terminating zero, so the name is built from the length it returns. When the
  // link cannot be read the name stays empty and the kind is still given.
  const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
  const std::string name = n > 0 ? std::string(link, static_cast<size_t>(n)) : "";
  // This must come before the S_ISCHR test, because a terminal is a character device too and would
  // be described as just that.
  if (isatty(fd)) return (name.starts_with("/dev/pts/") ? "a pty, " : "a terminal, ") + name;
  if (S_ISSOCK(st.st_mode)) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    // The address family tells a Unix socket from a TCP/IP one; if it cannot be had, or is another
    // family, the answer is plain "a socket".
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      if (address.ss_family == AF_UNIX) return "a socket (Unix domain)";
      if (address.ss_family == AF_INET || address.ss_family == AF_INET6) return "a socket (TCP/IP)";
    }
    return "a socket";
  }
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISCHR(st.st_mode)) return "a character device, " + name;
  if (S_ISREG(st.st_mode)) return "a file, " + name;
  return "something else, " + name;
}

std::string Stdio() {
  return "standard input is " + DescriptorKind(STDIN_FILENO) + ", standard output " +
         DescriptorKind(STDOUT_FILENO);
}

void SerialDevice(Report& r) {
  // The device path depends on the port and, as the fault text says, on a COM variable in the
  // environment that can name another.
  const std::string device = SerialDevicePath(session.commPort);
  struct stat st;
  // A port below 1 is a fault even if a device of that name exists. The return keeps one missing
  // device from being counted twice by the access test further down.
  if (session.commPort < 1 || stat(device.c_str(), &st) != 0) {
    r.Fault("Caller's line", "serial port " + std::to_string(session.commPort) + ": no device " +
                                 device + " (COM" + std::to_string(session.commPort) +
                                 " in the environment names another)");
    r.More("The door ends with error 68 (Device unavailable) in LINTEL.ERR.");
    return;
  }
  r.Line("Caller's line", "serial device " + device + " (port " + std::to_string(session.commPort) +
                              " of the drop file)");
  // The device exists at this point, so it is named first, and a wrong kind or missing rights are
  // then reported as a fault of their own.
  if (!S_ISCHR(st.st_mode) || access(device.c_str(), R_OK | W_OK) != 0)
    r.Fault("Caller's line", device + " is no device this user can read and write");
}

// The order of the tests matters: a local session has no line at all, an inherited descriptor
// comes before the serial port, and standard input/output is what remains. It reads session after
// ApplyStartupRules.
void CallersLine(Report& r) {
  if (LocalSession()) {
    r.Line("Caller's line", runtime.commandLineLocal
                                ? "none: LOCAL, the sysop plays at this terminal"
                                : "none: the drop file says local logon (port " +
                                      session.commPortText + "), and there is no /FD");
    return;
  }
  const bool door32 = session.dropType == drop::kDoor32;
  if (session.lineHandle >= 0) {
    r.Line("Caller's line", "the board's descriptor " + std::to_string(session.lineHandle) +
                                " (DOOR32.SYS line 2): " + DescriptorKind(session.lineHandle));
    return;
  }
  if (session.useFossil != 1) {
    SerialDevice(r);
    return;
  }
  const bool remote32 = door32 && session.door32CommType != door32::kLocal;
  r.Line("Caller's line", "standard input/output (" +
                              (remote32 ? "DOOR32.SYS handle " + std::to_string(session.door32Handle)
                                        : std::string("/FD")) +
                              "): " + Stdio());
  // The handle is named in the drop file but was not taken over as lineHandle, which a run from a
  // shell can cause. It is a remark, not a fault; only the test of standard input/output below can
  // add one.
  if (remote32 && session.door32Handle > 0) {
    r.More("descriptor " + std::to_string(session.door32Handle) +
           " is not open to this program; started by the board, the door talks on it when");
    r.More("the board hands it over open, else on standard input/output");
  }
  if (!SerialStdioUsable()) {
    r.Fault("Caller's line", "standard input/output is no socket, pipe or terminal");
    r.More("The door shows \"Fossil driver not initialized!\" and ends.");
  }
}

void SysopScreen(Report& r) {
  // The caller comes first: when the line is on standard input/output, a terminal there belongs to
  // the caller and not to the sysop. For a sysop screen both ends must be terminals, so
  // redirecting either one turns it off.
  if (CallerOnStdio())
    r.Line("Sysop screen", "none: the caller has standard input/output");
  else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    r.Line("Sysop screen", "on this terminal (standard input/output), with the status line");
  else
    r.Line("Sysop screen", "none: standard input/output is no terminal");
  if (!LocalSession())
    r.More("morrowvane-sysop watch " + std::to_string(session.node) +
           " shows the session and takes the sysop keys");
}

// Works out which file under users/ this caller would play and what state it is in. There are
// three outcomes: an older file to be renamed, no file yet, or a file that exists and is read for
// its name and level. Nothing is created or renamed here; the lines only say what the first call
// would do.
void PlayerFile(Report& r) {
  std::vector<std::string> looked;
  // Handed to PlayerFileToCarryOver as its test for existence. It also notes each name it is asked
  // about, so that the report can list where the search went.
  auto exists = [&](const std::string& name) {
    looked.push_back(name);
    return PathExists(PlayerPath(name));
  };
  const std::string file = ChoosePlayerFile(session.userName, session.homePhone, session.userRecord);
  // A non-empty result names a file under another name that belongs to this caller; file is the
  // name it would get.
  const std::string carried =
      PlayerFileToCarryOver(session.userName, session.homePhone, session.userRecord, exists);
  const std::string path = PlayerPath(carried.empty() ? file : carried);
  std::string why;
  // The reason is found by building both possible names again and comparing. If neither matches,
  // why stays empty and the line ends without a reason.
  if (session.userRecord >= 1 && file == BoardUserFileName(session.userRecord))
    why = "named by the board's user number " + std::to_string(session.userRecord);
  else if (file == PlayerFileName(session.userName, session.homePhone))
    why = "named by the ends of the caller's name and phone";
  if (!why.empty()) why = ": " + why;
  // What a player file holds, or why it cannot be played.
  auto describe = [&](const std::string& name, std::string& text) {
    std::string player;
    int16_t level = 0;
    // text is set on both paths: to the name and level when the result is true, or to the damage
    // when it is false, so callers can print it either way. Only the name and the level are read,
    // so damage elsewhere in the file does not show here.
    try {
      ReadTextField(PlayerPath(name), field::kPlayerName, player);
      ReadNumberField(PlayerPath(name), field::kLevel, level);
    } catch (const DoorError& e) {
      text = "users/" + name + " is damaged: " + e.what();
      return false;
    }
    text = Quoted(WithoutControlCharacters(player)) + ", level " + std::to_string(level);
    return true;
  };
  std::string text;
  // A file to carry over is described by its present name, since the new one does not exist until
  // the rename.
  if (!carried.empty()) {
    r.Line("Player file", "users/" + file + ", new" + why);
    if (describe(carried, text))
      r.More("users/" + carried + " (" + text + "), this caller's by name and phone, is renamed to it at the first call");
    else
      r.Fault("Player file", text);
  } else if (!PathExists(path)) {
    r.Line("Player file", "users/" + file + ", new (made at the first call)" + why);
  } else if (describe(file, text)) {
    r.Line("Player file", "users/" + file + ", exists (" + text + ")" + why);
  } else {
    r.Fault("Player file", text);
  }
  std::string asked;
  // The chosen file and the carried one are skipped because the lines above have dealt with them.
  for (const std::string& name : looked)
    if (name != file && name != carried) asked += (asked.empty() ? "" : ", ") + name + " (not there)";
  if (!asked.empty()) r.More("looked for " + asked);
  // Without a user number the file is named by the ends of name and phone. If the phone tells no
  // callers apart either, two callers whose names end alike get the same file.
  if (session.userRecord < 1 && !IsRealPhone(session.homePhone))
    r.More("no user number and no real phone: callers whose names end alike share this file");
}

// Takes the format from session.dropType rather than from the path, so a local start, which read
// no drop file, ends at the first test.
void WrittenBack(Report& r) {
  const DropFormat* format = DropFormatForCode(session.dropType);
  if (format == nullptr) {
    r.Line("Written back", "nothing: no drop file");
    return;
  }
  // Some formats have no write function; for those there is no target file to test.
  if (format->write == nullptr) {
    r.Line("Written back", std::string("nothing: ") + format->name + " is not written back");
    return;
  }
  const std::string host = Found(session.dropFilePath);
  r.Line("Written back", std::string(format->name) + " to " + host +
                             " at the end of the call (time left, sysop switches)");
  // access asks for the real user, so the answer holds for the account running explain; a door
  // started by another account may fare differently.
  if (access(host.c_str(), W_OK) != 0)
    r.Fault("Written back", host + " is not writable by this user: the door's write-back fails");
}

// Runs the tool's own check command inside this process and passes what it prints through Report,
// so the lines get the same labels and escaping. Text from err follows all text from out,
// whichever was written first.
void GameDirectory(Report& r, const fs::path& dir) {
  std::ostringstream out, err;
  const int code = SysopToolMain({"--dir", dir.string(), "check"}, out, err);
  std::istringstream lines(out.str() + err.str());
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    // The label goes on the first line only, and a failed check counts as one fault however many
    // lines it prints.
    if (first && code == 0) r.Line("Game directory", line);
    else if (first) r.Fault("Game directory", line);
    else r.More(line);
    first = false;
  }
}

// The order is the door's: command line, configuration, drop file, start-up rules. The five
// reports at the end read what those steps left in session and runtime, so they must stay behind
// them. Any step may throw Stop, which skips all the rest.
void Explain(Report& r, const std::vector<std::string>& args) {
  std::string commandLine;
  // ParseCommandLine takes a single string, so the words are joined again with one blank between
  // them.
  for (const std::string& word : args) commandLine += (commandLine.empty() ? "" : " ") + word;
  r.Line("Command line", commandLine);
  const CommandLineChoice choice = ParseCommandLine(commandLine, std::getenv("IRQ"));
  runtime.commandLineLocal = choice.local;
  session.irq = choice.irq;
  session.useFossil = choice.useFossil;
  // A local start takes its values from LocalDefaults and reads neither the configuration nor a
  // drop file.
  if (choice.local) {
    LocalDefaults();
  } else {
    ReadConfigurationFile(r, choice.configPath);
    // ChooseFormat runs first, as it supplies the argument; an unknown name therefore ends the run
    // before any drop file is looked at.
    ReadDropFile(r, *ChooseFormat(r));
  }
  // Has to follow the readers and come before the reports, which show the session as it stands
  // after the rules.
  ApplyStartupRules();
  Caller(r);
  CallersLine(r);
  SysopScreen(r);
  PlayerFile(r);
  WrittenBack(r);
}

}  // namespace

int SysopExplain(const fs::path& gameDir, const std::vector<std::string>& args, std::ostream& out) {
  // Made absolute while the tool is still in its own directory, so the path means the same place
  // before, during and after the change of directory.
  const fs::path dir = fs::absolute(gameDir);
  Report r(out);
  {
    // The inner block limits how long the door's state and directory are borrowed. At its end the
    // directory is restored first and the globals after it, in reverse order of declaration, and
    // both happen before GameDirectory runs its check.
    DoorStateGuard state;
    InDirectory in(dir);
    try {
      Explain(r, args);
    } catch (const Stop&) {
    }
  }
  GameDirectory(r, dir);
  if (r.faults() == 0)
    out << "The door would start and play.\n";
  else
    out << r.faults() << (r.faults() == 1 ? " fault" : " faults")
        << ": the door would not play as it should.\n";
  // The exit code is 1 for any number of faults, so a script can test it without reading the text.
  return r.faults() == 0 ? 0 : 1;
}
