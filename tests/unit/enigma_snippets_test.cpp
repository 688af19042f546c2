// ENiGMA½'s menu entries as the docs and the shipped sample give them: every
// block parses as HJSON, read the way ENiGMA½'s parser reads it (a value
// without quotes runs to the end of its line, braces and commas included),
// and names what the sysop meant.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The part of HJSON the menus use: objects, arrays, quoted and quoteless
// strings, numbers and literals, the three kinds of comment, members
// apart by commas or line ends, and a root object without braces.
struct Value {
  enum Kind { kString, kNumber, kLiteral, kObject, kArray } kind = kString;
  std::string text;  // strings, numbers, literals
  std::vector<std::pair<std::string, Value>> members;
  std::vector<Value> items;

  const Value& operator[](const std::string& key) const {
    for (const auto& [name, value] : members)
      if (name == key) return value;
    throw std::runtime_error("no member " + key);
  }
};

class Parser {
 public:
  explicit Parser(std::string text) : s_(std::move(text)) {}

  Value Root() {
    SkipBlanks();
    Value root;
    if (Peek() == '{' || Peek() == '[') {
      root = ParseValue();
    } else {
      root.kind = Value::kObject;
      ParseMembers(root, '\0');
    }
    SkipBlanks();
    if (at_ < s_.size()) Fail("text after the end");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    int line = 1;
    for (size_t i = 0; i < at_ && i < s_.size(); ++i) line += s_[i] == '\n';
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
  }
  char Peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }

  void SkipBlanks() {
    for (;;) {
      while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
      if (Peek() == '#' || s_.compare(at_, 2, "//") == 0) {
        while (at_ < s_.size() && s_[at_] != '\n') ++at_;
      } else if (s_.compare(at_, 2, "/*") == 0) {
        size_t end = s_.find("*/", at_ + 2);
        if (end == std::string::npos) Fail("unclosed comment");
        at_ = end + 2;
      } else {
        return;
      }
    }
  }

  // Members up to `close` (or the end of the text for a root without braces).
  void ParseMembers(Value& object, char close) {
    for (;;) {
      SkipBlanks();
      if (close != '\0' && Peek() == close) {
        ++at_;
        return;
      }
      if (at_ >= s_.size()) {
        if (close != '\0') Fail(std::string("missing '") + close + "'");
        return;
      }
      std::string key = ParseKey();
      SkipBlanks();
      if (Peek() != ':') Fail("missing ':' after " + key);
      ++at_;
      object.members.emplace_back(key, ParseValue());
      SkipBlanks();
      if (Peek() == ',') ++at_;
    }
  }

  std::string ParseKey() {
    if (Peek() == '"' || Peek() == '\'') return ParseQuoted();
    size_t start = at_;
    while (at_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[at_])) &&
           std::string("{}[],:").find(s_[at_]) == std::string::npos)
      ++at_;
    if (at_ == start) Fail("a key is missing");
    return s_.substr(start, at_ - start);
  }

  std::string ParseQuoted() {
    const char quote = s_[at_++];
    std::string text;
    while (at_ < s_.size() && s_[at_] != quote) {
      if (s_[at_] == '\n') Fail("a string runs past its line");
      if (s_[at_] == '\\' && at_ + 1 < s_.size()) ++at_;
      text += s_[at_++];
    }
    if (at_ >= s_.size()) Fail("unclosed string");
    ++at_;
    return text;
  }

  Value ParseValue() {
    SkipBlanks();
    Value v;
    const char c = Peek();
    if (c == '{') {
      ++at_;
      v.kind = Value::kObject;
      ParseMembers(v, '}');
    } else if (c == '[') {
      ++at_;
      v.kind = Value::kArray;
      for (;;) {
        SkipBlanks();
        if (Peek() == ']') {
          ++at_;
          break;
        }
        if (at_ >= s_.size()) Fail("missing ']'");
        v.items.push_back(ParseValue());
        SkipBlanks();
        if (Peek() == ',') ++at_;
      }
    } else if (c == '"' || c == '\'') {
      v.text = ParseQuoted();
    } else if (c == '\0' || std::string("}],:").find(c) != std::string::npos) {
      Fail("a value is missing");
    } else {
      v = ParseQuoteless();
    }
    return v;
  }

  // A number or literal may be followed by a separator on its line; any
  // other text is a string to the end of the line.
  Value ParseQuoteless() {
    size_t end = s_.find('\n', at_);
    if (end == std::string::npos) end = s_.size();
    const std::string line = s_.substr(at_, end - at_);
    static const std::regex literal(
        R"(^(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?|true|false|null)[ \t]*([,}\]]|#|//|/\*|$))");
    std::smatch m;
    Value v;
    if (std::regex_search(line, m, literal)) {
      v.kind = std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'
                   ? Value::kNumber
                   : Value::kLiteral;
      v.text = m[1];
      at_ += m[1].length();
      return v;
    }
    v.text = line.substr(0, line.find_last_not_of(" \t\r") + 1);
    at_ = end;
    return v;
  }

  std::string s_;
  size_t at_ = 0;
};

