// TRIBBS.SYS: untrimmed lines, the exact "0" of a local logon, the ANSI
// switch and the sysop's name from the drop file.
#include <gtest/gtest.h>

#include "dropfile/textformats.h"
#include "dropfile_testing.h"

namespace {
using droptest::kNoon;
using droptest::LinesWith;

DropRecord Read(const std::map<int, std::string>& entries, DropRecord s = {}) {
  TribbsFromLines(LinesWith(droplines::kTribbs, entries), kNoon, s);
  return s;
}

TEST(Tribbs, LocalLogonOnlyForExactZero) {
  const std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>
      cases[] = {{"0", "0", "LOCAL", "LOCAL", "0", "0"},
                 {"0", "38400", "LOCAL", "38400", "0", "38400"},
                 {"0 ", "0", "0 ", "0 ", "0 ", "0 "},
                 {"2400", "0", "2400", "2400", "2400", "2400"}};
  for (const auto& [line13, line14, baud, locked, out13, out14] : cases) {
    DropRecord s = Read({{13, line13}, {14, line14}});
    EXPECT_EQ(s.baudText, baud) << "[" << line13 << "]";
    EXPECT_EQ(s.lockedBaudText, locked);
    DropLines out = TribbsLines(s);
    EXPECT_EQ(out[12], out13);
    EXPECT_EQ(out[13], out14);
  }
}

TEST(Tribbs, AnsiFromLine6AndWrittenAsItStands) {
  EXPECT_EQ(Read({{6, " Y "}}).ansi, -1);
  DropRecord s = Read({{6, "N"}});
  EXPECT_EQ(s.ansi, 0);
  EXPECT_EQ(TribbsLines(s)[5], "N");
  s.ansi = -1;  // the terminal query found ANSI
  EXPECT_EQ(TribbsLines(s)[5], "Y");
}

TEST(Tribbs, SysopNameReplacesTheConfiguredOne) {
  DropRecord configured;
  configured.sysopFirstName = "Conf";
  configured.sysopLastName = "Igured";
  DropRecord single = Read({{18, " Sam "}}, configured);
  EXPECT_EQ(single.sysopName, "Sam");
  EXPECT_EQ(single.sysopFirstName, "Conf");
  EXPECT_EQ(single.sysopLastName, "Igured");
  DropRecord full = Read({{18, "Sam Q Sysop"}}, configured);
  EXPECT_EQ(full.sysopFirstName, "Sam");
  EXPECT_EQ(full.sysopLastName, "Q Sysop");
  EXPECT_EQ(TribbsLines(full)[17], "Sam Q Sysop");
}

TEST(Tribbs, FullNameIsNotTrimmed) {
  DropRecord lead = Read({{2, " John Smith"}});
  EXPECT_EQ(lead.userName, " John Smith");
  EXPECT_EQ(lead.firstName, "");
  EXPECT_EQ(TribbsLines(lead)[1], " John Smith");
  EXPECT_EQ(Read({{2, "John Smith"}}).firstName, "John");
  EXPECT_EQ(Read({{2, "Johnny"}}).firstName, "");
}

TEST(Tribbs, FixedValuesAndTimeLeftNow) {
  DropRecord s = Read({{7, "60"}, {5, " N "}});
  EXPECT_EQ(s.timesOn, 1);
  EXPECT_EQ(s.lastCallDate, "01-01-80");
  EXPECT_EQ(s.loginTime, "12:00");
  EXPECT_EQ(s.expertMode, "N");
  EXPECT_EQ(s.color, 0);
  s.timeLeftNow = 50;
  DropLines out = TribbsLines(s);
  ASSERT_EQ(out.size(), 18u);
  EXPECT_EQ(out[6], "50");
}
}  // namespace
