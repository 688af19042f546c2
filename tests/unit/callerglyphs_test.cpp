// How the caller's terminal shows code page 437: the conversions the line
// applies, the probe's report read back, and the probe against terminals
// that answer the cursor request by what they display.
#include "door/startup.h"
#include "platform/callerglyphs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "game/mapwalk.h"
#include "game_testing.h"
#include "harness/terminal.h"
#include "platform/screen.h"

namespace {
using harness::TerminalKind;

const std::string kEsc = "\x1b";
// A walk's marker as the walk draws it, then the castle's arrows and exit,
// a wall and a block.
const std::string kMarkerCell = kEsc + "[16;4f" + kEsc + "[1;37;40m\x01" + kEsc + "[0m";
const std::string kGameBytes = kMarkerCell + "\x18\x19\x10\xb0\xdb";

struct ConversionCase {
  const char* name;
  CallerGlyphs glyphs;
  std::string in, out;
};
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, SendsExactly) {
  EXPECT_EQ(ConvertForCaller(GetParam().in, GetParam().glyphs), GetParam().out);
}

const std::string kControls("\r\n\b\t\a\0", 6);
const std::string kSequences = kEsc + "[2J" + kEsc + "[16;4f" + kEsc + "[1;37;40m" + kEsc + "[K" +
                               kEsc + "[s" + kEsc + "[u" + kEsc + "[!" + kEsc + "[6n";

INSTANTIATE_TEST_SUITE_P(
    CallerGlyphs, Conversion,
    ::testing::Values(
        ConversionCase{"Cp437KeepsEveryByte", CallerGlyphs::Cp437, kGameBytes + "\x02\x7f", kGameBytes + "\x02\x7f"},
        ConversionCase{"StandInsForTheMapGlyphs", CallerGlyphs::StandIns, kGameBytes,
                       kEsc + "[16;4f" + kEsc + "[1;37;40m@" + kEsc + "[0m^v>\xb0\xdb"},
        // Only the glyphs of the table: the board converts the high half.
        ConversionCase{"StandInsLeaveTheRest", CallerGlyphs::StandIns, "\x02\x1f\x7f\x80\xff" + kControls,
                       "\x02\x1f\x7f\x80\xff" + kControls},
        ConversionCase{"Utf8ForTheMapGlyphs", CallerGlyphs::Utf8, kGameBytes,
                       kEsc + "[16;4f" + kEsc + "[1;37;40m\xe2\x98\xba" + kEsc +
                           "[0m\xe2\x86\x91\xe2\x86\x93\xe2\x96\xba\xe2\x96\x91\xe2\x96\x88"},
        ConversionCase{"Utf8ForTheHouseAndAccents", CallerGlyphs::Utf8, "\x7f\x84\xe0", "\xe2\x8c\x82\xc3\xa4\xce\xb1"},
        ConversionCase{"Utf8LeavesControls", CallerGlyphs::Utf8, kControls, kControls},
        ConversionCase{"StandInsLeaveSequences", CallerGlyphs::StandIns, kSequences, kSequences},
        ConversionCase{"Utf8LeavesSequences", CallerGlyphs::Utf8, kSequences, kSequences}),
    [](const auto& info) { return info.param.name; });

// Every glyph a terminal shows, against an independent table (iconv's
// IBM437 and the harness's low glyphs).
TEST(CallerGlyphs, Utf8IsCodePage437AsATerminalShowsIt) {
  std::string glyphs;
  for (int b = 1; b < 256; ++b)
    if (std::string("\a\b\t\n\r\x1b").find(static_cast<char>(b)) == std::string::npos) glyphs += static_cast<char>(b);
  EXPECT_EQ(ConvertForCaller(glyphs, CallerGlyphs::Utf8), harness::Cp437ForTerminal(glyphs));
}

// The bytes below 32 that the shipped screens and the walk draw as glyphs
// each have a stand-in, printable and not mistaken for another.
TEST(CallerGlyphs, EveryLowGlyphDrawnHasAPrintableStandIn) {
  std::set<uint8_t> drawn = {walk::kMarker, walk::kExit, walk::kUp, walk::kDown};
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(std::string(MORROWVANE_SOURCE_DIR) + "/data/screens")) {
    const std::string bytes = harness::ReadBytes(entry.path().string());
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {  // past the sequence
        for (i += 2; i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3f; ++i) {
        }
        continue;
      }
      if (b < 0x20 && std::string("\a\b\t\n\r\x1a").find(static_cast<char>(b)) == std::string::npos)
        drawn.insert(b);
    }
  }
  std::set<uint8_t> covered;
  std::set<char> shown;
  for (const GlyphStandIn& s : kGlyphStandIns) {
    covered.insert(s.glyph);
    EXPECT_TRUE(s.shown > 0x20 && s.shown < 0x7f) << int(s.glyph);
    EXPECT_TRUE(shown.insert(s.shown).second) << s.shown;
  }
  EXPECT_EQ(drawn, covered);
}

TEST(CallerGlyphs, ProbeIsTheGlyphsTheRequestAndBlanksOverThem) {
  EXPECT_EQ(GlyphProbe(), "\r\x01\xc3\xa4\xc3\xa4\xc3\xa4" + kEsc + "[6n\r" + std::string(11, ' ') + "\r");
}

struct ReportCase {
  std::string reply;
  CallerGlyphs glyphs;
  bool started, ended;
};

