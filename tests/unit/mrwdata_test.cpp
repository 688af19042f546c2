// The data compiler: record layouts of the built files byte for byte, the
// round trip build(dump(x)) == x, the shipped sources, and bad sources or
// binaries reported with file and line.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <functional>

#include "game/datafiles.h"
#include "game/datasource.h"
#include "harness/harness.h"
#include "platform/error.h"

namespace {

// Fills the value up with zero bytes to the record's size. A longer start would be cut off without
// notice, so callers must pass one that fits.
std::string Record(const std::string& start, size_t size = 128) {
  std::string bytes = start;
  bytes.resize(size, '\0');
  return bytes;
}
// Two bytes, the low one first: 300 becomes 2C 01 and -1 becomes FF FF, followed by 126 zero
// bytes.
std::string Number(int value) {
  return Record({static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)});
}
// The length comes first in two bytes, low byte first, then the characters: "M2" is 02 00 4D 32. A
// record of 128 bytes therefore has room for 126 characters.
std::string Text(const std::string& text, size_t size = 128) {
  return Record(std::string{static_cast<char>(text.size()), static_cast<char>(text.size() >> 8)} +
                    text,
                size);
}

// The name and hit points carry the monster's number, so a record read from the wrong block shows
// up. A defence of -1 covers the sign and a maxGold of 300 the second byte. The picture's
// backslash stands in an unquoted value, where it is an ordinary character.
std::string Monsters(int count) {
  std::string source = "format: monsters\n";
  for (int m = 1; m <= count; ++m)
    source += "monster " + std::to_string(m) + "\nname: M" + std::to_string(m) +
              "\nhitPoints: " + std::to_string(m) + "\ndefence: -1\nattack: 3\nmaxGold: 300\n"
              "maxExperience: 40\npictureFile: screens\\m.ans\n";
  return source;
}

// Prices are ten times the goods number, so a line and its price can be checked against each
// other.
std::string Shop(const std::string& format, int count) {
  std::string source = "format: " + format + "\n";
  for (int i = 1; i <= count; ++i)
    source += "goods " + std::to_string(i) + "\nname: Thing " + std::to_string(i) +
              "\nprice: " + std::to_string(i * 10) + "\n";
  return source;
}

// The number of a source's last line (each ends in a line feed), where a
// count fault is reported.
std::string LastLine(const std::string& source) {
  return std::to_string(std::count(source.begin(), source.end(), '\n'));
}

// A shop's list line for goods i as the compiler lays it out under the header.
std::string ShopLine(int i) {
  // The number takes 7 columns and the name 26, so the price starts at offset 33: "(1)" with 4
  // blanks, "Thing 1" with 19, then "10". A name over 26 characters would make the count of blanks
  // wrap round.
  std::string number = "(" + std::to_string(i) + ")";
  std::string name = "Thing " + std::to_string(i);
  return number + std::string(7 - number.size(), ' ') + name + std::string(26 - name.size(), ' ') +
         std::to_string(i * 10);
}

// Three conversations of six lines; the number in each text is ten times the conversation plus the
// line, from 11 to 36, so a misplaced record names its origin.
std::string Converse() {
  std::string source = "format: converse\n";
  for (int k = 1; k <= 3; ++k) {
    source += "conversation " + std::to_string(k) + "\n";
    for (int j = 1; j <= 6; ++j) source += "line: \"^" + std::to_string(10 * k + j) + "^ said\"\n";
  }
  return source;
}

// Goes from binary to text and back, because the other way round could not match: comments and
// spacing in a source are not kept in the binary. The dumped text is printed when the check fails.
void ExpectRoundTrip(const std::string& binary, DataFormat format) {
  std::string text = DumpDataFile(binary, format, "x.dat");
  EXPECT_EQ(BuildDataFile(text, "x.txt"), binary) << text;
}

