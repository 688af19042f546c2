// The bulletin: every player file of the roster read field by field, the
// best ranked by level, then experience, then name, and drawn in a frame of
// CP437 box characters with ANSI colours (or in plain ASCII columns). Names
// are callers' own words: their control characters never reach the screen.
#include "sysop/sysopbulletin.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "game/player.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kShown = 15;
constexpr size_t kScreenWidth = 80;
constexpr size_t kMargin = 10;
constexpr size_t kNameWidth = 30;
constexpr const char* kEnd = "\r\n";

struct Warrior {
  std::string name, file;
  int16_t level = 0, experience = 0;
};

// The file name comes last so that two players alike in level, experience and name still have a
// fixed order, whatever order the directory was listed in.
bool Better(const Warrior& a, const Warrior& b) {
  if (a.level != b.level) return a.level > b.level;
  if (a.experience != b.experience) return a.experience > b.experience;
  if (a.name != b.name) return a.name < b.name;
  return a.file < b.file;
}

std::vector<Warrior> Roster(const fs::path& users) {
  std::vector<Warrior> warriors;
  for (const std::string& file : ListDirectory(users.string())) {
    // The length test comes first: it keeps the subtraction from going below zero and leaves out a
    // file called just ".DAT". The ending matches in any letter case.
    if (file.size() <= 4 || Upper(file.substr(file.size() - 4)) != ".DAT") continue;
    const std::string path = (users / file).string();
    Warrior w{.file = file};
    try {
      // A warrior joins the list only after all three reads succeed, so a file that fails on the
      // last field leaves no half-filled row.
      ReadTextField(path, field::kPlayerName, w.name);
      ReadNumberField(path, field::kExperience, w.experience);
      ReadNumberField(path, field::kLevel, w.level);
    } catch (const DoorError&) {
      continue;  // a link, a directory, a file cut short: not a player
    }
    // Control characters go first and the cut comes second, so they take up none of the 30 places.
    // PadRight never shortens, so this cut is what keeps long names from pushing the columns to
    // its right out of line.
    w.name = Left(WithoutControlCharacters(w.name), kNameWidth);
    warriors.push_back(w);
  }
  std::sort(warriors.begin(), warriors.end(), Better);
  return warriors;
}

std::string PadRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}
std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
// The min keeps the unsigned subtraction from wrapping: text of 80 characters or more gets no
// indent. A title of 19 characters gets (80 - 19) / 2 = 30 blanks. Pass the text without colour
// codes, since their bytes would count as width.
std::string Centred(const std::string& text) {
  return std::string((kScreenWidth - std::min(text.size(), kScreenWidth)) / 2, ' ') + text;
}

std::string Sgr(const char* codes) { return std::string("\x1b[") + codes + "m"; }

std::string InAll(size_t count) {
  if (count == 0) return "No warrior has entered the game yet.";
  return std::to_string(count) + (count == 1 ? " warrior has" : " warriors have") +
         " entered the game.";
}

// CP437: double frame, single rules inside.
namespace box {
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kDouble = '\xCD', kDoubleSide = '\xBA', kSingle = '\xC4', kSingleSide = '\xB3';
constexpr char kTopTee = '\xD1', kBottomTee = '\xCF', kLeftTee = '\xC7', kRightTee = '\xB6';
constexpr char kCross = '\xC5';
}  // namespace box

// The cells' widths, blanks either side included.
constexpr size_t kCells[] = {4, kNameWidth + 2, 7, 12};

// The cells take 4 + 32 + 7 + 12 = 55 columns and the five lines between and around them make it
// 60, which with the margin of 10 sits in the middle of 80. AnsiRow must fill the same widths or
// its bars miss the joins drawn here.
std::string Rule(char left, char fill, char join, char right) {
  std::string line(1, left);
  for (size_t i = 0; i < std::size(kCells); ++i) {
    line += std::string(kCells[i], fill);
    line += i + 1 < std::size(kCells) ? join : right;
  }
  return line;
}

