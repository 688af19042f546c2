// DOOR.SYS (format 3, and the first half of USERINFO.DAT): up to 52 trimmed
// lines read into the record; written back with 32, 33 or 52 lines, the
// caller's time left and the sysop switches as they stand now.
#include <algorithm>

#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/record.h"
#include "dropfile/textformats.h"
#include "platform/error.h"

namespace {
// Only the exact "Y" counts; "y" switches a flag off, and it comes back "N".
int16_t YesFlag(const std::string& line) { return Flag(line == "Y"); }

// 01/31/94 -> 01-31-94, cut the same way whatever the line holds.
std::string DashedDate(const std::string& line) {
  return Left(line, 2) + "-" + Mid(line, 4, 2) + "-" + Right(line, 2);
}

constexpr const char* kUserNumberLine = "DOOR.SYS line 26";

// Seconds left follow the minutes the door used or the sysop gave; a line
// that is no plain count is the board's own business and stays.
std::string SecondsLeft(const std::string& line, int minutesRead, int minutesNow) {
  if (minutesNow == minutesRead || line.empty() || line.size() > 9 ||
      line.find_first_not_of("0123456789") != std::string::npos)
    return line;
  return NumberText(std::max<int64_t>(0, std::stoll(line) + (minutesNow - minutesRead) * 60LL));
}

void ReadLineSettings(const DropLines& l, DropRecord& s) {
  s.commPortText = Upper(l[1]) == "LOCAL" ? "COM0:" : l[1];
  s.keptLines[2] = l[2];
  s.baudText = l[2];
  s.commPort = PortNumberFromText(s.commPortText);
  if (!UsablePort(s.commPort)) {
    s.commPort = 0;
    s.baudText = "LOCAL";
  }
  s.keptLines[3] = KeptInt16(l[3]);
  s.node = ToInt16(l[4]);
  s.lockedBaudText = l[5];
  s.localDisplay = YesFlag(l[6]);
  s.printerOn = YesFlag(l[7]);
  s.pageBell = YesFlag(l[8]);
  s.callerAlarm = YesFlag(l[9]);
}

void ReadCaller(const DropLines& l, DropRecord& s) {
  s.userName = l[10];
  s.city = l[11];
  s.homePhone = l[12];
  s.dataPhone = l[13];
  s.password = l[14];
  s.securityLevel = ToInt32(l[15]);
  s.timesOn = ToInt16(l[16]);
  s.keptLines[17] = l[17];
  s.lastCallDate = DashedDate(l[17]);
  s.keptLines[18] = l[18];
  s.timeLeft = ToInt16(l[19]);
  s.graphicsText = Upper(l[20]);
  s.color = Flag(s.graphicsText == "GR" || s.graphicsText == "RIP");
  s.pageLength = ToInt16(l[21]);
  s.expertMode = l[22];
  s.keptLines[23] = l[23];
  s.keptLines[24] = l[24];
  s.expirationDate = l[25];
  s.keptLines[26] = l[26];
  s.userRecord = ToUserNumber(l[26], kUserNumberLine);
  s.protocol = l[27];
  s.uploads = ToInt32(l[28]);
  s.downloads = ToInt32(l[29]);
  s.dailyDownloadK = ToInt32(l[30]);
  s.maxDailyDownloadK = ToInt32(l[31]);
  s.birthDate = l[32];
}

void ReadExtended(const DropLines& l, DropRecord& s) {
  for (int n : {33, 34, 35, 37, 39, 40, 45}) s.keptLines[n] = l[n];
  s.alias = l[36];
  s.errorCorrected = YesFlag(l[38]);
  s.keptLines[41] = KeptInt16(l[41]);
  s.keptLines[42] = KeptInt16(l[42]);
  s.lastScanDate = l[43];
  s.loginTime = l[44];
  if (!s.loginTime.empty()) s.loginMinute = MinuteOfDay(s.loginTime);
  s.keptLines[46] = KeptInt32(l[46]);
  s.filesToday = ToInt32(l[47]);
  s.uploadK = ToInt32(l[48]);
  s.downloadK = ToInt32(l[49]);
  s.comment = l[50];
  s.keptLines[51] = KeptInt16(l[51]);
  s.messagesLeft = ToInt32(l[52]);
}
}  // namespace

void DoorSysFromLines(DropLines read, const DropClock& now, DropRecord& s) {
  const DropLines lines = PadLines(std::move(read), droplines::kDoorSys);
  s.keptLines = {};
  ReadLineSettings(lines, s);
  ReadCaller(lines, s);
  ReadExtended(lines, s);
  if (s.loginTime.empty()) {
    s.loginTime = Left(now.time(), 5);
    s.loginMinute = MinuteOfDay(s.loginTime);
  }
}

DropLines DoorSysLines(const DropRecord& s) {
  const auto& k = s.keptLines;
  // What the door did not change goes back as the board wrote it.
  const std::string lastCall = DashedDate(k[17]) == s.lastCallDate ? k[17] : s.lastCallDate;
  const std::string userNumber = ToUserNumber(k[26], kUserNumberLine) == s.userRecord
                                     ? k[26]
                                     : NumberText(s.userRecord);
  DropLines out = {
      s.commPortText,  k[2],  k[3],
      NumberText(s.node), s.lockedBaudText,
      YesNo(IsOn(s.localDisplay)), YesNo(IsOn(s.printerOn)),
      YesNo(IsOn(s.pageBell)), YesNo(IsOn(s.callerAlarm)),
      s.userName, s.city, s.homePhone, s.dataPhone, s.password,
      NumberText(s.securityLevel), NumberText(s.timesOn), lastCall,
      SecondsLeft(k[18], s.timeLeft, s.timeLeftNow), NumberText(s.timeLeftNow), s.graphicsText, NumberText(s.pageLength),
      s.expertMode, k[23], k[24], s.expirationDate, userNumber,
      s.protocol, NumberText(s.uploads), NumberText(s.downloads),
      NumberText(s.dailyDownloadK), NumberText(s.maxDailyDownloadK), s.birthDate};
  // A board that wrote the short form gets the short form back.
  if (k[33].empty()) return out;
  out.push_back(k[33]);
  if (k[34].empty()) return out;
  DropLines rest = {
      k[34], k[35], s.alias, k[37], YesNo(!IsOff(s.errorCorrected)), k[39], k[40], k[41],
      k[42], s.lastScanDate, s.loginTime, k[45], k[46], NumberText(s.filesToday),
      NumberText(s.uploadK), NumberText(s.downloadK), s.comment, k[51],
      NumberText(s.messagesLeft)};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

void ReadDoorSys(const DropInputs& in, DropRecord& s) {
  ErrorLocation at(droploc::kDoorSys);
  s.dropType = drop::kDoorSys;
  s.dropFilePath = in.path;
  DropLines lines = ReadDropLines(in.path, droploc::kDoorSys, droplines::kDoorSys, true);
  DoorSysFromLines(std::move(lines), in.now, s);
}

void WriteDoorSys(const DropRecord& s) { WriteDropLines(s.dropFilePath, DoorSysLines(s)); }
