// The drop-file exchange: GetSys reads the BBS's drop file into a record by
// the format that start-up chose, PutSys writes a record back in the same
// format at exit. One reader/writer pair per format, one source file each;
// formats.h holds the table that ties them to their codes and names. Nothing
// here knows the door's session: start-up places the record and reports.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dropfile/record.h"
#include "platform/error.h"
#include "platform/files.h"

// Format codes (DropRecord::dropType).
namespace drop {
constexpr int kPcboardSys = 1, kUsersSys = 2, kDoorSys = 3, kCallinfo = 4, kNone = 5,
              kDorinfo = 6, kSfdoors = 7, kUserinfo = 8, kGtuser = 9, kTribbs = 10,
              kDoor32 = 11;
}

// The clock as the readers need it: "MM-DD-YYYY" and "HH:MM:SS". Made
// without a time, it asks the clock at its first use: a drop file that
// gives the login time is read without reading the local time zone.
class DropClock {
 public:
  DropClock() = default;
  DropClock(std::string date, std::string time)
      : known_(true), date_(std::move(date)), time_(std::move(time)) {}
  const std::string& date() const;
  const std::string& time() const;

 private:
  void Ask() const;
  mutable bool known_ = false;
  mutable std::string date_, time_;
};

// What a reader takes besides the file's bytes.
struct DropInputs {
  std::string path;                      // the drop file, as start-up holds it
  std::vector<std::string> configLines;  // the configuration file (GTUSER.BBS: lines 5 and 6)
  DropClock now;
};

// What the readers raise besides the data errors; start-up reports both.
// A drop file that cannot be opened: error 53 at its reader's location.
struct DropFileMissing : DoorError {
  DropFileMissing(int location, const std::string& path)
      : DoorError(err::kFileNotFound, location, "cannot open drop file " + path) {}
};
// A drop file that names no session for the door: PCBoard's blank connect
// speed (nobody on the line), or USERS.SYS with no usable PCBOARD.SYS beside
// it, which `notice` then names for the sysop. The door ends quietly.
struct NoDropSession : std::runtime_error {
  explicit NoDropSession(const std::string& notice = {})
      : std::runtime_error(notice.empty() ? "no caller in the drop file" : notice),
        notice(notice) {}
  std::string notice;
};

// Runs the chosen format's reader on `record`, which holds what start-up
// knows before the read (a format that names no sysop keeps the configured
// one), and leaves it with dropType and dropFilePath (in.path) set. A read
// that raises may leave it part-filled.
void GetSys(int dropType, const DropInputs& in, DropRecord& record);
// By record.dropType; false when no format has that code, so nothing could
// be written back (a format without a writer writes nothing and is no fault).
bool PutSys(const DropRecord& record);
// Raises DropFileMissing when path cannot be opened.
void CheckDropFile(const std::string& path, int location);
// CheckDropFile and the read in one open: the file's lines (at most maxLines).
TextFile ReadCheckedDropFile(const std::string& path, int location, size_t maxLines);
bool CanOpenFile(const std::string& path);

// Readers and writers: each reader fills the record it is given in place
// from the file at in.path, its dropType and dropFilePath included; each
// writer writes its record to record.dropFilePath (PCBoard's: and the files
// beside it).
using DropReader = void (*)(const DropInputs& in, DropRecord& record);
using DropWriter = void (*)(const DropRecord& record);
void ReadDoorSys(const DropInputs& in, DropRecord& record);
void WriteDoorSys(const DropRecord& record);
void ReadDorinfo(const DropInputs& in, DropRecord& record);
void WriteDorinfo(const DropRecord& record);
void ReadPcboardSys(const DropInputs& in, DropRecord& record);
void WritePcboardSys(const DropRecord& record);
void ReadUsersSys(const DropInputs& in, DropRecord& record);
void WriteUsersSys(const DropRecord& record);
void ReadCallinfo(const DropInputs& in, DropRecord& record);
void WriteCallinfo(const DropRecord& record);
void ReadSfdoors(const DropInputs& in, DropRecord& record);
void WriteSfdoors(const DropRecord& record);
void ReadUserinfo(const DropInputs& in, DropRecord& record);
// USERINFO.DAT as GetSys reads it: the DOOR.SYS beside it first.
void ReadUserinfoBesideDoorSys(const DropInputs& in, DropRecord& record);
void WriteUserinfo(const DropRecord& record);
void ReadGtuser(const DropInputs& in, DropRecord& record);
// GTUSER.BBS as GetSys reads it: port and node from configuration lines 5 and 6 first.
void ReadGtuserWithPortAndNode(const DropInputs& in, DropRecord& record);
void ReadTribbs(const DropInputs& in, DropRecord& record);
void WriteTribbs(const DropRecord& record);
// Never written back: boards do not read it. Says what the file says; which
// descriptor is the caller's line is start-up's choice (ChooseDoor32Line).
void ReadDoor32(const DropInputs& in, DropRecord& record);
