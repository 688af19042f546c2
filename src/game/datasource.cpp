// Translation between the readable data sources and the binary data files.
// Each format is a table: which block name it uses, which fields a block
// holds, and in which record (stride x entry + offset) each field lives.
#include "game/datasource.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "game/datafiles.h"
#include "game/records.h"
#include "platform/error.h"

namespace {

enum class Kind { Number, Text };

constexpr int kNotStored = -1;  // a source field that only helps build another

struct FieldSpec {
  std::string_view key;
  Kind kind;
  int offset;  // record = stride x entry + offset
};

struct FormatSpec {
  DataFormat format;
  std::string_view name;
  std::string_view block;
  size_t recordSize;
  int stride;
  std::vector<FieldSpec> fields;
  int minEntries, maxEntries;
  std::string_view reader;  // who reads the entries, for the count message
};

const std::vector<FieldSpec> kShopFields = {
    {"name", Kind::Text, kNotStored}, {"line", Kind::Text, 0}, {"price", Kind::Number, 1}};

const std::vector<FormatSpec>& Formats() {
  static const std::vector<FormatSpec> formats = {
      {DataFormat::Monsters, "monsters", "monster", kRecordSize, kMonsterRecords,
       {{"name", Kind::Text, monster_field::kName},
        {"hitPoints", Kind::Number, monster_field::kHitPoints},
        {"defence", Kind::Number, monster_field::kDefence},
        {"attack", Kind::Number, monster_field::kAttack},
        {"maxGold", Kind::Number, monster_field::kMaxGold},
        {"maxExperience", Kind::Number, monster_field::kMaxExperience},
        {"pictureFile", Kind::Text, monster_field::kPictureFile}},
       kMonstersDrawn, 4000, "the fights draw"},
      {DataFormat::Weapons, "weapons", "goods", kRecordSize, 2, kShopFields, kWeaponGoods,
       kWeaponGoods, "the weapons shop lists"},
      {DataFormat::Armour, "armor", "goods", kRecordSize, 2, kShopFields, kArmourGoods,
       kArmourGoods, "the armour shop lists"},
      {DataFormat::Shields, "shields", "goods", kRecordSize, 2, kShopFields, kShieldGoods,
       kShieldGoods, "the shields shop lists"},
      {DataFormat::Items, "items", "goods", kRecordSize, 2, kShopFields, kItemGoods, kItemGoods,
       "the items shop lists"},
      {DataFormat::Converse, "converse", "conversation", kConverseRecordSize, 7,
       {{"line", Kind::Text, 1},
        {"line", Kind::Text, 2},
        {"line", Kind::Text, 3},
        {"line", Kind::Text, 4},
        {"line", Kind::Text, 5},
        {"line", Kind::Text, 6}},
       kConversations, kConversations, "the bar plays"},
  };
  return formats;
}

const FormatSpec& SpecOf(DataFormat format) {
  for (const FormatSpec& layout : Formats())
    if (layout.format == format) return layout;
  throw DataSourceError("unknown data format");
}

bool IsShop(const FormatSpec& layout) { return layout.block == "goods"; }

int MaxOffset(const FormatSpec& layout) {
  int last = 0;
  for (const FieldSpec& f : layout.fields) last = std::max(last, f.offset);
  return last;
}

int RecordCount(const FormatSpec& layout, int entries) {
  return layout.stride * entries + MaxOffset(layout);
}

// --- Listing lines of the shops -------------------------------------------

constexpr size_t kMaxGoodsName = kGoodsPriceColumn - kGoodsNameColumn - 1;

std::string PadTo(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// "(3)    Short Sword               120": number, name and price in the
// columns of the shop header.
std::string ListingLine(int goods, const std::string& name, int16_t price) {
  return PadTo("(" + std::to_string(goods) + ")", kGoodsNameColumn - 1) +
         PadTo(name, kGoodsPriceColumn - kGoodsNameColumn) + std::to_string(price);
}

// --- Reading the source ----------------------------------------------------

struct Value {
  int line = 0;
  int16_t number = 0;
  std::string text;
};

struct Entry {
  int line = 0;  // of the block header
  std::vector<std::optional<Value>> values;  // one per FieldSpec
};

class SourceReader {
 public:
  SourceReader(std::string_view source, const std::string& name) : source_(source), name_(name) {}

  [[noreturn]] void Fail(int line, const std::string& why) const {
    throw DataSourceError(name_ + ":" + std::to_string(line) + ": " + why);
  }

  // The next line that is neither blank nor a comment, trimmed; false at the end.
  bool NextLine(std::string& text, int& number) {
    while (pos_ < source_.size()) {
      size_t end = source_.find('\n', pos_);
      if (end == std::string_view::npos) end = source_.size();
      std::string_view raw = source_.substr(pos_, end - pos_);
      pos_ = end + 1;
      ++line_;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      std::string trimmed = Trim(raw);
      if (trimmed.empty() || trimmed[0] == '#') continue;
      text = trimmed;
      number = line_;
      return true;
    }
    number = line_;
    return false;
  }

  static std::string Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
  }

 private:
  std::string_view source_;
  std::string name_;
  size_t pos_ = 0;
  int line_ = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A quoted text with \" \\ \xHH, or the bare rest of the line.
std::string ParseText(const SourceReader& in, int line, const std::string& key,
                      const std::string& raw) {
  if (raw.empty() || raw[0] != '"') return raw;
  std::string text;
  size_t i = 1;
  for (; i < raw.size() && raw[i] != '"'; ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
      continue;
    }
    if (i + 1 >= raw.size()) in.Fail(line, key + " has no closing quote");
    char c = raw[++i];
    if (c == '"' || c == '\\') {
      text += c;
    } else if (c == 'x' && i + 2 < raw.size() && HexDigit(raw[i + 1]) >= 0 &&
               HexDigit(raw[i + 2]) >= 0) {
      text += static_cast<char>(HexDigit(raw[i + 1]) * 16 + HexDigit(raw[i + 2]));
      i += 2;
    } else {
      in.Fail(line, key + " has an unknown escape \\" + std::string(1, c) +
                        " (use \\\", \\\\ or \\xHH)");
    }
  }
  if (i >= raw.size()) in.Fail(line, key + " has no closing quote");
  if (i + 1 != raw.size()) in.Fail(line, key + " has text after its closing quote");
  return text;
}

int16_t ParseNumber(const SourceReader& in, int line, const std::string& key,
                    const std::string& raw) {
  size_t i = (!raw.empty() && (raw[0] == '-' || raw[0] == '+')) ? 1 : 0;
  if (i == raw.size() || raw.find_first_not_of("0123456789", i) != std::string::npos)
    in.Fail(line, key + " is not a number");
  if (raw.size() - i > 6) in.Fail(line, key + " is out of range (-32768 to 32767)");
  long value = std::stol(raw.substr(i));
  if (raw[0] == '-') value = -value;
  if (value < INT16_MIN || value > INT16_MAX)
    in.Fail(line, key + " is out of range (-32768 to 32767)");
  return static_cast<int16_t>(value);
}

std::string FormatList() {
  std::string list;
  for (const FormatSpec& layout : Formats())
    list += (list.empty() ? "" : ", ") + std::string(layout.name);
  return list;
}

std::string FieldList(const FormatSpec& layout) {
  std::string list;
  for (const FieldSpec& f : layout.fields)
    if (list.find(std::string(f.key)) == std::string::npos)
      list += (list.empty() ? "" : ", ") + std::string(f.key);
  return list;
}

const FormatSpec& ReadFormatLine(SourceReader& in) {
  std::string text;
  int line = 0;
  std::string expected = "the first line must be 'format: NAME' (" + FormatList() + ")";
  if (!in.NextLine(text, line)) in.Fail(std::max(line, 1), expected);
  size_t colon = text.find(':');
  if (colon == std::string::npos || SourceReader::Trim(text.substr(0, colon)) != "format")
    in.Fail(line, expected);
  std::string name = SourceReader::Trim(text.substr(colon + 1));
  auto format = DataFormatNamed(name);
  if (!format) in.Fail(line, "unknown format '" + name + "' (" + FormatList() + ")");
  return SpecOf(*format);
}

void StoreValue(const SourceReader& in, const FormatSpec& layout, Entry& entry, int line,
                const std::string& key, const std::string& raw) {
  bool known = false;
  for (size_t f = 0; f < layout.fields.size(); ++f) {
    const FieldSpec& field = layout.fields[f];
    if (field.key != key) continue;
    known = true;
    if (entry.values[f]) continue;  // a repeated key fills its next place
    Value value;
    value.line = line;
    if (field.kind == Kind::Number) {
      value.number = ParseNumber(in, line, key, raw);
    } else {
      value.text = ParseText(in, line, key, raw);
      if (value.text.size() > MaxTextLength(layout.recordSize))
        in.Fail(line, key + " is " + std::to_string(value.text.size()) +
                          " characters long; at most " +
                          std::to_string(MaxTextLength(layout.recordSize)) + " fit");
    }
    entry.values[f] = value;
    return;
  }
  if (!known)
    in.Fail(line, "unknown field '" + key + "' (" + std::string(layout.block) +
                      " fields: " + FieldList(layout) + ")");
  in.Fail(line, key + " given too often in this " + std::string(layout.block));
}

// The shop's name field stands for a listing line laid out in its columns.
void SettleShopLine(const SourceReader& in, const FormatSpec& layout, Entry& entry, int goods) {
  std::optional<Value>& name = entry.values[0];
  std::optional<Value>& line = entry.values[1];
  if (name && line) in.Fail(name->line, "give either name or line, not both");
  if (!name) return;
  if (!entry.values[2])
    in.Fail(entry.line, std::string(layout.block) + " " + std::to_string(goods) + " has no price");
  if (name->text.size() > kMaxGoodsName)
    in.Fail(name->line, "name is longer than " + std::to_string(kMaxGoodsName) +
                            " characters and would run into the price column");
  Value built = *name;
  built.text = ListingLine(goods, name->text, entry.values[2]->number);
  line = built;
}

void CheckEntry(const SourceReader& in, const FormatSpec& layout, Entry& entry, int number) {
  if (IsShop(layout)) SettleShopLine(in, layout, entry, number);
  for (size_t f = 0; f < layout.fields.size(); ++f) {
    const FieldSpec& field = layout.fields[f];
    if (field.offset == kNotStored || entry.values[f]) continue;
    std::string what = IsShop(layout) && field.key == "line" ? "name or line" : std::string(field.key);
    in.Fail(entry.line, std::string(layout.block) + " " + std::to_string(number) + " has no " + what);
  }
}

std::vector<Entry> ReadEntries(SourceReader& in, const FormatSpec& layout, int& lastLine) {
  std::vector<Entry> entries;
  std::string text;
  int line = 0;
  while (in.NextLine(text, line)) {
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
      std::string key = SourceReader::Trim(text.substr(0, colon));
      if (entries.empty())
        in.Fail(line, key + " comes before the first '" + std::string(layout.block) + " 1'");
      StoreValue(in, layout, entries.back(), line, key,
                 SourceReader::Trim(text.substr(colon + 1)));
      continue;
    }
    std::string expected = std::string(layout.block) + " " + std::to_string(entries.size() + 1);
    size_t blank = text.find_first_of(" \t");
    if (blank != std::string::npos)
      text = text.substr(0, blank) + " " + SourceReader::Trim(text.substr(blank));
    if (text != expected)
      in.Fail(line, "expected '" + expected + "' or 'field: value', found '" + text + "'");
    if (!entries.empty()) CheckEntry(in, layout, entries.back(), static_cast<int>(entries.size()));
    entries.push_back({line, std::vector<std::optional<Value>>(layout.fields.size())});
  }
  if (!entries.empty()) CheckEntry(in, layout, entries.back(), static_cast<int>(entries.size()));
  lastLine = line;
  return entries;
}

