// The drop-file exchange's entry points: GetSys runs the reader for the
// format start-up chose, PutSys the writer for session.dropType, and the
// shared check that stops the door when the drop file cannot be opened.
#include <string>

#include "door/exit.h"
#include "door/session.h"
#include "door/startup.h"
#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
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

// Configuration lines 5 and 6 (GTUSER.BBS only): missing, 0 or less give 1.
int16_t ConfigNumber(size_t lineNumber) {
  const auto& lines = runtime.configLines;
  if (lines.size() < lineNumber) return 1;
  int16_t value = ToInt16(Trim(lines[lineNumber - 1]));
  return value <= 0 ? 1 : value;
}

// USERINFO.DAT always comes with the BBS's DOOR.SYS beside it, which
// carries most of the caller; USERINFO.DAT then replaces what it holds.
void ReadUserinfoWithDoorSys() {
  const std::string path = session.dropFilePath;
  session.dropFilePath = Left(path, path.size() >= 12 ? path.size() - 12 : 0) + "DOOR.SYS";
  try {
    ReadDoorSys();
  } catch (...) {
    session.dropFilePath = path;
    throw;
  }
  session.dropFilePath = path;
  ReadUserinfo();
}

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
  switch (dropType) {
    case drop::kPcboardSys: ReadPcboardSys(); break;
    case drop::kUsersSys: ReadUsersSys(); break;
    case drop::kDoorSys: ReadDoorSys(); break;
    case drop::kCallinfo: ReadCallinfo(); break;
    case drop::kDorinfo: ReadDorinfo(); break;
    case drop::kSfdoors: ReadSfdoors(); break;
    case drop::kUserinfo: ReadUserinfoWithDoorSys(); break;
    case drop::kGtuser:
      session.commPort = ConfigNumber(5);
      session.node = ConfigNumber(6);
      ReadGtuser();
      break;
    case drop::kTribbs: ReadTribbs(); break;
    case drop::kDoor32: ReadDoor32(); break;
    default:
      RaiseError(err::kIllegalFunctionCall,
                 "no drop-file reader for format " + std::to_string(dropType));
  }
}

void PutSys() {
  switch (session.dropType) {
    case drop::kPcboardSys: WritePcboardSys(); break;
    case drop::kUsersSys: WriteUsersSys(); break;
    case drop::kDoorSys: WriteDoorSys(); break;
    case drop::kCallinfo: WriteCallinfo(); break;
    case drop::kDorinfo: WriteDorinfo(); break;
    case drop::kSfdoors: WriteSfdoors(); break;
    case drop::kUserinfo: WriteUserinfo(); break;
    case drop::kTribbs: WriteTribbs(); break;
    // No reader produces 5; boards never read GTUSER.BBS or DOOR32.SYS back.
    case drop::kNone:
    case drop::kGtuser:
    case drop::kDoor32: break;
    default: ShowWriteError(); break;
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

bool CanOpenFile(const std::string& path) {
  if (path.empty()) return false;
  try {
    return CanOpenForRead(path);
  } catch (...) {
    return false;  // a failing device counts as a file that is not there
  }
}
