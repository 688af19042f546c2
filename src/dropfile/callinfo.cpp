// CALLINFO.BBS (format 4): up to 36 trimmed lines with the connect speed as
// a one-digit code; always written back with 36 lines, the time left, the
// minutes used and the security level as they stand now.
#include <array>
#include <utility>

#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/record.h"
#include "dropfile/textformats.h"
#include "platform/error.h"

namespace {
const std::array<std::pair<const char*, const char*>, 6> kSpeedCodes = {{
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"}}};

std::string SpeedFromCode(const std::string& code) {
  for (const auto& [c, speed] : kSpeedCodes)
    if (code == c) return speed;
  return code;
}

// A speed the table does not know goes back as line 2 held it, so the
// lines after it keep their places.
std::string CodeForSpeed(const std::string& speed, const std::string& line2) {
  for (const auto& [c, known] : kSpeedCodes)
    if (speed == known) return c;
  return line2;
}

void ReadCallerLines(const DropLines& l, DropRecord& s) {
  s.userName = l[1];
  s.keptLines[2] = l[2];
  s.baudText = SpeedFromCode(l[2]);
  s.city = l[3];
  s.securityLevel = ToInt32(l[4]);
  s.timeLeft = ToInt16(l[5]);
  s.graphicsText = l[6];
  s.color = Flag(l[6] == "COLOR");
  s.password = l[7];
  s.userRecord = ToUserNumber(l[8], "CALLINFO.BBS line 8");
  s.minutesUsed = ToInt16(l[9]);
  for (int n : {10, 11, 12, 24, 27}) s.keptLines[n] = l[n];
  s.loginTime = Trim(Left(l[11], 5));
  s.loginMinute = MinuteOfDay(s.loginTime);
  s.filesToday = ToInt32(l[13]);
  s.maxDailyDownloadK = ToInt32(l[14]);
  s.dailyDownloadK = ToInt32(l[15]);
  s.keptLines[16] = KeptInt32(l[16]);
  s.homePhone = l[17];
  s.keptLines[18] = l[18];
  s.lastCallDate = Left(l[18], 8);
  for (char& c : s.lastCallDate)
    if (c == '/') c = '-';
  s.expertMode = l[19];
  s.protocol = l[20];
  s.lastScanDate = l[21];
  s.timesOn = ToInt16(l[22]);
  s.pageLength = ToInt16(l[23]);
  s.uploads = ToInt32(l[25]);
  s.downloads = ToInt32(l[26]);
}

void ReadLineLines(const DropLines& l, DropRecord& s) {
  s.keptLines[28] = l[28];
  if (Upper(l[28]) == "LOCAL") s.baudText = "LOCAL";
  s.commPortText = l[29];
  s.commPort = PortNumberFromText(l[29]);
  if (!UsablePort(s.commPort)) {
    s.commPort = 0;
    s.baudText = "LOCAL";
  }
  s.birthDate = l[30];
  if (!l[31].empty()) s.lockedBaudText = l[31];
  for (int n : {32, 33, 34, 36}) s.keptLines[n] = l[n];
  if (l[33].find("MNP") != std::string::npos) s.errorCorrected = -1;
  s.node = 1;
  if (!l[35].empty()) s.node = ToInt16(l[35]);
  if (s.node < 1) s.node = 1;
  s.localDisplay = kSwitchOn;
}
}  // namespace

void CallinfoFromLines(DropLines read, DropRecord& s) {
  const DropLines l = PadLines(std::move(read), droplines::kCallinfo);
  s.keptLines = {};
  ReadCallerLines(l, s);
  ReadLineLines(l, s);
}

DropLines CallinfoLines(const DropRecord& s) {
  const auto& k = s.keptLines;
  return {s.userName, CodeForSpeed(s.baudText, k[2]), s.city, NumberText(s.securityLevel),
          NumberText(s.timeLeftNow), s.graphicsText, s.password, NumberText(s.userRecord),
          NumberText(s.minutesUsed), k[10], k[11], k[12], NumberText(s.filesToday),
          NumberText(s.maxDailyDownloadK), NumberText(s.dailyDownloadK), k[16], s.homePhone,
          k[18], s.expertMode, s.protocol, s.lastScanDate, NumberText(s.timesOn),
          NumberText(s.pageLength), k[24], NumberText(s.uploads), NumberText(s.downloads),
          k[27], k[28], s.commPortText, s.birthDate, s.lockedBaudText, k[32], k[33], k[34],
          NumberText(s.node), k[36]};
}

void ReadCallinfo(const DropInputs& in, DropRecord& s) {
  ErrorLocation at(droploc::kCallinfo);
  s.dropType = drop::kCallinfo;
  s.dropFilePath = in.path;
  DropLines lines = ReadDropLines(in.path, droploc::kCallinfo, droplines::kCallinfo, true);
  CallinfoFromLines(std::move(lines), s);
}

void WriteCallinfo(const DropRecord& s) { WriteDropLines(s.dropFilePath, CallinfoLines(s)); }
