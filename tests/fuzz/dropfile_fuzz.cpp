// Fuzz target for every drop-file reader: the first byte picks a format (or
// one of the PCBoard readers' other inputs), the rest becomes that file in a
// scratch directory beside sound companions; the reader runs and, when it
// succeeded, the writer too. DoorError and SessionEnd are the door's own
// ends; anything else escaping, a crash or a sanitizer report is a finding.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/dropexchange.h"
#include "door/exit.h"
#include "door/session.h"
#include "dropfile/dropfile.h"
#include "dropfile/formats.h"
#include "platform/clock.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::string> FuzzRowsNeverRun();

namespace {

struct FuzzFormat {
  std::string family;    // MORROWVANE_FUZZ_FORMATS picks families by this name
  std::string fileName;  // the file the input becomes
  std::string dropFile;  // the drop file the reader is given
  int dropType;
};

// One row per drop-file format, in the door's own order, then the PCBoard
// readers' other inputs; the selector byte modulo the count picks the row.
// A new format moves those last rows along: their seeds' first byte with it.
std::vector<FuzzFormat> AllFormats() {
  std::vector<FuzzFormat> rows;
  for (const DropFormat& format : DropFormats())
    rows.push_back({format.key, format.example, format.example, format.code});
  rows.push_back({"pcboardsys", "PCBOARD.DAT", "PCBOARD.SYS", drop::kPcboardSys});
  rows.push_back({"userssys", "PCBOARD.DAT", "USERS.SYS", drop::kUsersSys});
  rows.push_back({"pcboardsys", "USERS", "PCBOARD.SYS", drop::kPcboardSys});
  rows.push_back({"userssys", "USERS", "USERS.SYS", drop::kUsersSys});
  return rows;
}
const std::vector<FuzzFormat> kFormats = AllFormats();
const size_t kFormatCount = kFormats.size();
// How often each row ran (for the seed corpus's check that none is left out).
std::vector<size_t> runsOfRow(kFormatCount);

std::string Field(size_t width, const std::string& text) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

void Place(std::string& record, size_t at, const std::string& bytes) {
  record.replace(at, bytes.size(), bytes);
}

std::string Int16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A PCBoard board that reads cleanly: PCBOARD.SYS for record 2 of USERS.
std::string SoundPcboardSys() {
  std::string r(128, ' ');
  Place(r, 0, "-1 0 0-1 -1Y ");
  Place(r, 13, Field(5, "38400") + Field(5, "2400") + Int16(2));
  Place(r, 25, Field(15, "JOHN") + Field(12, "SECRET") + Int16(600) + Int16(15) + "10:00");
  Place(r, 84, Field(25, "JOHN DOE") + Int16(45) + std::string(1, '\2'));
  Place(r, 125, "1");
  return r;
}

std::string SoundUserRecord() {
  std::string r(400, ' ');
  Place(r, 25, Field(24, "SPRINGFIELD"));
  Place(r, 87, "940131");
  Place(r, 107, std::string(1, '\24') + Int16(42) + std::string(1, '\27'));
  Place(r, 185, "951231");
  return r;
}

std::string SoundUsersSys() {
  std::string r(285, '\0');
  Place(r, 0, Int16(1500));
  Place(r, 40, "JANE ROE");
  Place(r, 145, Int16(110));
  Place(r, 258, "1DARK KNIGHT");
  return r;
}

std::string SoundPcboardDat() {
  std::string text;
  for (int n = 1; n <= 119; ++n) text += (n == 29 ? "USERS" : n == 78 ? "0" : "x") + std::string("\r\n");
  return text;
}

std::string SoundDoorSys() {
  const char* lines[] = {"COM2:", "38400", "8", "3", "38400", "Y", "N", "Y", "N", "John Smith",
                         "London", "555-123-4567", "555-765-4321", "SECRET", "100", "42",
                         "01/31/94", "3600", "30", "GR", "24", "N", "1,2,3", "1", "12/31/99",
                         "17", "Z", "12", "34", "0", "1024", "06/15/70", "C:\\BBS\\",
                         "C:\\BBS\\GEN\\", "Sam Sysop", "Johnny", "00:00", "Y", "Y", "N", "07",
                         "0", "01/30/94", "14:05", "13:00", "99", "2", "120", "3400",
                         "A fine caller", "5", "7"};
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

void Put(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string scratchDirectory;

void RemoveScratchDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(scratchDirectory, ec);
}

// One scratch directory for the whole process; every run starts it afresh.
void EnterScratchDirectory() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mrw_fuzz_XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (mkdtemp(path.data()) == nullptr || chdir(path.data()) != 0) {
    perror("dropfile fuzz: scratch directory");
    abort();
  }
  scratchDirectory = path.data();
  atexit(RemoveScratchDirectory);
}

void ClearScratchDirectory() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec))
    std::filesystem::remove_all(entry.path(), ec);
}

