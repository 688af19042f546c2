// The game's named calls, case by case: the exact bytes the caller gets,
// the answer, where the cursor ends and how long the field waited.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/session.h"
#include "game/console.h"
#include "interactive_testing.h"
#include "platform/clock.h"

namespace {

using namespace keytest;

struct Outcome {
  std::string bytes, answer;
  int row, col;
  int32_t seconds;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << ::testing::PrintToString(o.bytes) << " answer " << ::testing::PrintToString(o.answer)
      << " at " << o.row << "," << o.col << " after " << o.seconds << " s";
}

constexpr int32_t kNoon = 12 * 3600;

class NamedCallTest : public LineTest {
 protected:
  // One call from the same start: cursor at 4,6, noon, `typed` waiting.
  Outcome Run(const std::string& typed, const std::function<void()>& call) {
    ClockSetTest({2024, 3, 9, 12, 0, 0}, 0);
    session.cursorRow = 4;
    session.cursorCol = 6;
    Send(typed);
    call();
    Outcome o{Received(), session.answer, session.cursorRow, session.cursorCol,
              ClockSecondsSinceMidnight()};
    session.answer.clear();
    return o;
  }
};

TEST_F(NamedCallTest, ShowTextSendsWhatItsOptionsSay) {
  struct Case {
    TextOptions options;
    const char* bytes;
    int row, col;
  } cases[] = {
      {{.colour = 3, .row = 4, .col = 3},
       "\x1b[4;3f\x1b[0;36;40mSay \x1b[0m\x1b[1;31;40mhi\x1b[0m\x1b[0;36;40m \x1b[0m"
       "\x1b[0;37;40mthere\x1b[0m\x1b[0;36;40m\x1b[0m",
       4, 15},
      {{.colour = 12, .background = 4, .row = 7, .col = 3, .colourCodes = false},
       "\x1b[7;3f\x1b[1;31;41mSay ^hi^ *}there}\x1b[0m", 7, 20},
      {{.colour = 10, .blink = 1, .beep = true, .colourCodes = false},
       "\x1b[4;6f\x1b[1;32;40m\x1b[5;32;40mSay ^hi^ *}there}\x1b[0m\a", 4, 23},
      {{.colour = 13, .row = 23, .centred = true},
       "\x1b[23;34f\x1b[1;35;40mSay \x1b[0m\x1b[1;31;40mhi\x1b[0m\x1b[1;35;40m \x1b[0m"
       "\x1b[0;37;40mthere\x1b[0m\x1b[1;35;40m\x1b[0m",
       23, 46},
      {{.colour = 10, .col = 60, .newline = true},
       "\x1b[4;60f\x1b[1;32;40mSay \x1b[0m\x1b[1;31;40mhi\x1b[0m\x1b[1;32;40m \x1b[0m"
       "\x1b[0;37;40mthere\x1b[0m\x1b[1;32;40m\x1b[0m\r\n",
       5, 1},
  };
  const std::string text = "Say ^hi^ *}there}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Run("", [&] { ShowText(text, c.options); }),
              (Outcome{c.bytes, "", c.row, c.col, kNoon}));
  }
}

TEST_F(NamedCallTest, AskCallerSendsAndAnswersAsItsOptionsSay) {
  struct Case {
    const char* typed;
    FieldOptions options;
    const char* bytes;
    const char* answer;
    int row, col;
    int32_t waited;
  } cases[] = {
      {"a", {.echoColour = 13},
       "\x1b[4;6f\x1b[0;30;40m\x1b[0m\x1b[4;6f\x1b[1;35;40ma\x1b[0m\r\n", "a", 5, 1, 0},
      {"", {.timeout = 9, .echo = false}, "\x1b[4;6f\x1b[0;30;40m\x1b[0m", "-1", 4, 6, 9},
      {"y", {.timeout = 45, .row = 12, .col = 3, .echo = false},
       "\x1b[12;3f\x1b[0;30;40m\x1b[0m\r\n", "y", 13, 1, 0},
      {"n",
       {.timeout = 60, .prompt = "Sure? ", .promptColour = 10, .row = 5, .col = 3,
        .echoColour = 14, .echoBackground = 1},
       "\x1b[5;3f\x1b[1;32;40mSure? \x1b[0m\x1b[5;9f\x1b[1;33;44mn\x1b[0m\r\n", "n", 6, 1, 0},
      {"123\r",
       {.maxLength = 4, .autoEnter = false, .prompt = "How ^many^? ", .promptColour = 11,
        .echoColour = 15},
       "\x1b[4;6f\x1b[1;36;40mHow \x1b[0m\x1b[1;31;40mmany\x1b[0m\x1b[1;36;40m? \x1b[0m"
       "\x1b[4;16f\x1b[1;37;40m1\x1b[0m\x1b[4;17f\x1b[1;37;40m2\x1b[0m"
       "\x1b[4;18f\x1b[1;37;40m3\x1b[0m\r\n",
       "123", 5, 1, 0},
      {"", {.maxLength = 2, .autoEnter = false, .timeout = 30, .echoColour = 14},
       "\x1b[4;6f\x1b[0;30;40m\x1b[0m", "-1", 4, 6, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string returned;
    EXPECT_EQ(Run(c.typed, [&] { returned = AskCaller(c.options); }),
              (Outcome{c.bytes, c.answer, c.row, c.col, kNoon + c.waited}));
    EXPECT_EQ(returned, c.answer);
  }
}

}  // namespace
