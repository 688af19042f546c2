// Start-up of a session: the command line, the configuration file, the
// local defaults, the drop file, the status line and the caller's line;
// the ANSI probe.

#include "door/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "door/banner.h"
#include "door/display/display.h"
#include "door/dostime.h"
#include "door/dropexchange.h"
#include "door/exit.h"
#include "door/session.h"
#include "door/status.h"
#include "door/watch.h"
#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/formats.h"
#include "platform/callerglyphs.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/screen.h"

namespace {
constexpr int kProbeSeconds = 2;
constexpr int kProbeAttempts = 2;
constexpr int64_t kReportRestMs = 250;
constexpr size_t kConfigLines = 4;

// The command tail as the door reads it: leading blanks gone, a-z upper-cased.
std::string NormalisedCommandLine(const std::string& line) {
  size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : Upper(line.substr(first));
}

// The value of the leading decimal digits, 0 when there are none.
int16_t LeadingDigits(const std::string& text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT16_MAX) return 0;
  }
  return static_cast<int16_t>(value);
}

// IRQ from the environment: a number or nothing.
int16_t IrqFromEnvironment(const char* irqEnv) {
  if (irqEnv == nullptr) return 0;
  double value = NumberFromText(irqEnv);
  if (!(value >= 0 && value <= INT16_MAX)) return 0;
  return static_cast<int16_t>(value);
}

// The first word of the command tail in its own letter case.
std::string ConfigPathAsGiven(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t end = line.find(' ', first);
  return line.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

// Configuration line 1 expanded as the door reads it (upper-cased) and, in
// step with it, as the sysop spelled it.
void ExpandLine1(const std::string& line1, std::string& upper, std::string& given) {
  given = Trim(line1);
  upper = Upper(given);
  static constexpr std::string_view kTokens[][2] = {{"%PCBDRIVE%", "PCBDRIVE"},
                                                     {"%PCBDIR%", "PCBDIR"},
                                                     {"%PCBNODE%", "PCBNODE"},
                                                     {"%WCNODEID%", "WCNODEID"}};
  for (const auto& [token, variable] : kTokens) {
    const size_t at = upper.find(token);
    if (at == std::string::npos) continue;
    const char* value = std::getenv(std::string(variable).c_str());
    upper.replace(at, token.size(), value ? value : "");
    given.replace(at, token.size(), value ? value : "");
  }
}

void LocalClearAll() {
  LocalSetWindow(1, ScreenModel::kRows);
  LocalSetColor(7, 0);
  LocalClearWindow();
}

[[noreturn]] void EndQuietly() { throw SessionEnd{0}; }

// Before the drop file has said where the caller is, only a LOCAL session
// knows stdio is the sysop's; an early end shows its report there unless
// /FD gives stdio to the caller.
void AttachForEarlyReport() { ConsoleAttach(session.useFossil == 1); }

[[noreturn]] void NoConfigurationPath() {
  AttachForEarlyReport();
  LocalClearAll();
  LocalBeep();
  ErrorBanner();
  LocalLocate(20, 20);
  LocalWrite("No Configuration file has been specified!");
  DelaySeconds(3);
  EndQuietly();
}

[[noreturn]] void UnknownDropFile() {
  AttachForEarlyReport();
  LocalBeep();
  LocalNewLine();
  LocalWrite("Configuration error!  You must specify the path to one of the following:");
  LocalNewLine();
  for (const std::string& line : DropFormatListLines()) {
    LocalWrite(line);
    LocalNewLine();
  }
  DelaySeconds(3);
  EndQuietly();
}

// A local logon is played on the sysop's terminal; without one nobody can
// answer, and the node would be held until a limit ran out.
void NoLocalTerminal() {
  std::fputs("morrowvane: a local logon needs a terminal on standard input and output;"
             " the call ends\n",
             stderr);
  UpdateTimeAccounts();
  ExitDoor("N");
}

void OldDos() {
  LocalBeep();
  LocalClearAll();
  LocalNewLine();
  LocalWrite("This program requires the use of DOS 3.x and above!!");
  LocalNewLine();
  LocalBeep();
  DelaySeconds(3);
  ExitDoor("N");
}

}  // namespace

