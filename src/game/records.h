// The game's random-access record files (player files and data files):
// records numbered from 1, record n at byte (n - 1) x size, one value at the
// start of each record: a number as 2 bytes little-endian signed, a text as a
// 2-byte little-endian length followed by its characters; the rest is zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

constexpr size_t kRecordSize = 128;         // player files and most data files
constexpr size_t kConverseRecordSize = 512;  // converse.dat
constexpr size_t kLengthWordSize = 2;

// Longest text a record of this size holds (126 for 128-byte records).
constexpr size_t MaxTextLength(size_t recordSize) { return recordSize - kLengthWordSize; }

// One whole record holding the value, padded with zeros to recordSize.
// A text longer than MaxTextLength raises error 59 (Bad record length):
// it would run into the next record.
std::string EncodeNumberRecord(int16_t value, size_t recordSize);
std::string EncodeTextRecord(std::string_view text, size_t recordSize);

// The value at the start of a record's bytes (which may be short when the
// record is the last of the file). `where` names the record in messages.
// A record too short for its value raises 62 (Input past end); a length word
// beyond the record's size also raises 62. A number read from a text record
// is the text's length word.
int16_t DecodeNumberRecord(std::string_view bytes, const std::string& where);
std::string DecodeTextRecord(std::string_view bytes, size_t recordSize, const std::string& where);

// One value read or written in place (the file is opened for the one
// operation). Record numbers below 1 raise 63 (Bad record number). A
// missing file raises the file layer's error (53).
// Data files may be links the sysop made; the player files the game writes
// are read with Links::kRefuse and always written so.
int16_t ReadNumberRecord(const std::string& path, int record, size_t recordSize = kRecordSize,
                         Links links = Links::kFollow);
std::string ReadTextRecord(const std::string& path, int record, size_t recordSize = kRecordSize,
                           Links links = Links::kFollow);
void WriteNumberRecord(const std::string& path, int record, int16_t value,
                       size_t recordSize = kRecordSize);
void WriteTextRecord(const std::string& path, int record, std::string_view text,
                     size_t recordSize = kRecordSize);

// "users\MITH1234.dat record 9", for error texts.
std::string RecordName(const std::string& path, int record);
