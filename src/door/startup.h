// Start-up: command line, configuration file, drop file, local defaults,
// the line opened; the ANSI probe; the clock helpers and the big banner.
#pragma once

#include <cstdint>
#include <string>

struct DoorSession;

// Reads the process's command line from runtime.commandLine (set by
// RunDoor from argv). Returns with the session ready or ends the program.
void DoorStartup();
void DetectAnsi();
int32_t SecondsSinceMidnight();
void DosVersion(int16_t& major, int16_t& minor);
void DelaySeconds(int n);  // n x 18 ticks of 1/18.2 s
// Local screen only; attribute = background * 16 + (fg & 15), + 128 when fg & 16.
void BigBanner(const std::string& text, const std::string& pixel, int row, int col, int attribute);
// The "ERROR!" of every error screen: "#" from row 8, column 20, blinking bright white on red.
void ErrorBanner();

// The drop file as the door takes it: GetSys's record placed into the
// session (DOOR32.SYS: and its line chosen), or a refusal shown and ended
// on. A missing file shows ShowReadError and ends through the trap with
// error 53 at its reader's location; a file that names no session ends
// quietly, after its notice when it has one. Data errors pass on as they are.
// A read that fails leaves the session as it was.
void ReadDropFileOrEnd(int dropType);
// Where a DOOR32.SYS caller is: a remote handle that is an open socket
// (telnet) or terminal (serial) becomes s.lineHandle; any other remote
// handle falls back to standard input/output (useFossil 1). A local logon
// (comm type 0) whose handle is a connected socket is a telnet caller on
// that socket. Never closes anything (door32line.cpp).
void ChooseDoor32Line(DoorSession& s);
// "Error reading System File!!" in bright red on row 19 and the pause; the
// error trap clears the screen again after it.
void ShowReadError();
// PutSys of the session; when no format has its code, the "ERROR!" banner and
// "Error writing System File!!" instead, and nothing is written.
void WriteDropFileBack();

// The pieces of start-up, as pure functions for tests.
struct CommandLineChoice {
  std::string configPath;  // the first word
  bool local = false;
  int16_t useFossil = 0;
  int16_t irq = 0;
};
// line: the command tail as given; irqEnv: the value of IRQ (nullptr unset).
CommandLineChoice ParseCommandLine(const std::string& line, const char* irqEnv);
// Configuration line 1 -> dropFilePath: trimmed, upper-cased, tokens replaced.
std::string ExpandDropFilePath(const std::string& line1);
// The format code chosen by the end of the drop-file path, 0 when none matches.
int DropTypeForPath(const std::string& dropFilePath);
// The steps of DoorStartup that only fill the session, shared with
// `morrowvane-sysop explain`: nothing is shown and no line is opened.
void LocalDefaults();
// Raises DoorError when the file cannot be read or has fewer than four lines.
void ReadConfiguration(const std::string& path);
// Once the drop file is read: the first name and whether the session is local.
void ApplyStartupRules();
// Whether the caller is on the door's stdio once the drop file has chosen
// the line (a socket or a device leaves stdio to the sysop).
bool CallerOnStdio();
// 8x8 font rows for a character (our own table; printable ASCII at least).
const uint8_t* BannerGlyph(uint8_t ch);
