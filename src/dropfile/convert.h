// Conversions every drop-file reader and writer shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"  // the readers cut and convert with these

// A board's user number: any number up to 2^31-1; a larger one raises
// Overflow naming `where` (e.g. "DOOR.SYS line 26") and the text.
int32_t ToUserNumber(const std::string& text, const std::string& where);
// The number after the first three characters ("COM2:" gives 2).
int16_t PortNumberFromText(const std::string& text);
// "HH:MM" -> hours * 60 + minutes (first two and last two characters).
int16_t MinuteOfDay(const std::string& hhmm);
// A name cut at its first blank: the first name before it, the last name
// after it with its blanks trimmed. Nothing when there is no blank, so a
// one-word name leaves whatever first and last names were already known.
struct NameParts {
  std::string first, last;
};
std::optional<NameParts> SplitName(const std::string& name);
// Flags as the formats write them: -1 on, 0 off.
int16_t Flag(bool on);
std::string YesNo(bool yes);  // "Y" / "N"
// A "kept number" line: converted when read and written back as that number.
std::string KeptInt16(const std::string& line);
std::string KeptInt32(const std::string& line);
// A port number 1-15 is a usable port; anything else means a local logon.
bool UsablePort(int port);
// Reads a text drop file as the readers do, in one open: at most maxLines
// lines, missing lines empty; lines[0] unused so lines[n] is line n. One
// that cannot be opened ends the door as CheckDropFile does, with location.
// Remembers the file's line end for the writer (see DropLineEnd).
std::vector<std::string> ReadDropLines(const std::string& path, int location, size_t maxLines,
                                       bool trim);
// lines grown to maxLines + 1 entries, so every line of a format can be named.
std::vector<std::string> PadLines(std::vector<std::string> lines, size_t maxLines);
// Writes a text drop file to path, with the line end the file came with.
void WriteDropLines(const std::string& path, const std::vector<std::string>& lines);
// Forgets the line ends read so far (a fresh process's state).
void ForgetDropLineEnds();
