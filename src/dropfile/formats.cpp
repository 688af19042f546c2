// The table of drop-file formats (see formats.h) and the look-ups over it.
#include "dropfile/formats.h"

#include <algorithm>
#include <vector>

#include "dropfile/dropfile.h"
#include "dropfile/pcboard.h"
#include "dropfile/textformats.h"

namespace {
// Rows in the order start-up has always tested the names; `listed` keeps
// the configuration error's own order, which boards' sysops know.
constexpr DropFormat kFormats[] = {
    {.code = drop::kPcboardSys, .name = "PCBOARD.SYS", .key = "pcboardsys",
     .match = "PCBOARD.SYS", .window = 11, .example = "PCBOARD.SYS",
     .location = pcb::kReadLocation, .lines = 0,
     .read = ReadPcboardSys, .write = WritePcboardSys, .readBack = true, .listed = 2},
    {.code = drop::kUsersSys, .name = "USERS.SYS", .key = "userssys",
     .match = "USERS.SYS", .window = 9, .example = "USERS.SYS",
     .location = pcb::kReadLocation, .lines = 0,
     .read = ReadUsersSys, .write = WriteUsersSys, .readBack = true, .listed = 1},
    {.code = drop::kDoorSys, .name = "DOOR.SYS", .key = "doorsys",
     .match = "DOOR.SYS", .window = 8, .example = "DOOR.SYS",
     .location = droploc::kDoorSys, .lines = droplines::kDoorSys,
     .read = ReadDoorSys, .write = WriteDoorSys, .readBack = true, .listed = 3},
    {.code = drop::kCallinfo, .name = "CALLINFO.BBS", .key = "callinfo",
     .match = "CALLINFO.BBS", .window = 12, .example = "CALLINFO.BBS",
     .location = droploc::kCallinfo, .lines = droplines::kCallinfo,
     .read = ReadCallinfo, .write = WriteCallinfo, .readBack = true, .listed = 4},
    // The x is the node (DORINFO1.DEF, DORINFOA.DEF): DORINFO anywhere in the last 12.
    {.code = drop::kDorinfo, .name = "DORINFOx.DEF", .key = "dorinfo",
     .match = "DORINFO", .window = 12, .example = "DORINFO1.DEF",
     .location = droploc::kDorinfo, .lines = droplines::kDorinfo,
     .read = ReadDorinfo, .write = WriteDorinfo, .readBack = true, .listed = 6},
    {.code = drop::kSfdoors, .name = "SFDOORS.DAT", .key = "sfdoors",
     .match = "SFDOORS.DAT", .window = 11, .example = "SFDOORS.DAT",
     .location = droploc::kSfdoors, .lines = droplines::kSfdoors,
     .read = ReadSfdoors, .write = WriteSfdoors, .readBack = true, .listed = 7},
    {.code = drop::kUserinfo, .name = "USERINFO.DAT", .key = "userinfo",
     .match = "USERINFO.DAT", .window = 12, .example = "USERINFO.DAT",
     .location = droploc::kUserinfo, .lines = droplines::kUserinfo,
     .read = ReadUserinfoBesideDoorSys, .write = WriteUserinfo, .readBack = true, .listed = 5},
    {.code = drop::kGtuser, .name = "GTUSER.BBS", .key = "gtuser",
     .match = "GTUSER.BBS", .window = 10, .example = "GTUSER.BBS",
     .location = droploc::kGtuser, .lines = droplines::kGtuser,
     .read = ReadGtuserWithPortAndNode, .write = nullptr, .readBack = false, .listed = 8},
    {.code = drop::kTribbs, .name = "TRIBBS.SYS", .key = "tribbs",
     .match = "TRIBBS.SYS", .window = 10, .example = "TRIBBS.SYS",
     .location = droploc::kTribbs, .lines = droplines::kTribbs,
     .read = ReadTribbs, .write = WriteTribbs, .readBack = true, .listed = 9},
    {.code = drop::kDoor32, .name = "DOOR32.SYS", .key = "door32",
     .match = "DOOR32.SYS", .window = 10, .example = "DOOR32.SYS",
     .location = droploc::kDoor32, .lines = droplines::kDoor32,
     .read = ReadDoor32, .write = nullptr, .readBack = false, .listed = 10},
};

constexpr size_t kNamesOnFirstLine = 5;
}  // namespace

std::span<const DropFormat> DropFormats() { return kFormats; }

const DropFormat* DropFormatForPath(const std::string& path) {
  for (const DropFormat& format : kFormats) {
    const size_t window = std::min(format.window, path.size());
    if (path.find(format.match, path.size() - window) != std::string::npos) return &format;
  }
  return nullptr;
}

const DropFormat* DropFormatForCode(int code) {
  for (const DropFormat& format : kFormats)
    if (format.code == code) return &format;
  return nullptr;
}

std::array<std::string, 2> DropFormatListLines() {
  std::vector<const DropFormat*> listed;
  for (const DropFormat& format : kFormats) listed.push_back(&format);
  std::sort(listed.begin(), listed.end(),
            [](const DropFormat* a, const DropFormat* b) { return a->listed < b->listed; });
  std::array<std::string, 2> lines;
  for (size_t i = 0; i < listed.size(); ++i) {
    std::string& line = lines[i < kNamesOnFirstLine ? 0 : 1];
    if (i != 0 && i != kNamesOnFirstLine) line += i + 1 == listed.size() ? " or " : ", ";
    line += listed[i]->name;
    if (i + 1 == kNamesOnFirstLine) line += ",";
  }
  return lines;
}
