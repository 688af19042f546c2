// The door's process-wide state, grouped by lifetime:
//  - DoorSession `session`: the one record of caller, line and session.
//    Starts empty, is filled once by DoorStartup and one drop-file reader,
//    changed by the time accounts, the sysop keys and the game, and written
//    back by PutSys at exit. Fields are read and written directly.
//  - DoorRuntime `runtime`: the framework's own bookkeeping for this process
//    (command line, carrier handling, pending error); never written back.
// Switches are -1 (on) and 0 (off); localMode alone is 1 or 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DoorSession {
  // A. Set-up and session control
  std::string dropFilePath;  // from configuration line 1, upper-cased, tokens replaced
  int16_t dropType = 0;      // drop-file format code 1-10 (11 DOOR32.SYS); 0 command-line local
  std::string bbsName;       // configuration line 2; "Local" in a command-line local session
  std::string sysopFirstName, sysopLastName;
  std::string sysopName;     // first + " " + last
  int16_t localMode = 0;     // 1 = no line, carrier never checked

  // B. Line
  int16_t commPort = 0;          // 1-15 usable; 0 none or out of range
  std::string commPortText;      // as the drop file spells it ("COM1", "COM0:")
  std::string baudText;          // connect speed; exactly "LOCAL" for a local logon
  std::string lockedBaudText;    // the port's own (locked) speed
  int16_t node = 0;
  int16_t errorCorrected = 0;    // flag; the status line marks the speed "E"
  int32_t lineHandle = -1;       // an inherited descriptor that is the caller's line; -1 none

  // C. Terminal
  int16_t ansi = 0;          // flag: caller's terminal takes ANSI sequences
  int16_t color = 0;         // flag: caller wants colour
  std::string graphicsText;  // the drop file's graphics field as read

  // D. Sysop switches
  int16_t localDisplay = 0;   // flag: mirrored on the local screen, status line drawn
  int16_t printerOn = 0;      // F3
  int16_t pageBell = 0;       // F4
  int16_t callerAlarm = 0;    // F7
  std::string sysopNextFlag;  // PCBoard: " ", "N" sysop next, "X" exit to DOS after caller

  // E. Time (minutes unless stated)
  int16_t timeLeft = 0;      // minutes left when the door started; 999 command-line local
  int16_t timeLeftNow = 0;   // minutes left now, never below 0; written back
  int16_t minutesUsed = 0;   // since the BBS logon
  std::string loginTime;     // HH:MM
  int16_t loginMinute = 0;   // loginTime as minute of day
  int16_t startMinute = 0;   // minute of day the door started
  int16_t timeAdjust = 0;    // minutes the sysop took away (negative: gave)
  int16_t elapsedToday = 0;  // PCBoard: minutes used earlier today

  // F. Caller
  std::string userName, firstName, lastName;
  std::string alias;  // during the game: the player's name in the game
  std::string city, homePhone, dataPhone, password, birthDate;
  int32_t securityLevel = 0;
  int16_t timesOn = 0;
  std::string lastCallDate;  // MM-DD-YY
  int32_t userRecord = 0;    // the board's user number; boards number past 32767
  int32_t uploads = 0, downloads = 0;
  int16_t pageLength = 0;
  std::string expertMode, protocol, expirationDate, lastScanDate, comment;
  int32_t dailyDownloadK = 0, maxDailyDownloadK = 0, filesToday = 0;
  int32_t uploadK = 0, downloadK = 0, messagesLeft = 0;
  std::string dropBbsName;  // the BBS's name as the drop file gives it

  // G. Format-specific store: what a format needs only to write itself back.
  std::array<std::string, 53> keptLines{};  // indexed by line number 1-52
  std::array<uint8_t, 128> pcbSysRecord{};
  std::array<uint8_t, 400> pcbUserRecord{};
  std::vector<uint8_t> usersSysRecord;  // 258 or 285 bytes
  int16_t usersSysVersion = 0;
  std::string usersFilePath;
  int16_t door32CommType = 0;  // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet
  int32_t door32Handle = 0;    // DOOR32.SYS line 2 as read

  // H. Framework working state
  std::string programName, programVersion;  // set by the game before start-up
  int16_t useFossil = 0, irq = 0, portStatus = 0;
  int32_t lastActivity = 0;     // seconds since midnight of the last key
  int16_t keyboardTimeout = 0;  // idle limit in seconds; below 60 counts as 300
  int16_t helpShown = 0;
  int16_t cursorRow = 1, cursorCol = 1;  // the display engine's cursor, rows 1-23
  std::string answer;
  int16_t lastKey = 0;
  int16_t suppressNewline = 0, chatActive = 0;
};

struct DoorRuntime {
  std::string commandLine;     // as read: leading blanks removed, a-z upper-cased
  bool commandLineLocal = false;  // "LOCAL" in the command line
  std::vector<std::string> configLines;  // the configuration file as read
  bool carrierArmed = false;   // a CarrierLostEvent leads to CarrierLost
  bool inCarrierLost = false;  // CarrierLost is running: a second event is not handled
  int pendingErrorNumber = 0;  // a caught run-time error not cleared (0 = none)
  int pendingErrorLocation = 0;
};

extern DoorSession session;
extern DoorRuntime runtime;

// The door's and its platform's process-wide state back to how a fresh
// process starts it (the game adds its own in ResetProcessState). What a
// process holds of the system (the line's descriptors, the local terminal,
// signal handlers, the sysop console's socket) is not state to forget: its
// own open and close own it. See docs/CODE-MAP.md, "Process-wide state".
void ResetDoorState();

// The switches keep the drop files' -1 and 0 as stored; code asks what they
// mean. A value that is neither (a hand-made drop file) is neither on nor off.
constexpr int16_t kSwitchOn = -1, kSwitchOff = 0;
constexpr bool IsOn(int16_t flag) { return flag == kSwitchOn; }
constexpr bool IsOff(int16_t flag) { return flag == kSwitchOff; }
// No line: the sysop plays at the local keyboard and carrier is never checked.
inline bool LocalSession(const DoorSession& s) { return s.localMode == 1; }
inline bool LocalSession() { return LocalSession(session); }

// Control characters used throughout the framework.
namespace chars {
constexpr char kEsc = 27;
constexpr char kBackspace = 8;
constexpr char kBell = 7;
constexpr char kFormFeed = 12;
constexpr char kCr = 13;
constexpr char kLf = 10;
inline const std::string kLineBreak = "\r\n";
}  // namespace chars