TEST(DataCompiler, MonsterRecordsByteForByte) {
  std::string binary = BuildDataFile(Monsters(kMonstersDrawn), "monsters.txt");
  // The last monster's seven records end the file.
  ASSERT_EQ(binary.size(), static_cast<size_t>(MonsterFirstRecord(kMonstersDrawn) + 6) * 128);
  EXPECT_EQ(binary.substr(0, 6 * 128), std::string(6 * 128, '\0'));  // records 1-6 unused
  // Monster 2 is checked in full because it also proves the step from one block to the next. Seven
  // records follow each other in the order of the fields; monster m starts at record 7 * m, which
  // is byte 13 * 128 for m = 2, as records count from 1.
  std::string monster2 = Text("M2") + Number(2) + Number(-1) + Number(3) + Number(300) +
                         Number(40) + Text("screens\\m.ans");
  EXPECT_EQ(binary.substr(13 * 128, 7 * 128), monster2);  // records 14-20
  ExpectRoundTrip(binary, DataFormat::Monsters);
}

TEST(DataCompiler, ShopRecordsLineUpUnderTheHeader) {
  std::string binary = BuildDataFile(Shop("weapons", kWeaponGoods), "weapons.txt");
  ASSERT_EQ(binary.size(), (1u + 2 * kWeaponGoods) * 128);  // a blank record, then two a piece
  EXPECT_EQ(binary.substr(0, 128), std::string(128, '\0'));
  EXPECT_EQ(binary.substr(128, 2 * 128),
            Text("(1)    Thing 1" + std::string(19, ' ') + "10") + Number(10));
  const std::string last = ShopLine(kWeaponGoods);
  // Goods i keep their line in record 2 * i and their price in the next. The line of the last
  // goods thus starts at byte (2 * kWeaponGoods - 1) * 128, and the 2 added skips its length.
  std::string lastLine = binary.substr((2 * kWeaponGoods - 1) * 128 + 2, last.size());
  EXPECT_EQ(lastLine, last);
  // Ties the layout to the heading the game prints: if either changes alone, the names or the
  // prices no longer stand under their titles.
  EXPECT_EQ(lastLine.find("Thing"), kShopHeader.find("ITEM"));
  EXPECT_EQ(lastLine.find(std::to_string(kWeaponGoods * 10)), kShopHeader.find("Price"));
  ExpectRoundTrip(binary, DataFormat::Weapons);
}

TEST(DataCompiler, ConverseUsesLongRecords) {
  std::string binary = BuildDataFile(Converse(), "converse.txt");
  // Line j of conversation k is record 7 * k + j, so the last one is 7 * 3 + 6 = 27. One empty
  // record lies between two conversations, as record 14 does after the first.
  ASSERT_EQ(binary.size(), 27u * 512);
  EXPECT_EQ(binary.substr(0, 7 * 512), std::string(7 * 512, '\0'));
  EXPECT_EQ(binary.substr(7 * 512, 512), Text("^11^ said", 512));    // record 8
  EXPECT_EQ(binary.substr(13 * 512, 512), std::string(512, '\0'));   // record 14
  EXPECT_EQ(binary.substr(26 * 512, 512), Text("^36^ said", 512));   // record 27
  ExpectRoundTrip(binary, DataFormat::Converse);
}

