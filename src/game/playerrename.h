// Renaming a player file of a game directory's users/: the sysop tool's
// `rename` and the door's carry-over of a caller's old character share it,
// so both refuse the same way.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// Why a player file was not renamed or deleted; nothing was changed.
struct PlayerFileRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// users/FROM of gameDir to users/TO: inside users/ only, never through a
// link, never over another file in any letter case, never while a node plays
// FROM. selfNode is a door renaming for itself, which is not asked who it
// plays (it could not answer while it waits); 0 for the sysop tool.
void RenamePlayer(const std::filesystem::path& gameDir, const std::string& from,
                  const std::string& to, int selfNode);
// RenamePlayer for the door: false, with the reason in why, when refused.
bool RenamePlayerFile(const std::string& gameDir, const std::string& from, const std::string& to,
                      std::string& why, int selfNode);
// Refuses while a node plays users/FILE, or when a node cannot be asked;
// `untouched` ends the reason ("nothing was deleted").
void RefuseWhilePlayed(const std::filesystem::path& gameDir, const std::string& file,
                       const char* untouched, int selfNode);
