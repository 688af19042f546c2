// morrowvane-sysop's commands on live doors: `nodes` lists the sessions
// that publish a console endpoint in the game directory's nodes/, and
// `watch NODE` attaches the sysop's terminal to one of them. Only a real
// door is trusted (see platform/nodequery.h, which asks them).
#pragma once

#include <filesystem>
#include <iosfwd>

// One row per live node; endpoints of doors that died are reported and
// removed, a node that does not answer is reported as such. Exit code 0,
// 1 when nodes/ cannot be read or is not the doors' (the reason on err).
int SysopNodes(const std::filesystem::path& gameDir, std::ostream& out, std::ostream& err);
// The view of the node's local screen on the terminal at termOut, the keys
// typed at termIn sent as the sysop's, until Ctrl-] (exit code 0), the end
// of the call (0) or a refusal (1, the reason on err).
int SysopWatch(const std::filesystem::path& gameDir, int node, int termIn, int termOut,
               std::ostream& err);

namespace watchkeys {
constexpr char kDetach = 0x1d;  // Ctrl-]
}
