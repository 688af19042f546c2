// Asking the live doors of a game directory: the client's end of the nodes'
// console endpoints (platform/sysopconsole.h has the door's end and the
// exchange). The sysop tool's `nodes` and `watch` and the rename of a player
// file, in the tool and in the door, ask through it.
//
// Only a real door is trusted: nodes/ is opened without following a link
// and must be a directory of the door's user (or root) closed to everyone
// else, and the socket's server must run as the door's user or root. The
// door's user is the process's own user; run as root, it takes the game
// directory's owner for it (a root-owned game directory, as the package
// makes it, leaves root trusting only root's doors).
//
// Every wait here has a deadline, the answer time: a node that does not
// take the connection, answer or take bytes in time is given up.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The node on which the player file users/FILE (in any letter case) is
// played right now: 0 when none; -1 when that cannot be told, with why.
// A door asking for itself names its own node as selfNode, which it could
// not answer while it waits for the answer.
int NodePlayingFile(const std::filesystem::path& gameDir, const std::string& file,
                    std::string& why, int selfNode = 0);
// How long a node is given to take a connection, to answer and to take
// bytes (1500 ms); tests shorten it.
void SetNodeAnswerMs(int ms);

// Control characters (below 32, 127 and the C1 bytes 128-159) as \xHH, so
// that a text cannot drive the sysop's terminal.
std::string TerminalSafe(std::string_view text);

namespace nodequery {

// nodes/ as a door makes it, or why not: anyone in the game's group can
// put a directory or a link of their own there.
class NodesDir {
 public:
  explicit NodesDir(const std::filesystem::path& gameDir);
  ~NodesDir();
  NodesDir(const NodesDir&) = delete;
  NodesDir& operator=(const NodesDir&) = delete;

  int fd() const { return fd_; }
  bool missing() const { return missing_; }
  const std::string& problem() const { return problem_; }
  uid_t doorUser() const { return doorUser_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  uid_t doorUser_;
  int fd_ = -1;
  bool missing_ = false;
  std::string problem_;
};

struct Connection {
  int fd = -1;
  int error = 0;     // errno of a failed connect; ETIMEDOUT when the door took none in time
  bool stranger = false;  // served by another user: refused
  uid_t peer = 0;
};

// The endpoint `name` of dir, connected and its server checked.
Connection Connect(const NodesDir& dir, const std::string& name);
// 0, or why the bytes did not all go: ETIMEDOUT when the door took none
// for the answer time, else the error (the door has gone).
int SendAll(int fd, std::string_view bytes);
// Reads until a line end (or, with untilEnd, the door's close) or the
// deadline; false when the door said nothing in time.
bool ReadAnswer(int fd, bool untilEnd, std::string& text);
// node*.sock names in nodes/, by node number; error is errno when nodes/
// cannot be listed.
std::map<int, std::string> Endpoints(const NodesDir& dir, int& error);

// What one node said to a query: its row, or a note in plain words.
struct NodeAnswer {
  std::vector<std::string> fields;  // empty: see note
  std::string note;                 // "" with no fields: the endpoint went meanwhile
  bool dead = false;                // a killed door's endpoint, removed
};
// The query asked of one endpoint; every field made terminal-safe.
NodeAnswer AskNode(const NodesDir& dir, const std::string& name);

// A user for the sysop's eyes: "name (uid N)".
std::string UserName(uid_t uid);
// Whom nodes/ and its servers may belong to, in words.
std::string TrustedUsers(uid_t doorUser);
std::string PermissionHint();

}  // namespace nodequery
