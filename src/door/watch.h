// The door's side of `morrowvane-sysop nodes` and `watch`: every session
// with a caller's line publishes its node's console endpoint, answers what
// it is doing, and lets a watching sysop see the local screen (rebuilt from
// the caller's screen when nobody was keeping it) and type the sysop keys.
#pragma once

#include <string>

// Start-up of a session with a caller's line: the endpoint is made at the
// door's first wait, after its first bytes have gone to the caller. A node
// that cannot publish plays on; the reason goes once to stderr when stderr
// is not the caller's.
void PublishSysopConsole();
// At every way out: the endpoint goes with the session.
void WithdrawSysopConsole();
// Where the caller is, in the game's words, for `nodes`.
void SetSysopConsoleArea(const std::string& area);
// The caller's player file (its name in users), for `rename` and `delete`.
void SetSysopConsolePlayer(const std::string& file);
// The area and the player file as a fresh process answers them.
void ResetWatchState();
// The answer to a query: node, caller's name, alias, area, minutes used,
// minutes left, idle seconds, line kind (stdio, socket or serial) and the
// player file ("-" before it is chosen), separated by tabs.
std::string SysopConsoleDescription();
