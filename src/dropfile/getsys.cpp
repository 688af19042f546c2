// The drop-file exchange's entry points: GetSys runs the reader for the
// format start-up chose, PutSys the writer for the record's dropType (both by
// the table in formats.cpp), and the shared check that refuses a drop file
// that cannot be opened.
#include <string>

#include "dropfile/convert.h"
#include "dropfile/dropfile.h"
#include "dropfile/formats.h"
#include "dropfile/textformats.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"

void DropClock::Ask() const {
  if (known_) return;
  const ClockStamp now = ClockStampNow();  // one moment for both texts
  date_ = ClockDateText(now);
  time_ = ClockTimeText(now);
  known_ = true;
}

const std::string& DropClock::date() const {
  Ask();
  return date_;
}

const std::string& DropClock::time() const {
  Ask();
  return time_;
}

void GetSys(int dropType, const DropInputs& in, DropRecord& record) {
  const DropFormat* format = DropFormatForCode(dropType);
  if (format == nullptr)
    RaiseError(err::kIllegalFunctionCall,
               "no drop-file reader for format " + std::to_string(dropType));
  format->read(in, record);
}

bool PutSys(const DropRecord& record) {
  // No reader produces drop::kNone: a session without a drop file writes nothing.
  if (record.dropType == drop::kNone) return true;
  const DropFormat* format = DropFormatForCode(record.dropType);
  if (format == nullptr) return false;
  if (format->write != nullptr) format->write(record);
  return true;
}

void CheckDropFile(const std::string& path, int location) {
  if (!CanOpenFile(path)) throw DropFileMissing(location, path);
}

TextFile ReadCheckedDropFile(const std::string& path, int location, size_t maxLines) {
  TextFile file;
  if (!ReadTextFileIfOpenable(path, file, maxLines)) throw DropFileMissing(location, path);
  return file;
}

bool CanOpenFile(const std::string& path) {
  if (path.empty()) return false;
  try {
    return CanOpenForRead(path);
  } catch (...) {
    return false;  // a failing device counts as a file that is not there
  }
}
