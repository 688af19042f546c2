// The daily paper and its once-a-day rotation. With no paper to turn over
// the day change goes on without one.
#include "game/news.h"

#include <optional>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {
const std::string kEsc = "\x1b";

// Quiet only about a file that is not there; any other failure ends the
// call, and the next call turns the day over again.
template <typename Op>
void UnlessMissing(Op op) {
  try {
    op();
  } catch (const DoorError& e) {
    if (e.number != err::kFileNotFound) throw;
  }
}

// The first item of the first line: up to the first comma, blanks dropped.
std::string StoredDay() {
  TextFile file = ReadTextFile(news::kDayFile, 1, Links::kRefuse);
  if (file.lines.empty()) RaiseError(err::kInputPastEnd, "dayinfo.dat is empty");
  const std::string& line = file.lines[0];
  return Trim(line.substr(0, line.find(',')));
}

// MM-DD-YYYY as YYYYMMDD, so that days compare as numbers; -1 for any
// other text.
long DayKey(const std::string& text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return -1;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (text[i] < '0' || text[i] > '9') return -1;
  return std::stol(text.substr(6, 4)) * 10000 + std::stol(text.substr(0, 2)) * 100 +
         std::stol(text.substr(3, 2));
}

// Only a later day turns the paper over: a host whose clock is behind the
// one that wrote the day, or a clock set back, must not throw today's
// paper away. A day file that holds no date is turned over as before.
bool IsNewDay(const std::string& stored, const std::string& today) {
  const long was = DayKey(stored);
  return was < 0 ? stored != today : DayKey(today) > was;
}
}  // namespace

std::vector<std::string> NewDayHeader() {
  return {"", kEsc + "[0;1;32mToday's News Consists of the Following" + kEsc + "[37m:", "",
          kEsc + "[0;1;34mRumours of dracula continue to circulate.", ""};
}

std::vector<std::string> MissingNewsHeader() {
  return {"", kEsc + "[0;1;32mToday's News Consistes of the Following" + kEsc + "[37m:", ""};
}

bool DailyMaintenance() {
  std::string today = ClockDateText();
  if (!IsNewDay(StoredDay(), today)) return true;
  // Nodes calling at the same moment turn the day over once: the others
  // wait for the lock and find the new day written. A lock not had in time
  // leaves the day to the next call.
  std::optional<FileLock> lock;
  try {
    lock.emplace(news::kDayFile);
  } catch (const FileBusy&) {
    return false;
  }
  if (!IsNewDay(StoredDay(), today)) return true;
  RequireOwnFileIfThere(news::kToday);
  // Safe to repeat after a crash or a full disk at any step: yesterday's
  // paper is replaced by today's in one rename, and the new day is written
  // before a fresh paper is started, so a second run finds no paper to turn
  // over and keeps yesterday's as it is.
  UnlessMissing([] { ReplaceName(news::kToday, news::kYesterday); });
  WriteTextFile(news::kDayFile, {today});
  if (!PathExists(news::kToday)) WriteTextFile(news::kToday, NewDayHeader());
  return true;
}

void AppendNews(const std::string& file, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) AppendTextLine(file, line);
}

std::string NewsSafe(const std::string& text) {
  std::string safe;
  for (unsigned char c : text)
    if (c >= 32 && c != 127) safe += static_cast<char>(c);
  return safe;
}
