// Renaming a player file (see playerrename.h).
#include "game/playerrename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/nodequery.h"

namespace fs = std::filesystem;

namespace {
// A name the door can open as users\NAME: no path characters, nothing the
// DOS path mapping reads as a separator or drive, no control characters.
void CheckPlainName(const std::string& name) {
  bool plain = !name.empty() && name != "." && name != "..";
  for (char c : name) {
    auto code = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || code < 32 || code == 127) plain = false;
  }
  if (!plain)
    throw PlayerFileRefused("\"" + name +
                            "\" is not a player file name (a name in users/, e.g. MITH1234.dat)");
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

struct DirFd {
  int fd;
  ~DirFd() { close(fd); }
};
}  // namespace

// A player on a node right now would lose the call at the next change of
// the file; when a node cannot be asked, nothing is done either.
void RefuseWhilePlayed(const fs::path& gameDir, const std::string& file, const char* untouched,
                       int selfNode) {
  std::string why;
  const int node = NodePlayingFile(gameDir, file, why, selfNode);
  if (node > 0)
    throw PlayerFileRefused(TerminalSafe(file) + " is being played on node " +
                            std::to_string(node) + " right now; " + untouched);
  if (node < 0) throw PlayerFileRefused(why + "; " + untouched);
}

// The door finds files whatever their letter case, so a name that differs
// from another only in case would be that other player too.
void RenamePlayer(const fs::path& gameDir, const std::string& from, const std::string& to,
                  int selfNode) {
  const fs::path users = gameDir / "users";
  CheckPlainName(from);
  CheckPlainName(to);
  if (!Lower(to).ends_with(".dat") || to.size() <= 4)
    throw PlayerFileRefused("\"" + to + "\" does not end in .dat: the game would not list it");
  DirFd dir{open(users.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (dir.fd < 0)
    throw PlayerFileRefused("cannot open " + users.string() + ": " + std::strerror(errno));
  struct stat st;
  if (fstatat(dir.fd, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    throw PlayerFileRefused("no player file " + (users / from).string());
  if (!S_ISREG(st.st_mode))
    throw PlayerFileRefused((users / from).string() +
                            " is a link or no plain file; nothing was moved");
  // Links and all: the door would open whichever it met first.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(users, ec)) {
    const std::string name = entry.path().filename().string();
    if (name != from && Lower(name) == Lower(to))
      throw PlayerFileRefused(TerminalSafe((users / name).string()) +
                              " exists already; nothing was moved");
  }
  if (ec) throw PlayerFileRefused("cannot list " + users.string() + ": " + ec.message());
  RefuseWhilePlayed(gameDir, from, "nothing was moved", selfNode);
  if (renameat2(dir.fd, from.c_str(), dir.fd, to.c_str(), RENAME_NOREPLACE) != 0) {
    int why = errno;
    // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
    if (why == EINVAL || why == ENOSYS) {
      if (linkat(dir.fd, from.c_str(), dir.fd, to.c_str(), 0) == 0) {
        unlinkat(dir.fd, from.c_str(), 0);
        why = 0;
      } else {
        why = errno;
      }
    }
    if (why == EEXIST)
      throw PlayerFileRefused((users / to).string() + " exists already; nothing was moved");
    if (why != 0)
      throw PlayerFileRefused("cannot rename " + (users / from).string() + ": " +
                              std::strerror(why));
  }
}

bool RenamePlayerFile(const std::string& gameDir, const std::string& from, const std::string& to,
                      std::string& why, int selfNode) {
  try {
    RenamePlayer(gameDir, from, to, selfNode);
    return true;
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
}