Value Parse(const std::string& text) { return Parser(text).Root(); }

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(MORROWVANE_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Indent(const std::string& line) {
  size_t n = line.find_first_not_of(' ');
  return n == std::string::npos ? 0 : n;
}

// The ENiGMA½ section of docs/SYSOP.md: its code blocks (lines indented by
// four or more after a blank line) and the inline code that opens a brace
// and holds a member.
std::vector<std::string> DocSnippets() {
  const std::string doc = ReadSource("docs/SYSOP.md");
  const size_t start = doc.find("\n## ENiGMA");
  const size_t end = doc.find("\n## ", start + 1);
  EXPECT_NE(start, std::string::npos);
  const std::string section = doc.substr(start, end - start);
  std::vector<std::string> snippets;
  std::string block;
  bool afterBlank = false, inBlock = false;
  for (const std::string& line : Lines(section)) {
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    if (!blank && (inBlock || afterBlank) && Indent(line) >= 4 &&
        line.compare(Indent(line), 1, "-") != 0) {
      inBlock = true;
      block += line + "\n";
    } else if (!blank || !inBlock) {
      if (!block.empty()) snippets.push_back(block);
      block.clear();
      inBlock = false;
    }
    afterBlank = blank;
  }
  if (!block.empty()) snippets.push_back(block);
  static const std::regex inlineCode("`(\\{[^`]*:[^`]*)`");  // not `{node}`
  std::string flat = std::regex_replace(section, std::regex("\n *"), " ");
  for (std::sregex_iterator it(flat.begin(), flat.end(), inlineCode), last; it != last; ++it)
    snippets.push_back((*it)[1]);
  return snippets;
}

// The entry the sample's opening comment gives for the doors menu's submit
// list: the comment lines indented past the text.
std::string SubmitEntryOfTheSample(const std::string& sample) {
  std::string entry;
  for (const std::string& line : Lines(sample))
    if (line.rfind("//", 0) == 0 && Indent(line.substr(2)) >= 4) entry += line.substr(2) + "\n";
  return entry;
}

TEST(EnigmaSnippets, TheParserReadsValuesAsEnigmaDoes) {
  EXPECT_EQ(Parse("{ a: 1, b: \"x\" }")["b"].text, "x");
  EXPECT_EQ(Parse("a: @menu:door\nb: 2")["a"].text, "@menu:door");
  EXPECT_EQ(Parse("a: [ \"x\", \"y\" ]  // note")["a"].items.size(), 2u);
  EXPECT_EQ(Parse("{\n  a: 1,\n  b: true\n}")["b"].kind, Value::kLiteral);
  // The one-line entry the docs once gave: the brace belongs to the string.
  EXPECT_THROW(Parse("{ value: { command: \"MV\" }, action: @menu:doorMorrowvane }"),
               std::runtime_error);
  EXPECT_THROW(Parse("{ a: \"x\" "), std::runtime_error);
}

// Each block as it stands: a menu, an entry, or a list of them.
void ExpectMorrowvaneBlock(const std::string& block) {
  SCOPED_TRACE(block);
  Value v;
  ASSERT_NO_THROW(v = Parse(block)) << [&] {
    try {
      Parse(block);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string();
  }();
  if (v.kind == Value::kObject && !v.members.empty() && v.members[0].first == "value") {
    EXPECT_EQ(v["value"]["command"].text, "MV");
    EXPECT_EQ(v["action"].text, "@menu:doorMorrowvane");
  } else if (v.kind == Value::kObject && !v.members.empty() &&
             v.members[0].first == "doorMorrowvane") {
    const Value& config = v["doorMorrowvane"]["config"];
    EXPECT_EQ(v["doorMorrowvane"]["module"].text, "abracadabra");
    EXPECT_EQ(config["dropFileType"].text, "DOOR32");
    EXPECT_EQ(config["io"].text, "stdio");
    ASSERT_EQ(config["args"].items.size(), 4u);
    EXPECT_EQ(config["args"].items[2].text, "enigma.cfg");
  }
}

TEST(EnigmaSnippets, EveryBlockOfTheDocsParses) {
  const std::vector<std::string> snippets = DocSnippets();
  ASSERT_GE(snippets.size(), 2u);  // the menu and its submit entry at least
  bool sawEntry = false;
  for (const std::string& snippet : snippets) {
    ExpectMorrowvaneBlock(snippet);
    sawEntry = sawEntry || snippet.find("@menu:doorMorrowvane") != std::string::npos;
  }
  EXPECT_TRUE(sawEntry);
}

TEST(EnigmaSnippets, TheShippedSampleAndItsSubmitEntryParse) {
  const std::string sample = ReadSource("examples/enigma/menu-snippet.hjson");
  ExpectMorrowvaneBlock(sample);
  const std::string entry = SubmitEntryOfTheSample(sample);
  ASSERT_FALSE(entry.empty());
  ExpectMorrowvaneBlock(entry);
  EXPECT_NE(entry.find("@menu:doorMorrowvane"), std::string::npos);
}

}  // namespace
