// PCBoard's drop files: PCBOARD.SYS (code 1) or USERS.SYS (code 2), with
// PCBOARD.DAT and the caller's record of the users file. Records are read
// whole, taken apart field by field (little-endian) and at exit patched in
// copies of the bytes as read, so every byte we do not own goes back as is.
#include "dropfile/pcboard.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "door/session.h"
#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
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

// The low 16 bits, whatever the session field's width.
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
std::string PcboardSysPath(bool code1) {
  return code1 ? session.dropFilePath : ReplaceTail(session.dropFilePath, 9, "PCBOARD.SYS");
}

// Record 1 of PCBOARD.SYS; false when the file is missing, unreadable or short.
bool LoadSysRecord(const std::string& path) {
  std::string bytes;
  try {
    bytes = ReadFileBytes(path, 0, pcb::kSysRecordSize);
  } catch (const DoorError&) {
    return false;
  }
  if (bytes.size() < pcb::kSysRecordSize) return false;
  CopyInto(session.pcbSysRecord, bytes);
  return true;
}

// A blank connect speed means PCBoard has no caller for us: end at once.
void TakeSpeeds() {
  ConstBytes r(session.pcbSysRecord);
  session.lockedBaudText = GetTrimmed(r, sys::kPortSpeed, sys::kSpeedWidth);
  session.baudText = Upper(GetTrimmed(r, sys::kConnectSpeed, sys::kSpeedWidth));
  if (session.baudText.empty()) throw NoDropSession();
}

void TakeSysFields(bool code1) {
  ConstBytes r(session.pcbSysRecord);
  session.localDisplay = GetFlag(r, sys::kDisplay);
  session.printerOn = GetFlag(r, sys::kPrinter);
  session.pageBell = GetFlag(r, sys::kPageBell);
  session.callerAlarm = GetFlag(r, sys::kCallerAlarm);
  session.sysopNextFlag = GetText(r, sys::kSysopNext, 1);
  session.errorCorrected = GetFlag(r, sys::kErrorCorrected);
  bool graphics = GetByte(r, sys::kGraphics) == 'Y';
  session.graphicsText = graphics ? "Y" : "N";
  session.color = graphics ? -1 : 0;
  session.userRecord = GetInt16(r, sys::kUserRecord);
  session.firstName = GetTrimmed(r, sys::kFirstName, sys::kFirstNameWidth);
  session.loginMinute = GetInt16(r, sys::kLoginMinute);
  session.loginTime = GetText(r, sys::kLoginTime, sys::kLoginTimeWidth);
  session.timeLeft = GetInt16(r, sys::kTimeLeft);
  session.node = GetByte(r, sys::kNode);
  session.commPort = ToInt16(GetText(r, sys::kCommPort, 1));
  if (!code1) return;
  session.password = GetTrimmed(r, sys::kPassword, sys::kPasswordWidth);
  session.minutesUsed = GetInt16(r, sys::kMinutesUsed);
  session.userName = GetTrimmed(r, sys::kUserName, sys::kUserNameWidth);
}

// Byte offset of the caller's record; record numbers count from 1.
int64_t UserRecordOffset() {
  if (session.userRecord < 1)
    RaiseError(err::kBadRecordNumber,
               "users file record " + std::to_string(session.userRecord));
  return static_cast<int64_t>(session.userRecord - 1) * pcb::kUserRecordSize;
}

void LoadUserRecord() {
  int64_t offset = UserRecordOffset();
  std::string bytes = ReadFileBytes(session.usersFilePath, offset, pcb::kUserRecordSize);
  if (bytes.size() < pcb::kUserRecordSize)
    RaiseError(err::kInputPastEnd,
               "users file has no record " + std::to_string(session.userRecord));
  CopyInto(session.pcbUserRecord, bytes);
}

void TakeUserFields(bool code1) {
  ConstBytes r(session.pcbUserRecord);
  session.lastCallDate = PcbDateToMmDdYy(GetTrimmed(r, user::kLastCall, user::kDateWidth));
  session.lastScanDate = GetText(r, user::kLastScan, user::kDateWidth);
  session.expirationDate = GetText(r, user::kExpiration, user::kDateWidth);
  if (!code1) return;
  session.city = GetTrimmed(r, user::kCity, user::kCityWidth);
  session.dataPhone = GetTrimmed(r, user::kDataPhone, user::kPhoneWidth);
  session.homePhone = GetTrimmed(r, user::kHomePhone, user::kPhoneWidth);
  session.expertMode = GetText(r, user::kExpert, 1);
  session.protocol = GetText(r, user::kProtocol, 1);
  session.securityLevel = GetByte(r, user::kSecurity);
  session.timesOn = GetInt16(r, user::kTimesOn);
  session.pageLength = GetByte(r, user::kPageLength);
  session.uploads = GetInt16(r, user::kUploads);
  session.downloads = GetInt16(r, user::kDownloads);
  session.comment = GetText(r, user::kComment, user::kCommentWidth);
  session.elapsedToday = GetInt16(r, user::kElapsedToday);
}

