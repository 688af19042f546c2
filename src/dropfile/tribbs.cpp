// TRIBBS.SYS (format 10): 18 lines read as they stand (trimmed only where a
// line's meaning asks for it); the sysop's name replaces the configured one.
// Written back with the time left, security level and ANSI flag as they stand.
#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/record.h"
#include "dropfile/textformats.h"
#include "platform/error.h"

namespace {
void TakeSysopName(const std::string& line, DropRecord& s) {
  s.sysopName = Trim(line);
  auto parts = SplitName(s.sysopName);
  if (!parts) return;  // the configured first and last names stay
  s.sysopFirstName = parts->first;
  s.sysopLastName = parts->last;
}
}  // namespace

void TribbsFromLines(DropLines read, const DropClock& now, DropRecord& s) {
  const DropLines l = PadLines(std::move(read), droplines::kTribbs);
  s.keptLines = {};
  s.userRecord = ToUserNumber(l[1], "TRIBBS.SYS line 1");
  s.userName = l[2];
  if (auto parts = SplitName(l[2])) s.firstName = parts->first;
  s.password = l[3];
  s.securityLevel = ToInt32(l[4]);
  s.expertMode = Trim(l[5]);
  s.ansi = Flag(Trim(l[6]) == "Y");
  s.timeLeft = ToInt16(l[7]);
  s.homePhone = l[8];
  s.city = l[9];
  s.birthDate = l[10];
  s.node = ToInt16(l[11]);
  s.commPort = ToInt16(l[12]);
  // Exactly "0": a trailing blank means a speed, not a local logon.
  s.baudText = l[13] == "0" ? "LOCAL" : l[13];
  s.lockedBaudText = l[14] == "0" ? s.baudText : l[14];
  s.keptLines[15] = l[15];
  s.errorCorrected = Flag(Trim(l[16]) == "Y");
  s.dropBbsName = l[17];
  TakeSysopName(l[18], s);
  s.localDisplay = kSwitchOn;
  s.loginTime = Left(now.time(), 5);
  s.loginMinute = MinuteOfDay(s.loginTime);
  s.timesOn = 1;
  s.lastCallDate = "01-01-80";
}

DropLines TribbsLines(const DropRecord& s) {
  auto speed = [](const std::string& text) { return text == "LOCAL" ? "0" : text; };
  return {NumberText(s.userRecord), s.userName, s.password, NumberText(s.securityLevel),
          s.expertMode, YesNo(!IsOff(s.ansi)), NumberText(s.timeLeftNow), s.homePhone, s.city,
          s.birthDate, NumberText(s.node), NumberText(s.commPort), speed(s.baudText),
          speed(s.lockedBaudText), s.keptLines[15], YesNo(!IsOff(s.errorCorrected)),
          s.dropBbsName, s.sysopName};
}

void ReadTribbs(const DropInputs& in, DropRecord& s) {
  ErrorLocation at(droploc::kTribbs);
  s.dropType = drop::kTribbs;
  s.dropFilePath = in.path;
  DropLines lines = ReadDropLines(in.path, droploc::kTribbs, droplines::kTribbs, false);
  TribbsFromLines(std::move(lines), in.now, s);
}

void WriteTribbs(const DropRecord& s) { WriteDropLines(s.dropFilePath, TribbsLines(s)); }
