// The status line and key help on rows 24-25, the time accounts, the idle
// and time limits with the idle re-open, and carrier loss.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "door/display/display.h"
#include "door/exit.h"
#include "door/session.h"
#include "door/status.h"
#include "game/processstate.h"
#include "harness/terminal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/screen.h"
#include "line_testing.h"

namespace {

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ClockSetTest({2024, 3, 9, 12, 0, 0});
  }
  void TearDown() override { ClockUseReal(); }
};

// An 80-column row with the given texts placed from their columns.
struct Placed {
  int col;
  std::string text;
};
std::string Row(std::initializer_list<Placed> parts) {
  std::string row(80, ' ');
  for (const Placed& p : parts) row.replace(p.col - 1, p.text.size(), p.text);
  return row;
}

constexpr uint8_t kBar = 0x70, kNode = 0x4E, kBlinkBar = 0xF0;

// Every cell of rows 24-25 in black on light grey, but for the listed
// columns of row 24.
using Colours = std::vector<std::pair<int, uint8_t>>;
void ExpectBarColours(const Colours& row24) {
  for (int r = 24; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      uint8_t want = kBar;
      if (r == 24) {
        for (auto [col, attr] : row24) {
          if (col == c) want = attr;
        }
      }
      EXPECT_EQ(LocalScreen().at(r, c).attr, want) << "row " << r << " col " << c;
    }
  }
}

// A remote PCBoard caller at 12:00 who logged on at 11:45, door started at
// 12:00 with 45 minutes left.
void RemoteCaller() {
  session.localDisplay = -1;
  session.localMode = 0;
  session.node = 5;
  session.baudText = "2400";
  session.errorCorrected = -1;
  session.userName = "John Smith";
  session.programName = "Morrowvane";
  session.programVersion = "    v2.00";
  session.dropType = 1;
  session.sysopNextFlag = "N";
  session.loginTime = "11:45";
  session.loginMinute = 11 * 60 + 45;
  session.startMinute = 12 * 60;
  session.timeLeft = 45;
  session.ansi = -1;
  session.lastCallDate = "03-08-24";
  session.securityLevel = 100;
  session.timesOn = 42;
  session.uploads = 3;
  session.downloads = 17;
  session.cursorRow = 7;
  session.cursorCol = 12;
  LocalScreen() = ScreenModel{};
}

const std::string kRow25 =
    Row({{1, "G"}, {3, "(03-08-24)  "}, {15, "Sec(0)=100"}, {27, "Times On=42  Up:Dn=3:17"},
         {60, "HOME=Help"}, {71, " 45"}, {75, "12:00"}});

TEST_F(StatusTest, StatusLineOfARemoteCaller) {
  RemoteCaller();
  session.helpShown = -1;
  StatusLine();
  EXPECT_EQ(LocalScreen().RowText(24), Row({{1, "5 (2400E) John Smith"},
                                            {30, "Morrowvane    v2.00"},
                                            {71, " 15"},
                                            {74, "N11:45"}}));
  EXPECT_EQ(LocalScreen().RowText(25), kRow25);
  ExpectBarColours({{1, kNode}, {2, kNode}, {74, kBlinkBar}});
  EXPECT_EQ(session.helpShown, 0);
  // Back to the text area, the cursor where the engine has it.
  const ScreenModel& m = LocalScreen();
  EXPECT_EQ(m.windowTop, 1);
  EXPECT_EQ(m.windowBottom, 23);
  EXPECT_TRUE(m.cursorVisible);
  EXPECT_EQ(m.row, 7);
  EXPECT_EQ(m.col, 12);
  EXPECT_EQ(m.attr, 0x0F);
}

struct StatusCase {
  const char* name;
  void (*change)();
  std::string row24, row25;
  Colours colours;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusLineTest : public StatusTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusLineTest, Rows) {
  RemoteCaller();
  GetParam().change();
  StatusLine();
  EXPECT_EQ(LocalScreen().RowText(24), GetParam().row24);
  EXPECT_EQ(LocalScreen().RowText(25), GetParam().row25);
  ExpectBarColours(GetParam().colours);
}

