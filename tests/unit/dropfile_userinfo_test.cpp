// USERINFO.DAT: what it replaces of the DOOR.SYS values, the store emptied
// of DOOR.SYS lines, 19 lines back.
#include <gtest/gtest.h>

#include "dropfile/textformats.h"
#include "dropfile_testing.h"

namespace {
using droptest::kNoon;
using droptest::LinesWith;

// The record as DOOR.SYS left it, then USERINFO.DAT on top.
DropRecord Read(const std::map<int, std::string>& doorSys,
                 const std::map<int, std::string>& userinfo) {
  DropRecord s;
  DoorSysFromLines(LinesWith(droplines::kDoorSys, doorSys), kNoon, s);
  UserinfoFromLines(LinesWith(droplines::kUserinfo, userinfo), s);
  return s;
}

TEST(Userinfo, SpeedLineOverridesDoorSysPortRule) {
  DropRecord local = Read({{1, "COM1:"}, {2, "2400"}}, {{2, "LOCAL"}});
  EXPECT_EQ(local.baudText, "LOCAL");
  EXPECT_EQ(local.commPort, 1);
  DropRecord remote = Read({{1, "COM0:"}}, {{2, "2400"}});
  EXPECT_EQ(remote.baudText, "2400");
  EXPECT_EQ(remote.commPort, 0);
}

TEST(Userinfo, NothingOfDoorSysComesBack) {
  DropRecord s = Read({{3, "8"}, {18, "3600"}, {41, "7"}}, {});
  DropLines out = UserinfoLines(s);
  ASSERT_EQ(out.size(), 19u);
  EXPECT_EQ(out[2], "");
  EXPECT_EQ(out[9], "0");  // kept number of an empty line
  EXPECT_EQ(out[17], "0");
}

TEST(Userinfo, FieldsItCarries) {
  DropRecord s = Read({{44, "08:00"}, {36, "Dooralias"}},
                       {{1, "John Smith"}, {5, "Y"}, {6, "14:05:33"}, {8, "60"}, {10, "07"},
                        {15, "Johnny"}, {17, "100000"}, {19, "01/30/94"}});
  EXPECT_EQ(s.userName, "John Smith");
  EXPECT_EQ(s.errorCorrected, -1);
  EXPECT_EQ(s.loginTime, "14:05");
  EXPECT_EQ(s.loginMinute, 14 * 60 + 5);
  EXPECT_EQ(s.timeLeft, 60);
  EXPECT_EQ(s.alias, "Johnny");
  s.timeLeftNow = 50;
  DropLines out = UserinfoLines(s);
  EXPECT_EQ(out[4], "Y");
  EXPECT_EQ(out[5], "14:05:33");
  EXPECT_EQ(out[7], "50");
  EXPECT_EQ(out[9], "7");
  EXPECT_EQ(out[16], "100000");
  EXPECT_EQ(out[18], "01/30/94");
  EXPECT_EQ(Read({}, {{5, "y"}}).errorCorrected, 0);
}
}  // namespace
