// The player file: its name, LoadPlayer, CreatePlayer with the new-player
// dialogue, single-field access and the number/text conversions. Numbers and
// texts are converted in memory; no scratch file is shared between nodes.
#include "game/player.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "door/display/display.h"
#include "door/prompts.h"
#include "door/session.h"
#include "game/console.h"
#include "game/gamefiles.h"
#include "game/records.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/text.h"

GameState gameState;

namespace {

constexpr size_t kNameTail = 4;   // characters taken from the name and the phone
constexpr int kLoadedRecords = 11;  // LoadPlayer reads records 1 to 11

std::string LastChars(std::string_view text, size_t count) {
  return std::string(text.size() > count ? text.substr(text.size() - count) : text);
}

bool IsControl(char c) {
  auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

bool MisleadsFileName(char c) {
  return c == ' ' || c == '.' || c == '\\' || c == '/' || c == ':' || IsControl(c);
}

void CheckPlayerRecord(const std::string& file, int record) {
  if (record < 1 || record > field::kCount)
    RaiseError(err::kBadRecordNumber, RecordName(file, record) + ": a player file has records 1 to " +
                                          std::to_string(field::kCount));
}

// A new player's values in record order: a text where text is set.
struct NewPlayerValue {
  const char* text;
  int16_t number;
};
constexpr NewPlayerValue kNewPlayer[field::kCount] = {
    {nullptr, 0},  // 1 playerName: filled in
    {"1", 0},      // 2 area: London
    {nullptr, 7},  {nullptr, 7}, {nullptr, 0}, {nullptr, 0}, {nullptr, 250}, {nullptr, 0},
    {"0", 0},      // 9 strength
    {"0", 0},      // 10 defence
    {nullptr, 0},  // 11 hasCompass
    {"0", 0},      // 12-14: the text "0", which reads as weapon, armour and shield 1
    {"0", 0},      {"0", 0},
    {nullptr, 0},  {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},
};

std::string_view RecordSlice(std::string_view bytes, int record) {
  size_t start = static_cast<size_t>(record - 1) * kRecordSize;
  if (start >= bytes.size()) return {};
  return bytes.substr(start, kRecordSize);
}

// A new player's "0" in a weapon, armour or shield record: a text of one
// character, where a number 1 has a zero byte.
bool HoldsNoPiece(std::string_view record) {
  return record.size() >= 3 && record[0] == 1 && record[1] == 0 && record[2] == '0';
}

}  // namespace

bool HoldsBoughtPiece(const std::string& file, int record) {
  CheckPlayerRecord(file, record);
  return !HoldsNoPiece(ReadFileBytes(file, static_cast<int64_t>(record - 1) * kRecordSize, 3,
                                     Links::kRefuse));
}

std::string PlayerFileName(std::string_view userName, std::string_view homePhone) {
  std::string name = LastChars(userName, kNameTail) + LastChars(homePhone, kNameTail);
  for (char& c : name)
    if (MisleadsFileName(c)) c = '_';
  return name + ".dat";
}

bool IsRealPhone(std::string_view phone) {
  std::string digits;
  for (char c : phone)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() < 4) return false;
  bool same = true, run = true;
  for (size_t i = 1; i < digits.size(); ++i) {
    same = same && digits[i] == digits[0];
    run = run && digits[i] - '0' == (digits[i - 1] - '0' + 1) % 10;
  }
  return !same && !run;
}

std::string BoardUserFileName(int32_t userNumber) {
  std::string digits = std::to_string(userNumber);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return "user" + digits + ".dat";
}

std::string ChoosePlayerFile(std::string_view userName, std::string_view homePhone,
                             int32_t userNumber) {
  if (userNumber >= 1) return BoardUserFileName(userNumber);
  return PlayerFileName(userName, homePhone);
}

