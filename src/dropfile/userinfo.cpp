// USERINFO.DAT (format 8): 19 trimmed lines read after the DOOR.SYS beside
// it (ReadUserinfoBesideDoorSys runs both), replacing what they carry; only
// USERINFO.DAT is written back, DOOR.SYS stays as the BBS wrote it.

#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/record.h"
#include "dropfile/textformats.h"
#include "platform/error.h"

void UserinfoFromLines(DropLines read, DropRecord& s) {
  const DropLines l = PadLines(std::move(read), droplines::kUserinfo);
  s.keptLines = {};  // nothing of DOOR.SYS may come back in this file
  s.userName = l[1];
  s.baudText = l[2];
  for (int n : {3, 4, 6, 7, 9, 12, 14, 16}) s.keptLines[n] = l[n];
  s.errorCorrected = Flag(l[5] == "Y");
  s.loginTime = Trim(Left(l[6], 5));
  s.loginMinute = MinuteOfDay(s.loginTime);
  s.timeLeft = ToInt16(l[8]);
  for (int n : {10, 11, 13}) s.keptLines[n] = KeptInt16(l[n]);
  s.alias = l[15];
  for (int n : {17, 18}) s.keptLines[n] = KeptInt32(l[n]);
  s.lastScanDate = l[19];
}

DropLines UserinfoLines(const DropRecord& s) {
  const auto& k = s.keptLines;
  return {s.userName, s.baudText, k[3], k[4], YesNo(!IsOff(s.errorCorrected)), k[6], k[7],
          NumberText(s.timeLeftNow), k[9], k[10], k[11], k[12], k[13], k[14], s.alias, k[16],
          k[17], k[18], s.lastScanDate};
}

void ReadUserinfo(const DropInputs& in, DropRecord& s) {
  ErrorLocation at(droploc::kUserinfo);
  s.dropType = drop::kUserinfo;
  s.dropFilePath = in.path;
  DropLines lines = ReadDropLines(in.path, droploc::kUserinfo, droplines::kUserinfo, true);
  UserinfoFromLines(std::move(lines), s);
}

void WriteUserinfo(const DropRecord& s) { WriteDropLines(s.dropFilePath, UserinfoLines(s)); }

// USERINFO.DAT always comes with the BBS's DOOR.SYS beside it, which
// carries most of the caller; USERINFO.DAT then replaces what it holds.
void ReadUserinfoBesideDoorSys(const DropInputs& in, DropRecord& s) {
  DropInputs doorSys = in;
  doorSys.path = Left(in.path, in.path.size() >= 12 ? in.path.size() - 12 : 0) + "DOOR.SYS";
  ReadDoorSys(doorSys, s);
  ReadUserinfo(in, s);
}
