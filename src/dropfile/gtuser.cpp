// GTUSER.BBS (format 9): one line of blank-separated fields; the security
// level comes from its first character, the time left from the smaller of
// two limits less the minutes since logon. Never written back.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/record.h"
#include "dropfile/textformats.h"
#include "platform/error.h"

namespace {
constexpr int kMinutesPerDay = 1440;
constexpr int kFieldEnds = 9;  // blanks p1..p9 end fields 0..8

// The nine blanks that end the fields. p7 is sought from two past p6, so a
// blank right after p6 belongs to the date field instead of ending it.
std::array<size_t, kFieldEnds + 1> FieldBlanks(const std::string& line) {
  std::array<size_t, kFieldEnds + 1> p{};
  for (int k = 1; k <= kFieldEnds; ++k) {
    size_t from = k == 1 ? 0 : p[k - 1] + (k == 7 ? 2 : 1);
    p[k] = from < line.size() ? line.find(' ', from) : std::string::npos;
    if (p[k] == std::string::npos)
      RaiseError(err::kIllegalFunctionCall,
                 "GTUSER.BBS line has too few fields: " + std::to_string(k - 1));
  }
  return p;
}

void TakeSpeed(const std::string& field, DropRecord& s) {
  size_t comma = field.find(',');
  if (comma == std::string::npos) {
    s.baudText = field;
  } else {
    s.lockedBaudText = Trim(field.substr(0, comma));
    s.baudText = Trim(field.substr(comma + 1));
  }
  if (field.find("LOCAL") != std::string::npos) s.baudText = "LOCAL";
}
}  // namespace

int32_t GtuserSecurityLevel(char first) {
  if (first >= '0' && first <= '9') return 110 - first;
  if (first >= 'A' && first <= 'Z') return 117 - first;
  if (first >= 'a' && first <= 'z') return 123 - first;
  return 63;
}

void GtuserFromLine(const std::string& read, const DropClock& now, DropRecord& s) {
  const std::string line = Trim(read);
  if (line.empty()) RaiseError(err::kIllegalFunctionCall, "GTUSER.BBS is empty");
  s.securityLevel = GtuserSecurityLevel(line[0]);
  const auto p = FieldBlanks(line);
  auto field = [&](int k) { return Trim(line.substr(p[k], p[k + 1] - p[k])); };
  s.firstName = field(1);
  s.lastName = field(2) == ";" ? " " : field(2);
  s.userName = s.firstName + " " + s.lastName;
  TakeSpeed(field(4), s);
  if (field(5) == "ANSI") s.color = -1;
  s.lastCallDate = field(6);
  s.loginTime = Right(line, 5);
  s.loginMinute = MinuteOfDay(s.loginTime);
  int limit = std::min(ToInt16(field(7)), ToInt16(field(8)));
  int sinceLogon = MinuteOfDay(Left(now.time(), 5)) - s.loginMinute;
  if (sinceLogon < 0) sinceLogon += kMinutesPerDay;
  s.timeLeft = ToInt16(std::to_string(limit - sinceLogon));
  s.localDisplay = kSwitchOn;
}

void ReadGtuser(const DropInputs& in, DropRecord& s) {
  ErrorLocation at(droploc::kGtuser);
  s.dropType = drop::kGtuser;
  s.dropFilePath = in.path;
  DropLines lines = ReadDropLines(in.path, droploc::kGtuser, droplines::kGtuser, false);
  GtuserFromLine(lines[1], in.now, s);
}

namespace {
// Configuration lines 5 and 6: missing, 0 or less give 1.
int16_t ConfigNumber(const std::vector<std::string>& lines, size_t lineNumber) {
  if (lines.size() < lineNumber) return 1;
  int16_t value = ToInt16(Trim(lines[lineNumber - 1]));
  return value <= 0 ? 1 : value;
}
}  // namespace

// GTUSER.BBS names neither the port nor the node; the configuration does.
void ReadGtuserWithPortAndNode(const DropInputs& in, DropRecord& s) {
  s.commPort = ConfigNumber(in.configLines, 5);
  s.node = ConfigNumber(in.configLines, 6);
  ReadGtuser(in, s);
}