std::string PlayerFileToCarryOver(std::string_view userName, std::string_view homePhone,
                                  int32_t userNumber,
                                  const std::function<bool(const std::string&)>& exists) {
  // A made-up phone never named a numbered caller's file: it may be anyone's.
  if (userNumber < 1 || !IsRealPhone(homePhone) || exists(BoardUserFileName(userNumber)))
    return {};
  std::string before = PlayerFileName(userName, homePhone);
  return exists(before) ? before : std::string();
}

std::string PlayerPath(const std::string& playerFile) { return "users\\" + playerFile; }

std::string PlayerFilePath() { return PlayerPath(gameState.playerFile); }

int16_t TextToInt(std::string_view text) {
  double value = std::nearbyint(NumberFromText(std::string(text)));  // half to even
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

std::string NumberToText(int value) { return NumberText(value); }

int16_t PrayerDay(const ClockTime& date) {
  // Days from the civil date (proleptic Gregorian), 1 March-based years.
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (date.month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + date.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days = static_cast<long>(era) * 146097 + doe - 723120;  // 1980-01-01 is 0
  return static_cast<int16_t>(std::clamp(days + 1, 1L, 32767L));
}

std::string WithoutControlCharacters(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (!IsControl(c)) kept += c;
  return kept;
}

PlayerValues LoadPlayer(const std::string& playerFile) {
  std::string path = PlayerPath(playerFile);
  std::string bytes = ReadFileBytes(path, 0, kLoadedRecords * kRecordSize, Links::kRefuse);
  auto number = [&](int record) {
    return DecodeNumberRecord(RecordSlice(bytes, record), RecordName(path, record));
  };
  auto text = [&](int record) {
    return DecodeTextRecord(RecordSlice(bytes, record), kRecordSize, RecordName(path, record));
  };
  PlayerValues p;
  p.playerName = text(field::kPlayerName);
  p.area = text(field::kArea);
  p.hitPoints = number(field::kHitPoints);
  p.maxHitPoints = number(field::kMaxHitPoints);
  p.experience = number(field::kExperience);
  p.level = number(field::kLevel);
  p.gold = number(field::kGold);
  p.garlic = number(field::kGarlic);
  p.strength = text(field::kStrength);
  p.defence = text(field::kDefence);
  p.hasCompass = number(field::kHasCompass);
  p.areaNumber = TextToInt(p.area);
  p.hitPointsText = NumberToText(p.hitPoints);
  p.maxHitPointsText = NumberToText(p.maxHitPoints);
  p.experienceText = NumberToText(p.experience);
  p.levelText = NumberToText(p.level);
  p.goldText = NumberToText(p.gold);
  p.garlicText = NumberToText(p.garlic);

  session.alias = p.playerName;
  gameState.area = p.area;
  gameState.areaNumber = p.areaNumber;
  gameState.gold = p.gold;
  gameState.hasCompass = p.hasCompass;
  return p;
}

bool KeepsAlias(const std::string& answer) { return Upper(answer) != "N"; }

std::string NewPlayerBytes(const std::string& playerName) {
  std::string bytes;
  for (int record = 1; record <= field::kCount; ++record) {
    const NewPlayerValue& value = kNewPlayer[record - 1];
    if (record == field::kPlayerName)
      bytes += EncodeTextRecord(playerName, kRecordSize);
    else if (value.text)
      bytes += EncodeTextRecord(value.text, kRecordSize);
    else
      bytes += EncodeNumberRecord(value.number, kRecordSize);
  }
  return bytes;
}

void WriteNewPlayer(const std::string& path, const std::string& playerName) {
  ReplaceFileWhole(path, NewPlayerBytes(playerName));
}

// The file is created only once the name is settled, so a caller who hangs
// up during the questions leaves no empty player file behind. Many drop
// files carry no alias (and a LOCAL session has none): the caller's own
// name is offered then, rather than a player without a name.
void CreatePlayer(const std::string& playerFile, const CallerId& caller) {
  ClearScreen(0);
  const std::string alias = caller.alias.empty() ? caller.userName : caller.alias;
  const std::string keep =
      AskCaller({.timeout = 60, .prompt = "Use your current alias? (" + alias + ") (Y or N): ",
                 .promptColour = 14, .echoColour = 15});
  std::string name = alias;
  if (!KeepsAlias(keep)) {
    name = AskCaller({.maxLength = 20, .autoEnter = false, .timeout = 189,
                      .prompt = "Ok! Then what shall thee be called? ", .promptColour = 14,
                      .echoColour = 15});
  }
  // Made whole or not at all: without it the next call simply makes the
  // player again. A name too long for its record is kept as far as it fits.
  name = WithoutControlCharacters(name);
  if (name.size() > MaxTextLength(kRecordSize)) name.resize(MaxTextLength(kRecordSize));
  WriteNewPlayer(playerFile, name);
  PrintText("NEW PLAYER INITIALIZATION COMPLETE!", 12, 0, 0);
  const std::string instructions =
      AskCaller({.prompt = "New player instructions? (Y or N)-- they aren't TOO long... ",
                 .promptColour = 10, .echoColour = 15});
  if (Upper(instructions) == "Y")
    ShowFile(gamefile::FromSubdirectory(gamefile::kInstructions), 1, 1);
  ShowFile(gamefile::FromSubdirectory(gamefile::kQuestScreen), 0, 1);
  PressEnter();
}

void ReadNumberField(const std::string& file, int record, int16_t& value) {
  CheckPlayerRecord(file, record);
  value = ReadNumberRecord(file, record, kRecordSize, Links::kRefuse);
}

void WriteNumberField(const std::string& file, int record, int16_t value) {
  CheckPlayerRecord(file, record);
  WriteNumberRecord(file, record, value);
}

void ReadTextField(const std::string& file, int record, std::string& value) {
  CheckPlayerRecord(file, record);
  value = ReadTextRecord(file, record, kRecordSize, Links::kRefuse);
}

void WriteTextField(const std::string& file, int record, const std::string& value) {
  CheckPlayerRecord(file, record);
  WriteTextRecord(file, record, value);
}

PlayerChange::PlayerChange(const std::string& file)
    : file_(file),
      lock_(file),
      bytes_(ReadFileBytes(file, 0, field::kCount * kRecordSize, Links::kRefuse)) {}

int16_t PlayerChange::Number(int record) const {
  CheckPlayerRecord(file_, record);
  return DecodeNumberRecord(RecordSlice(bytes_, record), RecordName(file_, record));
}

bool PlayerChange::HoldsBoughtPiece(int record) const {
  CheckPlayerRecord(file_, record);
  return !HoldsNoPiece(RecordSlice(bytes_, record));
}

std::string PlayerChange::Text(int record) const {
  CheckPlayerRecord(file_, record);
  return DecodeTextRecord(RecordSlice(bytes_, record), kRecordSize, RecordName(file_, record));
}

void PlayerChange::SetNumber(int record, int16_t value) {
  CheckPlayerRecord(file_, record);
  Put(record, EncodeNumberRecord(value, kRecordSize));
}

void PlayerChange::SetText(int record, const std::string& value) {
  CheckPlayerRecord(file_, record);
  Put(record, EncodeTextRecord(value, kRecordSize));
}

void PlayerChange::Put(int record, const std::string& bytes) {
  const size_t at = static_cast<size_t>(record - 1) * kRecordSize;
  if (bytes_.size() < at + kRecordSize) bytes_.resize(at + kRecordSize, '\0');
  bytes_.replace(at, kRecordSize, bytes);
  first_ = first_ == 0 ? record : std::min(first_, record);
  last_ = std::max(last_, record);
}

void PlayerChange::Commit() {
  if (first_ == 0) return;
  const size_t from = static_cast<size_t>(first_ - 1) * kRecordSize;
  const size_t to = static_cast<size_t>(last_) * kRecordSize;
  WriteFileBytes(file_, static_cast<int64_t>(from), std::string_view(bytes_).substr(from, to - from),
                 Links::kRefuse);
  first_ = last_ = 0;
}
