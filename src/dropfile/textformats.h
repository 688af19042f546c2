// The text drop-file formats as pure conversions between a file's lines and
// the drop file's record, so each format is tested without files, a clock or
// the session. ReadX/WriteX (dropfile.h) wrap them with the file.
#pragma once

#include <string>
#include <vector>

#include "dropfile/dropfile.h"
#include "dropfile/record.h"

// Lines as read: lines[n] is line n, lines[0] unused, missing lines empty
// (ReadDropLines). The Lines functions return what is written, in order.
using DropLines = std::vector<std::string>;

// Location numbers of the readers: CheckDropFile and every error they raise.
namespace droploc {
constexpr int kCallinfo = 20, kDoorSys = 30, kDorinfo = 40, kGtuser = 45, kTribbs = 73,
              kUserinfo = 75, kSfdoors = 120,
              kDoor32 = 32;
}

// Maximum lines each format reads.
namespace droplines {
constexpr size_t kDoorSys = 52, kDorinfo = 13, kCallinfo = 36, kSfdoors = 33, kUserinfo = 19,
                 kGtuser = 1, kTribbs = 18, kDoor32 = 11;
}

void DoorSysFromLines(DropLines lines, const DropClock& now, DropRecord& s);
DropLines DoorSysLines(const DropRecord& s);

// path: the drop-file path, whose eighth of the last 12 characters is the node.
void DorinfoFromLines(DropLines lines, const std::string& path, const DropClock& now,
                      DropRecord& s);
DropLines DorinfoLines(const DropRecord& s);

void CallinfoFromLines(DropLines lines, DropRecord& s);
DropLines CallinfoLines(const DropRecord& s);

void SfdoorsFromLines(DropLines lines, const DropClock& now, DropRecord& s);
DropLines SfdoorsLines(const DropRecord& s);

void UserinfoFromLines(DropLines lines, DropRecord& s);
DropLines UserinfoLines(const DropRecord& s);

// line: the file's first line as read (untrimmed).
void GtuserFromLine(const std::string& line, const DropClock& now, DropRecord& s);
// Security level from the first character of a GTUSER.BBS line.
int32_t GtuserSecurityLevel(char first);

void TribbsFromLines(DropLines lines, const DropClock& now, DropRecord& s);
DropLines TribbsLines(const DropRecord& s);

// DOOR32.SYS: comm types of line 1.
namespace door32 {
constexpr int kLocal = 0, kSerial = 1, kTelnet = 2;
}
// All 11 lines as read; lines 1 and 2 must be whole numbers, comm type 0-2.
// Comm type and handle as the file gives them, lineHandle -1: which
// descriptor is the caller's line is start-up's choice (ChooseDoor32Line).
void Door32FromLines(DropLines lines, const DropClock& now, DropRecord& s);
// The line fields of a remote caller at line 3's speed (38400 when blank),
// for a local logon that start-up finds on a connected socket.
void Door32RemoteLine(DropRecord& s);
