// DORINFOx.DEF (format 6): 13 trimmed lines, the node taken from the x of
// the file name, a local logon marked by an unusable port; written back with
// the security level and time left as numbers with their leading blank.
#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/record.h"
#include "dropfile/textformats.h"
#include "platform/error.h"

namespace {
// The x of DORINFOx.DEF: the eighth of the path's last 12 characters.
int16_t NodeFromPath(const std::string& path) {
  int16_t node = ToInt16(Mid(Right(path, 12), 8, 1));
  return node < 1 ? 1 : node;
}
}  // namespace

void DorinfoFromLines(DropLines read, const std::string& path, const DropClock& now,
                      DropRecord& s) {
  const DropLines l = PadLines(std::move(read), droplines::kDorinfo);
  s.keptLines = {};
  s.dropBbsName = l[1];
  s.keptLines[2] = l[2];
  s.keptLines[3] = l[3];
  s.commPortText = l[4];
  s.commPort = PortNumberFromText(l[4]);
  s.keptLines[5] = l[5];
  if (l[5].find(' ') != std::string::npos) s.baudText = BeforeFirstBlank(l[5]);
  if (!UsablePort(s.commPort)) {
    s.commPort = 0;
    s.baudText = "LOCAL";
  }
  s.keptLines[6] = l[6];
  s.firstName = l[7];
  s.lastName = l[8];
  s.city = l[9];
  s.graphicsText = l[10];
  s.color = Flag(l[10] != "0");
  s.securityLevel = ToInt32(l[11]);
  s.timeLeft = ToInt16(l[12]);
  s.keptLines[13] = l[13];
  s.userName = s.firstName + " " + s.lastName;
  s.node = NodeFromPath(path);
  s.lockedBaudText = s.baudText;
  s.localDisplay = kSwitchOn;
  s.loginTime = Left(now.time(), 5);
  s.loginMinute = MinuteOfDay(s.loginTime);
  s.timesOn = 1;
  s.lastCallDate = "01-01-80";
}

DropLines DorinfoLines(const DropRecord& s) {
  const auto& k = s.keptLines;
  DropLines out = {s.dropBbsName, k[2], k[3], s.localMode == 1 ? "COM0" : s.commPortText,
                   k[5], k[6], s.firstName, s.lastName, s.city, s.graphicsText,
                   NumberWithBlank(s.securityLevel), NumberWithBlank(s.timeLeftNow)};
  if (!k[13].empty()) out.push_back(k[13]);
  return out;
}

void ReadDorinfo(const DropInputs& in, DropRecord& s) {
  ErrorLocation at(droploc::kDorinfo);
  s.dropType = drop::kDorinfo;
  s.dropFilePath = in.path;
  DropLines lines = ReadDropLines(in.path, droploc::kDorinfo, droplines::kDorinfo, true);
  DorinfoFromLines(std::move(lines), in.path, in.now, s);
}

void WriteDorinfo(const DropRecord& s) { WriteDropLines(s.dropFilePath, DorinfoLines(s)); }