TEST(DataCompiler, TextsKeepEveryCharacter) {
  std::string source = Shop("items", kItemGoods);
  // "name: Thing 3" is 13 characters long, hence the count. Its replacement is a whole line, with
  // quotes, a backslash and two bytes written in hex, and blanks after the closing quote that must
  // not count.
  source.replace(source.find("name: Thing 3"), 13,
                 "line: \"  \\\"Odd\\\" \\\\ \\x1b[1m\\xF9 Herb\"  ");
  // Blanks before the opening quote are dropped, those inside it are kept.
  source.replace(source.find("name: Thing 4"), 13, "name:    \"  Garlic \"");
  std::string binary = BuildDataFile(source, "items.txt");
  EXPECT_EQ(binary.substr(5 * 128, 128), Text("  \"Odd\" \\ \x1b[1m\xF9 Herb"));
  // Goods 4 use record 8, and 2 more bytes skip the length. The two blanks inside the quotes
  // follow the four that fill the number column, which makes six before "Garlic".
  EXPECT_EQ(binary.substr(7 * 128 + 2, 18), "(4)      Garlic   ");
  std::string dumped = DumpDataFile(binary, DataFormat::Items, "items.dat");
  // The dump writes the hex digits in lower case, so \xF9 comes back as \xf9, and goods 3 return
  // as a line and not as a name.
  EXPECT_NE(dumped.find("line: \"  \\\"Odd\\\" \\\\ \\x1b[1m\\xf9 Herb\"\n"), std::string::npos)
      << dumped;
  ExpectRoundTrip(binary, DataFormat::Items);
}

TEST(DataCompiler, SourcesWithCrLfAndCommentsBuildTheSame) {
  std::string plain = Shop("shields", kShieldGoods);
  std::string crlf = "# shields\r\n\r\n";
  // Turns each line feed into CR LF and adds an indented comment line after it, so comments also
  // fall inside the goods blocks.
  for (char c : plain) crlf += c == '\n' ? std::string("\r\n   # note\r\n") : std::string(1, c);
  EXPECT_EQ(BuildDataFile(crlf, "shields.txt"), BuildDataFile(plain, "shields.txt"));
}

TEST(DataCompiler, ShippedSourcesBuildAndRoundTrip) {
  int built = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MORROWVANE_SOURCE_DIR "/data/src")) {
    if (entry.path().extension() != ".txt") continue;
    const std::string source = harness::ReadBytes(entry.path());
    auto format = DataFormatForFile(entry.path().string());
    // Stops the test here if the name gives no format, because the value is taken out of the
    // optional below.
    ASSERT_TRUE(format) << entry.path();
    std::string binary = BuildDataFile(source, entry.path().filename().string());
    ExpectRoundTrip(binary, *format);
    ++built;
  }
  // Without this count a directory with no sources in it would pass unnoticed.
  EXPECT_EQ(built, 6);
}

