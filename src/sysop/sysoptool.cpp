// The sysop's commands. Player files are changed in memory under the
// file's lock and put back by rename, so a failing or interrupted `set`
// never leaves half a record; a value that does not fit its field is
// refused before anything is written. The tool is often run as root: the
// files the door writes are never read or written through a link.
#include "sysop/sysoptool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>

#include "game/areatable.h"
#include "game/datafiles.h"
#include "game/datasource.h"
#include "game/gamefiles.h"
#include "game/news.h"
#include "game/player.h"
#include "game/playerrename.h"
#include "game/records.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/nodequery.h"
#include "sysop/sysopbulletin.h"
#include "sysop/sysopexplain.h"
#include "sysop/sysopwatch.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "morrowvane-sysop";

// A failure the sysop is told about in plain words (exit code 1).
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Wrong arguments: usage of the subcommand (exit code 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Picks the decoder in ReadPlayer and the encoder in EncodeValue. A Text field may still stand for
// a number, which numericText tells.
enum class Kind { Text, Number };

// What a field accepts; a number field's range is inclusive.
struct FieldInfo {
  // The spelling Show and Set print; FieldNamed matches it in any letter case.
  const char* name;
  // Counted from 1, so the field's bytes start at (record - 1) * kRecordSize.
  int record;
  Kind kind;
  // Not consulted for a plain text field: EncodeValue returns before it looks at the range, hence
  // 0, 0 for playerName.
  int low, high;  // numbers, and the number a decimal-text field holds
  // The number is kept as decimal text, so a value must pass the whole-number and range test and
  // is then stored as text.
  bool numericText = false;
  // When false, EncodeValue refuses the field before it looks at the value; Show still prints it.
  bool settable = true;
};

// The table drives reading, showing and setting alike: ReadPlayer decodes these records and no
// others, and Show prints them in this order. A Number range must stay within -32768 to 32767,
// because EncodeValue narrows the value to int16_t. The names and ranges in the help of `set` are
// written by hand and have to be kept in step with it.
const FieldInfo kFields[] = {
    {"playerName", field::kPlayerName, Kind::Text, 0, 0},
    {"area", field::kArea, Kind::Text, 1, kLastArea, true},
    {"hitPoints", field::kHitPoints, Kind::Number, -32768, 32767},
    {"maxHitPoints", field::kMaxHitPoints, Kind::Number, 1, 32767},
    {"experience", field::kExperience, Kind::Number, 0, 32767},
    {"level", field::kLevel, Kind::Number, 0, 32767},
    {"gold", field::kGold, Kind::Number, 0, 32767},
    {"garlic", field::kGarlic, Kind::Number, 0, 32767},
    {"strength", field::kStrength, Kind::Text, -32768, 32767, true},
    {"defence", field::kDefence, Kind::Text, -32768, 32767, true},
    {"hasCompass", field::kHasCompass, Kind::Number, 0, 32767},
    {"weaponNumber", field::kWeaponNumber, Kind::Number, 1, kWeaponGoods},
    {"armourNumber", field::kArmourNumber, Kind::Number, 1, kArmourGoods},
    {"shieldNumber", field::kShieldNumber, Kind::Number, 1, kShieldGoods},
    {"herbs", field::kHerbs, Kind::Number, 0, 32767},
    {"herb2s", field::kHerb2s, Kind::Number, 0, 32767},
    {"prayerDay", field::kPrayerDay, Kind::Number, 0, 32767},
    {"hasKey", field::kHasKey, Kind::Number, 0, 32767},
    {"hasPick", field::kHasPick, Kind::Number, 0, 32767},
    {"hasRope", field::kHasRope, Kind::Number, 0, 32767},
    {"hasTent", field::kHasTent, Kind::Number, 0, 32767},
};

// Both names are lowered before comparing, so "hitpoints" finds hitPoints, but a shortened name
// such as "hit" finds nothing. The pointer returned is into kFields and stays valid for the whole
// run; an unknown name gives nullptr.
const FieldInfo* FieldNamed(const std::string& name) {
  for (const FieldInfo& f : kFields) {
    std::string a = f.name, b = name;
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    if (a == b) return &f;
  }
  return nullptr;
}

struct Command {
  const char* name;
  // Printed straight after the program name and --dir, so it starts with the command's own name.
  const char* synopsis;
  const char* help;
};

// Each name here needs its branch in Run. Run treats whatever it does not recognise as `check`, so
// an entry added without a branch would run the directory check.
const Command kCommands[] = {
    {"players", "players", "List every player: name, file, area, level, experience and gold."},
    {"show", "show FILE", "Print every field of the player file users/FILE."},
    {"set", "set FILE FIELD VALUE",
     "Change one field of users/FILE. Numbers must fit the field's range; names\n"
     "and texts at most 126 characters without control characters. The file is\n"
     "rewritten whole or not at all. Fields: playerName, area (1-5), hitPoints,\n"
     "maxHitPoints, experience, level, gold, garlic, strength, defence, hasCompass,\n"
     "weaponNumber (1-16), armourNumber (1-10), shieldNumber (1-7), herbs, herb2s,\n"
     "prayerDay (the day of the last prayer, 0 to let the player pray again),\n"
     "hasKey, hasPick, hasRope, hasTent."},
    {"delete", "delete FILE",
     "Delete the player file users/FILE; refused while a node plays it."},
    {"rename", "rename OLD NEW",
     "Move the player users/OLD to users/NEW, e.g. to the file of a board user\n"
     "number: rename ster.dat user00002.dat. Refuses when NEW exists (in any letter\n"
     "case), when OLD is a link or no plain file, while a node plays OLD, and\n"
     "names with path characters; NEW ends in .dat."},
    {"reset-news", "reset-news",
     "Start today's paper afresh (tdynews.ans) and drop yesterday's (yesnews.ans)."},
    {"reset-game", "reset-game --yes",
     "Delete every player file and both news files; today's paper starts afresh.\n"
     "Without --yes it only lists what would go."},
    {"build-data", "build-data SOURCE.txt OUT.dat",
     "Build a data file from its readable source (see data/src/README.md)."},
    {"dump-data", "dump-data IN.dat [FORMAT]",
     "Print the readable source of a data file. FORMAT is monsters, weapons,\n"
     "armor, shields, items or converse; by default it follows the file name."},
    {"check", "check [--clean]",
     "Check the game directory: every screen and data file the game opens is\n"
     "there and well-formed, dayinfo.dat readable, users/ writable, gsz/zup\n"
     "executable, every player file whole, no scratch file left by a call that\n"
     "was killed (--clean removes those older than an hour). Exit code 1 when\n"
     "something is wrong."},
    {"nodes", "nodes",
     "List the live nodes: caller's name and alias, area, minutes used and left,\n"
     "idle seconds and the kind of line. Endpoints left by killed doors are\n"
     "reported and removed; a node that does not answer in time is named."},
    {"explain", "explain CONFIG [/FD]",
     "Say what the door would do when started with this command line from the\n"
     "game directory, as the board starts it (its environment too, e.g. PCBNODE):\n"
     "the drop file found, the caller, the caller's line, the sysop screen, the\n"
     "player file, what is written back, and check's verdict. Reads only. Exit\n"
     "code 1 when something would stop the door, each fault said with its place."},
    {"bulletin", "bulletin [--text]",
     "Print the best players (level, then experience) as a CP437 ANSI screen, or\n"
     "with --text as plain text, for a board's bulletins and logon screens.\n"
     "Reads only: safe from a nightly event as any user who can read users/."},
    {"watch", "watch NODE",
     "Attach this terminal (80x25 or larger) to a live node: the caller's screen\n"
     "with the status line, and the sysop keys as on the local keyboard (not F5).\n"
     "Ctrl-] detaches; the caller plays on."},
};

// Unlike field names, command names must match in letter case; nullptr makes SysopToolMain print
// the usage and return 2.
const Command* CommandNamed(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

std::string Usage() {
  std::ostringstream text;
  text << "usage: " << kProgram << " [--dir GAMEDIR] COMMAND [ARGUMENTS]\n"
       << "GAMEDIR is the game directory (default: the current directory).\n"
       << "Commands:\n";
  for (const Command& c : kCommands) text << "  " << c.synopsis << "\n";
  text << "'" << kProgram << " COMMAND --help' explains one command.\n";
  return text.str();
}

std::string CommandUsage(const Command& c) {
  return std::string("usage: ") + kProgram + " [--dir GAMEDIR] " + c.synopsis + "\n" + c.help +
         "\n";
}

// For sources and data files: it follows links and sets no limit on size, so a caller that wants a
// limit has to test the size first, as CheckDataFile does.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read " + path.string() + ": " + std::strerror(errno));
  std::ostringstream text;
  // Copying an empty file sets the fail bit on text, not on in, so an empty file comes back as an
  // empty string and only a real read error reaches the throw below.
  text << in.rdbuf();
  if (in.bad()) throw ToolError("cannot read " + path.string());
  return text.str();
}

// At most `limit` bytes from the start: what a check or a listing needs,
// however large the file. Links::kRefuse for the files the door writes.
std::string ReadStart(const fs::path& path, size_t limit, Links links) {
  try {
    return ReadFileBytes(path.string(), 0, limit, links);
  } catch (const DoorError& e) {
    // The change of type matters to Players, which catches ToolError for each file: a DoorError
    // passing through here would end the whole listing at one unreadable file.
    throw ToolError(std::string("cannot read ") + e.what());
  }
}

// The file layer's one whole-file replacement: readers (a door on another
// node) see the old file or the new one, never a mix.
void ReplaceWhole(const fs::path& path, const std::string& bytes) {
  try {
    ReplaceFileWhole(path.string(), bytes);
  } catch (const DoorError& e) {
    // The bytes are complete before the call, so the message can tell the sysop that the old file
    // still stands.
    throw ToolError(std::string("cannot write ") + e.what() + " (" + path.filename().string() +
                    " is unchanged)");
  }
}

// Control characters as \xHH, so that a name cannot drive the sysop's terminal.
std::string Printable(const std::string& text) { return TerminalSafe(text); }

// symlink_status looks at the entry itself, so a link to a good file gives false. A missing entry
// or a failed lookup gives false too, without throwing.
bool IsRegularNoLink(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

// Declared early because Tool::CheckUsers takes a vector of it by reference; the definition comes
// further down, before the first use of its fields.
struct Finding;

// One object serves one command line. The public methods are the commands: they write results to
// out_, return the exit code, and throw ToolError or UsageError for what SysopToolMain should
// print on the error stream.
class Tool {
 public:
  // The object keeps a reference to out, so the stream has to outlive it. SysopToolMain leaves
  // selfNode at 0.
  Tool(fs::path dir, std::ostream& out, int selfNode = 0)
      : dir_(std::move(dir)), out_(out), selfNode_(selfNode) {}

  int Players();
  int Show(const std::string& file);
  int Set(const std::string& file, const std::string& fieldName, const std::string& value);
  int Delete(const std::string& file);
  int Rename(const std::string& from, const std::string& to);
  int ResetNews();
  int ResetGame(bool confirmed);
  int BuildData(const std::string& source, const std::string& output);
  int DumpData(const std::string& input, const std::string& format);
  int Check(bool clean);
  int Nodes();
  int Watch(const std::string& node);
  int Explain(const std::vector<std::string>& args) { return SysopExplain(dir_, args, out_); }
  int Bulletin(bool text) { return SysopBulletin(dir_, text, out_); }

 private:
  // Player files are looked for in this one directory, which hangs off --dir.
  fs::path Users() const { return dir_ / "users"; }
  fs::path PlayerFile(const std::string& file) const;
  std::vector<std::string> PlayerFiles() const;
  void FreshNews();
  void CheckUsers(std::vector<Finding>& findings) const;

  fs::path dir_;
  std::ostream& out_;
  int selfNode_;  // the door renaming for itself; 0 for the tool
};

// Only a plain name inside users/: no way out of the directory.
fs::path Tool::PlayerFile(const std::string& file) const {
  // With every slash refused, and "." and ".." too, Users() / file can name only an entry directly
  // inside users/.
  if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
    throw ToolError("\"" + file + "\" is not a player file name (a name in users/, e.g. MITH1234.dat)");
  fs::path path = Users() / file;
  // A link is refused here as well as a missing file, so Show, Set and Delete never start from a
  // path that leads elsewhere.
  if (!IsRegularNoLink(path)) throw ToolError("no player file " + Printable(path.string()));
  return path;
}

// Gives the bare names with their letter case kept; links, directories and other entries are
// passed over in silence, and CheckUsers is where they get reported.
std::vector<std::string> Tool::PlayerFiles() const {
  std::vector<std::string> names;
  std::error_code ec;
  // When the directory cannot be opened, ec is set and the loop runs zero times; the test after
  // the loop turns that into an error instead of an empty list.
  for (const auto& entry : fs::directory_iterator(Users(), ec)) {
    std::string name = entry.path().filename().string();
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    // The length test drops a file called just ".dat", while "MITH1234.DAT" counts because the
    // suffix is compared in lower case.
    if (entry.symlink_status().type() == fs::file_type::regular && lower.size() > 4 &&
        lower.ends_with(".dat"))
      names.push_back(name);
  }
  if (ec) throw ToolError("cannot list " + Users().string() + ": " + ec.message());
  // The file system hands out entries in no set order; sorting keeps listings and reports the same
  // from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Every field as the game reads it; a damaged file raises ToolError.
struct PlayerRead {
  // Keyed by FieldInfo::record. ReadPlayer fills an entry for each field in kFields or throws, so
  // a lookup by one of those records finds a decoded value.
  std::map<int, std::string> values;  // record -> value as text
};

// The size with every record at full length. The last record may be cut short, so a whole file can
// be smaller than this.
constexpr size_t kPlayerFileSize = field::kCount * kRecordSize;

// Decodes the whole table even when a caller needs one field, which is how Set and CheckUsers use
// it as a test for damage. Bytes past kPlayerFileSize are not looked at here; Set tests for them
// itself.
PlayerRead ReadPlayer(const fs::path& path) {
  const std::string bytes = ReadStart(path, kPlayerFileSize, Links::kRefuse);
  // The smallest size accepted is all records but the last in full, plus the last one's length
  // word. What the last record holds after that is left for its decoder to judge.
  if (bytes.size() < field::kCount * kRecordSize - kRecordSize + kLengthWordSize)
    throw ToolError(path.string() + " is damaged: " + std::to_string(bytes.size()) +
                    " bytes, a player file has " + std::to_string(field::kCount) +
                    " records of " + std::to_string(kRecordSize));
  PlayerRead p;
  try {
    for (const FieldInfo& f : kFields) {
      // substr cuts the slice at the end of the data, so a short last record gives a shorter slice
      // and not an overrun.
      std::string_view slice =
          std::string_view(bytes).substr(static_cast<size_t>(f.record - 1) * kRecordSize,
                                         kRecordSize);
      std::string where = path.filename().string() + " record " + std::to_string(f.record);
      // Numbers are turned into decimal text so that callers can print every field the same way.
      p.values[f.record] = f.kind == Kind::Text
                               ? DecodeTextRecord(slice, kRecordSize, where)
                               : std::to_string(DecodeNumberRecord(slice, where));
    }
  } catch (const DoorError& e) {
    throw ToolError(path.string() + " is damaged: " + Printable(e.what()));
  }
  return p;
}

int Tool::Players() {
  auto names = PlayerFiles();
  // std::left stays in force on the stream and the rows below rely on it, while each setw covers
  // only the next item printed.
  out_ << std::left << std::setw(22) << "NAME" << std::setw(14) << "FILE" << std::setw(6) << "AREA"
       << std::setw(7) << "LEVEL" << std::setw(11) << "EXPERIENCE" << "GOLD\n";
  int damaged = 0;
  for (const std::string& name : names) {
    // Caught for each file, so a damaged one takes a row of its own and the players after it are
    // still listed.
    try {
      PlayerRead p = ReadPlayer(Users() / name);
      out_ << std::setw(22) << Printable(p.values[field::kPlayerName]) << std::setw(14)
           << Printable(name) << std::setw(6) << p.values[field::kArea] << std::setw(7) << p.values[field::kLevel]
           << std::setw(11) << p.values[field::kExperience] << p.values[field::kGold] << "\n";
    } catch (const ToolError& e) {
      ++damaged;
      out_ << std::setw(22) << "(damaged)" << std::setw(14) << Printable(name)
           << Printable(e.what()) << "\n";
    }
  }
  out_ << names.size() << (names.size() == 1 ? " player" : " players") << "\n";
  // The total above includes damaged files; only the exit code tells a script that some could not
  // be read.
  return damaged == 0 ? 0 : 1;
}

int Tool::Show(const std::string& file) {
  // PlayerFile checks the name and the kind of file before ReadPlayer opens it.
  PlayerRead p = ReadPlayer(PlayerFile(file));
  for (const FieldInfo& f : kFields)
    out_ << std::left << std::setw(3) << f.record << std::setw(14) << f.name
         << Printable(p.values[f.record]) << "\n";
  return 0;
}

bool WholeNumber(const std::string& text, long& value) {
  // Six digits at most keeps the value within 999999 either way, so std::stol cannot overflow even
  // where long has 32 bits. "1000000" is therefore refused as if it were no number.
  static const std::regex number("[-+]?[0-9]{1,6}");
  // value is left as it was when the text does not match, so callers test the result before they
  // read it.
  if (!std::regex_match(text, number)) return false;
  value = std::stol(text);
  return true;
}

// The record's bytes for the value, or ToolError saying why it does not fit.
std::string EncodeValue(const FieldInfo& f, const std::string& value) {
  // The tests run from the field to the value, and nothing has been opened for writing yet, so a
  // refusal here costs nothing.
  if (!f.settable) throw ToolError(std::string(f.name) + " is reserved and not changed");
  const std::string range = std::to_string(f.low) + " to " + std::to_string(f.high);
  if (f.kind == Kind::Text && !f.numericText) {
    if (value.empty()) throw ToolError(std::string(f.name) + " cannot be empty");
    // The limit counts bytes, as size() does, and not the characters of a multi-byte encoding.
    if (value.size() > MaxTextLength(kRecordSize))
      throw ToolError(std::string(f.name) + " holds at most " +
                      std::to_string(MaxTextLength(kRecordSize)) + " characters");
    // The filtered copy differs from the value exactly when something was taken out of it. The
    // value is refused and not quietly shortened, so the sysop never gets a name other than the
    // one typed.
    if (WithoutControlCharacters(value) != value)
      throw ToolError(std::string(f.name) + " cannot hold control characters");
    return EncodeTextRecord(value, kRecordSize);
  }
  long number = 0;
  // The parse comes first, as number means nothing until it succeeds. With level and "40000" the
  // parse succeeds but 40000 > 32767 refuses it; narrowed to 16 bits it would have become -25536.
  if (!WholeNumber(value, number) || number < f.low || number > f.high)
    throw ToolError(std::string(f.name) + " must be a whole number from " + range + ", not \"" +
                    value + "\"");
  // The parsed number is written, not the typed text: strength "+007" is stored as "7".
  if (f.kind == Kind::Text) return EncodeTextRecord(std::to_string(number), kRecordSize);
  // The cast loses nothing, because the range just tested lies within int16_t for every Number row
  // of kFields.
  return EncodeNumberRecord(static_cast<int16_t>(number), kRecordSize);
}

// Field, file name and value are checked before the lock is taken, so a typing mistake never holds
// up a door. Everything that depends on the file's contents is read after it, under the lock.
int Tool::Set(const std::string& file, const std::string& fieldName, const std::string& value) {
  const FieldInfo* f = FieldNamed(fieldName);
  if (f == nullptr) throw ToolError("no field \"" + fieldName + "\"; see 'set --help'");
  const fs::path path = PlayerFile(file);
  const std::string record = EncodeValue(*f, value);
  std::unique_ptr<FileLock> lock;  // a door on this player changes it meanwhile
  try {
    // Held until Set returns, so reading, changing and replacing form one step for others who take
    // the same lock. Reading before this point could put back a record that a door has since
    // changed.
    lock = std::make_unique<FileLock>(path.string());
  } catch (const DoorError& e) {
    throw ToolError(std::string("cannot change ") + e.what());
  }
  // The result is thrown away; the call is there for the ToolError it raises.
  ReadPlayer(path);  // a damaged file is reported, not patched
  // One byte more than a full file is asked for, so that a longer file shows itself by size.
  // Reading only kPlayerFileSize would drop the tail unseen when the file is written back.
  std::string bytes = ReadStart(path, kPlayerFileSize + 1, Links::kRefuse);
  if (bytes.size() > kPlayerFileSize)
    throw ToolError(path.string() + " is damaged: longer than a player file's " +
                    std::to_string(field::kCount) + " records of " + std::to_string(kRecordSize));
  // Record 1 starts at 0, record 3 at 2 * kRecordSize.
  const size_t at = static_cast<size_t>(f->record - 1) * kRecordSize;
  // Only a change to a last record that was cut short needs this: the file is filled with zero
  // bytes to the record's end, so that the replacement covers a full record. For earlier records
  // the file is already long enough.
  if (bytes.size() < at + kRecordSize) bytes.resize(at + kRecordSize, '\0');
  bytes.replace(at, kRecordSize, record);
  // The whole file goes back, not just the record, so a reader cannot meet a half-written record.
  ReplaceWhole(path, bytes);
  out_ << file << ": " << f->name << " = " << value << "\n";
  return 0;
}

int Tool::Delete(const std::string& file) {
  const fs::path path = PlayerFile(file);
  // No result is looked at, so a refusal has to arrive as an exception; the deletion comes after
  // it for that reason.
  RefuseWhilePlayed(dir_, file, "nothing was deleted", 0);
  std::error_code ec;
  // remove also returns false when the file has gone since PlayerFile looked, so that ends as an
  // error and not as "deleted".
  if (!fs::remove(path, ec)) throw ToolError("cannot delete " + path.string() + ": " + ec.message());
  out_ << "deleted " << path.string() << "\n";
  return 0;
}

int Tool::Rename(const std::string& from, const std::string& to) {
  // PlayerFile is not used here: both names go to RenamePlayer as typed, and a refusal must come
  // back as an exception, or the line below would report success. selfNode_ is passed on for a
  // door that renames its own player.
  RenamePlayer(dir_, from, to, selfNode_);
  out_ << "renamed " << (Users() / from).string() << " to " << (Users() / to).string() << "\n";
  return 0;
}

void Tool::FreshNews() {
  std::string text;
  // Each header line ends in CR LF, whatever the platform's own line end.
  for (const std::string& line : NewDayHeader()) text += line + "\r\n";
  std::error_code ec;
  // A missing paper is no error: remove then returns false and leaves ec clear. Yesterday's goes
  // first, so if it cannot be deleted, today's paper is still untouched.
  fs::remove(dir_ / news::kYesterday, ec);
  if (ec) throw ToolError("cannot delete " + (dir_ / news::kYesterday).string() + ": " + ec.message());
  ReplaceWhole(dir_ / news::kToday, text);
}

int Tool::ResetNews() {
  FreshNews();
  out_ << "today's news starts afresh; yesterday's is gone\n";
  return 0;
}

int Tool::ResetGame(bool confirmed) {
  // Listed before the question of --yes, so the count shown comes from the same rule that picks
  // the files to delete.
  auto names = PlayerFiles();
  if (!confirmed) {
    out_ << "reset-game would delete " << names.size() << " player file(s) in "
         << Users().string() << " and both news files.\nRun '" << kProgram
         << " reset-game --yes' to do it.\n";
    // Returns 1 so that a script that forgot --yes does not take the listing for a finished reset.
    return 1;
  }
  // Stops at the first file that cannot be deleted. Those before it are gone and the news is not
  // yet touched; running the command again carries on with what is left.
  for (const std::string& name : names) {
    std::error_code ec;
    fs::remove(Users() / name, ec);
    if (ec) throw ToolError("cannot delete " + (Users() / name).string() + ": " + ec.message());
  }
  FreshNews();
  out_ << "deleted " << names.size() << " player file(s); the news starts afresh\n";
  return 0;
}

// Both paths are used as given, so relative ones start from the current directory and not from
// --dir.
int Tool::BuildData(const std::string& source, const std::string& output) {
  try {
    // The source is read and built in full before ReplaceWhole is entered, so an error in it
    // leaves an existing output file as it was.
    ReplaceWhole(output, BuildDataFile(ReadWhole(source), source));
  } catch (const DataSourceError& e) {
    throw ToolError(e.what());
  }
  out_ << "built " << output << "\n";
  return 0;
}

int Tool::DumpData(const std::string& input, const std::string& formatName) {
  // Settled before the input is read. A format that cannot be told is a usage error with exit code
  // 2, while a file that does not decode ends with 1.
  auto format = formatName.empty() ? DataFormatForFile(input) : DataFormatNamed(formatName);
  if (!format)
    throw UsageError((formatName.empty() ? "cannot tell the format of " + input
                                         : "unknown format " + formatName) +
                     "; give one of monsters, weapons, armor, shields, items, converse");
  try {
    out_ << DumpDataFile(ReadWhole(input), *format, input);
  } catch (const DataSourceError& e) {
    throw ToolError(e.what());
  }
  return 0;
}

// One check: the problem in plain words, or "" when all is well.
struct Finding {
  // The path as shown to the sysop, relative to the game directory.
  std::string what;
  std::string problem;
};

// How check looks at each kind of shipped file; a new kind has to say.
enum class Checked { AsScreen, AsData, OnItsOwn, Not };
constexpr Checked CheckedAs(gamefile::Kind kind) {
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when a kind is added.
  switch (kind) {
    case gamefile::Kind::AnsiScreen:
    case gamefile::Kind::RipScene:
    case gamefile::Kind::TextDoc:
      return Checked::AsScreen;
    case gamefile::Kind::DataFile:
      return Checked::AsData;
    case gamefile::Kind::DayFile:  // its date line, below
    case gamefile::Kind::Program:  // gsz/zup's execute bit, below
      return Checked::OnItsOwn;
    case gamefile::Kind::Package:     // built only where zip is installed
    case gamefile::Kind::BoardSetup:  // the game runs without it
      return Checked::Not;
  }
  return Checked::Not;
}

// The first reason found is the one returned, so each test can count on those before it;
// file_size, for one, is asked only of a regular file. Links are followed here, so a linked screen
// passes.
std::string CheckScreen(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return "missing";
  if (!fs::is_regular_file(path, ec)) return "not a file";
  // access answers for the real user running the tool, which need not be the user the board runs
  // the door as.
  if (access(path.c_str(), R_OK) != 0) return "not readable";
  if (fs::file_size(path, ec) == 0) return "empty";
  return "";
}

// The largest of the shipped data files is under 20 KiB.
constexpr uintmax_t kLargestDataFile = 4 * 1024 * 1024;

// A data file as the game reads it: laid out as the compiler writes it and
// holding every record the game asks for.
std::string CheckDataFile(const fs::path& path, const std::string& name) {
  std::string problem = CheckScreen(path);
  if (!problem.empty()) return problem;
  std::error_code ec;
  // Tested before ReadWhole, which would otherwise load a file of any size into memory.
  if (fs::file_size(path, ec) > kLargestDataFile) return "far too large for a data file";
  try {
    auto format = DataFormatForFile(name);
    // The dump is thrown away; it is made because a badly laid out file raises an exception on the
    // way. A name with no known format skips this step.
    if (format) DumpDataFile(ReadWhole(path), *format, name);
    const std::string p = path.string();
    // A file can be well laid out and still hold too few records, so the readers below ask for
    // each number up to the game's own counts.
    if (name == kMonstersFile) {
      for (int m = 1; m <= kMonstersDrawn; ++m) ReadMonster(p, m);
    } else if (name == kWeaponsFile) {
      ReadShopList(p, kWeaponGoods);
    } else if (name == kArmourFile) {
      ReadShopList(p, kArmourGoods);
    } else if (name == kShieldsFile) {
      ReadShopList(p, kShieldGoods);
    } else if (name == kItemsFile) {
      ReadShopList(p, kItemGoods);
    } else if (name == kConverseFile) {
      for (int k = 1; k <= kConversations; ++k) ReadConversation(p, k);
    }
  } catch (const std::exception& e) {
    // A problem becomes the finding's text and not an exception, so the remaining files are still
    // checked.
    return std::string("not well-formed: ") + e.what();
  }
  return "";
}

std::string CheckDayFile(const fs::path& path) {
  std::string problem = CheckScreen(path);
  if (!problem.empty()) return problem;
  // CheckScreen follows links and would pass a linked day file, so the link is tested for
  // separately.
  if (!IsRegularNoLink(path)) return "a link or not a file: the game will not read it";
  // 80 bytes are plenty for a ten-character date and its line end, however long the file is.
  std::string text = ReadStart(path, 80, Links::kRefuse);
  // With no line end in those bytes find_first_of gives npos, and substr then takes the whole
  // text.
  std::string first = text.substr(0, text.find_first_of("\r\n"));
  // Tests the shape only: "99-99-9999" matches, "1-2-1999" does not.
  static const std::regex date("[0-9]{2}-[0-9]{2}-[0-9]{4}");
  if (!std::regex_match(first, date))
    return "first line \"" + Printable(first.substr(0, 40)) + "\" is not a date MM-DD-YYYY";
  return "";
}

// A scratch file younger than this may be a call writing it now.
constexpr int64_t kScratchAgeSeconds = 3600;

// Replacements' scratch files in one directory: each is named; with clean,
// those older than kScratchAgeSeconds are removed instead.
void CheckScratchFiles(const fs::path& dir, const std::string& shownAs, bool clean,
                       std::ostream& out, std::vector<Finding>& findings) {
  // Taken once, so that all files of one pass are measured against the same moment.
  const int64_t now = static_cast<int64_t>(time(nullptr));
  std::error_code ec;
  std::vector<std::string> names;
  // A directory that cannot be opened gives no names and no finding here; for users/, CheckUsers
  // has already spoken.
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (IsScratchName(entry.path().filename().string()))
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const fs::path path = dir / name;
    struct stat st{};
    // lstat does not follow a link, so links are skipped. So is a file that went away after the
    // listing, as happens when the call writing it finishes.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const int64_t age = now - static_cast<int64_t>(st.st_mtime);
    const std::string shown = shownAs + Printable(name);
    // A file 3599 seconds old is left alone even with clean, one of 3600 is not. A time stamp in
    // the future gives a negative age and also counts as young.
    if (age < kScratchAgeSeconds) {
      findings.push_back({shown, "a scratch file less than an hour old: a call writing it now, or "
                                 "one that was killed ('check --clean' removes it once it is an "
                                 "hour old)"});
      continue;
    }
    // Whole hours, rounded down: 7199 seconds reads "1 hour", 7200 reads "2 hours".
    const std::string old = "a scratch file left by a call that was killed, " +
                            std::to_string(age / 3600) + (age < 7200 ? " hour" : " hours") + " old";
    // A file that is removed is printed to out and makes no finding, so a successful clean-up does
    // not turn the exit code to 1.
    if (!clean)
      findings.push_back({shown, old + "; 'check --clean' removes it"});
    else if (unlink(path.c_str()) == 0)
      out << "removed " << shown << " (" << old << ")\n";
    else
      findings.push_back({shown, old + "; cannot remove it: " + std::strerror(errno)});
  }
}

void CheckScreens(const fs::path& dir, std::vector<Finding>& findings) {
  for (const gamefile::ShippedFile& file : gamefile::kShippedFiles)
    if (CheckedAs(file.kind) == Checked::AsScreen) {
      const std::string path = gamefile::SlashPath(file.path);
      // Pushed for good files too, with an empty problem, which Report passes over.
      findings.push_back({path, CheckScreen(dir / path)});
    }
}

void CheckDataFiles(const fs::path& dir, std::vector<Finding>& findings) {
  // file.path serves both as the place under dir and as the name that CheckDataFile compares with
  // the game's file names.
  for (const gamefile::ShippedFile& file : gamefile::kShippedFiles)
    if (CheckedAs(file.kind) == Checked::AsData)
      findings.push_back({file.path, CheckDataFile(dir / file.path, file.path)});
}

void CheckNewsDay(const fs::path& dir, std::vector<Finding>& findings) {
  std::string problem;
  // A day file that cannot be read is reported, and the check goes on.
  try {
    problem = CheckDayFile(dir / news::kDayFile);
  } catch (const std::exception& e) {
    problem = Printable(e.what());
  }
  findings.push_back({news::kDayFile, problem});
}

void CheckPapers(const fs::path& dir, std::vector<Finding>& findings) {
  std::error_code ec;
  for (const char* paper : {news::kToday, news::kYesterday}) {
    // A missing paper is made afresh by the game; one it cannot read is not.
    const fs::path path = dir / paper;
    // Looking at the entry itself also catches a link that points nowhere, which the plain exists
    // in the next branch would take for a missing paper.
    if (fs::exists(fs::symlink_status(path, ec)) && !IsRegularNoLink(path))
      findings.push_back({paper, "a link or not a file: the game will not use it"});
    else if (fs::exists(path, ec) && access(path.c_str(), R_OK | W_OK) != 0)
      findings.push_back({paper, "not readable and writable"});
  }
}

void Tool::CheckUsers(std::vector<Finding>& findings) const {
  std::error_code ec;
  const fs::path users = Users();
  // Both early returns leave one finding for the directory itself, in place of a string of errors
  // that follow from it.
  if (!fs::is_directory(users, ec)) {
    findings.push_back({"users/", "missing (player files live there)"});
    return;
  }
  // Creating a file in a directory takes both write and search permission.
  if (access(users.c_str(), W_OK | X_OK) != 0) {
    findings.push_back({"users/", "not writable: new players cannot be saved"});
    return;
  }
  // What the game passes over in users/ is still worth the sysop's eye.
  for (const auto& entry : fs::directory_iterator(users, ec)) {
    std::string lower = entry.path().filename().string();
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    // The same name rule as in PlayerFiles with the type test turned round, so a .dat entry falls
    // to this loop or to the one below. Change both together.
    if (lower.size() > 4 && lower.ends_with(".dat") &&
        entry.symlink_status().type() != fs::file_type::regular)
      findings.push_back({"users/" + Printable(entry.path().filename().string()),
                          "a link or not a file: the game passes over it"});
  }
  for (const std::string& name : PlayerFiles()) {
    try {
      ReadPlayer(users / name);
    } catch (const std::exception& e) {
      findings.push_back({"users/" + Printable(name), Printable(e.what())});
    }
  }
}

void CheckGraphicsSender(const fs::path& dir, std::vector<Finding>& findings) {
  std::error_code ec;
  const fs::path zup = dir / "gsz" / "zup";
  // Follows links, so a link to a real program is accepted.
  if (!fs::is_regular_file(zup, ec))
    findings.push_back({"gsz/zup", "missing (RIP callers cannot be sent the graphics package)"});
  else if (access(zup.c_str(), X_OK) != 0)
    findings.push_back({"gsz/zup", "not executable (chmod +x gsz/zup)"});
}

// Each problem on its line, then the count; 1 when there is any.
int Report(const std::vector<Finding>& findings, const fs::path& dir, std::ostream& out) {
  int problems = 0;
  // Findings come out in the order Check gathered them.
  for (const Finding& f : findings) {
    if (f.problem.empty()) continue;
    ++problems;
    out << f.what << ": " << f.problem << "\n";
  }
  if (problems == 0) {
    out << dir.string() << ": the game directory is ready\n";
    return 0;
  }
  out << problems << (problems == 1 ? " problem" : " problems") << " in " << dir.string() << "\n";
  return 1;
}

int Tool::Check(bool clean) {
  std::error_code ec;
  // Without this, a mistyped --dir would be answered with a long list of missing files.
  if (!fs::is_directory(dir_, ec)) throw ToolError(dir_.string() + " is not a directory");
  std::vector<Finding> findings;
  CheckScreens(dir_, findings);
  CheckDataFiles(dir_, findings);
  CheckNewsDay(dir_, findings);
  CheckPapers(dir_, findings);
  // Runs before the scratch search in users/, which stays silent when it cannot open the
  // directory.
  CheckUsers(findings);
  CheckScratchFiles(dir_, "", clean, out_, findings);
  CheckScratchFiles(Users(), "users/", clean, out_, findings);
  CheckGraphicsSender(dir_, findings);
  return Report(findings, dir_, out_);
}

// What stops the listing goes out as every other error of the tool does.
int Tool::Nodes() {
  std::ostringstream why;
  const int code = SysopNodes(dir_, out_, why);
  // Drops the line ends at the end of the message, since SysopToolMain adds its own. For "no
  // node\n" the last other character is at 6, so 7 characters are kept; for an empty message npos
  // + 1 wraps to 0 and nothing is.
  if (code != 0) throw ToolError(why.str().substr(0, why.str().find_last_not_of('\n') + 1));
  return code;
}

int Tool::Watch(const std::string& node) {
  long number = 0;
  // WholeNumber lets six digits and a sign through, so 100000 and above and negative numbers are
  // turned away here.
  if (!WholeNumber(node, number) || number < 0 || number > 99999)
    throw UsageError("\"" + node + "\" is not a node number");
  // SysopWatch is given the bare descriptors, so text still waiting in the stream has to go out
  // first or it could land in the middle of the screen.
  out_.flush();
  std::ostringstream why;
  const int code = SysopWatch(dir_, static_cast<int>(number), STDIN_FILENO, STDOUT_FILENO, why);
  if (code != 0) throw ToolError(why.str().substr(0, why.str().find_last_not_of('\n') + 1));
  return code;
}

// Arguments after the command name, with --help taken out.
int Run(const Command& c, const std::vector<std::string>& rest, Tool& tool) {
  // A std::string, so that the comparisons below are by content and not by pointer.
  const std::string name = c.name;
  // Throws before the comma lets the command run, so rest[0] and its neighbours are read only once
  // they are known to exist.
  auto need = [&](size_t low, size_t high) {
    if (rest.size() < low || rest.size() > high) throw UsageError("wrong number of arguments");
  };
  if (name == "players") return need(0, 0), tool.Players();
  if (name == "show") return need(1, 1), tool.Show(rest[0]);
  if (name == "set") return need(3, 3), tool.Set(rest[0], rest[1], rest[2]);
  if (name == "delete") return need(1, 1), tool.Delete(rest[0]);
  if (name == "rename") return need(2, 2), tool.Rename(rest[0], rest[1]);
  if (name == "reset-news") return need(0, 0), tool.ResetNews();
  if (name == "reset-game") {
    need(0, 1);
    // Anything but the exact option is a usage error, so "reset-game yes" deletes nothing.
    if (!rest.empty() && rest[0] != "--yes") throw UsageError("unknown option " + rest[0]);
    return tool.ResetGame(!rest.empty());
  }
  if (name == "build-data") return need(2, 2), tool.BuildData(rest[0], rest[1]);
  if (name == "dump-data") return need(1, 2), tool.DumpData(rest[0], rest.size() == 2 ? rest[1] : "");
  if (name == "nodes") return need(0, 0), tool.Nodes();
  if (name == "watch") return need(1, 1), tool.Watch(rest[0]);
  // The arguments go through unread, as they form the door's own command line; only their number
  // is limited.
  if (name == "explain") return need(1, 8), tool.Explain(rest);
  if (name == "bulletin") {
    need(0, 1);
    if (!rest.empty() && rest[0] != "--text") throw UsageError("unknown option " + rest[0]);
    return tool.Bulletin(!rest.empty());
  }
  // Reached for `check`, the one entry of kCommands without a branch above.
  need(0, 1);
  if (!rest.empty() && rest[0] != "--clean") throw UsageError("unknown option " + rest[0]);
  return tool.Check(!rest.empty());
}

}  // namespace

// Gives 0 for success or help, 1 for a failure and 2 for wrong usage. args starts with the first
// argument, not with the program name.
int SysopToolMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> rest = args;
  fs::path dir = ".";
  // Recognised only before the command; later on it counts as one of the command's arguments.
  if (!rest.empty() && (rest[0] == "--dir" || rest[0] == "-d")) {
    if (rest.size() < 2) {
      err << Usage();
      return 2;
    }
    dir = rest[1];
    rest.erase(rest.begin(), rest.begin() + 2);
  }
  if (rest.empty()) {
    err << Usage();
    return 2;
  }
  if (rest[0] == "--help" || rest[0] == "-h" || rest[0] == "help") {
    out << Usage();
    return 0;
  }
  const Command* command = CommandNamed(rest[0]);
  if (command == nullptr) {
    err << kProgram << ": unknown command \"" << rest[0] << "\"\n" << Usage();
    return 2;
  }
  rest.erase(rest.begin());
  // Looked for among all the arguments and before Run, so "reset-game --yes --help" only prints
  // the help.
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    out << CommandUsage(*command);
    return 0;
  }
  Tool tool(dir, out);
  try {
    // Every command ends by returning its code or by throwing to one of the handlers below.
    // UsageError and ToolError have to stay ahead of std::exception, which would otherwise take
    // both.
    return Run(*command, rest, tool);
  } catch (const UsageError& e) {
    err << kProgram << " " << command->name << ": " << e.what() << "\n" << CommandUsage(*command);
    return 2;
  } catch (const ToolError& e) {
    err << kProgram << " " << command->name << ": " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    // For errors the commands did not turn into ToolError, such as one thrown by the file system
    // library while a directory is being read.
    err << kProgram << " " << command->name << ": " << e.what() << "\n";
    return 1;
  }
}
