// PCBoard's binary drop files: record sizes, PCBoard's day numbers and the
// YYMMDD <-> MM-DD-YY rearrangements the users file needs. The readers and
// writers themselves are declared in dropfile.h.
#pragma once

#include <cstdint>
#include <string>

namespace pcb {
constexpr size_t kSysRecordSize = 128;       // PCBOARD.SYS
constexpr size_t kUserRecordSize = 400;      // one record of the users file
constexpr size_t kUsersSysShortSize = 258;   // USERS.SYS below version 1500
constexpr size_t kUsersSysLongSize = 285;    // 258 + alias flag + 26-byte alias
constexpr int16_t kUsersSysAliasVersion = 1500;
// USERS.SYS opens with a 40-byte header whose word at offset 6 is the size
// of the user record after it. Boards write it (Synchronet: version 1530,
// 218, so 258 bytes and no alias); where it holds a size between the two
// forms, it decides the record's size, otherwise the version does.
constexpr size_t kUsersSysHeaderSize = 40;
constexpr size_t kUsersSysRecordSizeAt = 6;
constexpr size_t kPcboardDatLines = 119;
constexpr size_t kPcboardDatUsersFileLine = 29;
constexpr size_t kPcboardDatExitLine = 78;
// Location the PCBoard readers' errors carry (CheckDropFile's number).
constexpr int kReadLocation = 50;
}  // namespace pcb

// PCBoard's day number: 36525 * (year - 1900) / 100 toward zero, plus the
// day, plus the days before the month in a 365-day year; the low 16 bits
// as the record's unsigned word (1994 is already past 32767).
uint16_t PcbJulianDate(int32_t year, int32_t month, int32_t day);
// Of a YYMMDD text (year 1900 + YY), each part converted as a number.
uint16_t PcbJulianDate(const std::string& yymmdd);
uint16_t PcbJulianToday();

// "940131" -> "01-31-94" and back; short texts give what is there.
std::string PcbDateToMmDdYy(const std::string& yymmdd);
std::string MmDdYyToPcbDate(const std::string& mmddyy);

// The neighbour paths: the last nine characters of a USERS.SYS path
// replaced ("...USERS.SYS" -> "...PCBOARD.SYS"), and PCBOARD.DAT's path for
// the drop file of that format (PCBDAT when set and not empty).
std::string ReplaceTail(const std::string& path, size_t count, const std::string& tail);
std::string PcboardDatPath(int dropType, const std::string& dropFilePath);
