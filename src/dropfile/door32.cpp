// DOOR32.SYS (format 11), as today's boards write it: 11 lines naming the
// connection (local, serial or an inherited socket), the caller and the
// terminal. Boards never read it back, so there is no writer.
#include <cctype>

#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/record.h"
#include "dropfile/textformats.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {
// A whole decimal number with an optional sign; anything else is garbage.
bool WholeNumber(const std::string& text, long& value) {
  const std::string t = Trim(text);
  size_t at = t.empty() || (t[0] != '-' && t[0] != '+') ? 0 : 1;
  if (at == t.size() || t.size() - at > 9) return false;
  for (size_t i = at; i < t.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  value = std::stol(t);
  return true;
}

// The two lines that decide where the caller is are never guessed at.
long StrictNumber(const std::string& text, const char* what) {
  long value = 0;
  if (!WholeNumber(text, value))
    RaiseError(err::kTypeMismatch, std::string("DOOR32.SYS ") + what + " is not a number: \"" +
                                       Trim(text) + "\"");
  return value;
}
}  // namespace

void Door32RemoteLine(DropRecord& s) {
  s.commPort = 1;
  s.commPortText = "COM1:";
  s.baudText = s.keptLines[3].empty() ? "38400" : s.keptLines[3];
  s.lockedBaudText = s.baudText;
}

void Door32FromLines(DropLines read, const DropClock& now, DropRecord& s) {
  const DropLines l = PadLines(std::move(read), droplines::kDoor32);
  s.keptLines = {};
  const long commType = StrictNumber(l[1], "comm type (line 1)");
  if (commType < door32::kLocal || commType > door32::kTelnet)
    RaiseError(err::kIllegalFunctionCall,
               "DOOR32.SYS comm type (line 1) must be 0, 1 or 2, not " + Trim(l[1]));
  const long handle = StrictNumber(l[2], "comm handle (line 2)");
  s.door32CommType = static_cast<int16_t>(commType);
  s.door32Handle = static_cast<int32_t>(handle);
  s.lineHandle = -1;
  s.keptLines[3] = Trim(l[3]);  // the speed, should start-up find a local logon remote
  if (commType == door32::kLocal) {
    s.commPort = 0;
    s.commPortText = "COM0:";
    s.baudText = "LOCAL";
    s.lockedBaudText = s.baudText;
  } else {
    Door32RemoteLine(s);
  }
  s.dropBbsName = Trim(l[4]);
  s.userRecord = ToUserNumber(l[5], "DOOR32.SYS line 5");
  s.userName = Trim(l[6]);
  if (auto parts = SplitName(s.userName)) {
    s.firstName = parts->first;
    s.lastName = parts->last;
  }
  s.alias = Trim(l[7]);
  s.securityLevel = ToInt32(l[8]);
  s.timeLeft = ToInt16(l[9]);
  s.graphicsText = Trim(l[10]);
  // Every emulation past plain ASCII (ANSI, AVATAR, RIP, Max Graphics) takes ANSI colour.
  const bool ansi = NumberFromText(l[10]) >= 1;
  s.ansi = Flag(ansi);
  s.color = Flag(ansi);
  s.node = ToInt16(l[11]);
  if (s.node <= 0) s.node = 1;
  s.localDisplay = kSwitchOn;
  s.loginTime = Left(now.time(), 5);
  s.loginMinute = MinuteOfDay(s.loginTime);
  s.timesOn = 1;
  s.lastCallDate = "01-01-80";
}

void ReadDoor32(const DropInputs& in, DropRecord& s) {
  ErrorLocation at(droploc::kDoor32);
  s.dropType = drop::kDoor32;
  s.dropFilePath = in.path;
  TextFile file = ReadCheckedDropFile(in.path, droploc::kDoor32, droplines::kDoor32);
  if (file.lines.size() < droplines::kDoor32)
    RaiseError(err::kInputPastEnd, "DOOR32.SYS has " + std::to_string(file.lines.size()) +
                                       " lines, 11 are needed");
  DropLines lines(droplines::kDoor32 + 1);
  for (size_t n = 0; n < droplines::kDoor32; ++n) lines[n + 1] = file.lines[n];
  Door32FromLines(std::move(lines), in.now, s);
}
