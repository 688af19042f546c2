// The door's one wait as the game's waits use it, case by case on the test
// clock: what ends each wait (a key from its sources, its deadline, the
// limits, carrier loss), what it hands over and what it leaves unread.
#include <gtest/gtest.h>

#include <string>

#include "door/exit.h"
#include "door/session.h"
#include "door/wait.h"
#include "game/console.h"
#include "interactive_testing.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"

namespace {

using namespace keytest;

constexpr int64_t kRipReplyMs = 4500;

enum class Call { WaitForKey, Pause3, Pause10, RipReply };
enum class Side { Remote, Local };

struct WaitCase {
  const char* name;
  Call call;
  Side side = Side::Remote;
  std::string typed = {};       // on the line before the wait
  std::string localKey = {};    // queued at localKeyAt seconds
  int localKeyAt = 0;
  bool hangUp = false;
  int idleBefore = 0;           // seconds since the last key when the wait starts
  int16_t timeLeft = 60;        // minutes
  // What came of it.
  bool sessionEnds = false;
  std::string handed = {};      // the answer, or what the RIP reply collected
  int64_t waitedMs = 0;         // on the test clock, when the wait returned
  std::string shown = {};       // on the local screen
  int lineLeft = 0;             // the next character the line still holds
  std::string localLeft = {};   // the local key still unread
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitTest : public LineTest, public ::testing::WithParamInterface<WaitCase> {
 protected:
  // The call as the game makes it; returns what it handed over.
  static std::string Run(Call call) {
    switch (call) {
      case Call::WaitForKey: {
        const std::string key = WaitForKey();
        EXPECT_EQ(session.answer, key);  // the display's scroll reads it there
        return key;
      }
      case Call::Pause3: PauseSeconds(3); return "";
      case Call::Pause10: PauseSeconds(10); return "";
      case Call::RipReply: {
        std::string reply;
        Wait({.from = KeySource::CallerSide, .deadlineMs = ClockMillis() + kRipReplyMs,
              .limits = false},
             [&reply](const WaitKey& key) {
               reply += key.text;
               return WaitStep::Continue;
             });
        return reply;
      }
    }
    return "";
  }
};

TEST_P(WaitTest, EndsAsItsOptionsSay) {
  const WaitCase& c = GetParam();
  // Long waits of a remote caller would meet the idle re-open of the line.
  if (c.side == Side::Local) GoLocal();
  session.timeLeft = c.timeLeft;
  session.lastActivity = kNoon - c.idleBefore;
  if (!c.typed.empty()) Send(c.typed);
  if (!c.localKey.empty()) QueueLocalKey(c.localKey, AfterSeconds(c.localKeyAt));
  if (c.hangUp) HangUp();
  const int64_t start = ClockMillis();
  std::string handed;
  if (c.sessionEnds) {
    EXPECT_THROW(Run(c.call), SessionEnd);
  } else {
    EXPECT_NO_THROW(handed = Run(c.call));
    EXPECT_EQ(handed, c.handed);
    EXPECT_EQ(ClockMillis() - start, c.waitedMs);
    if (c.side == Side::Remote) {
      EXPECT_EQ(SerialReadChar(), c.lineLeft);
    }
    EXPECT_EQ(ReadLocalKey(), c.localLeft);
  }
  if (!c.shown.empty()) {
    EXPECT_NE(ScreenText(LocalScreen()).find(c.shown), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitTest,
    ::testing::Values(
        WaitCase{.name = "KeyEndsAtALocalKeyNotHandedOver", .call = Call::WaitForKey,
                 .typed = "", .localKey = "k", .localKeyAt = 5, .waitedMs = 5000},
        WaitCase{.name = "KeyCountsTheIdleTimeFromItsStart", .call = Call::WaitForKey,
                 .side = Side::Local, .localKey = "k", .localKeyAt = 200, .idleBefore = 400,
                 .waitedMs = 200000},
        WaitCase{.name = "KeyEndsAnIdleCaller", .call = Call::WaitForKey, .side = Side::Local,
                 .sessionEnds = true, .shown = "Keyboard timeout after 5.0 minutes . . ."},
        WaitCase{.name = "KeyEndsWhenTheTimeIsUp", .call = Call::WaitForKey,
                 .side = Side::Local, .timeLeft = 3, .sessionEnds = true,
                 .shown = "Sorry, but your time has expired!"},
        WaitCase{.name = "KeyEndsOnCarrierLoss", .call = Call::WaitForKey, .hangUp = true,
                 .sessionEnds = true, .shown = "Carrier lost ..."},
        WaitCase{.name = "PauseEndsAtItsDeadlineLeavingTheLine", .call = Call::Pause3,
                 .typed = "x", .waitedMs = 3000, .lineLeft = 'x'},
        WaitCase{.name = "PauseEndsAtALocalKeyLeftUnread", .call = Call::Pause3,
                 .localKey = "k", .localKeyAt = 1, .waitedMs = 1000, .localLeft = "k"},
        WaitCase{.name = "PauseRunsNoIdleLimit", .call = Call::Pause10, .side = Side::Local,
                 .idleBefore = 400, .waitedMs = 10000},
        WaitCase{.name = "PauseEndsOnCarrierLoss", .call = Call::Pause10, .hangUp = true,
                 .sessionEnds = true, .shown = "Carrier lost ..."},
        WaitCase{.name = "RipReplyCollectsTheLineAndLeavesTheSysopsKey", .call = Call::RipReply,
                 .typed = "RIPSCRIP", .localKey = "k", .handed = "RIPSCRIP",
                 .waitedMs = kRipReplyMs, .localLeft = "k"},
        WaitCase{.name = "RipReplyRunsNoIdleLimit", .call = Call::RipReply, .idleBefore = 400,
                 .waitedMs = kRipReplyMs},
        WaitCase{.name = "RipReplyEndsOnCarrierLoss", .call = Call::RipReply, .hangUp = true,
                 .sessionEnds = true, .shown = "Carrier lost ..."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
