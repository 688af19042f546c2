// Conversions every drop-file reader and writer shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The decimal number at the start of text after leading blanks (sign and
// fraction allowed), 0 when there is none, rounded half to even.
double NumberFromText(const std::string& text);
// Stored into a field: out of range raises DoorError 6 (Overflow).
int16_t ToInt16(const std::string& text);
int32_t ToInt32(const std::string& text);
// A board's user number: any number up to 2^31-1; a larger one raises
// Overflow naming `where` (e.g. "DOOR.SYS line 26") and the text.
int32_t ToUserNumber(const std::string& text, const std::string& where);
// The number after the first three characters ("COM2:" gives 2).
int16_t PortNumberFromText(const std::string& text);
// "HH:MM" -> hours * 60 + minutes (first two and last two characters).
int16_t MinuteOfDay(const std::string& hhmm);
// Number to text: "-" for negatives, no blanks; NumberWithBlank keeps the
// one leading blank of a non-negative number.
std::string NumberText(int64_t value);
std::string NumberWithBlank(int64_t value);
std::string Trim(const std::string& text);
std::string Upper(std::string text);
// Substrings that never fail, as the formats cut their lines: a cut past
// the end gives what is there (Right of a short text is the whole text).
std::string Left(const std::string& text, size_t count);
std::string Right(const std::string& text, size_t count);
std::string Mid(const std::string& text, size_t start1, size_t count);  // start1 counts from 1
// The text before the first blank ("" when it starts with one); whole text when none.
std::string BeforeFirstBlank(const std::string& text);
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
// Writes a text drop file to session.dropFilePath (or path), with the line
// end the file came with.
void WriteDropLines(const std::string& path, const std::vector<std::string>& lines);
