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
    // code, name, key, match, window, example, location, lines, read, write, readBack, listed
    {drop::kPcboardSys, "PCBOARD.SYS", "pcboardsys", "PCBOARD.SYS", 11, "PCBOARD.SYS",
     pcb::kReadLocation, 0, ReadPcboardSys, WritePcboardSys, true, 2},
    {drop::kUsersSys, "USERS.SYS", "userssys", "USERS.SYS", 9, "USERS.SYS", pcb::kReadLocation,
     0, ReadUsersSys, WriteUsersSys, true, 1},
    {drop::kDoorSys, "DOOR.SYS", "doorsys", "DOOR.SYS", 8, "DOOR.SYS", droploc::kDoorSys,
     droplines::kDoorSys, ReadDoorSys, WriteDoorSys, true, 3},
    {drop::kCallinfo, "CALLINFO.BBS", "callinfo", "CALLINFO.BBS", 12, "CALLINFO.BBS",
     droploc::kCallinfo, droplines::kCallinfo, ReadCallinfo, WriteCallinfo, true, 4},
    // The x is the node: DORINFO1.DEF, DORINFOA.DEF and the like.
    {drop::kDorinfo, "DORINFOx.DEF", "dorinfo", "DORINFO", 12, "DORINFO1.DEF", droploc::kDorinfo,
     droplines::kDorinfo, ReadDorinfo, WriteDorinfo, true, 6},
    {drop::kSfdoors, "SFDOORS.DAT", "sfdoors", "SFDOORS.DAT", 11, "SFDOORS.DAT",
     droploc::kSfdoors, droplines::kSfdoors, ReadSfdoors, WriteSfdoors, true, 7},
    {drop::kUserinfo, "USERINFO.DAT", "userinfo", "USERINFO.DAT", 12, "USERINFO.DAT",
     droploc::kUserinfo, droplines::kUserinfo, ReadUserinfoBesideDoorSys, WriteUserinfo, true, 5},
    {drop::kGtuser, "GTUSER.BBS", "gtuser", "GTUSER.BBS", 10, "GTUSER.BBS", droploc::kGtuser,
     droplines::kGtuser, ReadGtuserWithPortAndNode, nullptr, false, 8},
    {drop::kTribbs, "TRIBBS.SYS", "tribbs", "TRIBBS.SYS", 10, "TRIBBS.SYS", droploc::kTribbs,
     droplines::kTribbs, ReadTribbs, WriteTribbs, true, 9},
    {drop::kDoor32, "DOOR32.SYS", "door32", "DOOR32.SYS", 10, "DOOR32.SYS", droploc::kDoor32,
     droplines::kDoor32, ReadDoor32, nullptr, false, 10},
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