std::string AnsiRow(const std::string& rank, const std::string& name, const std::string& level,
                    const std::string& experience, const char* colour) {
  // Each bar starts with code 0, which ends the bold of the cell before it; each cell then sets
  // its own colour again after the bar.
  const std::string side = Sgr("0;34") + box::kDoubleSide;
  const std::string bar = Sgr("0;34") + box::kSingleSide;
  return side + Sgr(colour) + " " + PadLeft(rank, 2) + " " + bar + Sgr(colour) + " " +
         PadRight(name, kNameWidth) + " " + bar + Sgr(colour) + " " + PadLeft(level, 5) + " " +
         bar + Sgr(colour) + " " + PadLeft(experience, 10) + " " + side;
}

// With an empty roster the frame and headings are left out and only the titles and the closing
// sentence appear.
void AnsiScreen(const std::vector<Warrior>& warriors, std::ostream& out) {
  const std::string margin(kMargin, ' ');
  out << Sgr("0") << kEnd;
  out << Sgr("1;33") << Centred("M O R R O W V A N E") << kEnd;
  out << Sgr("0;36") << Centred("The Mightiest Warriors of the Realm") << kEnd << kEnd;
  if (!warriors.empty()) {
    out << margin << Sgr("0;34")
        << Rule(box::kTopLeft, box::kDouble, box::kTopTee, box::kTopRight) << kEnd;
    out << margin << AnsiRow("#", "Warrior", "Level", "Experience", "1;37") << kEnd;
    out << margin << Sgr("0;34")
        << Rule(box::kLeftTee, box::kSingle, box::kCross, box::kRightTee) << kEnd;
    // The list is already sorted, so the first kShown entries are the best; i == 0 gives the
    // leader a colour of its own.
    for (size_t i = 0; i < warriors.size() && i < kShown; ++i) {
      const Warrior& w = warriors[i];
      out << margin
          << AnsiRow(std::to_string(i + 1), w.name, std::to_string(w.level),
                     std::to_string(w.experience), i == 0 ? "1;33" : "1;32")
          << kEnd;
    }
    out << margin << Sgr("0;34")
        << Rule(box::kBottomLeft, box::kDouble, box::kBottomTee, box::kBottomRight) << kEnd;
  }
  // Counts the whole roster, not just the rows shown: with 40 players it says 40 under a list of
  // 15. The final code 0 keeps the colours from running on into what the board prints next.
  out << kEnd << Sgr("0;37") << Centred(InAll(warriors.size())) << Sgr("0") << kEnd;
}

// The same order, limit and closing count as AnsiScreen, but without an escape sequence or a CP437
// byte of its own. The columns take 3 + 30 + 5 + 10 characters with two blanks between them, and
// the row of dashes uses the same widths.
void TextScreen(const std::vector<Warrior>& warriors, std::ostream& out) {
  const std::string margin(kMargin, ' ');
  out << Centred("MORROWVANE: THE MIGHTIEST WARRIORS OF THE REALM") << kEnd << kEnd;
  if (!warriors.empty()) {
    auto row = [&](const std::string& rank, const std::string& name, const std::string& level,
                   const std::string& experience) {
      return margin + PadLeft(rank, 3) + "  " + PadRight(name, kNameWidth) + "  " +
             PadLeft(level, 5) + "  " + PadLeft(experience, 10);
    };
    out << row("#", "Warrior", "Level", "Experience") << kEnd;
    out << row("--", std::string(kNameWidth, '-'), "-----", "----------") << kEnd;
    for (size_t i = 0; i < warriors.size() && i < kShown; ++i) {
      const Warrior& w = warriors[i];
      out << row(std::to_string(i + 1), w.name, std::to_string(w.level),
                 std::to_string(w.experience))
          << kEnd;
    }
    out << kEnd;
  }
  out << Centred(InAll(warriors.size())) << kEnd;
}

}  // namespace

int SysopBulletin(const fs::path& gameDir, bool plainText, std::ostream& out) {
  // The roster is read in full before anything is written, so when users/ cannot be listed the
  // error leaves out untouched.
  const std::vector<Warrior> warriors = Roster(gameDir / "users");
  if (plainText)
    TextScreen(warriors, out);
  else
    AnsiScreen(warriors, out);
  return 0;
}
