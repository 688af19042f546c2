// Reading and writing single values of the game's record files, field by
// field through little-endian helpers; every bad record ends in one DoorError
// that says which record and why.
#include "game/records.h"

#include "platform/error.h"
#include "platform/files.h"

namespace {

void PutWord(std::string& bytes, size_t at, uint16_t word) {
  bytes[at] = static_cast<char>(word & 0xFF);
  bytes[at + 1] = static_cast<char>(word >> 8);
}

uint16_t GetWord(std::string_view bytes) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) |
                               static_cast<unsigned char>(bytes[1]) << 8);
}

int64_t RecordOffset(const std::string& path, int record, size_t recordSize) {
  if (record < 1) RaiseError(err::kBadRecordNumber, RecordName(path, record) + ": no such record");
  return static_cast<int64_t>(record - 1) * static_cast<int64_t>(recordSize);
}

std::string ReadRecordBytes(const std::string& path, int record, size_t recordSize, Links links) {
  return ReadFileBytes(path, RecordOffset(path, record, recordSize), recordSize, links);
}

}  // namespace

std::string RecordName(const std::string& path, int record) {
  return path + " record " + std::to_string(record);
}

std::string EncodeNumberRecord(int16_t value, size_t recordSize) {
  std::string bytes(recordSize, '\0');
  PutWord(bytes, 0, static_cast<uint16_t>(value));
  return bytes;
}

std::string EncodeTextRecord(std::string_view text, size_t recordSize) {
  if (text.size() > MaxTextLength(recordSize))
    RaiseError(err::kBadRecordLength, "a text of " + std::to_string(text.size()) +
                                          " characters does not fit a record of " +
                                          std::to_string(recordSize) + " bytes");
  std::string bytes(recordSize, '\0');
  PutWord(bytes, 0, static_cast<uint16_t>(text.size()));
  bytes.replace(kLengthWordSize, text.size(), text);
  return bytes;
}

int16_t DecodeNumberRecord(std::string_view bytes, const std::string& where) {
  if (bytes.size() < kLengthWordSize)
    RaiseError(err::kInputPastEnd, where + ": the file ends before this record's value");
  return static_cast<int16_t>(GetWord(bytes));
}

std::string DecodeTextRecord(std::string_view bytes, size_t recordSize, const std::string& where) {
  if (bytes.size() < kLengthWordSize)
    RaiseError(err::kInputPastEnd, where + ": the file ends before this record's text");
  size_t length = GetWord(bytes);
  if (length > MaxTextLength(recordSize))
    RaiseError(err::kInputPastEnd, where + ": text length " + std::to_string(length) +
                                       " runs past the end of the record");
  if (bytes.size() < kLengthWordSize + length)
    RaiseError(err::kInputPastEnd, where + ": the file ends inside this record's text");
  return std::string(bytes.substr(kLengthWordSize, length));
}

int16_t ReadNumberRecord(const std::string& path, int record, size_t recordSize, Links links) {
  return DecodeNumberRecord(ReadRecordBytes(path, record, recordSize, links),
                            RecordName(path, record));
}

std::string ReadTextRecord(const std::string& path, int record, size_t recordSize, Links links) {
  return DecodeTextRecord(ReadRecordBytes(path, record, recordSize, links), recordSize,
                          RecordName(path, record));
}

void WriteNumberRecord(const std::string& path, int record, int16_t value, size_t recordSize) {
  int64_t offset = RecordOffset(path, record, recordSize);
  WriteFileBytes(path, offset, EncodeNumberRecord(value, recordSize), Links::kRefuse);
}

void WriteTextRecord(const std::string& path, int record, std::string_view text,
                     size_t recordSize) {
  int64_t offset = RecordOffset(path, record, recordSize);
  WriteFileBytes(path, offset, EncodeTextRecord(text, recordSize), Links::kRefuse);
}
