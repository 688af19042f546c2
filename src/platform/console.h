// The sysop's local screen and keyboard. The screen is a ScreenModel kept
// whether or not anyone watches, as long as someone could: it is shown on a
// real terminal when the door's stdin/stdout are a terminal that is not the
// caller's line (LOCAL sessions, local logons without /FD, a UART or socket
// session started from a terminal): changed cells are drawn as UTF-8 with
// colour sequences, never raw CP437. When the caller has the door's stdio,
// no terminal of the door's can show the model or send a sysop key, and the
// local output calls do nothing, unless a sysop console watches (see
// sysopconsole.h); a terminal found to be the caller's line is dropped.
// The keyboard is that terminal in raw mode, decoded into PC key codes: an
// ordinary key is one character, an extended key is character 0 + scan code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ScreenModel;
ScreenModel& LocalScreen();
// Where LocalScreen()'s cursor stands, without making a model nobody has
// drawn on yet (its cursor is home).
int LocalCursorRow();
int LocalCursorCol();
// The local screen blank, its window whole, no sequence half read and no
// key of the local keyboard waiting, as in a fresh process; the sysop's
// terminal, when attached, stays attached.
void LocalScreenReset();

// Attach the sysop's terminal (raw mode, alternate screen) when there is
// one: stdin/stdout are a terminal and callerOnStdio is false. Safe to call
// again (the last call decides whether the model is kept); ConsoleRestore
// undoes it at every way out and leaves the last screen's text rows on the
// terminal's own screen. A resize (SIGWINCH) has the next flush draw the
// whole model again.
void ConsoleAttach(bool callerOnStdio);
void ConsoleRestore();
bool ConsoleAttached();
// False while the caller has the door's stdio and no sysop console
// watches: LocalScreen() then stands still, and drawing for it is wasted.
bool LocalScreenKept();
// A sysop console watches (or stopped watching) the model: while one does,
// it is kept even when the caller has the door's stdio.
void LocalScreenWatched(bool watched);
// Attach the given descriptors as the sysop's terminal whatever they are
// (tests drive the view and the keyboard through a pty this way).
void ConsoleAttachFds(int inFd, int outFd);

// Output through the local console: bytes rendered with ANSI.SYS semantics.
void LocalWrite(std::string_view bytes);
void LocalNewLine();
void LocalBeep();
void LocalSetColor(int fg, int bg);  // fg 0-15 (16+ blinks), bg 0-7
void LocalLocate(int row, int col);
void LocalShowCursor(bool visible);
void LocalSetWindow(int top, int bottom);  // the text window, rows 1-25
void LocalClearWindow();
void LocalPutCell(int row, int col, uint8_t ch, uint8_t attr);  // screen memory
void LocalFlush();  // draw what changed on the attached terminal (waits call it)
// Pauses the view for the sysop's shell: restores the terminal; resume redraws all.
void ConsoleSuspend();
void ConsoleResume();

// Keyboard. LocalKeyFd is -1 when no terminal is attached.
bool LocalKeyWaiting();
std::string LocalReadKey();  // "" when none; "\0" + scan code for extended keys
int LocalKeyFd();
// Queues a key text as if the sysop had typed it on the local keyboard:
// the one way in for sysop keys besides the attached terminal (tests, and a
// sysop console of another kind). Never fed from the caller's line.
void LocalPushKey(std::string_view key);
// Decoder for a terminal's key sequences (public for tests).
class KeyDecoder {
 public:
  // Feed raw bytes read from the terminal at time nowMs.
  void Feed(std::string_view bytes, int64_t nowMs);
  // Next decoded key, or "" (a lone ESC is given once it has stood alone
  // for kLoneEscMs).
  std::string Next(int64_t nowMs);
  bool Pending() const { return !buffer_.empty(); }
  static constexpr int64_t kLoneEscMs = 50;
  static constexpr size_t kMaxSequence = 16;  // longer escape sequences are garbage

 private:
  enum class Step { Key, Swallowed, Incomplete, Overlong };
  Step DecodeOne(bool quiet, size_t& used, std::string& key) const;
  Step DecodeEscape(bool quiet, size_t& used, std::string& key) const;
  Step DecodeCsi(bool quiet, size_t& used, std::string& key) const;
  Step DecodeUtf8(bool quiet, size_t& used, std::string& key) const;
  std::string buffer_;
  int64_t lastFeedMs_ = 0;
  bool afterCr_ = false;  // a LF right behind a CR is the same Enter
  bool skipping_ = false;  // inside an overlong sequence, dropped up to its final byte
  int64_t crMs_ = 0;
};

// Scan codes of the PC keyboard for the extended keys the door knows.
namespace scan {
constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
                  kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr uint8_t kAltX = 45, kAltN = 49;
// Alt+letter scan codes, indexed by letter - 'a'.
constexpr uint8_t kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace scan

// The sysop's shell: $SHELL (or /bin/sh) on the local terminal; returns when
// it exits. Does nothing without an attached terminal.
void RunLocalShell();
