// PCBoard's drop files as the board writes them, for the PCBoard tests and
// the end-to-end runs: records built field by field at their offsets, with
// a pattern in every byte no field names so that a stray write shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pcbtest {

class Record {
 public:
  explicit Record(size_t size) : bytes_(size, '\0') {
    for (size_t i = 0; i < size; ++i) bytes_[i] = static_cast<char>((i * 7 + 3) % 251);
  }
  Record& Text(size_t at, size_t width, std::string_view text, char pad = ' ') {
    for (size_t i = 0; i < width; ++i) bytes_[at + i] = i < text.size() ? text[i] : pad;
    return *this;
  }
  Record& Byte(size_t at, uint8_t value) {
    bytes_[at] = static_cast<char>(value);
    return *this;
  }
  Record& Int16(size_t at, int value) {
    bytes_[at] = static_cast<char>(value & 0xFF);
    bytes_[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    return *this;
  }
  Record& Int32(size_t at, int64_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

// PCBOARD.SYS of a remote caller on node 2, COM1, logged on at 10:00 with
// 45 minutes left.
inline Record PcboardSys() {
  Record r(128);
  r.Text(0, 2, "-1").Text(2, 2, " 0").Text(4, 2, " 0").Text(6, 2, "-1");
  r.Text(8, 1, " ").Text(9, 2, "-1").Text(11, 1, "Y").Text(12, 1, "A");
  r.Text(13, 5, "38400").Text(18, 5, "14400").Int16(23, 2);
  r.Text(25, 15, "JOHN").Text(40, 12, "SECRET");
  r.Int16(52, 600).Int16(54, 15).Text(56, 5, "10:00").Int16(61, 60).Int16(63, 1024);
  r.Text(80, 4, ".FR").Text(84, 25, "JOHN DOE").Int16(109, 45).Byte(111, 2);
  r.Text(125, 1, "1");
  return r;
}

// The caller's record (number 2) of the users file.
inline Record UserRecord() {
  Record r(400);
  r.Text(25, 24, "SPRINGFIELD, IL").Text(61, 13, "555-123-4567").Text(74, 13, "555-765-4321");
  r.Text(87, 6, "940131").Text(98, 1, "N").Text(99, 1, "Z").Text(101, 6, "940130");
  r.Byte(107, 20).Int16(108, 42).Byte(110, 23).Int16(111, 5).Int16(113, 7);
  r.Text(123, 30, "Plays after midnight").Int16(183, 12).Text(185, 6, "951231");
  return r;
}

// USERS.SYS, NUL-padded as PCBoard writes it; version 1500 and later carry
// the alias.
inline Record UsersSys(int version) {
  Record r(version >= 1500 ? 285 : 258);
  r.Int16(0, version).Byte(39, 0);
  r.Text(40, 26, "JANE ROE", '\0').Text(66, 25, "SHELBYVILLE", '\0').Text(91, 13, "HUSH", '\0');
  r.Text(104, 14, "555-000-1111").Text(118, 14, "555-222-3333");
  r.Int16(132, 34400).Text(134, 6, "09:59 ").Byte(140, 1).Text(141, 1, "G");
  r.Int16(145, 110).Int16(147, 77).Byte(149, 24).Int16(150, 300).Int16(152, -2);
  r.Text(158, 31, "New here", '\0').Int16(220, 12).Int16(222, 34000);
  r.Int32(254, 123456);
  if (version >= 1500) r.Text(258, 1, "1").Text(259, 26, "DARK KNIGHT", '\0');
  return r;
}

// PCBOARD.DAT: line 29 names the users file, line 78 the sysop-next flag.
inline std::string PcboardDat(const std::string& usersPath, const std::string& line78 = "0",
                              size_t lines = 119) {
  std::string text;
  for (size_t n = 1; n <= lines; ++n) {
    if (n == 29)
      text += usersPath;
    else if (n == 78)
      text += line78;
    else
      text += "setting " + std::to_string(n);
    text += "\r\n";
  }
  return text;
}

}  // namespace pcbtest