const std::string kRow24 = Row({{1, "5 (2400E) John Smith"}, {30, "Morrowvane    v2.00"},
                                {71, " 15"}, {74, "N11:45"}});
const Colours kNodeOnly = {{1, kNode}, {2, kNode}};
const Colours kNodeAndFlag = {
    {1, kNode}, {2, kNode}, {74, kBlinkBar}};

INSTANTIATE_TEST_SUITE_P(
    Status, StatusLineTest,
    ::testing::Values(
        StatusCase{"NodeTwelveLocalLogonOtherFormat",
                   [] {
                     session.node = 12;
                     session.localMode = 1;
                     session.baudText = "LOCAL";
                     session.dropType = 3;
                     session.ansi = 0;
                     session.timesOn = 7;
                   },
                   Row({{1, "12(LOCAL) John Smith"}, {30, "Morrowvane    v2.00"}, {71, " 15"},
                        {75, "11:45"}}),
                   Row({{1, "A"}, {3, "(03-08-24)  "}, {15, "Sec(0)=100"},
                        {27, "Times On= 7   Up:Dn=3:17"}, {60, "HOME=Help"}, {71, " 45"},
                        {75, "12:00"}}),
                   kNodeOnly},
        StatusCase{"WithoutErrorCorrection", [] { session.errorCorrected = 0; },
                   Row({{1, "5 (2400) John Smith"}, {30, "Morrowvane    v2.00"}, {71, " 15"},
                        {74, "N11:45"}}),
                   kRow25, kNodeAndFlag},
        StatusCase{"LongNamePushesProgramName",
                   [] { session.userName = "Bartholomew Fitzgerald-Worthington"; },
                   Row({{1, "5 (2400E) Bartholomew Fitzgerald-Worthington"},
                        {46, "Morrowvane    v2.00"}, {71, " 15"}, {74, "N11:45"}}),
                   kRow25, kNodeAndFlag},
        StatusCase{"FourPlaceMinutes",
                   [] {
                     session.loginMinute = static_cast<int16_t>(12 * 60 - 1000);
                     session.timeLeft = 1234;
                   },
                   Row({{1, "5 (2400E) John Smith"}, {30, "Morrowvane    v2.00"}, {70, "1000"},
                        {74, "N11:45"}}),
                   Row({{1, "G"}, {3, "(03-08-24)  "}, {15, "Sec(0)=100"},
                        {27, "Times On=42  Up:Dn=3:17"}, {60, "HOME=Help"}, {70, "1234"},
                        {75, "12:00"}}),
                   kNodeAndFlag},
        StatusCase{"TimesOnThousands", [] { session.timesOn = 1234; }, kRow24,
                   Row({{1, "G"}, {3, "(03-08-24)  "}, {15, "Sec(0)=100"},
                        {27, "Times On=1,234  Up:Dn=3:17"}, {60, "HOME=Help"}, {71, " 45"},
                        {75, "12:00"}}),
                   kNodeAndFlag},
        StatusCase{"TimesOnTensOfThousands", [] { session.timesOn = 12345; }, kRow24,
                   Row({{1, "G"}, {3, "(03-08-24)  "}, {15, "Sec(0)=100"},
                        {27, "Times On=12,345  Up:Dn=3:17"}, {60, "HOME=Help"}, {71, " 45"},
                        {75, "12:00"}}),
                   kNodeAndFlag},
        StatusCase{"FlagOnlyForPcboardFormats", [] { session.dropType = 3; },
                   Row({{1, "5 (2400E) John Smith"}, {30, "Morrowvane    v2.00"}, {71, " 15"},
                        {75, "11:45"}}),
                   kRow25, kNodeOnly},
        StatusCase{"OverlongNameIsCutAtTheEdge",
                   [] { session.userName = std::string(90, 'x'); },
                   Row({{1, "5 (2400E) " + std::string(70, 'x')}, {71, " 15"},
                        {74, "N11:45"}}),
                   kRow25, kNodeAndFlag}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusTest, NothingDrawnWithoutLocalDisplay) {
  RemoteCaller();
  session.localDisplay = 0;
  session.helpShown = -1;
  StatusLine();
  EXPECT_EQ(LocalScreen().RowText(24), std::string(80, ' '));
  EXPECT_EQ(session.timeLeftNow, 45);  // the accounts are kept all the same
  EXPECT_EQ(session.minutesUsed, 15);
}

struct HelpCase {
  const char* name;
  int16_t dropType;
  std::string row24;
};

TEST_F(StatusTest, HelpBarBothLabelSetsAndToggle) {
  const HelpCase cases[] = {
      {"pcboard", 1,
       "5 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
       "\x1b = Level- "},
      {"other", 3,
       "5  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
       "\x1b = Subtract Level  "}};
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteCaller();
    session.dropType = c.dropType;
    session.printerOn = -1;
    session.callerAlarm = -1;
    SysopHelp();
    EXPECT_EQ(session.helpShown, -1);
    EXPECT_EQ(LocalScreen().RowText(24), c.row24);
    EXPECT_EQ(LocalScreen().RowText(25),
              Row({{1, "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  "
                       "F10=Chat"}}));
    ExpectBarColours(kNodeOnly);
    EXPECT_EQ(LocalScreen().windowBottom, 23);
    EXPECT_TRUE(LocalScreen().cursorVisible);
    SysopHelp();
    EXPECT_EQ(session.helpShown, 0);
    EXPECT_EQ(LocalScreen().RowText(25).substr(59, 9), "HOME=Help");
  }
}

