// Text and number conversions as the door and the game both use them: the
// forgiving number reading of the drop files, blank trimming and ASCII case.
#pragma once

#include <cstdint>
#include <string>

// The decimal number at the start of text after leading blanks (sign and
// fraction allowed), 0 when there is none, rounded half to even.
double NumberFromText(const std::string& text);
// To the nearest whole number, halves to the even one.
double RoundHalfToEven(double value);
// Stored into a field: out of range raises DoorError 6 (Overflow).
int16_t ToInt16(const std::string& text);
int32_t ToInt32(const std::string& text);
// Number to text: "-" for negatives, no blanks; NumberWithBlank keeps the
// one leading blank of a non-negative number.
std::string NumberText(int64_t value);
std::string NumberWithBlank(int64_t value);
std::string Trim(const std::string& text);
std::string Upper(std::string text);
// One letter upper-cased, ASCII only (as toupper in the C locale).
inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Substrings that never fail, as the formats cut their lines: a cut past
// the end gives what is there (Right of a short text is the whole text).
std::string Left(const std::string& text, size_t count);
std::string Right(const std::string& text, size_t count);
std::string Mid(const std::string& text, size_t start1, size_t count);  // start1 counts from 1
// The text before the first blank ("" when it starts with one); whole text when none.
std::string BeforeFirstBlank(const std::string& text);
