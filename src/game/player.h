// The player file: one file of 21 numbered 128-byte records per caller in
// `users`, its name rule, loading and creating it, single-field access, and
// the conversions between numbers and the decimal texts it stores.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files.h"

// Record numbers of `PlayerRecord`. Texts: playerName, area, strength,
// defence (and the "0" of a new player's weapon, armour and shield numbers,
// which read as numbers give 1, the text's length).
namespace field {
enum : int {
  kPlayerName = 1,
  kArea = 2,
  kHitPoints = 3,
  kMaxHitPoints = 4,
  kExperience = 5,
  kLevel = 6,
  kGold = 7,
  kGarlic = 8,
  kStrength = 9,
  kDefence = 10,
  kHasCompass = 11,
  kWeaponNumber = 12,
  kArmourNumber = 13,
  kShieldNumber = 14,
  kHerbs = 15,
  kHerb2s = 16,
  kPrayerDay = 17,  // PrayerDay of the last prayer; 0 (a new or older file) never
  kHasKey = 18,
  kHasPick = 19,
  kHasRope = 20,
  kHasTent = 21,
};
constexpr int kCount = 21;
}  // namespace field

// What LoadPlayer delivers: the caller's copy of records 1-11, with the
// decimal texts (no leading blank) that the status panel prints.
struct PlayerValues {
  std::string playerName;
  std::string area;  // "1" London, "2".."5" the wilderness areas
  int16_t areaNumber = 0;
  int16_t hitPoints = 0, maxHitPoints = 0, experience = 0, level = 0;
  int16_t gold = 0, garlic = 0, hasCompass = 0;
  std::string strength, defence;  // stored as decimal texts
  std::string hitPointsText, maxHitPointsText, experienceText, levelText, goldText, garlicText;
};

// The game's values that live for the whole call. The start-up sets
// playerFile, ripMode and hasRipPackage; every LoadPlayer refreshes area,
// areaNumber, gold and hasCompass (and session.alias = playerName); shops
// and services change gold here and store it in record 7.
struct GameState {
  std::string playerFile;  // name inside `users`, e.g. "MITH1234.dat"
  std::string area;
  int16_t areaNumber = 0;
  int16_t gold = 0;
  int16_t hasCompass = 0;
  int16_t ripMode = 0;        // -1 while the caller uses RIP graphics
  int16_t hasRipPackage = 0;  // 1 when the caller's terminal holds the RIP files
};
extern GameState gameState;

// Who the board says is calling, as start-up read it from the drop file:
// what names the player file and what a new player is offered as a name.
struct CallerId {
  std::string userName, homePhone;
  std::string alias;       // the board's, before any player file is loaded
  int32_t userNumber = 0;  // the board's user record; 0 when it gives none
};

// Last four characters of each (all when shorter), then ".dat". Blanks,
// full stops, path characters (\ / :) and control characters become "_".
std::string PlayerFileName(std::string_view userName, std::string_view homePhone);
// A phone number that tells callers apart: at least four digits, neither all
// one digit (000-000-0000) nor a run up by one (123-456-7890, which some
// boards write for every user). Anything else is no phone at all.
bool IsRealPhone(std::string_view phone);
// The file of a board's user number: "user" + at least five digits + ".dat",
// longer than any name PlayerFileName makes, so the two kinds never meet.
std::string BoardUserFileName(int32_t userNumber);
// The caller's file: the board's user number (userNumber >= 1) names it, so
// one board user has one character under every drop file of that board;
// without a number, PlayerFileName.
std::string ChoosePlayerFile(std::string_view userName, std::string_view homePhone,
                             int32_t userNumber);
// The file a numbered caller played before numbers named characters, when
// this drop file can still tell it (a real phone) and it is to move to the
// number's name (which does not exist yet); "" when there is none.
// `exists` answers for a name inside `users`.
std::string PlayerFileToCarryOver(std::string_view userName, std::string_view homePhone,
                                  int32_t userNumber,
                                  const std::function<bool(const std::string&)>& exists);
// "users\" + playerFile: the path game code opens from the game directory.
std::string PlayerPath(const std::string& playerFile);
// The caller's own file: PlayerPath(gameState.playerFile).
std::string PlayerFilePath();

// The decimal number at the start of text (leading blanks skipped, sign and
// fraction allowed, rounded half to even), 0 when none starts there; values
// beyond the 16-bit range are held at -32768 or 32767.
int16_t TextToInt(std::string_view text);
// Decimal digits, "-" for negatives, no blank.
std::string NumberToText(int value);

// Reads records 1-11 of "users\" + playerFile and refreshes gameState and
// session.alias. A truncated or damaged file raises a DoorError (62).
PlayerValues LoadPlayer(const std::string& playerFile);

struct ClockTime;
// A date as record 17 keeps it: days since 1 January 1980, counting from 1,
// held at 32767 (the year 2069).
int16_t PrayerDay(const ClockTime& date);

// The new-player dialogue and the first write of the file; runs with
// `users` as the current directory. The caller's alias is offered, or his
// name when the board gives none. A name longer than a record holds is cut
// to fit.
void CreatePlayer(const std::string& playerFile, const CallerId& caller);
// The answer to "Use your current alias?": anything but "n"/"N" keeps it,
// the time-out's "-1" too.
bool KeepsAlias(const std::string& answer);
// Records 1-21 of a new player as the file holds them.
std::string NewPlayerBytes(const std::string& playerName);
// The new player's file made whole in one step: after a failure or a crash
// it is there with all 21 records or not at all.
void WriteNewPlayer(const std::string& path, const std::string& playerName);
// Text without control characters (0-31 and 127), for names that end up in
// files other callers are shown raw.
std::string WithoutControlCharacters(std::string_view text);

// One field of a player file by record number (1-21; others raise 63).
// `file` is the path as opened, e.g. PlayerPath(gameState.playerFile).
void ReadNumberField(const std::string& file, int record, int16_t& value);
void WriteNumberField(const std::string& file, int record, int16_t value);
void ReadTextField(const std::string& file, int record, std::string& value);
void WriteTextField(const std::string& file, int record, const std::string& value);

// Whether a weapon, armour or shield record holds a piece from a shop: a
// new player's records hold the text "0" instead, which reads as number 1
// but is nothing the player owns.
bool HoldsBoughtPiece(const std::string& file, int record);

// One action's change of the player file, shared with other nodes: the
// file is locked while the change lives, what the action decides on is read
// inside the lock, and every field it changes reaches the file in one write
// at Commit, so a crash leaves it as before or after the action, never in
// between. Nothing is written without Commit. Keep the caller's input and
// waits outside its life: other nodes wait for the lock.
class PlayerChange {
 public:
  explicit PlayerChange(const std::string& file);
  int16_t Number(int record) const;
  std::string Text(int record) const;
  bool HoldsBoughtPiece(int record) const;  // as the free function, on the locked file
  void SetNumber(int record, int16_t value);
  void SetText(int record, const std::string& value);
  void Commit();

 private:
  void Put(int record, const std::string& bytes);

  std::string file_;
  FileLock lock_;
  std::string bytes_;
  int first_ = 0, last_ = 0;  // the records changed, 0 when none
};