// The size the header gives, or 0 when its word is no size we can read.
size_t UsersSysSizeFromHeader(ConstBytes header) {
  auto recordSize = static_cast<uint16_t>(GetInt16(header, pcb::kUsersSysRecordSizeAt));
  size_t total = pcb::kUsersSysHeaderSize + recordSize;
  return total >= pcb::kUsersSysShortSize && total <= pcb::kUsersSysLongSize ? total : 0;
}

void LoadUsersSys() {
  const std::string& path = session.dropFilePath;
  std::string bytes = ReadFileBytes(path, 0, pcb::kUsersSysShortSize);
  if (bytes.size() < pcb::kUsersSysShortSize) RaiseError(err::kInputPastEnd, "USERS.SYS too short");
  session.usersSysRecord.assign(bytes.begin(), bytes.end());
  ConstBytes header(session.usersSysRecord);
  session.usersSysVersion = GetInt16(header, usys::kVersion);
  size_t size = UsersSysSizeFromHeader(header);
  if (size == 0)
    size = session.usersSysVersion >= pcb::kUsersSysAliasVersion ? pcb::kUsersSysLongSize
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
  session.usersSysRecord.assign(bytes.begin(), bytes.end());
}

void TakeUsersSysFields() {
  ConstBytes r(session.usersSysRecord);
  session.userName = GetNulText(r, usys::kUserName, usys::kUserNameWidth);
  session.city = GetNulText(r, usys::kCity, usys::kCityWidth);
  session.password = GetNulText(r, usys::kPassword, usys::kPasswordWidth);
  // Boards that zero the record first leave NULs after the phones too.
  session.dataPhone = GetNulText(r, usys::kDataPhone, usys::kPhoneWidth);
  session.homePhone = GetNulText(r, usys::kHomePhone, usys::kPhoneWidth);
  session.expertMode = GetByte(r, usys::kExpert) == 1 ? "Y" : "N";
  session.protocol = GetText(r, usys::kProtocol, 1);
  session.securityLevel = GetInt16(r, usys::kSecurity);
  session.timesOn = GetInt16(r, usys::kTimesOn);
  session.pageLength = GetByte(r, usys::kPageLength);
  session.uploads = GetInt16(r, usys::kUploads);
  session.downloads = GetInt16(r, usys::kDownloads);
  session.comment = GetNulText(r, usys::kComment, usys::kCommentWidth);
  session.elapsedToday = GetInt16(r, usys::kElapsedToday);
  session.messagesLeft = GetInt32(r, usys::kMessagesLeft);
  session.alias = "";
  if (r.size() < pcb::kUsersSysLongSize) return;
  bool noAlias = GetByte(r, usys::kAliasFlag) == '0';
  session.alias = noAlias ? "" : GetNulText(r, usys::kAlias, usys::kAliasWidth);
}

// The caller's users-file record, patched and written back in place. The
// reader checked the record exists; the file is checked again so that a
// users file that shrank meanwhile is never written past its end.
void StoreUserRecord() {
  std::array<uint8_t, pcb::kUserRecordSize> bytes = session.pcbUserRecord;
  Bytes r(bytes);
  PutText(r, user::kCity, user::kCityWidth, session.city);
  PutText(r, user::kDataPhone, user::kPhoneWidth, session.dataPhone);
  PutText(r, user::kHomePhone, user::kPhoneWidth, session.homePhone);
  PutText(r, user::kLastCall, user::kDateWidth, MmDdYyToPcbDate(session.lastCallDate));
  PutText(r, user::kExpert, 1, session.expertMode);
  PutText(r, user::kProtocol, 1, session.protocol);
  PutText(r, user::kLastScan, user::kDateWidth, session.lastScanDate);
  PutByte(r, user::kSecurity, ClampToByte(session.securityLevel));
  PutInt16(r, user::kTimesOn, session.timesOn);
  PutByte(r, user::kPageLength, ClampToByte(session.pageLength));
  PutInt16(r, user::kUploads, session.uploads);
  PutInt16(r, user::kDownloads, session.downloads);
  PutText(r, user::kComment, user::kCommentWidth, session.comment);
  PutText(r, user::kExpiration, user::kDateWidth, session.expirationDate);

  int64_t offset = UserRecordOffset();
  if (FileSize(session.usersFilePath) < offset + static_cast<int64_t>(bytes.size()))
    RaiseError(err::kInputPastEnd,
               "users file has no record " + std::to_string(session.userRecord));
  WriteFileBytes(session.usersFilePath, offset, BytesText(r));
}

