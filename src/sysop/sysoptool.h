// morrowvane-sysop: the sysop's commands on a game directory (players,
// single fields, renames, resets, the data compiler, a check of the whole
// directory).
// The tool's main is a thin front end; everything runs here, testable.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// args: what follows the program name. Returns the exit code: 0 done,
// 1 the command failed (or check found problems), 2 wrong arguments
// (usage printed to err).
int SysopToolMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

