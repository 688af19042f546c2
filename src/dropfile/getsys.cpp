// The drop-file exchange's entry points: GetSys runs the reader for the
// format start-up chose, PutSys the writer for session.dropType (both by
// the table in formats.cpp), and the shared check that stops the door when
// the drop file cannot be opened.
#include <string>

#include "door/exit.h"
#include "door/session.h"
#include "door/startup.h"
#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/formats.h"
#include "dropfile/textformats.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {
constexpr int kFailureDelaySeconds = 4;
constexpr int kReadErrorRow = 19, kReadErrorCol = 20;
constexpr int kWriteErrorRow = 20, kWriteErrorCol = 20;
constexpr int kBannerRow = 8, kBannerCol = 20;
// Blinking bright white on red: background 4 * 16 + 15, + 128 to blink.
constexpr int kBannerAttribute = 4 * 16 + 15 + 128;
constexpr int kBrightRed = 12, kBlack = 0;

void ShowWriteError() {
  LocalBeep();
  LocalClearWindow();
  BigBanner("ERROR!", "#", kBannerRow, kBannerCol, kBannerAttribute);
  LocalLocate(kWriteErrorRow, kWriteErrorCol);
  LocalWrite("Error writing System File!!");
  LocalFlush();
  DelaySeconds(kFailureDelaySeconds);
}
}  // namespace

DropClock DropClockNow() { return {ClockDateText(), ClockTimeText()}; }

void GetSys(int dropType) {
  const DropFormat* format = DropFormatForCode(dropType);
  if (format == nullptr)
    RaiseError(err::kIllegalFunctionCall,
               "no drop-file reader for format " + std::to_string(dropType));
  format->read();
}

void PutSys() {
  // No reader produces drop::kNone: a session without a drop file writes nothing.
  if (session.dropType == drop::kNone) return;
  const DropFormat* format = DropFormatForCode(session.dropType);
  if (format == nullptr) {
    ShowWriteError();
  } else if (format->write != nullptr) {
    format->write();
  }
}

void ShowReadError() {
  LocalClearWindow();
  LocalBeep();
  LocalSetColor(kBrightRed, kBlack);
  LocalLocate(kReadErrorRow, kReadErrorCol);
  LocalWrite("Error reading System File!!");
  LocalFlush();
  DelaySeconds(kFailureDelaySeconds);
}

void CheckDropFile(const std::string& path, int location) {
  if (CanOpenFile(path)) return;
  ShowReadError();
  TrapReport(err::kFileNotFound, location);
}

TextFile ReadCheckedDropFile(const std::string& path, int location, size_t maxLines) {
  TextFile file;
  if (ReadTextFileIfOpenable(path, file, maxLines)) return file;
  ShowReadError();
  TrapReport(err::kFileNotFound, location);
}

bool CanOpenFile(const std::string& path) {
  if (path.empty()) return false;
  try {
    return CanOpenForRead(path);
  } catch (...) {
    return false;  // a failing device counts as a file that is not there
  }
}
