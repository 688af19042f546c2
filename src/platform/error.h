// Run-time errors as the door reports them: an error number of the door's
// numbering (53 file not found, 61 disk full, ...) and the location number
// of the failing statement. Everything that fails throws DoorError; the
// framework's trap (and the game's notice) turn it into the error report.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace err {
// Error numbers of the door's run-time error scheme.
constexpr int kIllegalFunctionCall = 5;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kDivisionByZero = 11;
constexpr int kTypeMismatch = 13;
constexpr int kDeviceTimeout = 24;
constexpr int kBadFileNumber = 52;
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;
constexpr int kFileAlreadyOpen = 55;
constexpr int kDeviceIoError = 57;
constexpr int kFileAlreadyExists = 58;
constexpr int kBadRecordLength = 59;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadRecordNumber = 63;
constexpr int kBadFileName = 64;
constexpr int kDeviceUnavailable = 68;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccessError = 75;
constexpr int kPathNotFound = 76;
}  // namespace err

struct DoorError : std::runtime_error {
  DoorError(int number, int location, const std::string& what)
      : std::runtime_error(what), number(number), location(location) {}
  int number;
  int location;
};

// The location number that errors raised from here on carry: a statement
// with a number of its own opens a scope; errors raised outside any scope
// carry 0.
int CurrentErrorLocation();
class ErrorLocation {
 public:
  explicit ErrorLocation(int location);
  ~ErrorLocation();
  ErrorLocation(const ErrorLocation&) = delete;
  ErrorLocation& operator=(const ErrorLocation&) = delete;

 private:
  int saved_;
};

// Throws DoorError(number, CurrentErrorLocation(), detail).
[[noreturn]] void RaiseError(int number, const std::string& detail = {});
