// Conversions shared by the drop-file readers and writers.
#include "dropfile/convert.h"

#include <limits>
#include <utility>

#include "dropfile/dropfile.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {
// The line end each drop file came with, so its writer keeps it. A session
// reads one drop file or two: a list does, without a tree to build.
struct KnownLineEnd {
  std::string path;
  LineEnd end;
};
std::vector<KnownLineEnd> lineEnds;

KnownLineEnd* FindLineEnd(const std::string& path) {
  for (KnownLineEnd& known : lineEnds)
    if (known.path == path) return &known;
  return nullptr;
}

void RememberLineEnd(const std::string& path, LineEnd end) {
  if (KnownLineEnd* known = FindLineEnd(path))
    known->end = end;
  else
    lineEnds.push_back({path, end});
}
}  // namespace

int32_t ToUserNumber(const std::string& text, const std::string& where) {
  double value = RoundHalfToEven(NumberFromText(text));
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

std::optional<NameParts> SplitName(const std::string& name) {
  size_t blank = name.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  return NameParts{name.substr(0, blank), Trim(name.substr(blank + 1))};
}

int16_t Flag(bool on) { return on ? -1 : 0; }

std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

std::string KeptInt16(const std::string& line) { return NumberText(ToInt16(line)); }

std::string KeptInt32(const std::string& line) { return NumberText(ToInt32(line)); }

bool UsablePort(int port) { return port >= 1 && port <= 15; }

std::vector<std::string> ReadDropLines(const std::string& path, int location, size_t maxLines,
                                       bool trim) {
  TextFile file = ReadCheckedDropFile(path, location, maxLines);
  RememberLineEnd(path, file.lineEnd);
  std::vector<std::string> lines(maxLines + 1);
  for (size_t n = 0; n < file.lines.size() && n < maxLines; ++n)
    lines[n + 1] = trim ? Trim(file.lines[n]) : std::move(file.lines[n]);
  return lines;
}

std::vector<std::string> PadLines(std::vector<std::string> lines, size_t maxLines) {
  if (lines.size() < maxLines + 1) lines.resize(maxLines + 1);
  return lines;
}

void ForgetDropLineEnds() { lineEnds.clear(); }

void WriteDropLines(const std::string& path, const std::vector<std::string>& lines) {
  const KnownLineEnd* known = FindLineEnd(path);
  WriteTextFile(path, lines, known == nullptr ? LineEnd::CrLf : known->end, Links::kFollow);
}
