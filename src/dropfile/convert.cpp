// Conversions shared by the drop-file readers and writers.
#include "dropfile/convert.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <map>

#include "door/session.h"
#include "dropfile/dropfile.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {
// The line end each drop file came with, so its writer keeps it.
std::map<std::string, LineEnd>& LineEnds() {
  static std::map<std::string, LineEnd> ends;
  return ends;
}

int64_t RoundToInteger(const std::string& text, int64_t lo, int64_t hi) {
  double value = std::nearbyint(NumberFromText(text));  // default mode: half to even
  if (!(value >= static_cast<double>(lo) && value <= static_cast<double>(hi)))
    RaiseError(err::kOverflow, "number out of range: " + text);
  return static_cast<int64_t>(value);
}
}  // namespace

double NumberFromText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digitsStart = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  size_t intDigits = i - digitsStart;
  size_t fracDigits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t fracStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    fracDigits = i - fracStart;
  }
  if (intDigits + fracDigits == 0) return 0.0;
  // At most a few hundred characters matter; longer numbers overflow anyway.
  std::string number = text.substr(start, std::min<size_t>(i - start, 400));
  double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value)) value = std::numeric_limits<double>::max();
  return value;
}

int16_t ToInt16(const std::string& text) {
  return static_cast<int16_t>(RoundToInteger(text, INT16_MIN, INT16_MAX));
}

int32_t ToInt32(const std::string& text) {
  return static_cast<int32_t>(RoundToInteger(text, INT32_MIN, INT32_MAX));
}

int32_t ToUserNumber(const std::string& text, const std::string& where) {
  double value = std::nearbyint(NumberFromText(text));
  if (!(value >= INT32_MIN && value <= INT32_MAX))
    RaiseError(err::kOverflow, where + ": user number " + Trim(text) +
                                   " is out of range (at most " + std::to_string(INT32_MAX) + ")");
  return static_cast<int32_t>(value);
}

int16_t PortNumberFromText(const std::string& text) {
  return ToInt16(text.size() > 3 ? text.substr(3) : std::string());
}

int16_t MinuteOfDay(const std::string& hhmm) {
  std::string hours = hhmm.substr(0, 2);
  std::string minutes = hhmm.size() >= 2 ? hhmm.substr(hhmm.size() - 2) : hhmm;
  return static_cast<int16_t>(ToInt16(hours) * 60 + ToInt16(minutes));
}

std::string NumberText(int64_t value) { return std::to_string(value); }

std::string NumberWithBlank(int64_t value) {
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Left(const std::string& text, size_t count) { return text.substr(0, count); }

std::string Right(const std::string& text, size_t count) {
  return count >= text.size() ? text : text.substr(text.size() - count);
}

std::string Mid(const std::string& text, size_t start1, size_t count) {
  if (start1 == 0 || start1 > text.size()) return {};
  return text.substr(start1 - 1, count);
}

std::string BeforeFirstBlank(const std::string& text) { return text.substr(0, text.find(' ')); }

int16_t Flag(bool on) { return on ? -1 : 0; }

std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

std::string KeptInt16(const std::string& line) { return NumberText(ToInt16(line)); }

std::string KeptInt32(const std::string& line) { return NumberText(ToInt32(line)); }

bool UsablePort(int port) { return port >= 1 && port <= 15; }

std::vector<std::string> ReadDropLines(const std::string& path, int location, size_t maxLines,
                                       bool trim) {
  TextFile file = ReadCheckedDropFile(path, location, maxLines);
  LineEnds()[path] = file.lineEnd;
  std::vector<std::string> lines(maxLines + 1);
  for (size_t n = 0; n < file.lines.size() && n < maxLines; ++n)
    lines[n + 1] = trim ? Trim(file.lines[n]) : file.lines[n];
  return lines;
}

std::vector<std::string> PadLines(std::vector<std::string> lines, size_t maxLines) {
  if (lines.size() < maxLines + 1) lines.resize(maxLines + 1);
  return lines;
}

void WriteDropLines(const std::string& path, const std::vector<std::string>& lines) {
  auto known = LineEnds().find(path);
  WriteTextFile(path, lines, known == LineEnds().end() ? LineEnd::CrLf : known->second,
                Links::kFollow);
}