// --- Writing the source ----------------------------------------------------

std::string Quoted(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code >= 32 && code < 127) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[code >> 4];
      out += kHex[code & 15];
    }
  }
  return out + "\"";
}

[[noreturn]] void BadBinary(const std::string& name, int record, const std::string& why) {
  throw DataSourceError(name + ": record " + std::to_string(record) + " " + why);
}

std::string_view RecordAt(std::string_view binary, const FormatSpec& layout, int record) {
  return binary.substr(static_cast<size_t>(record - 1) * layout.recordSize, layout.recordSize);
}

// The value of a field record, which must be exactly what the builder writes.
std::string DumpValue(std::string_view bytes, const FormatSpec& layout, Kind kind,
                      const std::string& name, int record) {
  std::string value, canonical;
  try {
    if (kind == Kind::Number) {
      int16_t number = DecodeNumberRecord(bytes, name);
      value = std::to_string(number);
      canonical = EncodeNumberRecord(number, layout.recordSize);
    } else {
      std::string text = DecodeTextRecord(bytes, layout.recordSize, name);
      value = Quoted(text);
      canonical = EncodeTextRecord(text, layout.recordSize);
    }
  } catch (const DoorError&) {
    BadBinary(name, record, "holds a text length that runs past the record");
  }
  if (canonical != bytes) BadBinary(name, record, "has bytes after its value that are not zero");
  return value;
}

