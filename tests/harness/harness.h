// Test harness: runs the real door binary in a temporary game directory with
// a pty (or a socket) as the caller's line, feeds it a configuration file and
// a drop file, reads what the caller receives and reads the files back.
// Every wait has a deadline; nothing here can hang a test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

constexpr int kDefaultTimeoutMs = 15000;
inline const std::string kEsc = "\x1b";

// A caller as a 52-line DOOR.SYS gives it. The lines are written in the
// form the door writes them back, so a round trip changes only what the
// session changed (line 19, the minutes left).
struct DoorSysCaller {
  std::string port = "COM1:";
  std::string baud = "38400";
  int node = 1;
  std::string name = "JOHN SMITH";
  std::string city = "London, UK";
  int securityLevel = 100;
  int timesOn = 5;
  std::string lastCall = "03-14-24";
  int minutesLeft = 30;
  std::string graphics = "GR";
  std::string alias = "Johnny";
  std::string loginTime = "10:00";
  // Line 26: a board that numbers no users, so the caller's file is named
  // by name and phone (MITH1234.dat); a number would name it.
  std::string userNumber = "0";
};
// Lines 1 to 52, without line ends.
std::vector<std::string> DoorSysLines(const DoorSysCaller& caller = {});
std::string JoinLines(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n");
// Splits a text file at CR LF or LF (a final line end gives no empty line).
std::vector<std::string> SplitLines(const std::string& text);

// Whole files as bytes: ReadBytes gives "" for a missing file, WriteBytes
// replaces the file and throws when it cannot.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// A read lock on the whole file, as anyone who may only read it can take
// one (an open file description's lock); the descriptor, for the test to close.
int HoldReadLock(const std::string& path);
// "same", or where two byte strings part: both sizes, the offset and, with
// a record size, the number and both versions of the first differing record.
std::string FirstDifference(const std::string& want, const std::string& got,
                            size_t recordSize = 0);
// One record of a player file, read as the game reads it (a DoorError when
// the file or the record is not there).
int16_t PlayerNumber(const std::string& file, int record);
std::string PlayerText(const std::string& file, int record);
// The number of the DoorError that op raises; 0 when it raises none.
int DoorErrorNumber(const std::function<void()>& op);
// A golden drop file in tests/fixtures/dropfiles/.
std::string DropFixturePath(const std::string& name);

// The lines with line number (1-based) replaced.
std::vector<std::string> WithLine(std::vector<std::string> lines, int number,
                                  const std::string& text);

struct RunOptions {
  std::string clock = "2024-03-15 10:00:00";  // MORROWVANE_CLOCK; empty: the real clock
  int clockGraceMs = 3000;                    // real time a wait still gives input
  std::string seed = "1";                     // MORROWVANE_SEED
  bool answerAnsi = true;   // answer each ESC "[6n" with ESC "[1;1R"
  // When set (and answerAnsi), the answer to each ESC "[6n" instead, from
  // everything the caller received up to the request's end.
  std::function<std::string(const std::string& received)> cursorReport;
  bool socket = false;      // a socketpair as stdin/stdout instead of a pty
  bool noLine = false;      // stdin/stdout closed: no connection at all (no pty either)
  // >= 0: the caller on a socketpair inherited as this descriptor, as a
  // DOOR32.SYS board hands it over; stdin/stdout are /dev/null.
  int inheritedSocketFd = -1;
  // The caller on a serial device (a second pty, named by COMn) while
  // stdin/stdout are the sysop's terminal; see DoorRun::console().
  bool serialDevice = false;
  int serialPort = 1;  // the COMn that names the serial device
  // >= 0 with serialDevice: the device also inherited as this descriptor,
  // as a DOOR32.SYS board hands a serial caller over.
  int serialDeviceFd = -1;
  std::vector<std::pair<std::string, std::string>> env;  // more environment
  bool stderrOnLine = false;  // stderr is the caller's line too, as some boards hand it over
};

// A run whose caller is on a socketpair.
RunOptions OnSocket();

class DoorRun {
 public:
  DoorRun();   // a fresh game directory with users/ and screens/
  // A game directory that other runs share (many nodes at once); it is left
  // in place at the end. Runs may be started from several threads.
  explicit DoorRun(const std::string& sharedDirectory);
  ~DoorRun();  // kills a door still running, removes its own directory
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  // The game directory and files in it (relative paths).
  const std::string& dir() const { return dir_; }
  std::string PathOf(const std::string& relative) const;
  void CopyGameData();  // the repository's data/ into the game directory
  void WriteFile(const std::string& relative, const std::string& contents) const;
  std::string ReadFile(const std::string& relative) const;  // "" when missing
  bool Exists(const std::string& relative) const;
  // DOOR.CFG (or name): the drop-file path, BBS name, sysop's names, and more lines.
  void WriteConfig(const std::string& dropPath, const std::vector<std::string>& more = {},
                   const std::string& name = "DOOR.CFG") const;
  void WriteDoorSys(const DoorSysCaller& caller = {}, const std::string& name = "DOOR.SYS",
                    const std::string& lineEnd = "\r\n") const;

  // Starts the door with these arguments in the game directory.
  void Start(const std::vector<std::string>& args, const RunOptions& options = {});
  // Reads until text has arrived, the line closed or the time is up; returns
  // everything the caller received so far.
  std::string ReadUntil(const std::string& text, int timeoutMs = kDefaultTimeoutMs);
  // Reads until anything more has arrived, the line closed or the time is
  // up; returns whether something arrived.
  bool ReadMore(int timeoutMs = kDefaultTimeoutMs);
  // Reads until one of texts has arrived at or after offset `from` of the
  // output; returns its index, -1 when none came in time or the line closed.
  int ReadUntilAny(const std::vector<std::string>& texts, size_t from,
                   int timeoutMs = kDefaultTimeoutMs);
  // Reads as a board that copies the line a little at a time and stops the
  // moment the door's process is gone: at most chunk bytes each pauseMs,
  // nothing after the end, the line closed then. Gives up after timeoutMs.
  void ReadSlowlyWhileRunning(size_t chunk, int pauseMs, int timeoutMs = kDefaultTimeoutMs);
  bool Saw(const std::string& text) const { return output_.find(text) != std::string::npos; }
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }  // the door's stderr
  // What the sysop's terminal received in a serialDevice run.
  const std::string& console() const { return console_; }
  int ansiRequests() const { return ansiRequests_; }
  void Send(const std::string& bytes);
  // Closes our end of the line: the door sees its caller hang up.
  void HangUp();
  // Runs a program on the caller's end of the line (its stdin and stdout,
  // in directory cwd, stderr discarded), as a caller's terminal runs its
  // file receiver; kills it after the timeout. Returns its exit status.
  int RunOnCallerSide(const std::vector<std::string>& argv, const std::string& cwd,
                      int timeoutMs = kDefaultTimeoutMs);
  // The exit code once the door has ended; kills it after the timeout and
  // fails the test. Reads what was still on its way.
  int Wait(int timeoutMs = kDefaultTimeoutMs);
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool lineOpen() const { return lineFd_ >= 0; }
  // The one line LINTEL.ERR holds, its clock masked as "hh:mm:ss"; fails
  // the test unless the log is exactly one line ending in CR LF.
  std::string ErrorLogLine() const;

 private:
  void Pump(int timeoutMs);  // one poll over the line and stderr
  bool ReadLine();
  bool ChildEnded() const;
  void ReadErrors();
  void ReadConsole();
  void AnswerRequests();
  void CloseLine();

  std::string dir_;
  bool ownsDir_ = true;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  int lineFd_ = -1;
  int errFd_ = -1;
  int consoleFd_ = -1;      // serialDevice: the sysop's terminal
  int deviceSlaveFd_ = -1;  // serialDevice: held so the device never reads as hung up
  bool answerAnsi_ = true;
  std::function<std::string(const std::string&)> cursorReport_;
  std::string output_, errors_, console_;
  size_t answerScan_ = 0;
  int ansiRequests_ = 0;
};

// Copies the repository's data/ into dir (a shared game directory).
void CopyGameDataTo(const std::string& dir);
// The data files the build compiled (monsters.dat, weapons.dat, ...) into
// dir, so that shops, fights and the bar have their records.
void CopyBuiltDataTo(const std::string& dir);

// A new caller's first call, played as a caller would: no RipTerm, a key at
// the title, the alias kept, no instructions, Enter after the quest; returns
// once London's menu asks for a selection. Needs CopyGameData().
void PlayToLondon(DoorRun& door);
// The same, then "Q" at London's menu.
void PlayToLondonAndQuit(DoorRun& door);

// For in-process tests: a fresh temporary directory made the current one;
// the old current directory comes back and the directory goes at the end.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string Read(const std::string& relative) const;  // "" when missing

 private:
  std::string path_, previous_;
};

}  // namespace harness

#define EXPECT_BYTES(want, got) EXPECT_EQ(harness::FirstDifference(want, got), "same")
#define EXPECT_RECORDS(want, got, recordSize) \
  EXPECT_EQ(harness::FirstDifference(want, got, recordSize), "same")