// MORROWVANE_FUZZ_FORMATS="pcboardsys,userssys" keeps a run to those readers.
std::vector<size_t> ChosenFormats() {
  std::vector<size_t> chosen;
  const char* env = getenv("MORROWVANE_FUZZ_FORMATS");
  std::string list = env && *env ? std::string(",") + env + "," : "";
  for (size_t i = 0; i < kFormatCount; ++i)
    if (list.empty() || list.find(std::string(",") + kFormats[i].family + ",") != std::string::npos)
      chosen.push_back(i);
  if (chosen.empty()) {
    fprintf(stderr, "dropfile fuzz: no format matches MORROWVANE_FUZZ_FORMATS=%s\n", env);
    abort();
  }
  return chosen;
}

const std::vector<size_t>& Formats() {
  static const std::vector<size_t> chosen = [] {
    EnterScratchDirectory();
    unsetenv("PCBDAT");
    return ChosenFormats();
  }();
  return chosen;
}

// The selector keeps its meaning when its format is among the chosen ones.
size_t PickFormat(uint8_t selector) {
  const std::vector<size_t>& chosen = Formats();
  size_t index = selector % kFormatCount;
  for (size_t i : chosen)
    if (i == index) return i;
  return chosen[selector % chosen.size()];
}

void PrepareRun(const FuzzFormat& format, const uint8_t* data, size_t size) {
  ClearScratchDirectory();
  Put("PCBOARD.SYS", SoundPcboardSys());
  Put("PCBOARD.DAT", SoundPcboardDat());
  Put("USERS", std::string(400, 'a') + SoundUserRecord() + std::string(400, 'c'));
  Put("USERS.SYS", SoundUsersSys());
  Put("DOOR.SYS", SoundDoorSys());
  Put(format.fileName, std::string(reinterpret_cast<const char*>(data), size));

  ResetDoorState();  // the door's alone: the fuzz target links no game
  ClockSetTest({1994, 3, 15, 10, 25, 0}, 0);  // failure paths' pauses end at once
  runtime.configLines = {format.dropFile, "Fuzz BBS", "Sam", "Sysop", "2", "3"};
  session.programName = "Morrowvane";
  session.programVersion = "    v2.00";
  session.dropFilePath = format.dropFile;
}
// MORROWVANE_FUZZ_VERBOSE shows how each step ended (for checking seeds).
template <typename Step>
bool RunStep(const FuzzFormat& format, const char* what, Step step) {
  static const bool verbose = getenv("MORROWVANE_FUZZ_VERBOSE") != nullptr;
  try {
    step();
    if (verbose) fprintf(stderr, "  %s %s: done\n", format.fileName.c_str(), what);
    return true;
  } catch (const DoorError& e) {
    if (verbose)
      fprintf(stderr, "  %s %s: error %d at %d: %s\n", format.fileName.c_str(), what, e.number,
              e.location, e.what());
  } catch (const SessionEnd&) {
    if (verbose) fprintf(stderr, "  %s %s: session ended\n", format.fileName.c_str(), what);
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t row = PickFormat(data[0]);
  ++runsOfRow[row];
  const FuzzFormat& format = kFormats[row];
  PrepareRun(format, data + 1, size - 1);
  if (!RunStep(format, "read", [&] { ReadDropFileOrEnd(format.dropType); })) return 0;
  session.timeLeftNow = session.timeLeft > 0 ? session.timeLeft : 0;
  RunStep(format, "write", [] { PutSys(session); });
  return 0;
}

// The chosen rows no input picked, as "PCBOARD.DAT for PCBOARD.SYS".
std::vector<std::string> FuzzRowsNeverRun() {
  std::vector<std::string> missing;
  for (size_t i : Formats())
    if (runsOfRow[i] == 0)
      missing.push_back(kFormats[i].fileName + " for " + kFormats[i].dropFile);
  return missing;
}
