// The table of drop-file formats: every row is whole and agrees with the
// others, start-up knows each format by its own name, and the configuration
// error names them all in the texts boards' sysops know.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "door/startup.h"
#include "dropfile/dropfile.h"
#include "dropfile/formats.h"

namespace {

TEST(DropFormats, EveryRowIsWhole) {
  for (const DropFormat& format : DropFormats()) {
    SCOPED_TRACE(format.name);
    EXPECT_NE(format.code, drop::kNone);  // the code of a session without a drop file
    EXPECT_NE(format.read, nullptr);
    EXPECT_GT(format.location, 0);
    EXPECT_GE(format.window, std::string(format.match).size());
    // A board that reads the file back needs a writer; one that does not
    // must not get a file rewritten behind it.
    EXPECT_EQ(format.write != nullptr, format.readBack)
        << (format.readBack ? "the board reads it back but the row has no writer"
                            : "the row writes a file the board never reads");
  }
}

TEST(DropFormats, CodesKeysAndPlacesInTheListAreDistinct) {
  std::set<int> codes, places;
  std::set<std::string> keys;
  for (const DropFormat& format : DropFormats()) {
    EXPECT_TRUE(codes.insert(format.code).second) << format.name;
    EXPECT_TRUE(keys.insert(format.key).second) << format.name;
    EXPECT_TRUE(places.insert(format.listed).second) << format.name;
  }
  // The configuration error lists every format once, numbered from 1.
  EXPECT_EQ(*places.begin(), 1);
  EXPECT_EQ(*places.rbegin(), static_cast<int>(DropFormats().size()));
}

TEST(DropFormats, EachIsKnownByItsOwnNameInEitherCase) {
  for (const DropFormat& format : DropFormats()) {
    SCOPED_TRACE(format.example);
    std::string lower = format.example;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(DropFormatForPath(format.example), &format);
    EXPECT_EQ(DropFormatForCode(format.code), &format);
    EXPECT_EQ(DropTypeForPath(std::string("C:\\BBS\\NODE1\\") + format.example), format.code);
    EXPECT_EQ(DropTypeForPath("/srv/bbs/node1/" + lower), format.code);
  }
  EXPECT_EQ(DropFormatForCode(drop::kNone), nullptr);
  EXPECT_EQ(DropFormatForPath("NODE1.CFG"), nullptr);
}

TEST(DropFormats, ConfigurationErrorNamesEveryFormat) {
  const auto lines = DropFormatListLines();
  EXPECT_EQ(lines[0], "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  EXPECT_EQ(lines[1], "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS or DOOR32.SYS");
}

}  // namespace