struct TimeCase {
  const char* name;
  int nowHour, nowMinute;
  int16_t startMinute, loginMinute, timeLeft, timeAdjust;
  int16_t wantUsed, wantLeft;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class TimeAccountsTest : public StatusTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeAccountsTest, Recomputed) {
  const TimeCase& c = GetParam();
  ClockSetTest({2024, 3, 10, c.nowHour, c.nowMinute, 0});
  session.startMinute = c.startMinute;
  session.loginMinute = c.loginMinute;
  session.timeLeft = c.timeLeft;
  session.timeAdjust = c.timeAdjust;
  UpdateTimeAccounts();
  EXPECT_EQ(session.minutesUsed, c.wantUsed);
  EXPECT_EQ(session.timeLeftNow, c.wantLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Time, TimeAccountsTest,
    ::testing::Values(
        TimeCase{"TwentyNineMinutesIn", 12, 29, 12 * 60, 11 * 60 + 50, 30, 0, 39, 1},
        TimeCase{"SysopGaveTen", 12, 29, 12 * 60, 12 * 60, 30, -10, 29, 11},
        // 23:50 start, 00:05 now: 15 door minutes.
        TimeCase{"AcrossMidnight", 0, 5, 23 * 60 + 50, 23 * 60 + 40, 60, 0, 25, 45},
        TimeCase{"NeverBelowZero", 13, 0, 12 * 60, 12 * 60, 30, 0, 60, 0},
        TimeCase{"SysopTookMoreThanLeft", 12, 1, 12 * 60, 12 * 60, 30, 100, 1, 0},
        TimeCase{"NoOverflowOnHugeGift", 12, 0, 12 * 60, 12 * 60, 32000, -32000, 0, 32767}),
    [](const auto& info) { return std::string(info.param.name); });

// Start-up leaves the start minute to the first accounts: it is the minute
// start-up began in, however late that is.
TEST_F(StatusTest, TheStartMinuteIsStartUpsWhenFirstTaken) {
  ClockSetTest({2024, 3, 10, 11, 59, 30});
  runtime.startStamp = ClockStampNow();
  session.startMinute = kStartMinuteUntaken;
  session.loginMinute = 11 * 60 + 50;
  session.timeLeft = 30;
  ClockAdvanceSeconds(10 * 60);
  UpdateTimeAccounts();
  EXPECT_EQ(session.startMinute, 11 * 60 + 59);
  EXPECT_EQ(session.timeLeftNow, 20);
  EXPECT_EQ(session.minutesUsed, 19);
}

// A remote caller on a socketpair, idle since 12:00:00. The session was
// started from a LOCAL command line so that ExitDoor writes nothing back.
class LimitsTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    SerialAttach(fds_[0], fds_[0]);
    runtime.carrierArmed = true;
    runtime.commandLineLocal = true;
    session.localMode = 0;
    session.baudText = "2400";
    session.ansi = -1;
    session.color = -1;
    session.timeLeftNow = 30;
    session.cursorRow = 5;
    session.lastActivity = ClockSecondsSinceMidnight();
  }
  void TearDown() override {
    SerialClose();
    close(fds_[0]);
    close(fds_[1]);
    StatusTest::TearDown();
  }
  std::string Received() { return ReceivedAt(fds_[1]); }
  // CheckTimeouts, true when it ended the session.
  bool Check() {
    try {
      CheckTimeouts(session.lastActivity);
    } catch (const SessionEnd&) {
      return true;
    }
    return false;
  }
  int fds_[2] = {-1, -1};
};

