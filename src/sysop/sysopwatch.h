// morrowvane-sysop's commands on live doors: `nodes` lists the sessions
// that publish a console endpoint in the game directory's nodes/, and
// `watch NODE` attaches the sysop's terminal to one of them.
//
// Only a real door is trusted: nodes/ is opened without following a link
// and must be a directory of the door's user (or root) closed to everyone
// else, and the socket's server must run as the door's user or root. The
// door's user is the tool's own user; run as root, the tool takes the game
// directory's owner for it (a root-owned game directory, as the package
// makes it, leaves root trusting only root's doors).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

// One row per live node; endpoints of doors that died are reported and
// removed, a node that does not answer is reported as such. Exit code 0,
// 1 when nodes/ cannot be read or is not the doors' (the reason on err).
int SysopNodes(const std::filesystem::path& gameDir, std::ostream& out, std::ostream& err);
// The view of the node's local screen on the terminal at termOut, the keys
// typed at termIn sent as the sysop's, until Ctrl-] (exit code 0), the end
// of the call (0) or a refusal (1, the reason on err).
int SysopWatch(const std::filesystem::path& gameDir, int node, int termIn, int termOut,
               std::ostream& err);
// The node on which the player file users/FILE (in any letter case) is
// played right now: 0 when none; -1 when that cannot be told, with why.
// A door asking for itself names its own node as selfNode, which it could
// not answer while it waits for the answer.
int NodePlayingFile(const std::filesystem::path& gameDir, const std::string& file,
                    std::string& why, int selfNode = 0);
// How long a node is given to take a connection, to answer and to take
// keys (1500 ms); tests shorten it.
void SetNodeAnswerMs(int ms);

// Control characters (below 32, 127 and the C1 bytes 128-159) as \xHH, so
// that a text cannot drive the sysop's terminal.
std::string TerminalSafe(std::string_view text);

namespace watchkeys {
constexpr char kDetach = 0x1d;  // Ctrl-]
}
