// The sysop's console endpoint: a Unix-domain socket per node through which
// `morrowvane-sysop` asks a live door what it is doing and attaches a
// terminal of its own to the local screen and keyboard (the way in when the
// caller has the door's stdio and the sysop has no terminal there). Local
// only: the socket sits in a directory of mode 0700, and every client is
// checked again on accept by its credentials (the door's own user or root).
//
// The console never costs the caller: with nobody attached it is one more
// descriptor in the door's waits; an attached terminal gets the changed
// cells of the local screen in non-blocking writes, and one that stops
// reading is dropped.
//
// The exchange on the socket: the client sends one request byte, 'Q' (a
// line about the session, then the door closes) or 'W' (watch). To 'W' the
// door answers "OK\n" and then the view (terminal bytes: UTF-8 glyphs,
// cursor moves and colours for an 80 x 25 area), or "NO " + a reason + "\n".
// The watching client sends keys as frames: a length byte (1-8) and a PC
// key text ("\0" + scan code for extended keys).
#pragma once

#include <poll.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/viewdraw.h"

namespace sysopconsole {
constexpr char kQuery = 'Q';
constexpr char kWatch = 'W';
constexpr std::string_view kAccepted = "OK\n";
constexpr std::string_view kRefusedPrefix = "NO ";
constexpr size_t kMaxKeyText = 8;
constexpr const char* kDirectory = "nodes";
// The view's terminal set-up and its undoing, for the client.
constexpr std::string_view kEnterView = viewdraw::kEnter;
constexpr std::string_view kLeaveView = viewdraw::kLeave;
// The endpoint's name inside kDirectory for a node.
std::string EndpointName(int node);
}  // namespace sysopconsole

// What the framework above provides: the query's answer line (without line
// end), and what to do when a terminal attaches (before its first frame) and
// when it goes.
struct SysopConsoleHooks {
  std::string (*describe)() = nullptr;
  void (*attached)() = nullptr;
  void (*detached)() = nullptr;
};

// Creates the endpoint of this node under kDirectory of the current
// directory; an endpoint left by a door that died is replaced, a live one
// is left alone. False with the reason in plain words when it cannot be.
bool SysopConsoleOpen(int node, const SysopConsoleHooks& hooks, std::string& why);
// SysopConsoleOpen at the start of the next wait, once what was sent before
// it has gone out: start-up's first byte to the caller does not wait for
// the endpoint. failed (when given) is told why it could not be created.
void SysopConsoleOpenAtNextWait(int node, const SysopConsoleHooks& hooks,
                                void (*failed)(const std::string& why));
// Drops any client and removes the endpoint (only while it is still ours).
// Safe to call again, and at every way out.
void SysopConsoleClose();
bool SysopConsoleOpened();
bool SysopConsoleWatched();

// For the waits: the endpoint's descriptors are appended to a poll set;
// when any of them was ready, SysopConsoleService takes what came without
// waiting (new clients, requests, keys, hang-ups) and returns whether keys
// were queued as the local keyboard's.
void SysopConsolePollFds(std::vector<pollfd>& set);
bool SysopConsoleService();
// Sends what changed on the local screen to an attached terminal; called
// with every flush of the local view.
void SysopConsoleFlush();