void LocalDefaults() {
  session.userName = "SysOp";
  session.firstName = "SysOp";
  session.bbsName = "Local";
  session.timeLeft = 999;
  session.timesOn = 1;
  session.commPort = 1;
  session.node = 1;
  session.localMode = 1;
  session.localDisplay = kSwitchOn;
  session.ansi = kSwitchOn;
  session.color = kSwitchOn;
  session.loginTime = ClockTimeText().substr(0, 5);
  session.loginMinute = MinuteOfDay(session.loginTime);
  std::string date = ClockDateText();  // MM-DD-YYYY
  session.lastCallDate = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  session.baudText = "LOCAL";
  session.lockedBaudText = "LOCAL";
}

void ReadConfiguration(const std::string& path) {
  TextFile file = ReadTextFile(path);
  runtime.configLines = file.lines;
  if (file.lines.size() < kConfigLines)
    RaiseError(err::kInputPastEnd, "configuration file " + path + " has fewer than four lines");
  std::string given;
  ExpandLine1(file.lines[0], session.dropFilePath, given);
  RememberSpelling(given);
  session.bbsName = Trim(file.lines[1]);
  session.sysopFirstName = Trim(file.lines[2]);
  session.sysopLastName = Trim(file.lines[3]);
  session.sysopName = session.sysopFirstName + " " + session.sysopLastName;
}

void ApplyStartupRules() {
  if (session.firstName.empty()) {
    if (auto parts = SplitName(session.userName)) session.firstName = parts->first;
  }
  // With /FD the door's stdio is the caller's line whatever the drop file
  // says: stdio boards write a local logon (DOOR32.SYS comm type 0) for
  // remote callers, and a session taken for local there would hand the
  // caller the sysop's screen and keys.
  const bool localLogon = session.baudText == "LOCAL" && session.useFossil != 1;
  session.localMode = runtime.commandLineLocal || localLogon ? 1 : 0;
}

// Whether the caller is on the door's stdio once the drop file has chosen
// the line (a socket or a device leaves stdio to the sysop).
bool CallerOnStdio() {
  return !LocalSession() && session.useFossil == 1 && session.lineHandle < 0;
}

namespace {

// The open itself (with the FOSSIL check) is shared with the idle re-open.
// The hang-up handlers are in place already: RunDoor sets them before all.
void OpenLine() {
  OpenLineAsAtStartup();
  runtime.carrierArmed = true;
}

// One probe: the glyph probe, which ends in the cursor position request,
// and its answer. True when the "[" of a report came back; the report's
// column then says how the caller is sent the door's code page.
bool ProbeAnswered() {
  SerialPurgeInput();
  SerialSend(GlyphProbe());
  int64_t deadline = ClockMillis() + TickSecondsMs(kProbeSeconds);
  ProbeReport report;
  for (;;) {
    bool readAny = false;
    while (!report.ended() && SerialCharsWaiting()) {
      readAny = true;
      const bool started = report.started();
      report.Take(static_cast<char>(SerialReadChar()));
      // A terminal sends its report in one piece: the rest is not waited for long.
      if (!started && report.started()) deadline = std::min(deadline, ClockMillis() + kReportRestMs);
    }
    int64_t left = deadline - ClockMillis();
    if (report.ended() || left <= 0 || SerialCarrierLost() || CarrierLostEventPending()) break;
    int fd = SerialPollFd();
    if (fd < 0) break;
    // A descriptor that keeps waking us without a character must not spin.
    if (ClockWaitReadable(&fd, 1, left) > 0 && !readAny && !SerialCharsWaiting())
      ClockSleepMs(std::min<int64_t>(left, 20));
  }
  if (!report.started()) return false;
  SetCallerGlyphs(report.Glyphs());
  SerialPurgeInput();  // whatever followed the report
  return true;
}

// "LOCAL" and "/FD" count as words of their own: searched for as bare text
// anywhere, a configuration path under /usr/local would make every caller's
// session a local one, and a path holding "/fd" would switch the line.
bool HasWord(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    bool startsWord = at == 0 || text[at - 1] == ' ';
    bool endsWord = at + word.size() == text.size() || text[at + word.size()] == ' ';
    if (startsWord && endsWord) return true;
  }
  return false;
}
}  // namespace

