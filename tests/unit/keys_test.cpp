// The key decoder: terminal sequences in, PC key texts out; timing comes in
// as a parameter, so every case is exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"

namespace {

std::string Ext(uint8_t scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

// Every key the decoder gives for bytes fed at once, once they are old enough.
std::vector<std::string> Decode(std::string_view bytes) {
  KeyDecoder d;
  d.Feed(bytes, 1000);
  std::vector<std::string> keys;
  for (std::string k = d.Next(5000); !k.empty(); k = d.Next(5000)) keys.push_back(k);
  EXPECT_FALSE(d.Pending());
  return keys;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::string key;
};

const KeyCase kKeys[] = {
    {"letter", "a", "a"},
    {"digit", "7", "7"},
    {"cr", "\r", "\r"},
    {"lf", "\n", "\r"},
    {"crlf", "\r\n", "\r"},
    {"del", "\x7f", "\b"},
    {"ctrl-h", "\b", "\b"},
    {"up", "\x1b[A", Ext(scan::kUp)},
    {"down", "\x1b[B", Ext(scan::kDown)},
    {"right", "\x1b[C", Ext(scan::kRight)},
    {"left", "\x1b[D", Ext(scan::kLeft)},
    {"up ss3", "\x1bOA", Ext(72)},
    {"down ss3", "\x1bOB", Ext(80)},
    {"right ss3", "\x1bOC", Ext(77)},
    {"left ss3", "\x1bOD", Ext(75)},
    {"ctrl-up", "\x1b[1;5A", Ext(72)},
    {"home csi", "\x1b[H", Ext(71)},
    {"home 1~", "\x1b[1~", Ext(71)},
    {"home 7~", "\x1b[7~", Ext(71)},
    {"home ss3", "\x1bOH", Ext(71)},
    {"end csi", "\x1b[F", Ext(79)},
    {"end 4~", "\x1b[4~", Ext(79)},
    {"end 8~", "\x1b[8~", Ext(79)},
    {"end ss3", "\x1bOF", Ext(79)},
    {"pgup", "\x1b[5~", Ext(73)},
    {"pgdn", "\x1b[6~", Ext(81)},
    {"ins", "\x1b[2~", Ext(82)},
    {"del key", "\x1b[3~", Ext(83)},
    {"f1 ss3", "\x1bOP", Ext(59)},
    {"f2 ss3", "\x1bOQ", Ext(60)},
    {"f3 ss3", "\x1bOR", Ext(61)},
    {"f4 ss3", "\x1bOS", Ext(62)},
    {"f1 11~", "\x1b[11~", Ext(59)},
    {"f2 12~", "\x1b[12~", Ext(60)},
    {"f3 13~", "\x1b[13~", Ext(61)},
    {"f4 14~", "\x1b[14~", Ext(62)},
    {"f1 linux", "\x1b[[A", Ext(59)},
    {"f3 linux", "\x1b[[C", Ext(61)},
    {"f5 linux", "\x1b[[E", Ext(63)},
    {"f5", "\x1b[15~", Ext(63)},
    {"f6", "\x1b[17~", Ext(64)},
    {"f7", "\x1b[18~", Ext(65)},
    {"f8", "\x1b[19~", Ext(66)},
    {"f9", "\x1b[20~", Ext(67)},
    {"f10", "\x1b[21~", Ext(68)},
    {"alt-x", "\x1bx", Ext(scan::kAltX)},
    {"alt-n", "\x1bn", Ext(scan::kAltN)},
    {"shift-alt-x", "\x1bX", Ext(45)},
    {"alt-a", "\x1b" "a", Ext(30)},
    {"alt-o alone", "\x1bO", Ext(24)},
    {"keypad enter", "\x1bOM", "\r"},
    {"lone esc", "\x1b", "\x1b"},
    {"e acute utf8", "\xc3\xa9", "\x82"},
    {"box utf8", "\xe2\x94\x80", "\xc4"},
};

TEST(KeyDecoder, EachSequenceGivesItsKey) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.bytes), std::vector<std::string>{c.key});
  }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  const std::vector<std::string> x{"x"};
  for (const std::string& bytes : std::vector<std::string>{"\x1b[99~x", "\x1b[Zx", "\x1b[?1;2cx", "\x1bOZx", "\x1b[[Zx",
                            "\x1b" "1x", "\xe2\x82\xacx" /* euro: no CP437 glyph */,
                            "\xc3x" /* broken UTF-8 */, "\xffx"}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(Decode(bytes), x);
  }
  // An endless parameter string is garbage up to and with its final byte.
  EXPECT_EQ(Decode("\x1b[" + std::string(100, '1') + "Ax"), x);
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  EXPECT_EQ(Decode("ab\x1b[A\r\n\x1bx\x7f"),
            (std::vector<std::string>{"a", "b", Ext(72), "\r", Ext(45), "\b"}));
  EXPECT_EQ(Decode("\r\r"), (std::vector<std::string>{"\r", "\r"}));
  EXPECT_EQ(Decode("\n\n"), (std::vector<std::string>{"\r", "\r"}));
  // ESC ESC: the first is a key of its own.
  EXPECT_EQ(Decode("\x1b\x1b[B"), (std::vector<std::string>{"\x1b", Ext(80)}));
  EXPECT_EQ(Decode("\x1b\r"), (std::vector<std::string>{"\x1b", "\r"}));
}

