// The drop file's way in and out of the session (dropexchange.h).
#include "door/dropexchange.h"

#include <utility>

#include "door/banner.h"
#include "door/dostime.h"
#include "door/exit.h"
#include "door/session.h"
#include "door/status.h"
#include "dropfile/dropfile.h"
#include "platform/console.h"

namespace {
// The drop file's notices stand for four seconds before the door ends.
constexpr int kDropFailureSeconds = 4;
constexpr int kReadErrorRow = 19, kReadErrorCol = 20;
constexpr int kWriteErrorRow = 20, kWriteErrorCol = 20;
constexpr int kBrightRed = 12, kBlack = 0;
}  // namespace

void ShowReadError() {
  LocalClearWindow();
  LocalBeep();
  LocalSetColor(kBrightRed, kBlack);
  LocalLocate(kReadErrorRow, kReadErrorCol);
  LocalWrite("Error reading System File!!");
  LocalFlush();
  DelaySeconds(kDropFailureSeconds);
}

void ReadDropFileOrEnd(int dropType) {
  try {
    // The reader starts from what start-up has set (the configuration's
    // names, the start minute); only the drop file's part of the session is
    // replaced, so the framework's own fields stay. It reads into a copy so
    // that a read that fails leaves the session as it was.
    const DropInputs in{.path = session.dropFilePath, .configLines = runtime.configLines};
    DropRecord record = session;
    GetSys(dropType, in, record);
    static_cast<DropRecord&>(session) = std::move(record);
    if (session.dropType == drop::kDoor32) ChooseDoor32Line(session);
  } catch (const DropFileMissing& e) {
    ShowReadError();
    TrapReport(e.number, e.location);
  } catch (const NoDropSession& e) {
    if (!e.notice.empty()) {
      LocalBeep();
      LocalWrite(e.notice);
      LocalFlush();
      DelaySeconds(kDropFailureSeconds);
    }
    throw SessionEnd{};
  }
}

void WriteDropFileBack() {
  // A call that ends before the door's first wait has had no time accounts.
  if (session.startMinute == kStartMinuteUntaken) UpdateTimeAccounts();
  if (PutSys(session)) return;
  LocalBeep();
  LocalClearWindow();
  ErrorBanner();
  LocalLocate(kWriteErrorRow, kWriteErrorCol);
  LocalWrite("Error writing System File!!");
  LocalFlush();
  DelaySeconds(kDropFailureSeconds);
}