// The shop line as a name when it is exactly what the name would build.
std::string DumpShopLine(const std::string& line, int16_t price, int goods) {
  size_t nameStart = kGoodsNameColumn - 1;
  if (line.size() > nameStart) {
    std::string name = line.substr(nameStart, kGoodsPriceColumn - kGoodsNameColumn);
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty() && name.size() <= kMaxGoodsName && ListingLine(goods, name, price) == line)
      return "name: " + Quoted(name) + "\n";
  }
  return "line: " + Quoted(line) + "\n";
}

}  // namespace

std::optional<DataFormat> DataFormatNamed(std::string_view name) {
  for (const FormatSpec& layout : Formats())
    if (layout.name == name) return layout.format;
  return std::nullopt;
}

std::optional<DataFormat> DataFormatForFile(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string stem(base.substr(0, base.find('.')));
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return DataFormatNamed(stem);
}

std::string DataFormatName(DataFormat format) { return std::string(SpecOf(format).name); }

std::string BuildDataFile(std::string_view source, const std::string& sourceName) {
  SourceReader in(source, sourceName);
  const FormatSpec& layout = ReadFormatLine(in);
  int lastLine = 0;
  std::vector<Entry> entries = ReadEntries(in, layout, lastLine);
  int count = static_cast<int>(entries.size());
  if (count < layout.minEntries || count > layout.maxEntries) {
    std::string rule = layout.minEntries == layout.maxEntries
                           ? "exactly " + std::to_string(layout.minEntries)
                           : "at least " + std::to_string(layout.minEntries);
    in.Fail(lastLine, std::to_string(count) + " " + std::string(layout.block) + " blocks; " +
                          std::string(layout.reader) + " " + rule);
  }
  std::vector<std::string> records(RecordCount(layout, count), std::string(layout.recordSize, '\0'));
  for (int e = 1; e <= count; ++e) {
    for (size_t f = 0; f < layout.fields.size(); ++f) {
      const FieldSpec& field = layout.fields[f];
      if (field.offset == kNotStored) continue;
      const Value& value = *entries[e - 1].values[f];
      records[layout.stride * e + field.offset - 1] =
          field.kind == Kind::Number ? EncodeNumberRecord(value.number, layout.recordSize)
                                     : EncodeTextRecord(value.text, layout.recordSize);
    }
  }
  std::string binary;
  for (const std::string& record : records) binary += record;
  return binary;
}

