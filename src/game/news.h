// The daily paper: today's news (tdynews.ans), yesterday's (yesnews.ans)
// and the day they were last turned over (dayinfo.dat), all in the game
// directory. Callers on other nodes stream these files raw, so nothing a
// caller typed reaches them with control characters in it.
#pragma once

#include <string>
#include <vector>

#include "game/gamefiles.h"

namespace news {
inline const char* const kToday = "tdynews.ans";
inline const char* const kYesterday = "yesnews.ans";
inline const char* const kDayFile = gamefile::kDayFile;
}  // namespace news

// The five lines a new day's paper starts with.
std::vector<std::string> NewDayHeader();
// The three lines the Town Crier writes into a news file found missing.
std::vector<std::string> MissingNewsHeader();
// The first call of a later day turns today's paper into yesterday's.
// False when the day file's lock was not had in time: nothing changed, and
// a later call turns the day over.
bool DailyMaintenance();
// Appends lines to a news file (created when missing).
void AppendNews(const std::string& file, const std::vector<std::string>& lines);
// The text with every control character (ESC included) dropped.
std::string NewsSafe(const std::string& text);