void StoreSysRecord(bool code1) {
  std::array<uint8_t, pcb::kSysRecordSize> bytes = session.pcbSysRecord;
  Bytes r(bytes);
  PutFlag(r, sys::kDisplay, session.localDisplay);
  PutFlag(r, sys::kPrinter, session.printerOn);
  PutFlag(r, sys::kPageBell, session.pageBell);
  PutFlag(r, sys::kCallerAlarm, session.callerAlarm);
  PutText(r, sys::kSysopNext, 1, session.sysopNextFlag);
  PutText(r, sys::kGraphics, 1, session.graphicsText);
  PutInt16(r, sys::kMinutesUsed, session.minutesUsed);
  if (code1)
    PutText(r, sys::kLanguage, sys::kLanguageWidth,
            Trim(GetText(r, sys::kLanguage, sys::kLanguageWidth)));
  PutInt16(r, sys::kTimeLeft, session.timeLeftNow);
  WriteFileBytes(PcboardSysPath(code1), 0, BytesText(r));
}

void StoreUsersSys() {
  std::vector<uint8_t> bytes = session.usersSysRecord;
  Bytes r(bytes);
  PutByte(r, usys::kHeader, 1);
  PutText(r, usys::kLastCallTime, usys::kTimeWidth, ClockTimeText().substr(0, 5) + " ");
  PutText(r, usys::kProtocol, 1, session.protocol);
  PutInt16(r, usys::kSecurity, session.securityLevel);
  PutByte(r, usys::kPageLength, ClampToByte(session.pageLength));
  PutInt16(r, usys::kUploads, session.uploads);
  PutInt16(r, usys::kDownloads, session.downloads);
  PutInt16(r, usys::kElapsedToday, session.timeAdjust + session.elapsedToday);
  PutInt16(r, usys::kExpiration, PcbJulianDate(session.expirationDate));
  if (r.size() >= pcb::kUsersSysLongSize)
    PutText(r, usys::kAlias, usys::kAliasWidth, session.alias);
  WriteFileBytes(session.dropFilePath, 0, BytesText(r));
}

// Steps shared by both formats: the users file, then PCBOARD.SYS.
void StorePcbRecords(bool code1) {
  StoreUserRecord();
  StoreSysRecord(code1);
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

std::string PcboardDatPath() {
  const char* env = std::getenv("PCBDAT");
  if (env != nullptr && *env != '\0') return env;
  if (session.dropType == drop::kUsersSys)
    return ReplaceTail(session.dropFilePath, 9, "PCBOARD.DAT");
  return ReplaceTail(Trim(session.dropFilePath), 3, "DAT");
}

void ReadPcboardDat() {
  TextFile dat = ReadTextFile(PcboardDatPath(), pcb::kPcboardDatLines);
  if (dat.lines.size() < pcb::kPcboardDatLines)
    RaiseError(err::kInputPastEnd, "PCBOARD.DAT has fewer than 119 lines");
  session.usersFilePath = dat.lines[pcb::kPcboardDatUsersFileLine - 1];
  // PCBoard's "exit to DOS after this caller" setting.
  if (IsOn(ToInt16(dat.lines[pcb::kPcboardDatExitLine - 1])) && session.sysopNextFlag == " ")
    session.sysopNextFlag = "X";
}

void ReadPcboardSys() {
  session.dropType = drop::kPcboardSys;
  ErrorLocation at(pcb::kReadLocation);
  CheckDropFile(session.dropFilePath, pcb::kReadLocation);
  if (!LoadSysRecord(session.dropFilePath))
    RaiseError(err::kInputPastEnd, "PCBOARD.SYS shorter than 128 bytes");
  TakeSpeeds();
  TakeSysFields(true);
  ReadPcboardDat();
  LoadUserRecord();
  TakeUserFields(true);
}

void ReadUsersSys() {
  session.dropType = drop::kUsersSys;
  ErrorLocation at(pcb::kReadLocation);
  if (!LoadSysRecord(PcboardSysPath(false))) PcboardSysMissing();
  TakeSpeeds();
  TakeSysFields(false);
  ReadPcboardDat();
  LoadUserRecord();
  TakeUserFields(false);
  // Not checked by PCBoard's own flow; a missing USERS.SYS is a missing drop file.
  CheckDropFile(session.dropFilePath, pcb::kReadLocation);
  LoadUsersSys();
  TakeUsersSysFields();
}

void WritePcboardSys() { StorePcbRecords(true); }

void WriteUsersSys() {
  StorePcbRecords(false);
  StoreUsersSys();
}
