// The caller's line: what the door calls its serial port. With the FOSSIL
// flag it is the connection the BBS handed us on standard input/output
// (socket, pipe or terminal); without it, port N is the device named by the
// environment variable COMN, else /dev/ttyS(N-1). A terminal is put in raw
// mode and restored at close; the line is never hung up and fd 0/1 are never
// closed, because after the door the BBS still owns the call.
//
// Carrier: device DCD (a pty has none: up while not hung up), EOF, EIO,
// EPIPE, or SIGHUP/SIGTERM. The driver only raises CarrierLostEvent; the
// framework takes it at its next polling point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace line {
constexpr int16_t kFossilSignature = 6484;  // 0x1954
}

// fossil 1: inout receives 6484 when fd 0 and 1 are open and usable, else 0.
// fossil 0: inout is the IRQ (accepted, ignored). speed 0 keeps the line's
// settings; flow 1 XON/XOFF, 2 RTS/CTS, 3 both. A device that cannot be
// opened raises DoorError 68 (device unavailable).
void SerialOpen(int port, int16_t& inout, int dataBits, int parity, int32_t speed,
                int flow, int fossil);
// The device port N opens: $COMN, else /dev/ttyS(N-1).
std::string SerialDevicePath(int port);
// Whether fd 0 and 1 can carry the caller (fossil 1): each a socket, pipe,
// FIFO or terminal, open for reading and writing respectively.
bool SerialStdioUsable();
void SerialClose();       // restores settings; never hangs up
void SerialPurgeInput();  // drops what the kernel and our buffer hold
int SerialCharsWaiting(); // non-zero when a character waits; 0 and raises the event when carrier is down
int SerialReadChar();     // next character 1-255 as read (0 is returned for a NUL too); 0 when none; never waits
int SerialCarrierLost();  // non-zero when carrier is down
int SerialCharsBuffered();  // what SerialReadChar hands out without asking the kernel
// A wait's poll() found fd readable (or ended, or failing): when fd is the
// line, its next look at the kernel reads at once instead of polling first.
void SerialSawReadable(int fd);
// Whether the last look at the kernel took everything it held and nothing
// is left in the buffer: until the next wait, only a wait can bring more.
bool SerialInputDrained();
// Queues the bytes; they are written (all of them, waiting in poll(), up to
// a carrier drop) by SerialFlush, which every wait of the clock, SerialClose
// and a program run on the line call first, so a screen goes out in one write.
void SerialSend(std::string_view bytes);
void SerialFlush();
// Before the door ends: waits, at most timeoutMs (on the test clock at most
// its grace), until what was sent has left the line, since a board may stop
// copying the line the moment the door is gone. A socket is asked for its
// send queue, a pipe for what is unread, a device for its output queue. A
// pty cannot tell what its other side has not read yet (its queue always
// reads empty), so its other side gets a short while after the last write.
// Ends at once when carrier is down or the other side hangs up.
void SerialDrain(int timeoutMs);
bool SerialIsOpen();
int SerialPollFd();  // descriptor to wait on for input, -1 when closed
int SerialOutFd();   // descriptor the line sends on, -1 when closed
// Whether two descriptors are one open file (device, inode and device
// number): a terminal or socket the board handed over under two numbers.
bool SameOpenFile(int a, int b);
// Whether fd is the caller's line under another number; false when closed.
bool SerialIsOnFd(int fd);

// Tests and socket handles: drive the line over the given descriptors
// (which the line never closes). Counts as open with carrier up.
void SerialAttach(int inFd, int outFd);

// The carrier-lost notification. Raised by the driver (and the SIGHUP /
// SIGTERM handler, installed by SerialInstallSignalHandlers); the framework
// reads and clears it.
bool CarrierLostEventPending();
void ClearCarrierLostEvent();
// SIGHUP or SIGTERM has come: the board wants the door gone, line or no line.
bool HangUpSignalPending();
void SerialInstallSignalHandlers();
// The call is over: hang-up signals are held off and the controlling
// terminal let go, so that nothing from the line or the board breaks into
// what runs after main (the sanitizers' leak check stops the world, and a
// hang-up's SIGCONT would cancel the stop it waits for, for ever).
void SerialEndOfCall();

// What the caller's screen shows: everything sent is also fed to a screen
// model of its own (see screen.h), so the map walks can read it back while
// the sysop's display is off.
struct ScreenModel;
ScreenModel& CallerScreen();
