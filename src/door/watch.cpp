// The door's side of the sysop console (see watch.h); the socket and the
// view live in platform/sysopconsole.
#include "door/watch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "door/dostime.h"
#include "door/session.h"
#include "door/status.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/screen.h"
#include "platform/sysopconsole.h"

namespace {

constexpr int kTextBottom = 23;
constexpr int32_t kSecondsPerDay = 86400;

const char* const kStartArea = "start-up";
std::string area = kStartArea;
std::string playerFile;

// A field of the tab-separated answer: no tabs or line ends inside it.
std::string Field(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return text.empty() ? "-" : text;
}

std::string LineKind() {
  if (session.lineHandle >= 0) return "socket";
  if (session.useFossil == 1) return "stdio";
  return "serial";
}

// When nobody kept the local screen (the caller has the door's stdio), it
// is rebuilt from what the caller's screen shows, with the status line.
void Attached() {
  const bool kept = LocalScreenKept();
  LocalScreenWatched(true);
  if (kept) return;
  ScreenModel& local = LocalScreen();
  local = ScreenModel{};
  if (session.localDisplay == -1) {
    const ScreenModel& caller = CallerScreen();
    for (int row = 1; row <= kTextBottom; ++row)
      for (int col = 1; col <= ScreenModel::kCols; ++col) local.at(row, col) = caller.at(row, col);
    local.attr = caller.attr;
    local.MoveTo(std::min(caller.row, kTextBottom), caller.col);
    local.cursorVisible = caller.cursorVisible;
    local.windowBottom = kTextBottom;
    StatusLine();
    local.MoveTo(session.cursorRow, session.cursorCol);
  } else {
    local.cursorVisible = false;
  }
}

void Detached() { LocalScreenWatched(false); }

}  // namespace

std::string SysopConsoleDescription() {
  UpdateTimeAccounts();
  int32_t idle = session.lastActivity < 1 ? 0 : SecondsSinceMidnight() - session.lastActivity;
  if (idle < 0) idle += kSecondsPerDay;
  const std::string tab = "\t";
  return std::to_string(session.node) + tab + Field(session.userName) + tab +
         Field(session.alias) + tab + Field(area) + tab + std::to_string(session.minutesUsed) +
         tab + std::to_string(session.timeLeftNow) + tab + std::to_string(idle) + tab + LineKind() +
         tab + Field(playerFile);
}

// A second door on a node that already has its console: the call goes on,
// and the sysop is told why this one cannot be watched.
static void NoSysopConsole(const std::string& why) {
  const std::string notice =
      "morrowvane: no sysop console for this node (" + why + "); the caller plays on";
  if (!SerialIsOnFd(STDERR_FILENO)) {
    std::fprintf(stderr, "%s\n", notice.c_str());
    return;
  }
  // The caller has stderr too: the sysop finds it in the log instead.
  try {
    AppendTextLine("LINTEL.ERR", notice + " ON " + ClockDateText() + " AT " + ClockTimeText());
  } catch (const DoorError&) {
    // the console is a convenience; the call goes on without a word
  }
}

void PublishSysopConsole() {
  SysopConsoleHooks hooks;
  hooks.describe = SysopConsoleDescription;
  hooks.attached = Attached;
  hooks.detached = Detached;
  SysopConsoleOpenAtNextWait(std::max<int>(session.node, 0), hooks, NoSysopConsole);
}

void WithdrawSysopConsole() { SysopConsoleClose(); }

void SetSysopConsoleArea(const std::string& name) { area = name; }

void SetSysopConsolePlayer(const std::string& file) { playerFile = file; }

void ResetWatchState() {
  area = kStartArea;
  playerFile.clear();
}
