// PCBoard's drop files: PCBOARD.SYS (code 1) or USERS.SYS (code 2), with
// PCBOARD.DAT and the caller's record of the users file. Records are read
// whole, taken apart field by field (little-endian) and at exit patched in
// copies of the bytes as read, so every byte we do not own goes back as is.
#include "dropfile/pcboard.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/record.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {
using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

// Field offsets of PCBOARD.SYS.
namespace sys {
constexpr size_t kDisplay = 0, kPrinter = 2, kPageBell = 4, kCallerAlarm = 6,
                 kSysopNext = 8, kErrorCorrected = 9, kGraphics = 11, kPortSpeed = 13,
                 kConnectSpeed = 18, kUserRecord = 23, kFirstName = 25, kPassword = 40,
                 kLoginMinute = 52, kMinutesUsed = 54, kLoginTime = 56, kLanguage = 80,
                 kUserName = 84, kTimeLeft = 109, kNode = 111, kCommPort = 125;
constexpr size_t kSpeedWidth = 5, kFirstNameWidth = 15, kPasswordWidth = 12,
                 kLoginTimeWidth = 5, kLanguageWidth = 4, kUserNameWidth = 25;
}  // namespace sys

// Field offsets of a users-file record.
namespace user {
constexpr size_t kCity = 25, kDataPhone = 61, kHomePhone = 74, kLastCall = 87,
                 kExpert = 98, kProtocol = 99, kLastScan = 101, kSecurity = 107,
                 kTimesOn = 108, kPageLength = 110, kUploads = 111, kDownloads = 113,
                 kComment = 123, kElapsedToday = 183, kExpiration = 185;
constexpr size_t kCityWidth = 24, kPhoneWidth = 13, kDateWidth = 6, kCommentWidth = 30;
}  // namespace user

// Field offsets of USERS.SYS.
namespace usys {
constexpr size_t kVersion = 0, kHeader = 39, kUserName = 40, kCity = 66, kPassword = 91,
                 kDataPhone = 104, kHomePhone = 118, kLastCallTime = 134, kExpert = 140,
                 kProtocol = 141, kSecurity = 145, kTimesOn = 147, kPageLength = 149,
                 kUploads = 150, kDownloads = 152, kComment = 158, kElapsedToday = 220,
                 kExpiration = 222, kMessagesLeft = 254, kAliasFlag = 258, kAlias = 259;
constexpr size_t kUserNameWidth = 26, kCityWidth = 25, kPasswordWidth = 13,
                 kPhoneWidth = 14, kTimeWidth = 6, kCommentWidth = 31, kAliasWidth = 26;
}  // namespace usys

// The layouts are fixed, so a field outside its record is our own mistake.
void CheckField(size_t recordSize, size_t offset, size_t width) {
  if (offset + width > recordSize)
    RaiseError(err::kSubscriptOutOfRange, "record field outside its record");
}

uint8_t GetByte(ConstBytes r, size_t at) {
  CheckField(r.size(), at, 1);
  return r[at];
}

int16_t GetInt16(ConstBytes r, size_t at) {
  CheckField(r.size(), at, 2);
  return static_cast<int16_t>(r[at] | (r[at + 1] << 8));
}

