// The daily paper and its once-a-day rotation. Delete and rename are done
// directly; like the commands they stand for, they fail quietly when the
// file is not there, and the day change goes on.
#include "game/news.h"

#include "dropfile/convert.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {
const std::string kEsc = "\x1b";

template <typename Op>
void Quietly(Op op) {
  try {
    op();
  } catch (const DoorError&) {
  }
}

// The first item of the first line: up to the first comma, blanks dropped.
std::string StoredDay() {
  TextFile file = ReadTextFile(news::kDayFile, 1);
  if (file.lines.empty()) RaiseError(err::kInputPastEnd, "dayinfo.dat is empty");
  const std::string& line = file.lines[0];
  return Trim(line.substr(0, line.find(',')));
}
}  // namespace

std::vector<std::string> NewDayHeader() {
  return {"", kEsc + "[0;1;32mToday's News Consists of the Following" + kEsc + "[37m:", "",
          kEsc + "[0;1;34mRumours of dracula continue to circulate.", ""};
}

std::vector<std::string> MissingNewsHeader() {
  return {"", kEsc + "[0;1;32mToday's News Consistes of the Following" + kEsc + "[37m:", ""};
}

void DailyMaintenance() {
  std::string today = ClockDateText();
  if (StoredDay() == today) return;
  Quietly([] { RemoveFile(news::kYesterday); });
  Quietly([] { RenameFile(news::kToday, news::kYesterday); });
  if (!PathExists(news::kToday)) WriteTextFile(news::kToday, NewDayHeader());
  WriteTextFile(news::kDayFile, {today});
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
