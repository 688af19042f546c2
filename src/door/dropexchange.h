// The drop file as the door takes it in and hands it back: the reader's
// record placed into the session, the writer given the session, and what
// the sysop is shown when either fails.
#pragma once

struct DoorSession;

// GetSys's record placed into the session (DOOR32.SYS: and its line chosen),
// or a refusal shown and ended on. A missing file shows ShowReadError and
// ends through the trap with error 53 at its reader's location; a file that
// names no session ends quietly, after its notice when it has one. Data
// errors pass on as they are. A read that fails leaves the session as it was.
void ReadDropFileOrEnd(int dropType);
// Where a DOOR32.SYS caller is: a remote handle that is an open socket
// (telnet) or terminal (serial) becomes s.lineHandle; any other remote
// handle falls back to standard input/output (useFossil 1). A local logon
// (comm type 0) whose handle is a connected socket is a telnet caller on
// that socket. Never closes anything (door32line.cpp).
void ChooseDoor32Line(DoorSession& s);
// "Error reading System File!!" in bright red on row 19 and the pause; the
// error trap clears the screen again after it.
void ShowReadError();
// PutSys of the session; when no format has its code, the "ERROR!" banner and
// "Error writing System File!!" instead, and nothing is written.
void WriteDropFileBack();
