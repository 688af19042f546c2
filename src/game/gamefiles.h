// The game directory as shipped: every screen, RIP scene, text and data file
// the game opens, one row each in kShippedFiles, with what opens it and where
// in data/ it comes from. The game names a shipped file only through the
// constants here; `morrowvane-sysop check` walks the table; a test holds it
// against data/ and the install test runs `check` on an installed directory.
// Paths are the game's own: relative to the game directory, with "\" as DOS
// wrote them (the door maps them onto the host). What the game writes
// (players, news, the error log) is not shipped and not listed.
#pragma once

#include <string>

namespace gamefile {

// The title, the new day and the new player's reading.
inline constexpr char kTitleScreen[] = "screens\\title.ans";
inline constexpr char kTitleRip[] = "screens\\mrw.rip";
inline constexpr char kNewDayRip[] = "screens\\newday.rip";
inline constexpr char kInstructions[] = "screens\\instruct.doc";
inline constexpr char kQuestScreen[] = "screens\\quest.ans";

// The areas' screens; the castle has three rooms.
inline constexpr char kLondonScreen[] = "screens\\1.ans";
inline constexpr char kAntigoniaScreen[] = "screens\\2.ans";
inline constexpr char kCastleScreen[] = "screens\\3a.ans";
inline constexpr char kCastleSecondRoom[] = "screens\\3b.ans";
inline constexpr char kCastleThirdRoom[] = "screens\\3c.ans";
inline constexpr char kWeirdTownScreen[] = "screens\\4.ans";
inline constexpr char kDraculaLandScreen[] = "screens\\5.ans";
inline constexpr char kLondonRip[] = "screens\\london.rip";
inline constexpr char kAntigoniaRip[] = "screens\\road.rip";
inline constexpr char kCastleRip[] = "screens\\dungeon.rip";
inline constexpr char kWeirdTownRip[] = "weird.rip";  // beside the game, not in screens
inline constexpr char kDraculaLandRip[] = "screens\\drackie.rip";

// The status frame and the shops' pictures.
inline constexpr char kStatusScreen[] = "screens\\status.ans";
inline constexpr char kArmourScreen[] = "screens\\armor.ans";
inline constexpr char kWeaponsScreen[] = "screens\\weap.ans";
inline constexpr char kItemsScreen[] = "screens\\item.ans";

// Fights: the Dracula's picture, death and the victory. The monsters'
// pictures (screens\monNN.ans) are named by monsters.dat, not by the code.
inline constexpr char kDraculaPicture[] = "screens\\drac.ans";
inline constexpr char kDeathScreen[] = "screens\\dead.ans";
inline constexpr char kDeathRip[] = "screens\\dead.rip";
inline constexpr char kVictoryScreen[] = "screens\\win.ans";
inline constexpr char kVictoryRip[] = "screens\\win.rip";

// The RIP package offer.
inline constexpr char kDownloadRip[] = "screens\\downldme.rip";
inline constexpr char kRipPackage[] = "mrwrips.zip";
inline constexpr char kZmodemSender[] = "gsz\\zup";

// Data files.
inline constexpr char kMonstersData[] = "monsters.dat";
inline constexpr char kWeaponsData[] = "weapons.dat";
inline constexpr char kArmourData[] = "armor.dat";
inline constexpr char kShieldsData[] = "shields.dat";
inline constexpr char kItemsData[] = "items.dat";
inline constexpr char kConverseData[] = "converse.dat";
inline constexpr char kDayFile[] = "dayinfo.dat";

// For a board's door installer; the game itself never opens it.
inline constexpr char kBoardInstaller[] = "install-xtrn.ini";

enum class Kind {
  AnsiScreen,  // shown by ShowFile
  RipScene,    // named to a RIP terminal, shown by ShowFile when it lacks the scene
  TextDoc,     // shown by ShowFile
  DataFile,    // records read by datafiles.cpp
  DayFile,     // the day of the last news rotation, rewritten by the game
  Program,     // run with the caller's line
  Package,     // sent to a RIP caller as it stands
  BoardSetup,  // read by the board, not by the game
};

// Where the build takes the file from.
enum class Source {
  Copied,    // data/<path> as it stands
  Compiled,  // built by mrwdata from data/src/<name>.txt
  Packed,    // zipped from every RIP scene (needs zip at build time)
};

struct ShippedFile {
  const char* path;
  Kind kind;
  Source source;
  const char* openedBy;
};

inline constexpr ShippedFile kShippedFiles[] = {
    {kTitleScreen, Kind::AnsiScreen, Source::Copied, "the title (ANSI callers)"},
    {kTitleRip, Kind::RipScene, Source::Copied, "the title (RIP callers)"},
    {kNewDayRip, Kind::RipScene, Source::Copied, "the player file's start (from users\\)"},
    {kInstructions, Kind::TextDoc, Source::Copied, "a new player asking for instructions"},
    {kQuestScreen, Kind::AnsiScreen, Source::Copied, "a new player's start"},
    {kLondonScreen, Kind::AnsiScreen, Source::Copied, "London; its forest"},
    {kAntigoniaScreen, Kind::AnsiScreen, Source::Copied, "Antigonia; its forest"},
    {kCastleScreen, Kind::AnsiScreen, Source::Copied, "the castle's first room"},
    {kCastleSecondRoom, Kind::AnsiScreen, Source::Copied, "the castle's second room"},
    {kCastleThirdRoom, Kind::AnsiScreen, Source::Copied, "the castle's third room"},
    {kWeirdTownScreen, Kind::AnsiScreen, Source::Copied, "the weird town; its forest"},
    {kDraculaLandScreen, Kind::AnsiScreen, Source::Copied, "the Dracula's land; its forest"},
    {kLondonRip, Kind::RipScene, Source::Copied, "London (RIP callers)"},
    {kAntigoniaRip, Kind::RipScene, Source::Copied, "Antigonia (RIP callers)"},
    {kCastleRip, Kind::RipScene, Source::Copied, "the castle (RIP callers)"},
    {kWeirdTownRip, Kind::RipScene, Source::Copied, "the weird town (RIP callers)"},
    {kDraculaLandRip, Kind::RipScene, Source::Copied, "the Dracula's land (RIP callers)"},
    {kStatusScreen, Kind::AnsiScreen, Source::Copied, "the status screen under every area"},
    {kArmourScreen, Kind::AnsiScreen, Source::Copied, "the armour shops"},
    {kWeaponsScreen, Kind::AnsiScreen, Source::Copied, "the weapons shops"},
    {kItemsScreen, Kind::AnsiScreen, Source::Copied, "the items shops"},
    {"screens\\mon01.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 1 (monsters.dat)"},
    {"screens\\mon02.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 2 (monsters.dat)"},
    {"screens\\mon03.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 3 (monsters.dat)"},
    {"screens\\mon04.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 4 (monsters.dat)"},
    {"screens\\mon05.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 5 (monsters.dat)"},
    {"screens\\mon06.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 6 (monsters.dat)"},
    {"screens\\mon07.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 7 (monsters.dat)"},
    {"screens\\mon08.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 8 (monsters.dat)"},
    {"screens\\mon09.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 9 (monsters.dat)"},
    {"screens\\mon10.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 10 (monsters.dat)"},
    {"screens\\mon11.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 11 (monsters.dat)"},
    {"screens\\mon12.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 12 (monsters.dat)"},
    {"screens\\mon13.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 13 (monsters.dat)"},
    {"screens\\mon14.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 14 (monsters.dat)"},
    {"screens\\mon15.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 15 (monsters.dat)"},
    {"screens\\mon16.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 16 (monsters.dat)"},
    {"screens\\mon17.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 17 (monsters.dat)"},
    {"screens\\mon18.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 18 (monsters.dat)"},
    {"screens\\mon19.ans", Kind::AnsiScreen, Source::Copied, "a fight with monster 19 (monsters.dat)"},
    {kDraculaPicture, Kind::AnsiScreen, Source::Copied, "the fight with the Dracula"},
    {kDeathScreen, Kind::AnsiScreen, Source::Copied, "death in a fight"},
    {kDeathRip, Kind::RipScene, Source::Copied, "death in a fight (RIP callers; the RIP test asks for it)"},
    {kVictoryScreen, Kind::AnsiScreen, Source::Copied, "the victory over the Dracula"},
    {kVictoryRip, Kind::RipScene, Source::Copied, "the victory over the Dracula (RIP callers)"},
    {kDownloadRip, Kind::RipScene, Source::Copied, "the RIP package offer"},
    {kMonstersData, Kind::DataFile, Source::Compiled, "every fight"},
    {kWeaponsData, Kind::DataFile, Source::Compiled, "the weapons shops"},
    {kArmourData, Kind::DataFile, Source::Compiled, "the armour shops"},
    {kShieldsData, Kind::DataFile, Source::Compiled, "the shields shop"},
    {kItemsData, Kind::DataFile, Source::Compiled, "the items shops"},
    {kConverseData, Kind::DataFile, Source::Compiled, "the bar's conversations"},
    {kDayFile, Kind::DayFile, Source::Copied, "the news rotation at the first call of a day"},
    {kZmodemSender, Kind::Program, Source::Copied, "the RIP package offer (run from gsz\\)"},
    {kRipPackage, Kind::Package, Source::Packed, "the RIP package offer (sent by gsz\\zup)"},
    {kBoardInstaller, Kind::BoardSetup, Source::Copied, "a board's door installer"},
};

// The path as seen from a subdirectory of the game directory (users\ or
// gsz\), where the game stands for a moment.
inline std::string FromSubdirectory(const char* path) { return std::string("..\\") + path; }

// The path with "/" for messages and host paths relative to the game directory.
inline std::string SlashPath(const char* path) {
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  return slashed;
}

}  // namespace gamefile
