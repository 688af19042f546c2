// `morrowvane-sysop bulletin`: the roster's best players on standard output,
// as a CP437 ANSI screen or as plain text, for a board's bulletins.
#pragma once

#include <filesystem>
#include <iosfwd>

// Reads users/ of gameDir only (no lock, nothing written); a player file
// that cannot be read is passed over, as the roster does. Raises DoorError
// when users/ cannot be listed. Lines end in CR LF, as board screens do.
int SysopBulletin(const std::filesystem::path& gameDir, bool plainText, std::ostream& out);
