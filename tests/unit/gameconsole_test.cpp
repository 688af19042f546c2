// The game's named calls hand the door the same call as the positional
// integers they stand for: same bytes to the caller, same answer, same
// cursor and the same time-out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/display/display.h"
#include "door/input.h"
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

TEST_F(NamedCallTest, ShowTextIsTheDisplayCallItNames) {
  struct Case {
    TextOptions options;
    int fg, bg, blink, beep, row, col, newline, centre, codes;
  } cases[] = {
      {{.colour = 3, .row = 4, .col = 3}, 3, 0, 0, 0, 4, 3, 0, 0, 1},
      {{.colour = 12, .background = 4, .row = 7, .col = 3, .colourCodes = false},
       12, 4, 0, 0, 7, 3, 0, 0, 0},
      {{.colour = 10, .blink = 1, .beep = true, .colourCodes = false}, 10, 0, 1, 1, 0, 0, 0, 0, 0},
      {{.colour = 13, .row = 23, .centred = true}, 13, 0, 0, 0, 23, 0, 0, 1, 1},
      {{.colour = 10, .col = 60, .newline = true}, 10, 0, 0, 0, 0, 60, 1, 0, 1},
  };
  const std::string text = "Say ^hi^ *}there}";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fg);
    Outcome named = Run("", [&] { ShowText(text, c.options); });
    Outcome direct = Run("", [&] {
      DisplayText(text, c.fg, c.bg, c.blink, c.beep, c.row, c.col, c.newline, c.centre, 0,
                  c.codes);
    });
    EXPECT_EQ(named, direct);
  }
}

TEST_F(NamedCallTest, AskCallerIsTheFieldItNames) {
  struct Case {
    const char* typed;
    FieldOptions options;
    int maxLen;
    int32_t timeout;
    int echoFg, echoBg, autoEnter;
    const char* prompt;
    int promptFg, promptRow, promptCol, echo;
  } cases[] = {
      {"a", {.echoColour = 13}, 1, 0, 13, 0, 1, "", 0, 0, 0, 1},
      {"", {.timeout = 9, .echo = false}, 1, 9, 0, 0, 1, "", 0, 0, 0, 0},
      {"y", {.timeout = 45, .row = 12, .col = 3, .echo = false}, 1, 45, 0, 0, 1, "", 0, 12, 3, 0},
      {"n",
       {.timeout = 60, .prompt = "Sure? ", .promptColour = 10, .row = 5, .col = 3,
        .echoColour = 14, .echoBackground = 1},
       1, 60, 14, 1, 1, "Sure? ", 10, 5, 3, 1},
      {"123\r",
       {.maxLength = 4, .autoEnter = false, .prompt = "How ^many^? ", .promptColour = 11,
        .echoColour = 15},
       4, 0, 15, 0, 0, "How ^many^? ", 11, 0, 0, 1},
      {"", {.maxLength = 2, .autoEnter = false, .timeout = 30, .echoColour = 14},
       2, 30, 14, 0, 0, "", 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + std::string("|") + c.prompt);
    Outcome named = Run(c.typed, [&] { AskCaller(c.options); });
    Outcome direct = Run(c.typed, [&] {
      InputField(c.maxLen, c.timeout, c.echoFg, c.echoBg, c.autoEnter, c.prompt, c.promptFg, 0,
                 c.promptRow, c.promptCol, c.echo);
    });
    EXPECT_EQ(named, direct);
  }
}

}  // namespace
