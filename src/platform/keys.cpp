// Decoding of a terminal's key sequences (xterm, VT100 and the Linux console)
// into the PC keyboard's key texts: one character, or character 0 + scan code
// for an extended key. Unknown sequences are swallowed whole.
#include <cctype>

#include "platform/console.h"
#include "platform/cp437.h"

namespace {

constexpr char kEsc = 0x1B;
constexpr char kDel = 0x7F;

std::string Extended(uint8_t scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsParameter(char c) { return c >= 0x20 && c <= 0x3F; }

// The final byte shared by CSI and SS3 forms: arrows, Home, End, F1-F4.
int ScanOfFinal(char final) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': case 'Q': case 'R': case 'S': return scan::kF1 + (final - 'P');
    default: return -1;
  }
}

// ESC [ n ~ (VT220 editing keys and function keys).
int ScanOfTilde(int n) {
  switch (n) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11: case 12: case 13: case 14: case 15: return scan::kF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return scan::kF1 + 5 + (n - 17);
    default: return -1;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, int64_t nowMs) {
  if (bytes.empty()) return;
  if (afterCr_ && nowMs - crMs_ > kLoneEscMs) afterCr_ = false;
  buffer_.append(bytes);
  lastFeedMs_ = nowMs;
}

std::string KeyDecoder::Next(int64_t nowMs) {
  const bool quiet = nowMs - lastFeedMs_ >= kLoneEscMs;
  while (!buffer_.empty()) {
    if (skipping_) {
      const char b = buffer_[0];
      skipping_ = IsParameter(b);
      if (skipping_ || IsFinal(b)) {
        buffer_.erase(0, 1);
        continue;
      }
    }
    size_t used = 0;
    std::string key;
    const Step step = DecodeOne(quiet, used, key);
    if (step == Step::Incomplete) return {};
    skipping_ = step == Step::Overlong;
    const bool lineFeed = buffer_[0] == '\n';
    const bool carriageReturn = buffer_[0] == '\r' && used == 1;
    buffer_.erase(0, used);
    if (lineFeed && afterCr_) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = carriageReturn;
    crMs_ = lastFeedMs_;
    if (step == Step::Key) return key;
  }
  return {};
}

KeyDecoder::Step KeyDecoder::DecodeOne(bool quiet, size_t& used, std::string& key) const {
  const char b = buffer_[0];
  used = 1;
  if (b == kEsc) return DecodeEscape(quiet, used, key);
  if (static_cast<uint8_t>(b) >= 0x80) return DecodeUtf8(quiet, used, key);
  if (b == '\r' || b == '\n') {
    if (b == '\r' && buffer_.size() > 1 && buffer_[1] == '\n') used = 2;
    key = "\r";
  } else if (b == kDel || b == '\b') {
    key = "\b";
  } else {
    key = std::string(1, b);
  }
  return Step::Key;
}

KeyDecoder::Step KeyDecoder::DecodeEscape(bool quiet, size_t& used, std::string& key) const {
  if (buffer_.size() == 1) {
    if (!quiet) return Step::Incomplete;
    key = "\x1b";
    return Step::Key;
  }
  const char b1 = buffer_[1];
  if (b1 == '[') return DecodeCsi(quiet, used, key);
  if (b1 == 'O') {  // SS3, or Alt-O when nothing follows
    if (buffer_.size() == 2) {
      if (!quiet) return Step::Incomplete;
      used = 2;
      key = Extended(scan::kAltLetter['o' - 'a']);
      return Step::Key;
    }
    const char final = buffer_[2];
    if (!IsFinal(final)) {
      used = 2;
      key = Extended(scan::kAltLetter['o' - 'a']);
      return Step::Key;
    }
    used = 3;
    if (final == 'M') {  // keypad Enter in application mode
      key = "\r";
      return Step::Key;
    }
    const int code = ScanOfFinal(final);
    if (code < 0) return Step::Swallowed;
    key = Extended(static_cast<uint8_t>(code));
    return Step::Key;
  }
  if (std::isalpha(static_cast<unsigned char>(b1))) {
    used = 2;
    key = Extended(scan::kAltLetter[std::tolower(static_cast<unsigned char>(b1)) - 'a']);
    return Step::Key;
  }
  if (static_cast<uint8_t>(b1) < 0x20 || static_cast<uint8_t>(b1) >= 0x7F) {
    key = "\x1b";  // ESC, then a key of its own (another ESC, Enter, ...)
    return Step::Key;
  }
  used = 2;  // Alt with a digit or a sign: no PC key we know
  return Step::Swallowed;
}

KeyDecoder::Step KeyDecoder::DecodeCsi(bool quiet, size_t& used, std::string& key) const {
  const size_t size = buffer_.size();
  if (size > 2 && buffer_[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (size == 3) {
      if (!quiet) return Step::Incomplete;
      used = 3;
      return Step::Swallowed;
    }
    const char final = buffer_[3];
    used = IsFinal(final) ? 4 : 3;
    if (final < 'A' || final > 'E') return Step::Swallowed;
    key = Extended(static_cast<uint8_t>(scan::kF1 + (final - 'A')));
    return Step::Key;
  }
  size_t i = 2;
  while (i < size && IsParameter(buffer_[i]) && i < kMaxSequence) ++i;
  if (i >= kMaxSequence) {
    used = i;
    return Step::Overlong;
  }
  if (i == size) {
    if (!quiet) return Step::Incomplete;
    used = size;
    return Step::Swallowed;
  }
  const char final = buffer_[i];
  if (!IsFinal(final)) {  // broken off: drop the prefix, keep the byte
    used = i;
    return Step::Swallowed;
  }
  used = i + 1;
  int number = 0;
  for (size_t j = 2; j < i && std::isdigit(static_cast<unsigned char>(buffer_[j])); ++j)
    number = number * 10 + (buffer_[j] - '0');
  const int code = final == '~' ? ScanOfTilde(number) : ScanOfFinal(final);
  if (code < 0) return Step::Swallowed;
  key = Extended(static_cast<uint8_t>(code));
  return Step::Key;
}

// A character typed on a UTF-8 terminal: its CP437 byte when the code page has it.
KeyDecoder::Step KeyDecoder::DecodeUtf8(bool quiet, size_t& used, std::string& key) const {
  const auto lead = static_cast<uint8_t>(buffer_[0]);
  size_t length = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return Step::Swallowed;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == buffer_.size()) {
      if (!quiet) return Step::Incomplete;
      used = i;
      return Step::Swallowed;
    }
    const auto b = static_cast<uint8_t>(buffer_[i]);
    if ((b & 0xC0) != 0x80) {
      used = i;
      return Step::Swallowed;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  used = length;
  const int ch = Cp437FromUnicode(cp);
  if (ch < 0x80) return Step::Swallowed;  // glyphs of control codes are not typed keys
  key = std::string(1, static_cast<char>(ch));
  return Step::Key;
}
