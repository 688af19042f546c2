// The drop-file exchange: GetSys reads the BBS's drop file into the session
// by the format that start-up chose, PutSys writes it back in the same
// format at exit. One reader/writer pair per format, one source file each;
// formats.h holds the table that ties them to their codes and names.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/error.h"
#include "platform/files.h"

// Format codes (session.dropType).
namespace drop {
constexpr int kPcboardSys = 1, kUsersSys = 2, kDoorSys = 3, kCallinfo = 4, kNone = 5,
              kDorinfo = 6, kSfdoors = 7, kUserinfo = 8, kGtuser = 9, kTribbs = 10,
              kDoor32 = 11;
}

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

void GetSys(int dropType);  // runs the chosen format's reader
// By session.dropType; false when no format has that code, so nothing could
// be written back (a format without a writer writes nothing and is no fault).
bool PutSys();
// Raises DropFileMissing when path cannot be opened.
void CheckDropFile(const std::string& path, int location);
// CheckDropFile and the read in one open: the file's lines (at most maxLines).
TextFile ReadCheckedDropFile(const std::string& path, int location, size_t maxLines);
bool CanOpenFile(const std::string& path);

// Readers and writers; each works on `session` alone.
void ReadDoorSys();
void WriteDoorSys();
void ReadDorinfo();
void WriteDorinfo();
void ReadPcboardSys();
void WritePcboardSys();
void ReadUsersSys();
void WriteUsersSys();
void ReadPcboardDat();
void ReadCallinfo();
void WriteCallinfo();
void ReadSfdoors();
void WriteSfdoors();
void ReadUserinfo();
// USERINFO.DAT as GetSys reads it: the DOOR.SYS beside it first.
void ReadUserinfoBesideDoorSys();
void WriteUserinfo();
void ReadGtuser();
// GTUSER.BBS as GetSys reads it: port and node from configuration lines 5 and 6 first.
void ReadGtuserWithPortAndNode();
void ReadTribbs();
void WriteTribbs();
void ReadDoor32();  // never written back: boards do not read it
