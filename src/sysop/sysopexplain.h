// `morrowvane-sysop explain`: what the door would make of a board's command
// line, read through the door's own start-up steps and drop-file readers,
// with nothing written, locked or shown.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// args: the door's command line after the program name, as the board gives
// it (CONFIG [/FD], LOCAL, ...). Runs with gameDir as the current directory,
// as the door does, and goes back where it was. Returns 0 when the door
// would start and play, 1 when something stands in its way (each fault is
// named in out).
int SysopExplain(const std::filesystem::path& gameDir, const std::vector<std::string>& args,
                 std::ostream& out);