TEST(KeyDecoder, LoneEscWaitsForTheQuietGap) {
  KeyDecoder d;
  d.Feed("\x1b", 100);
  EXPECT_EQ(d.Next(100), "");
  EXPECT_EQ(d.Next(100 + KeyDecoder::kLoneEscMs - 1), "");
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Next(100 + KeyDecoder::kLoneEscMs), "\x1b");
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, SequenceSplitOverReadsIsOneKey) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  EXPECT_EQ(d.Next(10), "");
  d.Feed("[", 20);
  EXPECT_EQ(d.Next(30), "");
  d.Feed("2", 40);
  EXPECT_EQ(d.Next(45), "");
  d.Feed("1~", 60);
  EXPECT_EQ(d.Next(60), Ext(68));
  EXPECT_EQ(d.Next(1000), "");

  d.Feed("\xe2\x94", 2000);
  EXPECT_EQ(d.Next(2000), "");
  d.Feed("\x80", 2010);
  EXPECT_EQ(d.Next(2010), "\xc4");
}

TEST(KeyDecoder, AltLetterComesAtOnceButEscOWaitsForMore) {
  KeyDecoder d;
  d.Feed("\x1bn", 0);
  EXPECT_EQ(d.Next(0), Ext(49));
  d.Feed("\x1bO", 10);
  EXPECT_EQ(d.Next(10), "");
  d.Feed("B", 20);
  EXPECT_EQ(d.Next(20), Ext(80));
}

TEST(KeyDecoder, CrThenLfIsOneEnterOnlyWhenClose) {
  KeyDecoder d;
  d.Feed("\r", 0);
  EXPECT_EQ(d.Next(0), "\r");
  d.Feed("\n", 5);
  EXPECT_EQ(d.Next(5), "");
  EXPECT_FALSE(d.Pending());

  d.Feed("\r", 1000);
  EXPECT_EQ(d.Next(1000), "\r");
  d.Feed("\n", 3000);  // a second Enter pressed later
  EXPECT_EQ(d.Next(3000), "\r");

  d.Feed("\r", 4000);
  EXPECT_EQ(d.Next(4000), "\r");
  d.Feed("a\n", 4001);  // only right behind the CR
  EXPECT_EQ(d.Next(4001), "a");
  EXPECT_EQ(d.Next(4001), "\r");
}

TEST(KeyDecoder, IncompleteSequenceAfterTheGapIsDropped) {
  KeyDecoder d;
  d.Feed("\x1b[1;", 0);
  EXPECT_EQ(d.Next(10), "");
  EXPECT_EQ(d.Next(KeyDecoder::kLoneEscMs), "");
  EXPECT_FALSE(d.Pending());
  d.Feed("q", 100);
  EXPECT_EQ(d.Next(100), "q");
}

}  // namespace
