// Text and number conversions shared by the door and the game.
#include "platform/text.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/error.h"

namespace {
int64_t RoundToInteger(const std::string& text, int64_t lo, int64_t hi) {
  double value = RoundHalfToEven(NumberFromText(text));
  if (!(value >= static_cast<double>(lo) && value <= static_cast<double>(hi)))
    RaiseError(err::kOverflow, "number out of range: " + text);
  return static_cast<int64_t>(value);
}
}  // namespace

double NumberFromText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digitsStart = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  size_t intDigits = i - digitsStart;
  size_t fracDigits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t fracStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    fracDigits = i - fracStart;
  }
  if (intDigits + fracDigits == 0) return 0.0;
  // A whole number of up to 15 digits is exact in a double: what strtod
  // would give, without it (a drop file is mostly such numbers).
  if (fracDigits == 0 && i == digitsStart + intDigits && intDigits <= 15) {
    int64_t whole = 0;
    for (size_t d = digitsStart; d < i; ++d) whole = whole * 10 + (text[d] - '0');
    const double value = static_cast<double>(whole);
    return text[start] == '-' ? -value : value;
  }
  // At most a few hundred characters matter; longer numbers overflow anyway.
  std::string number = text.substr(start, std::min<size_t>(i - start, 400));
  double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value)) value = std::numeric_limits<double>::max();
  return value;
}

// A whole number, what nearly every number read is, needs no rounding: the
// drop file is then read without a call into the maths library.
double RoundHalfToEven(double value) {
  if (std::fabs(value) < 0x1p52 && static_cast<double>(static_cast<int64_t>(value)) == value)
    return value;
  return std::nearbyint(value);  // the default rounding mode is to even
}

int16_t ToInt16(const std::string& text) {
  return static_cast<int16_t>(RoundToInteger(text, INT16_MIN, INT16_MAX));
}

int32_t ToInt32(const std::string& text) {
  return static_cast<int32_t>(RoundToInteger(text, INT32_MIN, INT32_MAX));
}

std::string NumberText(int64_t value) { return std::to_string(value); }

std::string NumberWithBlank(int64_t value) {
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string Upper(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

std::string Left(const std::string& text, size_t count) { return text.substr(0, count); }

std::string Right(const std::string& text, size_t count) {
  return count >= text.size() ? text : text.substr(text.size() - count);
}

std::string Mid(const std::string& text, size_t start1, size_t count) {
  if (start1 == 0 || start1 > text.size()) return {};
  return text.substr(start1 - 1, count);
}

std::string BeforeFirstBlank(const std::string& text) { return text.substr(0, text.find(' ')); }