CommandLineChoice ParseCommandLine(const std::string& line, const char* irqEnv) {
  CommandLineChoice choice;
  std::string text = NormalisedCommandLine(line);
  choice.configPath = text.substr(0, text.find(' '));
  choice.local = HasWord(text, "LOCAL");
  choice.useFossil = HasWord(text, "/FD") ? 1 : 0;
  bool marked = text.find('/') != std::string::npos || text.find('*') != std::string::npos;
  if (marked && text.find("%IRQ%") != std::string::npos) {
    choice.irq = IrqFromEnvironment(irqEnv);
  } else if (marked) {
    size_t slash = text.find('/');
    size_t from = slash == std::string::npos ? 0 : slash + 1;
    choice.irq = LeadingDigits(text.substr(std::min(from, text.size()), 2));
  }
  return choice;
}

std::string ExpandDropFilePath(const std::string& line1) {
  std::string upper, given;
  ExpandLine1(line1, upper, given);
  return upper;
}

int DropTypeForPath(const std::string& dropFilePath) {
  const DropFormat* format = DropFormatForPath(Upper(dropFilePath));
  return format == nullptr ? 0 : format->code;
}

void DoorStartup() {
  int16_t major = 0, minor = 0;
  DosVersion(major, minor);
  if (major < 3) OldDos();

  // The start minute is this moment's, taken when the time accounts first
  // need it, and the idle count starts at the first wait: no time zone is
  // read before the caller's first byte.
  runtime.startStamp = ClockStampNow();
  session.timeAdjust = 0;
  session.startMinute = kStartMinuteUntaken;
  session.lastActivity = 0;
  session.cursorRow = 1;
  session.cursorCol = 1;

  CommandLineChoice choice = ParseCommandLine(runtime.commandLine, std::getenv("IRQ"));
  RememberSpelling(ConfigPathAsGiven(runtime.commandLine));
  runtime.commandLine = NormalisedCommandLine(runtime.commandLine);
  runtime.commandLineLocal = choice.local;
  session.irq = choice.irq;
  session.useFossil = choice.useFossil;

  if (choice.local) {
    ConsoleAttach(false);
    LocalDefaults();
  } else {
    if (Trim(choice.configPath).empty()) NoConfigurationPath();
    // The sysop's terminal waits for the drop file: a DOOR32.SYS may put the
    // caller on the very stdio that looks like a terminal.
    try {
      ReadConfiguration(Trim(choice.configPath));
      int dropType = DropTypeForPath(session.dropFilePath);
      if (dropType == 0) UnknownDropFile();
      ReadDropFileOrEnd(dropType);
    } catch (const DoorError&) {
      AttachForEarlyReport();
      throw;
    }
  }
  ApplyStartupRules();
  ConsoleAttach(CallerOnStdio());
  if (LocalSession() && !ConsoleAttached()) NoLocalTerminal();

  StatusLineAtNextWait();
  session.cursorRow = static_cast<int16_t>(LocalCursorRow());
  session.cursorCol = static_cast<int16_t>(LocalCursorCol());
  if (!LocalSession()) {
    OpenLine();
    PublishSysopConsole();
  }
}

void DetectAnsi() {
  if (LocalSession()) {
    session.ansi = kSwitchOn;
    return;
  }
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    bool answered = ProbeAnswered();
    ServiceCarrierEvent();
    if (answered) {
      session.ansi = kSwitchOn;
      return;
    }
    if (SerialCarrierLost()) return;
  }
}