int32_t GetInt32(ConstBytes r, size_t at) {
  CheckField(r.size(), at, 4);
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(r[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

std::string GetText(ConstBytes r, size_t at, size_t width) {
  CheckField(r.size(), at, width);
  return std::string(r.begin() + at, r.begin() + at + width);
}

// USERS.SYS pads some texts with NULs.
std::string GetNulText(ConstBytes r, size_t at, size_t width) {
  std::string text = GetText(r, at, width);
  std::replace(text.begin(), text.end(), '\0', ' ');
  return Trim(text);
}

std::string GetTrimmed(ConstBytes r, size_t at, size_t width) {
  return Trim(GetText(r, at, width));
}

int16_t GetFlag(ConstBytes r, size_t at) { return GetText(r, at, 2) == "-1" ? -1 : 0; }

void PutByte(Bytes r, size_t at, uint8_t value) {
  CheckField(r.size(), at, 1);
  r[at] = value;
}

// The low 16 bits, whatever the record field's width.
void PutInt16(Bytes r, size_t at, int64_t value) {
  CheckField(r.size(), at, 2);
  auto v = static_cast<uint16_t>(value & 0xFFFF);
  r[at] = static_cast<uint8_t>(v & 0xFF);
  r[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Fixed width: cut when longer, blanks on the right when shorter.
void PutText(Bytes r, size_t at, size_t width, const std::string& text) {
  CheckField(r.size(), at, width);
  for (size_t i = 0; i < width; ++i)
    r[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
}

void PutFlag(Bytes r, size_t at, int16_t flag) { PutText(r, at, 2, flag ? "-1" : " 0"); }

// A one-byte field cannot hold more than 255; a negative value becomes 0.
uint8_t ClampToByte(int64_t value) {
  return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

std::string BytesText(ConstBytes r) { return std::string(r.begin(), r.end()); }

void CopyInto(Bytes r, const std::string& bytes) {
  std::copy_n(bytes.begin(), std::min(bytes.size(), r.size()), r.begin());
}

// The USERS.SYS way in found no usable PCBOARD.SYS beside it. Nothing has
// been opened yet and nothing is written back.
[[noreturn]] void PcboardSysMissing() { throw NoDropSession("Error reading PCBOARD.SYS"); }

// Code 2 finds PCBOARD.SYS beside USERS.SYS.
std::string PcboardSysPath(const std::string& dropFilePath, bool code1) {
  return code1 ? dropFilePath : ReplaceTail(dropFilePath, 9, "PCBOARD.SYS");
}

// Record 1 of PCBOARD.SYS; false when the file is missing, unreadable or short.
bool LoadSysRecord(const std::string& path, DropRecord& s) {
  std::string bytes;
  try {
    bytes = ReadFileBytes(path, 0, pcb::kSysRecordSize);
  } catch (const DoorError&) {
    return false;
  }
  if (bytes.size() < pcb::kSysRecordSize) return false;
  CopyInto(s.pcbSysRecord, bytes);
  return true;
}

// A blank connect speed means PCBoard has no caller for us: end at once.
void TakeSpeeds(DropRecord& s) {
  ConstBytes r(s.pcbSysRecord);
  s.lockedBaudText = GetTrimmed(r, sys::kPortSpeed, sys::kSpeedWidth);
  s.baudText = Upper(GetTrimmed(r, sys::kConnectSpeed, sys::kSpeedWidth));
  if (s.baudText.empty()) throw NoDropSession();
}

void TakeSysFields(bool code1, DropRecord& s) {
  ConstBytes r(s.pcbSysRecord);
  s.localDisplay = GetFlag(r, sys::kDisplay);
  s.printerOn = GetFlag(r, sys::kPrinter);
  s.pageBell = GetFlag(r, sys::kPageBell);
  s.callerAlarm = GetFlag(r, sys::kCallerAlarm);
  s.sysopNextFlag = GetText(r, sys::kSysopNext, 1);
  s.errorCorrected = GetFlag(r, sys::kErrorCorrected);
  bool graphics = GetByte(r, sys::kGraphics) == 'Y';
  s.graphicsText = graphics ? "Y" : "N";
  s.color = graphics ? -1 : 0;
  s.userRecord = GetInt16(r, sys::kUserRecord);
  s.firstName = GetTrimmed(r, sys::kFirstName, sys::kFirstNameWidth);
  s.loginMinute = GetInt16(r, sys::kLoginMinute);
  s.loginTime = GetText(r, sys::kLoginTime, sys::kLoginTimeWidth);
  s.timeLeft = GetInt16(r, sys::kTimeLeft);
  s.node = GetByte(r, sys::kNode);
  s.commPort = ToInt16(GetText(r, sys::kCommPort, 1));
  if (!code1) return;
  s.password = GetTrimmed(r, sys::kPassword, sys::kPasswordWidth);
  s.minutesUsed = GetInt16(r, sys::kMinutesUsed);
  s.userName = GetTrimmed(r, sys::kUserName, sys::kUserNameWidth);
}

// Byte offset of the caller's record; record numbers count from 1.
int64_t UserRecordOffset(const DropRecord& s) {
  if (s.userRecord < 1)
    RaiseError(err::kBadRecordNumber,
               "users file record " + std::to_string(s.userRecord));
  return static_cast<int64_t>(s.userRecord - 1) * pcb::kUserRecordSize;
}

void LoadUserRecord(DropRecord& s) {
  int64_t offset = UserRecordOffset(s);
  std::string bytes = ReadFileBytes(s.usersFilePath, offset, pcb::kUserRecordSize);
  if (bytes.size() < pcb::kUserRecordSize)
    RaiseError(err::kInputPastEnd,
               "users file has no record " + std::to_string(s.userRecord));
  CopyInto(s.pcbUserRecord, bytes);
}

void TakeUserFields(bool code1, DropRecord& s) {
  ConstBytes r(s.pcbUserRecord);
  s.lastCallDate = PcbDateToMmDdYy(GetTrimmed(r, user::kLastCall, user::kDateWidth));
  s.lastScanDate = GetText(r, user::kLastScan, user::kDateWidth);
  s.expirationDate = GetText(r, user::kExpiration, user::kDateWidth);
  if (!code1) return;
  s.city = GetTrimmed(r, user::kCity, user::kCityWidth);
  s.dataPhone = GetTrimmed(r, user::kDataPhone, user::kPhoneWidth);
  s.homePhone = GetTrimmed(r, user::kHomePhone, user::kPhoneWidth);
  s.expertMode = GetText(r, user::kExpert, 1);
  s.protocol = GetText(r, user::kProtocol, 1);
  s.securityLevel = GetByte(r, user::kSecurity);
  s.timesOn = GetInt16(r, user::kTimesOn);
  s.pageLength = GetByte(r, user::kPageLength);
  s.uploads = GetInt16(r, user::kUploads);
  s.downloads = GetInt16(r, user::kDownloads);
  s.comment = GetText(r, user::kComment, user::kCommentWidth);
  s.elapsedToday = GetInt16(r, user::kElapsedToday);
}

// The size the header gives, or 0 when its word is no size we can read.
size_t UsersSysSizeFromHeader(ConstBytes header) {
  auto recordSize = static_cast<uint16_t>(GetInt16(header, pcb::kUsersSysRecordSizeAt));
  size_t total = pcb::kUsersSysHeaderSize + recordSize;
  return total >= pcb::kUsersSysShortSize && total <= pcb::kUsersSysLongSize ? total : 0;
}

void LoadUsersSys(DropRecord& s) {
  const std::string& path = s.dropFilePath;
  std::string bytes = ReadFileBytes(path, 0, pcb::kUsersSysShortSize);
  if (bytes.size() < pcb::kUsersSysShortSize) RaiseError(err::kInputPastEnd, "USERS.SYS too short");
  s.usersSysRecord.assign(bytes.begin(), bytes.end());
  ConstBytes header(s.usersSysRecord);
  s.usersSysVersion = GetInt16(header, usys::kVersion);
  size_t size = UsersSysSizeFromHeader(header);
  if (size == 0)
    size = s.usersSysVersion >= pcb::kUsersSysAliasVersion ? pcb::kUsersSysLongSize
                                                                 : pcb::kUsersSysShortSize;
  if (size > bytes.size()) {
    bytes = ReadFileBytes(path, 0, size);
    if (bytes.size() < size)
      RaiseError(err::kInputPastEnd, "USERS.SYS has " + std::to_string(bytes.size()) +
                                         " bytes, its header or version asks for " +
                                         std::to_string(size));
  } else {
    bytes.resize(size);
  }
  s.usersSysRecord.assign(bytes.begin(), bytes.end());
}

void TakeUsersSysFields(DropRecord& s) {
  ConstBytes r(s.usersSysRecord);
  s.userName = GetNulText(r, usys::kUserName, usys::kUserNameWidth);
  s.city = GetNulText(r, usys::kCity, usys::kCityWidth);
  s.password = GetNulText(r, usys::kPassword, usys::kPasswordWidth);
  // Boards that zero the record first leave NULs after the phones too.
  s.dataPhone = GetNulText(r, usys::kDataPhone, usys::kPhoneWidth);
  s.homePhone = GetNulText(r, usys::kHomePhone, usys::kPhoneWidth);
  s.expertMode = GetByte(r, usys::kExpert) == 1 ? "Y" : "N";
  s.protocol = GetText(r, usys::kProtocol, 1);
  s.securityLevel = GetInt16(r, usys::kSecurity);
  s.timesOn = GetInt16(r, usys::kTimesOn);
  s.pageLength = GetByte(r, usys::kPageLength);
  s.uploads = GetInt16(r, usys::kUploads);
  s.downloads = GetInt16(r, usys::kDownloads);
  s.comment = GetNulText(r, usys::kComment, usys::kCommentWidth);
  s.elapsedToday = GetInt16(r, usys::kElapsedToday);
  s.messagesLeft = GetInt32(r, usys::kMessagesLeft);
  s.alias = "";
  if (r.size() < pcb::kUsersSysLongSize) return;
  bool noAlias = GetByte(r, usys::kAliasFlag) == '0';
  s.alias = noAlias ? "" : GetNulText(r, usys::kAlias, usys::kAliasWidth);
}

// The caller's users-file record, patched and written back in place. The
// reader checked the record exists; the file is checked again so that a
// users file that shrank meanwhile is never written past its end.
void StoreUserRecord(const DropRecord& s) {
  std::array<uint8_t, pcb::kUserRecordSize> bytes = s.pcbUserRecord;
  Bytes r(bytes);
  PutText(r, user::kCity, user::kCityWidth, s.city);
  PutText(r, user::kDataPhone, user::kPhoneWidth, s.dataPhone);
  PutText(r, user::kHomePhone, user::kPhoneWidth, s.homePhone);
  PutText(r, user::kLastCall, user::kDateWidth, MmDdYyToPcbDate(s.lastCallDate));
  PutText(r, user::kExpert, 1, s.expertMode);
  PutText(r, user::kProtocol, 1, s.protocol);
  PutText(r, user::kLastScan, user::kDateWidth, s.lastScanDate);
  PutByte(r, user::kSecurity, ClampToByte(s.securityLevel));
  PutInt16(r, user::kTimesOn, s.timesOn);
  PutByte(r, user::kPageLength, ClampToByte(s.pageLength));
  PutInt16(r, user::kUploads, s.uploads);
  PutInt16(r, user::kDownloads, s.downloads);
  PutText(r, user::kComment, user::kCommentWidth, s.comment);
  PutText(r, user::kExpiration, user::kDateWidth, s.expirationDate);

  int64_t offset = UserRecordOffset(s);
  if (FileSize(s.usersFilePath) < offset + static_cast<int64_t>(bytes.size()))
    RaiseError(err::kInputPastEnd,
               "users file has no record " + std::to_string(s.userRecord));
  WriteFileBytes(s.usersFilePath, offset, BytesText(r));
}

void StoreSysRecord(bool code1, const DropRecord& s) {
  std::array<uint8_t, pcb::kSysRecordSize> bytes = s.pcbSysRecord;
  Bytes r(bytes);
  PutFlag(r, sys::kDisplay, s.localDisplay);
  PutFlag(r, sys::kPrinter, s.printerOn);
  PutFlag(r, sys::kPageBell, s.pageBell);
  PutFlag(r, sys::kCallerAlarm, s.callerAlarm);
  PutText(r, sys::kSysopNext, 1, s.sysopNextFlag);
  PutText(r, sys::kGraphics, 1, s.graphicsText);
  PutInt16(r, sys::kMinutesUsed, s.minutesUsed);
  if (code1)
    PutText(r, sys::kLanguage, sys::kLanguageWidth,
            Trim(GetText(r, sys::kLanguage, sys::kLanguageWidth)));
  PutInt16(r, sys::kTimeLeft, s.timeLeftNow);
  WriteFileBytes(PcboardSysPath(s.dropFilePath, code1), 0, BytesText(r));
}

void StoreUsersSys(const DropRecord& s) {
  std::vector<uint8_t> bytes = s.usersSysRecord;
  Bytes r(bytes);
  PutByte(r, usys::kHeader, 1);
  PutText(r, usys::kLastCallTime, usys::kTimeWidth, ClockTimeText().substr(0, 5) + " ");
  PutText(r, usys::kProtocol, 1, s.protocol);
  PutInt16(r, usys::kSecurity, s.securityLevel);
  PutByte(r, usys::kPageLength, ClampToByte(s.pageLength));
  PutInt16(r, usys::kUploads, s.uploads);
  PutInt16(r, usys::kDownloads, s.downloads);
  PutInt16(r, usys::kElapsedToday, s.timeAdjust + s.elapsedToday);
  PutInt16(r, usys::kExpiration, PcbJulianDate(s.expirationDate));
  if (r.size() >= pcb::kUsersSysLongSize)
    PutText(r, usys::kAlias, usys::kAliasWidth, s.alias);
  WriteFileBytes(s.dropFilePath, 0, BytesText(r));
}

// Steps shared by both formats: the users file, then PCBOARD.SYS.
void StorePcbRecords(bool code1, const DropRecord& s) {
  StoreUserRecord(s);
  StoreSysRecord(code1, s);
}
}  // namespace

uint16_t PcbJulianDate(int32_t year, int32_t month, int32_t day) {
  static constexpr int32_t kDaysBefore[12] = {0,   31,  59,  90,  120, 151,
                                              181, 212, 243, 273, 304, 334};
  int64_t days = 36525LL * (static_cast<int64_t>(year) - 1900) / 100;
  days += day;
  if (month >= 1 && month <= 12) days += kDaysBefore[month - 1];
  return static_cast<uint16_t>(days & 0xFFFF);
}

uint16_t PcbJulianDate(const std::string& yymmdd) {
  return PcbJulianDate(1900 + ToInt16(Mid(yymmdd, 1, 2)), ToInt16(Mid(yymmdd, 3, 2)),
                       ToInt16(Mid(yymmdd, 5, 2)));
}

uint16_t PcbJulianToday() {
  std::string date = ClockDateText();  // MM-DD-YYYY
  return PcbJulianDate(ToInt16(Mid(date, 7, 4)), ToInt16(Mid(date, 1, 2)),
                       ToInt16(Mid(date, 4, 2)));
}

// Only a whole date is rearranged; anything else (a blank or damaged field)
// is carried as it is, so that writing it back does not scramble it further.
std::string PcbDateToMmDdYy(const std::string& yymmdd) {
  if (yymmdd.size() != 6) return yymmdd;
  return Mid(yymmdd, 3, 2) + "-" + Mid(yymmdd, 5, 2) + "-" + Mid(yymmdd, 1, 2);
}

std::string MmDdYyToPcbDate(const std::string& mmddyy) {
  if (mmddyy.size() != 8 || mmddyy[2] != '-' || mmddyy[5] != '-') return mmddyy;
  return Mid(mmddyy, 7, 2) + Mid(mmddyy, 1, 2) + Mid(mmddyy, 4, 2);
}

std::string ReplaceTail(const std::string& path, size_t count, const std::string& tail) {
  return path.substr(0, path.size() > count ? path.size() - count : 0) + tail;
}

std::string PcboardDatPath(int dropType, const std::string& dropFilePath) {
  const char* env = std::getenv("PCBDAT");
  if (env != nullptr && *env != '\0') return env;
  if (dropType == drop::kUsersSys) return ReplaceTail(dropFilePath, 9, "PCBOARD.DAT");
  return ReplaceTail(Trim(dropFilePath), 3, "DAT");
}

namespace {
// The users file's path and PCBoard's exit setting.
void ReadPcboardDat(DropRecord& s) {
  TextFile dat = ReadTextFile(PcboardDatPath(s.dropType, s.dropFilePath), pcb::kPcboardDatLines);
  if (dat.lines.size() < pcb::kPcboardDatLines)
    RaiseError(err::kInputPastEnd, "PCBOARD.DAT has fewer than 119 lines");
  s.usersFilePath = dat.lines[pcb::kPcboardDatUsersFileLine - 1];
  // PCBoard's "exit to DOS after this caller" setting.
  if (IsOn(ToInt16(dat.lines[pcb::kPcboardDatExitLine - 1])) && s.sysopNextFlag == " ")
    s.sysopNextFlag = "X";
}
}  // namespace

void ReadPcboardSys(const DropInputs& in, DropRecord& s) {
  s.dropType = drop::kPcboardSys;
  s.dropFilePath = in.path;
  ErrorLocation at(pcb::kReadLocation);
  CheckDropFile(in.path, pcb::kReadLocation);
  if (!LoadSysRecord(in.path, s)) RaiseError(err::kInputPastEnd, "PCBOARD.SYS shorter than 128 bytes");
  TakeSpeeds(s);
  TakeSysFields(true, s);
  ReadPcboardDat(s);
  LoadUserRecord(s);
  TakeUserFields(true, s);
}

void ReadUsersSys(const DropInputs& in, DropRecord& s) {
  s.dropType = drop::kUsersSys;
  s.dropFilePath = in.path;
  ErrorLocation at(pcb::kReadLocation);
  if (!LoadSysRecord(PcboardSysPath(in.path, false), s)) PcboardSysMissing();
  TakeSpeeds(s);
  TakeSysFields(false, s);
  ReadPcboardDat(s);
  LoadUserRecord(s);
  TakeUserFields(false, s);
  // Not checked by PCBoard's own flow; a missing USERS.SYS is a missing drop file.
  CheckDropFile(in.path, pcb::kReadLocation);
  LoadUsersSys(s);
  TakeUsersSysFields(s);
}

void WritePcboardSys(const DropRecord& s) { StorePcbRecords(true, s); }

void WriteUsersSys(const DropRecord& s) {
  StorePcbRecords(false, s);
  StoreUsersSys(s);
}
