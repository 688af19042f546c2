// InputField, PollRemote and the sysop keys, with the caller on a socket
// pair and the test clock: limits of minutes pass in no real time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door/display/display.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/session.h"
#include "interactive_testing.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/screen.h"

namespace {

using namespace keytest;

class InputTest : public LineTest {
 protected:
  // A line field with echo in white, no time-out.
  void Line(int maxLen = 0, bool echo = true) {
    InputField({.maxLen = maxLen, .echoFg = 15, .promptFg = 11, .echo = echo});
  }
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(InputTest, AutoEnterReturnsAfterOneKeyAndLeavesTheRest) {
  Send("ab");
  InputField({.maxLen = 1, .echoFg = 15, .autoEnter = true, .promptFg = 11});
  EXPECT_EQ(session.answer, "a");
  EXPECT_EQ(SerialReadChar(), 'b');
}

TEST_F(InputTest, FullFieldRingsTheBellAndCrReturnsTheKey) {
  Send("ab\r");
  InputField({.maxLen = 1, .echoFg = 15, .promptFg = 11});
  EXPECT_EQ(session.answer, "a");
  std::string received = Received();
  EXPECT_EQ(Count(received, "\a"), 1u);
  EXPECT_EQ(Count(received, "b"), 0u);
}

TEST_F(InputTest, TimeOutGivesMinusOneWhateverWasTyped) {
  Send("xy");
  QueueLocalKey("z", AfterSeconds(10));
  QueueLocalKey("w", AfterSeconds(20));
  InputField({.timeout = -30, .echoFg = 15, .promptFg = 11});
  EXPECT_EQ(session.answer, "-1");
  EXPECT_EQ(ClockSecondsSinceMidnight(), kNoon + 30);
  std::string received = Received();
  EXPECT_NE(received.find('w'), std::string::npos);
  EXPECT_NE(received.substr(received.size() - 2), "\r\n");
}

TEST_F(InputTest, ACharacterFromEachSideInOnePassAreBothKept) {
  Send("b");
  QueueLocalKey("a");
  InputField({.maxLen = 2, .echoFg = 15, .autoEnter = true, .promptFg = 11});
  EXPECT_EQ(session.answer, "ab");
}

struct EditCase {
  const char* name;
  std::string typed;
  int16_t useFossil;
  std::string want;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditTest : public InputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, Answer) {
  session.useFossil = GetParam().useFossil;
  Send(GetParam().typed);
  Line();
  EXPECT_EQ(session.answer, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Typing, EditTest,
    ::testing::Values(
        EditCase{"ThreeBackspaces", "abc\b\b\b\r", 0, ""},
        EditCase{"BackspaceOnEmpty", "\b\bab\bc\r", 0, "ac"},
        EditCase{"HighAndControlIgnored", std::string("a\x01\x80\xff\tb\x1b\n\0c\r", 11), 0, "abc"},
        EditCase{"DelIsPrintable", "a\x7f\r", 0, "a\x7f"},
        EditCase{"StarKeptUnderFossil", "a*b*\r", 1, "a*b*"},
        EditCase{"StarKeptOnUart", "a*b\r", 0, "a*b"},
        EditCase{"CodeCharactersAsTyped", "@x@ %}y}\r", 0, "@x@ %}y}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, BackspaceRubsOutOnlyWhatWasEchoed) {
  Send("ab\b\r");
  Line(0, true);
  EXPECT_EQ(Count(Received(), "\b \b"), 1u);
  Send("ab\b\r");
  Line(0, false);
  EXPECT_EQ(session.answer, "a");
  EXPECT_EQ(Received().find('\b'), std::string::npos);
}

// 100 characters of words: the field wraps once, after column 79.
std::string LongLine() {
  std::string line;
  for (int i = 0; line.size() < 100; ++i) line += "word" + std::to_string(i) + " ";
  return line.substr(0, 100);
}

TEST_F(InputTest, LongLineWrapsWithTheLastWordCarried) {
  const std::string line = LongLine();
  size_t k = line.substr(0, 79).rfind(' ');
  Send(line + "\r");
  Line();
  EXPECT_EQ(session.answer, line);
  ScreenModel caller = CallerView(Received());
  EXPECT_EQ(caller.RowText(1), Padded(line.substr(0, k + 1)));
  EXPECT_EQ(caller.RowText(2), Padded(line.substr(k + 1)));
  EXPECT_EQ(LocalScreen().RowText(2), Padded(line.substr(k + 1)));
  EXPECT_EQ(session.cursorRow, 3);
}

TEST_F(InputTest, BackspaceGoesBackAcrossAWrappedLine) {
  const std::string line = LongLine();
  Send(line + std::string(line.size(), '\b') + "xyz\r");
  Line();
  EXPECT_EQ(session.answer, "xyz");
  ScreenModel caller = CallerView(Received());
  EXPECT_EQ(caller.RowText(1), Padded("xyz"));
  EXPECT_EQ(caller.RowText(2), Blanks(80));
  EXPECT_EQ(LocalScreen().RowText(1), Padded("xyz"));
  EXPECT_EQ(session.cursorRow, 2);
}

TEST_F(InputTest, GarbageOnTheLineNeverLeaksOrHangs) {
  session.ansi = 0;
  std::mt19937 random(1994);
  std::string garbage;
  for (int i = 0; i < 4000; ++i) {
    char c = static_cast<char>(random() % 256);
    garbage += c == '\r' ? '\0' : c;
  }
  Send(garbage + "\r");
  Line();
  for (unsigned char c : session.answer) {
    EXPECT_GE(c, 32);
    EXPECT_LE(c, 127);
  }
  Received();

  // NULs read as no character; the loop still takes them all without pausing.
  Send(std::string(3000, '\0') + "ok\r");
  Line();
  EXPECT_EQ(session.answer, "ok");
  EXPECT_EQ(ClockSecondsSinceMidnight(), kNoon);

  // A flood without blanks or CR fills the unlimited field and then rings.
  Send(std::string(5000, 'x') + "\r");
  Line();
  EXPECT_EQ(session.answer, std::string(21 * 80, 'x'));
  EXPECT_EQ(Count(Received(), "\a"), 5000u - 21 * 80);
}

TEST_F(InputTest, UpArrowThriceGivesFifteenMinutesOnTheStatusLine) {
  for (int i = 0; i < 3; ++i) QueueLocalKey(kUp);
  QueueLocalKey("\r");
  Line();
  EXPECT_EQ(session.timeAdjust, -15);
  EXPECT_EQ(session.timeLeftNow, 75);
  EXPECT_EQ(LocalScreen().RowText(25).substr(70, 3), " 75");
}

struct FlagCase {
  const char* name;
  int16_t dropType;
  std::vector<std::string> keys;
  const char* want;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class PcboardFlagTest : public InputTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(PcboardFlagTest, Toggled) {
  session.dropType = GetParam().dropType;
  for (const std::string& key : GetParam().keys) QueueLocalKey(key);
  QueueLocalKey("\r");
  Line();
  EXPECT_EQ(session.sysopNextFlag, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PcboardFlagTest,
    ::testing::Values(FlagCase{"AltXOnce", 1, {kAltX}, "X"},
                      FlagCase{"AltXTwice", 1, {kAltX, kAltX}, " "},
                      FlagCase{"AltNOnUsersSys", 2, {kAltN}, "N"},
                      FlagCase{"AltNThenAltX", 2, {kAltN, kAltX}, "X"},
                      FlagCase{"AltXOnDoorSys", 3, {kAltX}, " "},
                      FlagCase{"AltXTwiceOnDoorSys", 3, {kAltX, kAltX}, " "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, DisplayOffAndOnAgain) {
  QueueLocalKey(kF9);
  QueueLocalKey("\r");
  Line();
  EXPECT_EQ(session.localDisplay, 0);
  EXPECT_EQ(LocalScreen().windowBottom, 25);
  EXPECT_FALSE(LocalScreen().cursorVisible);
  EXPECT_EQ(ScreenText(LocalScreen()).find_first_not_of(" \n"), std::string::npos);

  QueueLocalKey(kF9);
  QueueLocalKey("\r");
  Line();
  EXPECT_EQ(session.localDisplay, -1);
  EXPECT_EQ(LocalScreen().windowBottom, 23);
  EXPECT_TRUE(LocalScreen().cursorVisible);
  EXPECT_EQ(LocalScreen().at(25, 80).attr, 0x70);
}

// Without a terminal there is no shell to run; the way out and back remains.
TEST_F(InputTest, ShellLeavesTheFieldAsItWas) {
  DisplayText("Name: ", {.fg = 7, .row = 5, .col = 1});
  Send("Ann");
  QueueLocalKey(std::string("\0\x3f", 2), AfterSeconds(1));  // F5
  QueueLocalKey("\r", AfterSeconds(1));                       // the PressEnter after it
  QueueLocalKey("e", AfterSeconds(2));
  QueueLocalKey("\r", AfterSeconds(2));
  Line();
  EXPECT_EQ(session.answer, "Anne");
  std::string received = Received();
  EXPECT_NE(received.find("Sysop has exited to DOS ..."), std::string::npos);
  EXPECT_NE(received.find("I'm back. Thanks for waiting!"), std::string::npos);
  ScreenModel caller = CallerView(received);
  EXPECT_EQ(caller.RowText(5), Padded("Name: Anne"));
  EXPECT_EQ(LocalScreen().RowText(5), Padded("Name: Anne"));
}

TEST_F(InputTest, SysopSendsTheCallerBack) {
  QueueLocalKey(kF8);
  EXPECT_THROW(Line(), SessionEnd);
}

struct ChatCase {
  const char* name;
  ClockTime start;
  const char* began;
  const char* ended;
};

void PrintTo(const ChatCase& c, std::ostream* os) { *os << c.name; }

class ChatTest : public InputTest, public ::testing::WithParamInterface<ChatCase> {};

// Both sides type every 40 s so that the line is never idle long enough to
// be re-opened; the sysop's ESC ends the chat after four minutes.
TEST_P(ChatTest, ChatMinutesAreGivenBack) {
  ClockSetTest(GetParam().start, 0);
  session.startMinute = session.loginMinute =
      static_cast<int16_t>(GetParam().start.hour * 60 + GetParam().start.minute);
  Send("before");
  QueueLocalKey(kF10, AfterSeconds(1));
  for (int s = 40; s < 240; s += 40) QueueLocalKey("s", AfterSeconds(s));
  QueueLocalKey(kEsc, AfterSeconds(240));
  QueueLocalKey("\r", AfterSeconds(240));  // the PressEnter after the chat
  QueueLocalKey("\r", AfterSeconds(240));  // the interrupted field
  Line();
  EXPECT_EQ(session.answer, "before");
  EXPECT_EQ(session.timeAdjust, -4);
  EXPECT_EQ(session.chatActive, 0);
  std::string received = Received();
  EXPECT_NE(received.find(std::string("Sysop CHAT active at ") + GetParam().began), std::string::npos);
  EXPECT_NE(received.find(std::string("Sysop CHAT ended at ") + GetParam().ended), std::string::npos);
  EXPECT_EQ(Count(received, "\x1b[1;32;40ms"), 5u);  // the chat's echo in light green
}

INSTANTIATE_TEST_SUITE_P(
    Chat, ChatTest,
    ::testing::Values(ChatCase{"AtNoon", {2024, 3, 9, 12, 0, 0}, "12:00", "12:04"},
                      ChatCase{"AcrossMidnight", {2024, 3, 9, 23, 58, 0}, "23:58", "00:02"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, PollRemoteReadsOneKeyFromItsSideOnly) {
  Send("b*");
  QueueLocalKey("a");
  PollRemote();
  EXPECT_EQ(session.answer, "b");
  session.useFossil = 1;  // the player menu's "*" must reach /FD menus
  PollRemote();
  EXPECT_EQ(session.answer, "*");
  PollRemote();
  EXPECT_EQ(session.answer, "");

  GoLocal();
  PollRemote();
  EXPECT_EQ(session.answer, "a");
}

TEST_F(InputTest, PurgeDropsEachSideByMode) {
  Send("xyz");
  QueueLocalKey("k");
  PurgeInput(2);
  EXPECT_FALSE(LocalKeyReady());
  EXPECT_EQ(SerialReadChar(), 'x');
  QueueLocalKey("k");
  PurgeInput(1);
  EXPECT_EQ(SerialReadChar(), 0);
  EXPECT_TRUE(LocalKeyReady());
  Send("q");
  PurgeInput(0);
  EXPECT_EQ(SerialReadChar(), 0);
  EXPECT_FALSE(LocalKeyReady());
}

TEST_F(InputTest, IdleLimitEndsTheSession) {
  GoLocal();
  EXPECT_THROW(Line(), SessionEnd);
  EXPECT_GE(ClockSecondsSinceMidnight(), kNoon + 301);
  EXPECT_LT(ClockSecondsSinceMidnight(), kNoon + 310);
  EXPECT_NE(ScreenText(LocalScreen()).find("Keyboard timeout after 5.0 minutes . . ."),
            std::string::npos);
}

TEST_F(InputTest, CarrierLostWhileWaitingEndsTheSession) {
  Send("ab");
  HangUp();
  EXPECT_THROW(Line(), SessionEnd);
  EXPECT_NE(ScreenText(LocalScreen()).find("Carrier lost ..."), std::string::npos);
}

TEST(KeyCodeTest, FirstTwoBytesLittleEndian) {
  EXPECT_EQ(KeyCode(""), 0);
  EXPECT_EQ(KeyCode("a"), 'a');
  EXPECT_EQ(KeyCode(kUp), keycode::kUp);
  EXPECT_EQ(KeyCode(kF10), keycode::kF10);
  EXPECT_EQ(KeyCode(kAltX), keycode::kAltX);
  EXPECT_EQ(KeyCode("\xff\xff"), 65535);
}

class ScreenSaveTest : public LineTest {};

TEST_F(ScreenSaveTest, SavedScreenIsShownAgainCellForCell) {
  ScreenModel& local = LocalScreen();
  const uint8_t attrs[] = {0x07, 0x0F, 0x1E, 0x4C, 0x8A, 0xF1, 0x07};
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint8_t ch = static_cast<uint8_t>('A' + (r + c) % 26);
      local.at(r, c) = Cell{ch, attrs[(c / 11 + r) % 7]};
    }
  ScreenModel before = local;
  ScreenBuffer saved{};
  ScrSave(saved, 0, 1);
  EXPECT_EQ(saved[0], 'C' | (attrs[1] << 8));
  EXPECT_EQ(saved[24 * 80 + 79], before.at(25, 80).ch | (before.at(25, 80).attr << 8));

  RestoreScreen(saved);
  ScreenModel caller = CallerView(Received());
  for (int r = 1; r <= 23; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(caller.at(r, c), before.at(r, c)) << r << "," << c;
      ASSERT_EQ(local.at(r, c), before.at(r, c)) << r << "," << c;
    }
}

}  // namespace