std::string DumpDataFile(std::string_view binary, DataFormat format, const std::string& binaryName) {
  const FormatSpec& layout = SpecOf(format);
  if (binary.size() % layout.recordSize != 0)
    throw DataSourceError(binaryName + ": " + std::to_string(binary.size()) +
                          " bytes is not a whole number of " + std::to_string(layout.recordSize) +
                          "-byte records");
  int records = static_cast<int>(binary.size() / layout.recordSize);
  int entries = (records - MaxOffset(layout)) / layout.stride;
  if (entries < 1 || RecordCount(layout, entries) != records)
    throw DataSourceError(binaryName + ": " + std::to_string(records) + " records do not make whole " +
                          std::string(layout.block) + " blocks of the " + std::string(layout.name) +
                          " layout");
  std::vector<bool> used(records + 1, false);
  std::string out = "# " + binaryName + " as text; mrwdata build turns it back into the same file.\n";
  out += "format: " + std::string(layout.name) + "\n";
  for (int e = 1; e <= entries; ++e) {
    out += "\n" + std::string(layout.block) + " " + std::to_string(e) + "\n";
    std::string shopLine;
    for (const FieldSpec& field : layout.fields) {
      if (field.offset == kNotStored) continue;
      int record = layout.stride * e + field.offset;
      used[record] = true;
      std::string value = DumpValue(RecordAt(binary, layout, record), layout, field.kind, binaryName, record);
      if (IsShop(layout) && field.key == "line") {
        shopLine = DecodeTextRecord(RecordAt(binary, layout, record), layout.recordSize, binaryName);
        continue;  // written with the price known
      }
      if (IsShop(layout) && field.key == "price")
        out += DumpShopLine(shopLine, static_cast<int16_t>(std::stoi(value)), e);
      out += std::string(field.key) + ": " + value + "\n";
    }
  }
  for (int record = 1; record <= records; ++record) {
    if (used[record]) continue;
    std::string_view bytes = RecordAt(binary, layout, record);
    if (bytes.find_first_not_of('\0') != std::string_view::npos)
      BadBinary(binaryName, record, "is not used by the " + std::string(layout.name) +
                                        " layout but is not empty");
  }
  return out;
}