TEST(DataCompiler, BadSourcesNameFileAndLine) {
  // The messages are compared whole, so wording and line number are both fixed. A bad value is
  // reported at its own line, a missing field at the line that opens its block, and a wrong number
  // of blocks at the last line, blank ones included: the single weapon with an empty line after it
  // gives 5. The name limit of 25 leaves one blank in the column of 26.
  struct Case {
    std::string source, message;
  } cases[] = {
      {"", "t.txt:1: the first line must be 'format: NAME' "
           "(monsters, weapons, armor, shields, items, converse)"},
      {"# c\nmonster 1\n", "t.txt:2: the first line must be 'format: NAME' "
                           "(monsters, weapons, armor, shields, items, converse)"},
      {"format: dragons\n", "t.txt:1: unknown format 'dragons' "
                            "(monsters, weapons, armor, shields, items, converse)"},
      {"format: monsters\nmonster 1\nname: Rat\nhitPoints: 1x\n",
       "t.txt:4: hitPoints is not a number"},
      {"format: monsters\nmonster 1\nattack: 32768\n",
       "t.txt:3: attack is out of range (-32768 to 32767)"},
      {"format: monsters\nmonster 1\nattack:\n", "t.txt:3: attack is not a number"},
      {"format: monsters\nmonster 1\ncolour: 4\n",
       "t.txt:3: unknown field 'colour' (monster fields: name, hitPoints, defence, attack, "
       "maxGold, maxExperience, pictureFile)"},
      {"format: monsters\nmonster 1\nattack: 1\nattack: 2\n",
       "t.txt:4: attack given too often in this monster"},
      {"format: monsters\nname: Rat\n", "t.txt:2: name comes before the first 'monster 1'"},
      {"format: monsters\nmonster 2\n",
       "t.txt:2: expected 'monster 1' or 'field: value', found 'monster 2'"},
      {"format: monsters\nmonster 1\nname: Rat\nmonster 2\n",
       "t.txt:2: monster 1 has no hitPoints"},
      {"format: monsters\nmonster 1\nname: \"Rat\n", "t.txt:3: name has no closing quote"},
      {"format: monsters\nmonster 1\nname: \"Rat\\\"\n", "t.txt:3: name has no closing quote"},
      {"format: monsters\nmonster 1\nname: \"Rat\" x\n",
       "t.txt:3: name has text after its closing quote"},
      {"format: monsters\nmonster 1\nname: \"R\\q\"\n",
       "t.txt:3: name has an unknown escape \\q (use \\\", \\\\ or \\xHH)"},
      {"format: monsters\nmonster 1\nname: " + std::string(127, 'r') + "\n",
       "t.txt:3: name is 127 characters long; at most 126 fit"},
      {"format: weapons\ngoods 1\nname: " + std::string(26, 'w') + "\nprice: 1\n",
       "t.txt:3: name is longer than 25 characters and would run into the price column"},
      {"format: weapons\ngoods 1\nname: Club\nline: (1) Club\nprice: 1\n",
       "t.txt:3: give either name or line, not both"},
      {"format: weapons\ngoods 1\nname: Club\n", "t.txt:2: goods 1 has no price"},
      {"format: weapons\ngoods 1\nprice: 5\n", "t.txt:2: goods 1 has no name or line"},
      {"format: weapons\ngoods 1\nname: Club\nprice: 5\n\n",
       "t.txt:5: 1 goods blocks; the weapons shop lists exactly " + std::to_string(kWeaponGoods)},
      {Shop("items", kItemGoods + 1),
       "t.txt:" + LastLine(Shop("items", kItemGoods + 1)) + ": " + std::to_string(kItemGoods + 1) +
           " goods blocks; the items shop lists exactly " + std::to_string(kItemGoods)},
      {Monsters(kMonstersDrawn - 1),
       "t.txt:" + LastLine(Monsters(kMonstersDrawn - 1)) + ": " +
           std::to_string(kMonstersDrawn - 1) + " monster blocks; the fights draw at least " +
           std::to_string(kMonstersDrawn)},
      {"format: converse\nconversation 1\nline: a\nline: b\nline: c\nline: d\nline: e\nline: "
       "f\nline: g\n",
       "t.txt:9: line given too often in this conversation"},
  };
  for (const Case& c : cases) {
    // Each source must raise DataSourceError. Building without an error is recorded as a failure
    // and the loop goes on, while an exception of another type ends the test.
    try {
      BuildDataFile(c.source, "t.txt");
      ADD_FAILURE() << "no error for: " << c.source;
    } catch (const DataSourceError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(DataCompiler, BinariesItCannotWriteBackAreRefused) {
  // Seven shields make 1 + 2 * 7 = 15 records or 1920 bytes; the cases below each spoil this one
  // binary or cut it short.
  std::string good = BuildDataFile(Shop("shields", 7), "s.txt");
  // One byte less gives 1919, and 14 records leave the seventh shield without its price. Record 3
  // is the price of the first one, spoiled in its last byte. The length 0x7F is 127, one more than
  // the 126 characters that fit.
  struct Case {
    std::string binary, message;
  } cases[] = {
      {good.substr(0, good.size() - 1), "s.dat: 1919 bytes is not a whole number of 128-byte records"},
      {good.substr(0, 14 * 128), "s.dat: 14 records do not make whole goods blocks of the shields layout"},
      {"", "s.dat: 0 records do not make whole goods blocks of the shields layout"},
      {std::string(1, 'x') + good.substr(1), "s.dat: record 1 is not used by the shields layout but is not empty"},
      {good.substr(0, 3 * 128 - 1) + "x" + good.substr(3 * 128), "s.dat: record 3 has bytes after its value that are not zero"},
      {good.substr(0, 128) + Record("\x7F") + good.substr(2 * 128), "s.dat: record 2 holds a text length that runs past the record"},
  };
  for (const Case& c : cases) {
    try {
      // The result is not used; what counts is that the dump refuses the bytes before giving out a
      // text that could not be built back into them.
      DumpDataFile(c.binary, DataFormat::Shields, "s.dat");
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const DataSourceError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The game's readers find every value where the compiler put it.
TEST(DataFiles, ReadersFetchWhatTheCompilerWrote) {
  harness::ScratchDirectory scratch;
  const std::string& dir = scratch.path();
  // Writes a built file into the scratch directory and returns its full path, which the readers
  // are then given.
  auto put = [&](const std::string& name, const std::string& bytes) {
    harness::WriteBytes(dir + "/" + name, bytes);
    return dir + "/" + name;
  };
  std::string monsters = put("monsters.dat", BuildDataFile(Monsters(kMonstersDrawn), "m.txt"));
  std::string weapons = put("weapons.dat", BuildDataFile(Shop("weapons", kWeaponGoods), "w.txt"));
  std::string converse = put("converse.dat", BuildDataFile(Converse(), "c.txt"));

  // The last monster is the farthest from the start of the file, so a wrong step between blocks
  // would show most clearly here.
  MonsterData m = ReadMonster(monsters, kMonstersDrawn);
  EXPECT_EQ(m.name, "M" + std::to_string(kMonstersDrawn));
  EXPECT_EQ(m.hitPoints, kMonstersDrawn);
  EXPECT_EQ(m.defence, -1);
  EXPECT_EQ(m.attack, 3);
  EXPECT_EQ(m.maxGold, 300);
  EXPECT_EQ(m.maxExperience, 40);
  EXPECT_EQ(m.pictureFile, "screens\\m.ans");
  std::vector<ShopGoods> list = ReadShopList(weapons, kWeaponGoods);
  ASSERT_EQ(list.size(), static_cast<size_t>(kWeaponGoods));
  EXPECT_EQ(list.back().line, ShopLine(kWeaponGoods));
  EXPECT_EQ(list.back().price, kWeaponGoods * 10);
  // The middle conversation shows that both the empty record before it and its end are reckoned
  // rightly: 21 to 26, with nothing from its neighbours.
  EXPECT_EQ(ReadConversation(converse, 2),
            (std::vector<std::string>{"^21^ said", "^22^ said", "^23^ said", "^24^ said",
                                      "^25^ said", "^26^ said"}));

  // Runs the call and hands back the number of the door error it raised, so the three failures can
  // be compared as values.
  auto error = harness::DoorErrorNumber;
  // One past the last monster runs off the end of the file, while monster 0 would start at record
  // 0, which does not exist. The armor file was not written in this test, so opening it fails.
  EXPECT_EQ(error([&] { ReadMonster(monsters, kMonstersDrawn + 1); }), err::kInputPastEnd);
  EXPECT_EQ(error([&] { ReadMonster(monsters, 0); }), err::kBadRecordNumber);
  EXPECT_EQ(error([&] { ReadShopGoods(dir + "/armor.dat", 1); }), err::kFileNotFound);
}

// The base name alone decides: directories with either slash, upper case and both the .dat and
// .txt endings are accepted. A name that belongs to no format gives an empty optional and not an
// error.
TEST(DataCompiler, FormatFromTheFileName) {
  EXPECT_EQ(DataFormatForFile("build/game/armor.dat"), DataFormat::Armour);
  EXPECT_EQ(DataFormatForFile("C:\\GAME\\MONSTERS.DAT"), DataFormat::Monsters);
  EXPECT_EQ(DataFormatForFile("data/src/converse.txt"), DataFormat::Converse);
  EXPECT_EQ(DataFormatForFile("dayinfo.dat"), std::nullopt);
}

}  // namespace
