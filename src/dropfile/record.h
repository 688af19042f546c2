// The drop file's record: what a board's drop file says about the caller,
// the line and the board, and what a format keeps to write itself back. The
// readers fill it and the writers write it; the door's session is this
// record and the framework's working state (door/session.h).
// Switches are -1 (on) and 0 (off); localMode alone is 1 or 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DropRecord {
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
};

// The switches keep the drop files' -1 and 0 as stored; code asks what they
// mean. A value that is neither (a hand-made drop file) is neither on nor off.
constexpr int16_t kSwitchOn = -1, kSwitchOff = 0;
constexpr bool IsOn(int16_t flag) { return flag == kSwitchOn; }
constexpr bool IsOff(int16_t flag) { return flag == kSwitchOff; }
