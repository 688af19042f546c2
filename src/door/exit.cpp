// The two ends of a session: ExitDoor (goodbye, drop file written back,
// line released) and TrapReport (banner, LINTEL.ERR line, no write-back),
// and RunDoor, the frame that turns every error into TrapReport.
#include "door/exit.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "door/banner.h"
#include "door/display/display.h"
#include "door/dostime.h"
#include "door/dropexchange.h"
#include "door/session.h"
#include "door/status.h"
#include "door/watch.h"
#include "dropfile/dropfile.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/random.h"
#include "platform/text.h"

namespace {
constexpr const char* kErrorLog = "LINTEL.ERR";
constexpr int kBlinkingLightRed = 12 + 16;
// The longest the last output is given to leave the line before the door ends.
constexpr int kLastOutputDrainMs = 2000;

// What could not be reported on the line or in the log; RunDoor prints it
// on stderr once the local terminal is restored.
std::string lateNotice;

struct ErrorNameEntry {
  int number;
  const char* name;
};
constexpr ErrorNameEntry kErrorNames[] = {
    {1, "NEXT without FOR"},       {2, "Syntax Error"},
    {3, "RETURN without GOSUB"},   {4, "Out of DATA"},
    {5, "Illegal Function Call"},  {6, "Overflow"},
    {7, "Out of Memory"},          {9, "Subscript out of range"},
    {10, "Duplicate Definition"},  {11, "Division by Zero"},
    {13, "Type Mismatch"},         {14, "Out of String Space"},
    {24, "Device Timeout"},        {26, "FOR without NEXT"},
    {29, "WHILE without WEND"},    {30, "WEND without WHILE"},
    {50, "FIELD overflow"},        {52, "Bad File Number"},
    {53, "File not found"},        {54, "Bad File Mode"},
    {55, "File already OPEN"},     {57, "Device I/O Error"},
    {58, "File Already Exists"},   {61, "Disk Full"},
    {62, "Input Past End"},        {63, "Bad record number"},
    {64, "Bad file name"},         {68, "Device unavailable"},
    {70, "Permission denied"},     {75, "Path/File access error"},
    {76, "Path not found"},
};

// A signed decimal with a leading blank when non-negative and one trailing blank.
std::string LogNumber(int value) { return NumberWithBlank(value) + " "; }

// The log is the last report there is: when it cannot be written the
// program still ends, with the line kept for stderr.
void AppendErrorLog(const std::string& line) {
  try {
    AppendTextLine(kErrorLog, line);
  } catch (const DoorError& e) {
    lateNotice += std::string(kErrorLog) + " could not be written (" + e.what() + "): " + line + "\n";
  }
}

void GoodbyeTexts() {
  const std::string name = session.programName;
  const std::string bbs = Trim(session.bbsName);
  NewLines(1);
  std::string thanks = "Thank you for using ^" + name + "^";
  if (IsOn(session.ansi)) {
    DisplayText(thanks, {.fg = 14, .newline = 1, .centre = 1, .colourCodes = 1});
  } else {
    int pad = CentringPad(("Thank YOU FOR USING " + name).size());
    DisplayText(std::string(pad, ' ') + thanks, {.fg = 14, .newline = 1, .colourCodes = 1});
  }
  NewLines(1);
  std::string reload = "Please wait while |" + bbs + "| reloads.";
  if (IsOn(session.ansi)) {
    DisplayText(reload, {.fg = 11, .centre = 1, .colourCodes = 1});
  } else {
    int pad = CentringPad(("PLEASE WAIT WHILE " + bbs + " RELOADS.").size());
    DisplayText(std::string(pad, ' ') + reload, {.fg = 11, .colourCodes = 1});
  }
  DisplayText(" ", {.fg = 15, .newline = 1});
}

// A hang-up during the goodbye leads to CarrierLost, whose own ExitDoor("N")
// ends the program; the guard keeps that from starting a second time.
void CarrierLostDuringGoodbye() {
  if (!runtime.carrierArmed || runtime.inCarrierLost) return;
  if (!CarrierLostEventPending() && !(SerialIsOpen() && SerialCarrierLost())) return;
  runtime.inCarrierLost = true;
  ClearCarrierLostEvent();
  CarrierLost();
}

// A board may hand a native door the caller's connection on stderr as well.
bool StderrIsTheCaller() {
  return session.useFossil == 1 && SameOpenFile(STDERR_FILENO, STDOUT_FILENO);
}

void EndOfProgramCleanup() {
  WithdrawSysopConsole();
  if (SerialIsOpen()) {
    SerialDrain(kLastOutputDrainMs);
    SerialClose();
  }
  ConsoleRestore();
  if (!lateNotice.empty() && !StderrIsTheCaller()) {
    std::fputs(lateNotice.c_str(), stderr);
  }
  lateNotice.clear();
}

void Trap(int number, int location) {
  try {
    TrapReport(number, location);
  } catch (const SessionEnd&) {
  } catch (const std::exception& e) {
    // The report itself failed (a broken screen or log): end anyway.
    lateNotice += std::string("error report failed: ") + e.what() + "\n";
  }
}
}  // namespace