TEST(CallerGlyphs, ReportsColumnSaysHowTheProbeShowed) {
  const ReportCase cases[] = {
      {kEsc + "[3;8R", CallerGlyphs::Cp437, true, true},     // smiley and six CP437 glyphs
      {kEsc + "[3;7R", CallerGlyphs::StandIns, true, true},  // no smiley, six glyphs: a converting board
      {kEsc + "[3;9R", CallerGlyphs::StandIns, true, true},  // "^A" and six glyphs
      {kEsc + "[3;4R", CallerGlyphs::Utf8, true, true},      // "äää" decoded, byte 1 nothing
      {kEsc + "[3;5R", CallerGlyphs::Utf8, true, true},      // ... byte 1 drawn
      {kEsc + "[3;6R", CallerGlyphs::Utf8, true, true},      // ... byte 1 as "^A"
      {kEsc + "[1;1R", CallerGlyphs::Cp437, true, true},     // not about the probe's row
      {kEsc + "[3;3R", CallerGlyphs::Cp437, true, true},
      {kEsc + "[3;10R", CallerGlyphs::Cp437, true, true},
      {"xy" + kEsc + "[12;4R", CallerGlyphs::Utf8, true, true},  // typed keys before it
      {kEsc + "[3;R", CallerGlyphs::Cp437, true, true},
      {kEsc + "[;4R", CallerGlyphs::Cp437, true, true},
      {kEsc + "[4R", CallerGlyphs::Cp437, true, true},
      {kEsc + "[3;1000R", CallerGlyphs::Cp437, true, true},
      {kEsc + "[3;4", CallerGlyphs::Cp437, true, false},  // cut short
      {"[" + std::string(40, '1') + ";4R", CallerGlyphs::Cp437, true, false},
      {"no report", CallerGlyphs::Cp437, false, false},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.reply));
    ProbeReport report;
    for (char ch : c.reply) report.Take(ch);
    EXPECT_EQ(report.Glyphs(), c.glyphs);
    EXPECT_EQ(report.started(), c.started);
    EXPECT_EQ(report.ended(), c.ended);
  }
}

// The caller's end of the line: keeps what arrives and, unless silent,
// answers each cursor request by where its own screen has the cursor.
class ModelledTerminal {
 public:
  ModelledTerminal(int fd, std::optional<TerminalKind> kind) : fd_(fd), kind_(kind), thread_([this] { Run(); }) {}
  ~ModelledTerminal() { Finish(); }
  std::string Finish() {
    if (thread_.joinable()) {
      done_ = true;
      thread_.join();
    }
    return received_;
  }

 private:
  void Run() {
    const std::string request = kEsc + "[6n";
    size_t scan = 0;
    while (!done_ || gametest::ReadSome(fd_, received_, 0)) {
      gametest::ReadSome(fd_, received_, 20);
      for (size_t at; (at = received_.find(request, scan)) != std::string::npos;) {
        scan = at + request.size();
        if (!kind_) continue;
        const std::string report = harness::CursorReportAfter(*kind_, received_.substr(0, scan));
        if (write(fd_, report.data(), report.size()) < 0) return;
      }
    }
  }
  int fd_;
  std::optional<TerminalKind> kind_;
  std::string received_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct ProbeCase {
  const char* name;
  std::optional<TerminalKind> kind;  // none: a silent terminal
  CallerGlyphs glyphs;
  std::string gameBytesSent;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class ProbeAgainst : public gametest::GameTest, public ::testing::WithParamInterface<ProbeCase> {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ConnectCaller();
    // A silent terminal's two waits pass in a moment of real time.
    if (!GetParam().kind) ClockSetTest(ClockNow(), 50);
    session.ansi = 0;
  }
  void TearDown() override {
    SetCallerGlyphs(CallerGlyphs::Cp437);
    GameTest::TearDown();
  }
};

TEST_P(ProbeAgainst, ChoosesWhatTheCallerIsSent) {
  const ProbeCase& c = GetParam();
  ModelledTerminal terminal(callerFd_, c.kind);
  DetectAnsi();
  SerialSend(kGameBytes);
  SerialFlush();
  const std::string got = terminal.Finish();

  EXPECT_EQ(CallerGlyphsInUse(), c.glyphs);
  EXPECT_EQ(session.ansi, c.kind ? -1 : 0);
  const std::string probe = GlyphProbe();
  const std::string probes = c.kind ? probe : probe + probe;  // a silent terminal is asked twice
  ASSERT_EQ(got.substr(0, probes.size()), probes);
  EXPECT_EQ(got.substr(probes.size()), c.gameBytesSent);

  // The probe leaves the caller's screen as it found it.
  harness::CallerScreen screen;
  harness::FeedAs(screen, c.kind.value_or(TerminalKind::Cp437), probes);
  EXPECT_EQ(screen.Row(1), "") << screen.Dump();
  EXPECT_EQ(screen.cursorCol(), 1);
  // What the walks read back is the game's own byte.
  EXPECT_EQ(CallerScreen().at(16, 4).ch, walk::kMarker);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProbeAgainst,
    ::testing::Values(
        ProbeCase{"Cp437Terminal", TerminalKind::Cp437, CallerGlyphs::Cp437, kGameBytes},
        ProbeCase{"BehindAConvertingBoard", TerminalKind::BoardToUtf8, CallerGlyphs::StandIns,
                  ConvertForCaller(kGameBytes, CallerGlyphs::StandIns)},
        ProbeCase{"Utf8Terminal", TerminalKind::Utf8, CallerGlyphs::Utf8,
                  ConvertForCaller(kGameBytes, CallerGlyphs::Utf8)},
        ProbeCase{"SilentTerminal", std::nullopt, CallerGlyphs::Cp437, kGameBytes}),
    [](const auto& info) { return info.param.name; });
}  // namespace
