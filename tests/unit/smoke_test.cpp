#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "dropfile/convert.h"
#include "platform/error.h"

TEST(Convert, NumbersFromText) {
  EXPECT_EQ(NumberFromText("  42abc"), 42);
  EXPECT_EQ(NumberFromText("-3.5"), -3.5);
  EXPECT_EQ(NumberFromText("abc"), 0);
  // Whole numbers as strtod reads them, however long and however signed.
  for (const char* text : {"+7x", "-12", "5.", "000123", "999999999999999", "1234567890123456789",
                           "99999999999999999999999", "-9007199254740993"})
    EXPECT_EQ(NumberFromText(text), std::strtod(text, nullptr)) << text;
  EXPECT_TRUE(std::signbit(NumberFromText("-0")));
  // Whole numbers skip the maths library; every value rounds as nearbyint does.
  for (double v : {2.5, 3.5, -2.5, -0.5, 0.49999999999999994, 7.0, -12.0, 0x1p52 + 1, 0x1p52 - 0.5,
                   -0x1p53, 1e300, -0.0})
    EXPECT_EQ(RoundHalfToEven(v), std::nearbyint(v)) << v;
  EXPECT_TRUE(std::signbit(RoundHalfToEven(-0.0)));
  EXPECT_EQ(ToInt16("2.5"), 2);
  EXPECT_EQ(ToInt16("3.5"), 4);
  EXPECT_EQ(PortNumberFromText("COM2:"), 2);
  EXPECT_EQ(PortNumberFromText("COM0:"), 0);
  EXPECT_EQ(MinuteOfDay("13:45"), 13 * 60 + 45);
  EXPECT_EQ(NumberWithBlank(5), " 5");
  EXPECT_EQ(NumberWithBlank(-5), "-5");
  try {
    ToInt16("40000");
    FAIL();
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number, err::kOverflow);
  }
}

// Every reader and start-up cut names here: a one-word name is not cut, so
// the names already known stay; the last name loses the blanks around it.
TEST(Convert, NamesSplitAtTheFirstBlank) {
  struct Case {
    const char* name;
    bool cut;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"Sam Q Sysop", true, "Sam", "Q Sysop"},
      {"Ann  Other ", true, "Ann", "Other"},
      {" Lead", true, "", "Lead"},
      {"Single", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parts = SplitName(c.name);
    ASSERT_EQ(parts.has_value(), c.cut);
    if (!parts) continue;
    EXPECT_EQ(parts->first, c.first);
    EXPECT_EQ(parts->last, c.last);
  }
}
