// SFDOORS.DAT (format 7): up to 33 trimmed lines, ANSI switched on from the
// file; written back with 32 or 33 lines, the time left and security level
// as they stand now and everything else as read.
#include <cmath>
#include <cstdint>

#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/record.h"
#include "dropfile/textformats.h"
#include "platform/error.h"

namespace {
// Line 16 is held multiplied by 60 and divided again on the way out, so the
// file gets back the value in the unit it wrote.
constexpr int kLine16Factor = 60;

bool IsTrue(const std::string& line) { return Upper(line) == "TRUE"; }

// Seconds since midnight -> "H:M", whole hours and minutes, no leading zeros.
std::string ClockFromSeconds(int32_t seconds) {
  return NumberText(seconds / 3600) + ":" + NumberText(seconds % 3600 / 60);
}

std::string Line16Kept(const std::string& line) {
  double value = std::nearbyint(NumberFromText(line) * kLine16Factor);
  if (!(value >= INT32_MIN && value <= INT32_MAX))
    RaiseError(err::kOverflow, "number out of range: " + line);
  return NumberText(static_cast<int64_t>(value));
}

std::string Line16Written(const std::string& kept) {
  return NumberText(static_cast<int64_t>(std::nearbyint(NumberFromText(kept) / kLine16Factor)));
}

void SetBeforeReading(const DropClock& now, DropRecord& s) {
  s.localDisplay = kSwitchOn;
  s.lastCallDate = Left(now.date(), 6) + Right(now.date(), 2);
  s.loginTime = Left(now.time(), 5);
  s.loginMinute = MinuteOfDay(s.loginTime);
  s.timesOn = 1;
}
}  // namespace

void SfdoorsFromLines(DropLines read, const DropClock& now, DropRecord& s) {
  const DropLines l = PadLines(std::move(read), droplines::kSfdoors);
  s.keptLines = {};
  SetBeforeReading(now, s);
  s.userRecord = ToUserNumber(l[1], "SFDOORS.DAT line 1");
  s.userName = l[2];
  s.password = l[3];
  s.firstName = l[4];
  s.baudText = NumberFromText(l[5]) == 0 ? "LOCAL" : l[5];
  s.commPort = ToInt16(l[6]);
  s.timeLeft = ToInt16(l[7]);
  s.keptLines[8] = KeptInt32(l[8]);
  s.keptLines[9] = l[9];
  s.keptLines[10] = l[10];
  if (IsTrue(l[10])) s.ansi = s.color = -1;
  s.securityLevel = ToInt32(l[11]);
  s.uploads = ToInt32(l[12]);
  s.downloads = ToInt32(l[13]);
  s.keptLines[14] = KeptInt16(l[14]);
  int32_t logon = ToInt32(l[15]);
  s.keptLines[15] = NumberText(logon);
  s.loginTime = ClockFromSeconds(logon);  // loginMinute stays: minutes count from the start
  s.keptLines[16] = Line16Kept(l[16]);
  for (int n : {17, 18, 19, 20, 22, 23, 33}) s.keptLines[n] = l[n];
  if (IsTrue(l[21])) s.errorCorrected = -1;
  s.node = ToInt16(l[24]);
  s.keptLines[25] = KeptInt32(l[25]);
  s.filesToday = ToInt32(l[26]);
  s.maxDailyDownloadK = ToInt32(l[27]);
  s.dailyDownloadK = ToInt32(l[28]);
  s.uploadK = ToInt32(l[29]);
  s.downloadK = ToInt32(l[30]);
  s.homePhone = l[31];
  s.city = l[32];
}

DropLines SfdoorsLines(const DropRecord& s) {
  const auto& k = s.keptLines;
  DropLines out = {
      NumberText(s.userRecord), s.userName, s.password, s.firstName,
      s.baudText == "LOCAL" ? "0" : s.baudText, NumberText(s.commPort),
      NumberText(s.timeLeftNow), k[8], k[9], k[10], NumberText(s.securityLevel),
      NumberText(s.uploads), NumberText(s.downloads), k[14], k[15], Line16Written(k[16]),
      k[17], k[18], k[19], k[20], s.errorCorrected != 0 ? "TRUE" : "FALSE", k[22], k[23],
      NumberText(s.node), k[25], NumberText(s.filesToday), NumberText(s.maxDailyDownloadK),
      NumberText(s.dailyDownloadK), NumberText(s.uploadK), NumberText(s.downloadK),
      s.homePhone, s.city};
  if (!k[33].empty()) out.push_back(k[33]);
  return out;
}

void ReadSfdoors(const DropInputs& in, DropRecord& s) {
  ErrorLocation at(droploc::kSfdoors);
  s.dropType = drop::kSfdoors;
  s.dropFilePath = in.path;
  DropLines lines = ReadDropLines(in.path, droploc::kSfdoors, droplines::kSfdoors, true);
  SfdoorsFromLines(std::move(lines), in.now, s);
}

void WriteSfdoors(const DropRecord& s) { WriteDropLines(s.dropFilePath, SfdoorsLines(s)); }