const std::string E(1, '\x1b');
const std::string kLightRed = E + "[1;31;40m", kReset = E + "[0m";

// The notice comes on a cleared screen: nothing of the fight or map the
// caller was looking at stays beside it.
TEST_F(LimitsTest, TimeExpired) {
  session.timeLeftNow = 1;
  EXPECT_TRUE(Check());
  const std::string received = Received();
  EXPECT_EQ(received, E + "[1;37;40m" + E + "[2J\r\n" + E + "[2;23f" + kLightRed +
                          "Sorry, but your time has expired!" + kReset + "\a\r\n");
  const harness::CallerScreen screen(E + "[4;3HYou have encountered a Pickpocket!!" + E +
                                     "[6;1H" + received);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(screen.Row(row),
              row == 2 ? std::string(22, ' ') + "Sorry, but your time has expired!" : "")
        << "row " << row << "\n" << screen.Dump();
}

TEST_F(LimitsTest, TimeLeftFromTheAccountsEndsTheNextCheck) {
  session.startMinute = 12 * 60;
  session.timeLeft = 30;
  ClockAdvanceSeconds(29 * 60);
  session.lastActivity = ClockSecondsSinceMidnight();
  StatusLine();
  EXPECT_EQ(session.timeLeftNow, 1);
  EXPECT_TRUE(Check());
}

struct IdleCase {
  int16_t limit;
  int32_t idle;
  std::string shown;  // the limit as the message gives it
};

TEST_F(LimitsTest, KeyboardTimeoutMessageFromTheLimit) {
  const IdleCase cases[] = {
      {0, 301, "5.0"}, {59, 301, "5.0"}, {330, 331, "5.50"}, {90, 91, "1.50"}, {305, 306, "5.8"}};
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.limit);
    session.keyboardTimeout = c.limit;
    session.cursorRow = 5;
    session.lastActivity = ClockSecondsSinceMidnight() - c.idle;
    SerialAttach(fds_[0], fds_[0]);
    const int64_t before = ClockMillis();
    EXPECT_TRUE(Check());
    EXPECT_GE(ClockMillis() - before, 2900);  // the three seconds' wait
    const std::string text = "Keyboard timeout after " + c.shown + " minutes . . .";
    const int col = (80 - static_cast<int>(text.size())) / 2;
    EXPECT_EQ(Received(), "\r\n\r\n" + E + "[7;" + std::to_string(col) + "f" + kLightRed +
                              text + kReset + "\a\r\n");
  }
}

TEST_F(LimitsTest, IdleUpToTheLimitGoesOn) {
  session.lastActivity = ClockSecondsSinceMidnight() - 300;
  EXPECT_FALSE(Check());
  EXPECT_EQ(session.keyboardTimeout, 300);
  EXPECT_EQ(Received(), "");
}

