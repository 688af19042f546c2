// Record files: the exact bytes of number and text records, decoding short
// or damaged records, and single values read and written in place.
#include "game/records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "harness/harness.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {

// Fills up with zero bytes to the record's size. A plain literal ends at its first zero, which the
// filling restores, but bytes that follow a zero need a std::string with an explicit length.
std::string Padded(std::string bytes, size_t size) {
  bytes.resize(size, '\0');
  return bytes;
}

using harness::DoorErrorNumber;

TEST(Records, EncodedLayouts) {
  // Numbers are 16-bit two's complement with the low byte first: 300 is 0x012C and is stored as 2C
  // 01, -2 is 0xFFFE and is stored as FE FF.
  EXPECT_EQ(EncodeNumberRecord(7, 128), Padded("\x07\x00", 128));
  EXPECT_EQ(EncodeNumberRecord(-2, 128), Padded("\xFE\xFF", 128));
  EXPECT_EQ(EncodeNumberRecord(-32768, 128), Padded(std::string("\x00\x80", 2), 128));
  EXPECT_EQ(EncodeNumberRecord(300, 128), Padded("\x2C\x01", 128));
  // The literal is in two parts because a hex escape takes in every hex digit after it: "\x000"
  // would be one character, not a zero byte and a "0".
  EXPECT_EQ(EncodeTextRecord("0", 128), Padded(std::string("\x01\x00" "0", 3), 128));
  EXPECT_EQ(EncodeTextRecord("", 128), std::string(128, '\0'));
  EXPECT_EQ(EncodeTextRecord("Hi", 512), Padded(std::string("\x02\x00" "Hi", 4), 512));
  std::string longest(126, 'x');
  // The two-byte length word leaves 128 - 2 = 126 characters, and 126 is 0x7E, so this record is
  // full with no padding.
  EXPECT_EQ(EncodeTextRecord(longest, 128), std::string("\x7E\x00", 2) + longest);
  EXPECT_EQ(EncodeTextRecord(std::string(510, 'y'), 512).size(), 512u);
}

TEST(Records, TextTooLongForItsRecordIsRefused) {
  EXPECT_EQ(DoorErrorNumber([] { EncodeTextRecord(std::string(127, 'x'), 128); }),
            err::kBadRecordLength);
  EXPECT_EQ(DoorErrorNumber([] { EncodeTextRecord(std::string(511, 'x'), 512); }),
            err::kBadRecordLength);
}

TEST(Records, DecodesValues) {
  EXPECT_EQ(DecodeNumberRecord(EncodeNumberRecord(-1234, 128), "r"), -1234);
  EXPECT_EQ(DecodeTextRecord(EncodeTextRecord("London", 128), 128, "r"), "London");
  // A number read from a text record is the text's length word.
  EXPECT_EQ(DecodeNumberRecord(EncodeTextRecord("0", 128), "r"), 1);
  EXPECT_EQ(DecodeNumberRecord(EncodeTextRecord("abc", 128), "r"), 3);
  // The last record of a file may stop right after its value.
  EXPECT_EQ(DecodeTextRecord(std::string("\x03\x00" "abc", 5), 128, "r"), "abc");
  // A number needs only its own two bytes, however long the record should be.
  EXPECT_EQ(DecodeNumberRecord(std::string("\x05\x00", 2), "r"), 5);
}

TEST(Records, DamagedRecordsRaiseInputPastEnd) {
  // The flag picks the decoder. A single byte is half a number, and a length word of 5 with two
  // characters behind it promises more than is there.
  struct Case {
    std::string bytes;
    bool text;
  } cases[] = {
      {"", false},
      {"\x05", false},
      {"", true},
      {std::string("\x05\x00" "ab", 4), true},             // ends inside the text
      {Padded("\x7F\x00", 128), true},                      // 127 > 126
      {Padded("\xFF\xFF", 128), true},                      // a negative number read as text
  };
  for (const Case& c : cases) {
    try {
      if (c.text)
        DecodeTextRecord(c.bytes, 128, "users\\X.dat record 4");
      else
        DecodeNumberRecord(c.bytes, "users\\X.dat record 4");
      // Reached only when the decoder returns instead of throwing.
      ADD_FAILURE() << "no error for " << c.bytes.size() << " bytes";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.number, err::kInputPastEnd);
      // The description handed to the decoder must come back in the message, so that an error
      // tells which record is damaged.
      EXPECT_NE(std::string(e.what()).find("users\\X.dat record 4"), std::string::npos) << e.what();
    }
  }
}

class RecordFileTest : public ::testing::Test {
 protected:
  void TearDown() override { FilesFailAfter(0, 0); }
  std::string Bytes() const { return harness::ReadBytes(path_); }
  harness::ScratchDirectory scratch_;
  // Members are initialised in the order they are declared, so the scratch directory must stay
  // ahead of dir_, and dir_ ahead of path_.
  const std::string dir_ = scratch_.path(), path_ = dir_ + "/data.dat";
};

TEST_F(RecordFileTest, WritesInPlaceAndReadsBack) {
  // Records count from 1, so the third starts at (3 - 1) * 128 = 256, and the space before it is
  // filled with zeros.
  WriteNumberRecord(path_, 3, 250);
  EXPECT_EQ(Bytes(), std::string(256, '\0') + Padded("\xFA\x00", 128));
  WriteTextRecord(path_, 1, "Ann");
  // With a length of 512, record 2 starts at byte 512, clear of the 128-byte record 3 at 256 to
  // 383. The caller must pass the same length when reading it back.
  WriteTextRecord(path_, 2, "line", 512);
  EXPECT_EQ(ReadTextRecord(path_, 1), "Ann");
  EXPECT_EQ(ReadNumberRecord(path_, 3), 250);
  EXPECT_EQ(ReadTextRecord(path_, 2, 512), "line");
  EXPECT_EQ(Bytes().substr(512, 6), std::string("\x04\x00" "line", 6));
}

TEST_F(RecordFileTest, ErrorsOfTheFileAndTheRecordNumber) {
  EXPECT_EQ(DoorErrorNumber([&] { ReadNumberRecord(path_, 1); }), err::kFileNotFound);
  EXPECT_EQ(DoorErrorNumber([&] { WriteNumberRecord(path_, 0, 1); }), err::kBadRecordNumber);
  EXPECT_EQ(DoorErrorNumber([&] { ReadTextRecord(path_, -3); }), err::kBadRecordNumber);
  WriteNumberRecord(path_, 1, 9);
  // The file is 128 bytes long, so record 2 would start right at its end.
  EXPECT_EQ(DoorErrorNumber([&] { ReadNumberRecord(path_, 2); }), err::kInputPastEnd);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/temp"));
}

}  // namespace
