// Start-up: command line, configuration file, drop file, local defaults,
// the line opened; the ANSI probe.
#pragma once

#include <cstdint>
#include <string>

// Reads the process's command line from runtime.commandLine (set by
// RunDoor from argv). Returns with the session ready or ends the program.
void DoorStartup();
void DetectAnsi();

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