const char* ErrorName(int errorNumber) {
  for (const ErrorNameEntry& entry : kErrorNames)
    if (entry.number == errorNumber) return entry.name;
  return "Undefined error";
}

int CentringPad(size_t length) {
  if (length > 78) length = 78;
  int twice = 80 - static_cast<int>(length);  // pad = twice / 2, halves to even
  int pad = twice / 2;
  if (twice % 2 != 0 && pad % 2 != 0) ++pad;
  return pad;
}

std::string TrapLogLine(int errorNumber, int location, const std::string& date,
                        const std::string& time) {
  return "Lintel: ERROR # " + LogNumber(errorNumber) + " in Line" + LogNumber(location) + " ON " +
         date + " AT " + time;
}

std::string ExitLogLine(int errorNumber, int location, const std::string& date,
                        const std::string& time) {
  return "Lintel: ERROR # " + LogNumber(errorNumber) + " AT LINE " + LogNumber(location) +
         " ON " + date + " AT " + time;
}

void ExitDoor(const std::string& mode) {
  ReturnToGameDirectory();  // a call may end while the game stands in users
  if (runtime.commandLineLocal) {
    LocalNewLine();
    LocalWrite("Returning you to DOS");
    LocalNewLine();
  } else {
    if (Upper(mode) == "Y") {
      GoodbyeTexts();
      CarrierLostDuringGoodbye();
    }
    WriteDropFileBack();
  }
  if (runtime.pendingErrorNumber != 0)
    AppendErrorLog(ExitLogLine(runtime.pendingErrorNumber, runtime.pendingErrorLocation,
                               ClockDateText(), ClockTimeText()));
  if (!LocalSession() && SerialIsOpen()) {
    runtime.carrierArmed = false;
    SerialDrain(kLastOutputDrainMs);
    SerialClose();
  }
  LocalFlush();
  throw SessionEnd{0};
}

void TrapReport(int errorNumber, int location) {
  ReturnToGameDirectory();
  const char* name = ErrorName(errorNumber);
  LocalSetWindow(1, 25);
  LocalSetColor(7, 0);
  LocalClearWindow();
  LocalBeep();
  ErrorBanner();
  LocalLocate(20, 20);
  LocalSetColor(kBlinkingLightRed, 0);
  LocalWrite(name);
  LocalSetColor(15, 0);
  LocalWrite("  Aborting.......");
  DelaySeconds(2);
  AppendErrorLog(TrapLogLine(errorNumber, location, ClockDateText(), ClockTimeText()));
  throw SessionEnd{0};
}

int RunDoor(int argc, char** argv, void (*entry)()) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  runtime.commandLine = line;
  HandOverChores();
  // At once: a board that hangs up while the door is still starting sends
  // SIGHUP, which would otherwise kill it before the drop file goes back.
  SerialInstallSignalHandlers();
  ClockInitFromEnvironment();
  RandomInitFromEnvironment();
  try {
    entry();
  } catch (const SessionEnd&) {
  } catch (const DoorError& e) {
    Trap(e.number, e.location);
  } catch (const std::bad_alloc&) {
    Trap(err::kOutOfMemory, CurrentErrorLocation());
  } catch (const std::exception&) {
    Trap(err::kIllegalFunctionCall, CurrentErrorLocation());
  } catch (...) {
    Trap(err::kIllegalFunctionCall, CurrentErrorLocation());
  }
  EndOfProgramCleanup();
  SerialEndOfCall();
  return 0;
}

void ResetExitState() { lateNotice.clear(); }