TEST_F(LimitsTest, IdleAcrossMidnightStillCounts) {
  ClockSetTest({2024, 3, 10, 0, 5, 0});
  session.lastActivity = 23 * 3600 + 59 * 60 + 50;  // 23:59:50, 310 s ago
  EXPECT_TRUE(Check());
}

TEST_F(LimitsTest, NoLastActivityStartsTheCountNow) {
  session.lastActivity = 0;
  EXPECT_FALSE(Check());
  EXPECT_EQ(session.lastActivity, ClockSecondsSinceMidnight());
}

TEST_F(LimitsTest, CarrierLostEndsTheSessionWithTheLocalMessage) {
  session.localDisplay = -1;
  session.bbsName = "Night Owl";
  close(fds_[1]);
  fds_[1] = -1;
  try {
    DisplayText("anyone there?", {.fg = 7});
    SerialFlush();  // the door's next wait writes it and meets the hang-up
    ServiceCarrierEvent();
    FAIL() << "the hang-up was not noticed";
  } catch (const SessionEnd&) {
  }
  EXPECT_TRUE(runtime.inCarrierLost);
  EXPECT_EQ(LocalScreen().RowText(10).substr(19, 34), "Carrier lost ... Loading Night Owl");
  EXPECT_EQ(LocalScreen().at(10, 20).attr, 0x0C);
  EXPECT_EQ(LocalScreen().at(10, 37).attr, 0x0B);
}

TEST_F(LimitsTest, CarrierEventOnlyWhenArmedAndNotAlreadyHandled) {
  close(fds_[1]);
  fds_[1] = -1;
  runtime.carrierArmed = false;
  DisplayText("x", {.fg = 7});
  SerialFlush();  // the write meets the hang-up and raises the event; not armed
  EXPECT_TRUE(CarrierLostEventPending());
  runtime.carrierArmed = true;
  runtime.inCarrierLost = true;
  ServiceCarrierEvent();
  runtime.inCarrierLost = false;
  EXPECT_THROW(ServiceCarrierEvent(), SessionEnd);
  EXPECT_FALSE(CarrierLostEventPending());
}

// The idle re-open on a device line: a pty's slave stands in for COM1.
class ReopenTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    setenv("COM1", ptsname(master_), 1);
    runtime.commandLineLocal = true;
    session.commPort = 1;
    session.useFossil = 0;
    session.localMode = 0;
    session.baudText = "2400";
    session.timeLeftNow = 30;
    OpenLineAsAtStartup();
    runtime.carrierArmed = true;
  }
  void TearDown() override {
    SerialClose();
    close(master_);
    unsetenv("COM1");
    StatusTest::TearDown();
  }
  int master_ = -1;
};

TEST_F(ReopenTest, IdleWindowReopensWithoutEndingTheSession) {
  for (int32_t idle : {52, 110, 115}) {
    SCOPED_TRACE(idle);
    session.lastActivity = ClockSecondsSinceMidnight() - idle;
    runtime.carrierArmed = true;
    const int64_t before = ClockMillis();
    EXPECT_NO_THROW(CheckTimeouts(session.lastActivity));
    EXPECT_GE(ClockMillis() - before, 1900);  // closed, two seconds, opened again
    EXPECT_TRUE(SerialIsOpen());
    EXPECT_TRUE(runtime.carrierArmed);
    EXPECT_EQ(session.localMode, 0);
  }
}

TEST_F(ReopenTest, OutsideTheWindowsOrLocallyNoReopen) {
  struct {
    int32_t idle;
    int16_t localMode;
  } cases[] = {{49, 0}, {56, 0}, {109, 0}, {116, 0}, {52, 1}};
  for (auto c : cases) {
    SCOPED_TRACE(c.idle);
    session.localMode = c.localMode;
    session.lastActivity = ClockSecondsSinceMidnight() - c.idle;
    const int64_t before = ClockMillis();
    EXPECT_NO_THROW(CheckTimeouts(session.lastActivity));
    EXPECT_EQ(ClockMillis() - before, 0);
  }
}

}  // namespace
