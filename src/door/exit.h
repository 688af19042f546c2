// The two ends of every session: ExitDoor (orderly: goodbye, drop file
// written back, line released) and TrapReport (after an error: banner,
// LINTEL.ERR line, no write-back). Both end the program by throwing
// SessionEnd, which RunDoor catches; exit code is always 0.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

// A std::exception so that one escaping a test is reported by its name,
// not as an unknown exception.
struct SessionEnd : std::exception {
  explicit SessionEnd(int code = 0) : exitCode(code) {}
  const char* what() const noexcept override { return "SessionEnd: the session ended"; }
  int exitCode;
};

[[noreturn]] void ExitDoor(const std::string& mode);
[[noreturn]] void TrapReport(int errorNumber, int location);
const char* ErrorName(int errorNumber);
// Blanks that centre a text of this length on 80 columns for a caller
// without ANSI: (80 - length) / 2, length counted up to 78, halves to even.
int CentringPad(size_t length);
// The two LINTEL.ERR line forms (without line end).
std::string TrapLogLine(int errorNumber, int location, const std::string& date,
                        const std::string& time);
std::string ExitLogLine(int errorNumber, int location, const std::string& date,
                        const std::string& time);

// The program's frame: records the command line, runs the entry, traps every
// DoorError into TrapReport, restores the line and the local terminal on
// every way out and returns the exit code.
int RunDoor(int argc, char** argv, void (*entry)());
// Nothing left over for stderr, as in a fresh process.
void ResetExitState();
