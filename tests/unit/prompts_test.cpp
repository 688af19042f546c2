// PressEnter, ContinueOrExit, ShowFile, StreamFile and FileMissing, with
// the caller on the line and screen files in the test's own directory.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "door/display/display.h"
#include "door/input.h"
#include "door/prompts.h"
#include "door/session.h"
#include "interactive_testing.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/line.h"

namespace {

using namespace keytest;

class PromptTest : public LineTest {};

std::string Numbered(int n) { return "Line " + std::string(n < 10 ? "0" : "") + std::to_string(n); }

// What the caller receives for lines from..to of a plain file.
std::string SentLines(int from, int to) {
  std::string sent;
  // The zero byte is built with a count because a "\0" literal would be appended as an empty
  // string. Each line comes to 7 + 1 + 2 = 10 bytes, so a page of 21 lines is 210.
  for (int n = from; n <= to; ++n) sent += Numbered(n) + std::string(1, '\0') + "\r\n";
  return sent;
}

TEST_F(PromptTest, PressEnterOnAnsiLeavesRow23EmptyAndTheCursorWhereItWas) {
  DisplayText("Some text", {.fg = 7, .row = 10, .col = 5});
  Send("typed\r");
  PressEnter();
  EXPECT_EQ(session.cursorRow, 10);
  EXPECT_EQ(session.cursorCol, 14);
  std::string received = Received();
  EXPECT_NE(received.find("ENTER"), std::string::npos);
  ScreenModel caller = CallerView(received);
  EXPECT_EQ(caller.RowText(23), Blanks(80));
  EXPECT_EQ(caller.RowText(10), Padded(Blanks(4) + "Some text"));
  EXPECT_EQ(LocalScreen().RowText(23), Blanks(80));
  EXPECT_EQ(received.find("typed"), std::string::npos);  // not echoed
}

TEST_F(PromptTest, PressEnterWithoutAnsi) {
  session.ansi = 0;
  Send("\r");
  PressEnter();
  EXPECT_EQ(Received(), "\r\n" + Blanks(27) + " Press (ENTER) to Continue ");
  EXPECT_EQ(session.suppressNewline, 0);
}

TEST_F(PromptTest, ContinueOrExitTakesOneKey) {
  session.ansi = 0;
  // Two keys are sent so that the test can tell one read from two: "e" becomes the answer with its
  // case kept, and "X" must still be waiting on the line afterwards.
  Send("eX");
  ContinueOrExit();
  EXPECT_EQ(session.answer, "e");
  EXPECT_NE(Received().find(Blanks(20) + "Press (ENTER) to Continue or (E) to Exit\r\n"),
            std::string::npos);
  EXPECT_EQ(SerialReadChar(), 'X');
}

class ShowFileTest : public PromptTest {
 protected:
  void WriteNumbered(const std::string& name, int lines) {
    std::string text;
    for (int n = 1; n <= lines; ++n) text += Numbered(n) + "\r\n";
    WriteFile(name, text);
  }
};

TEST_F(ShowFileTest, FiftyLinesPageAfterTwentyOneUntilE) {
  session.ansi = 0;
  WriteNumbered("screens/long.txt", 50);
  Send("\rE");
  // The name has blanks around it, a backslash and capitals, while the file on disk is
  // screens/long.txt.
  ShowFile("  SCREENS\\LONG.TXT  ", 0, 0);
  std::string received = Received();
  size_t firstPage = SentLines(1, 21).size();
  EXPECT_EQ(received.substr(0, firstPage), SentLines(1, 21));
  // The form feed clears the screen between pages, so what lies between the first page and it is
  // the prompt. Leaving with E sends no second one.
  size_t clear = received.find('\f');
  ASSERT_NE(clear, std::string::npos);
  EXPECT_NE(received.substr(firstPage, clear - firstPage).find("Press (ENTER) to Continue or (E) to Exit"),
            std::string::npos);
  EXPECT_EQ(received.substr(clear + 1, SentLines(22, 42).size()), SentLines(22, 42));
  EXPECT_EQ(received.find(Numbered(43)), std::string::npos);
  EXPECT_EQ(received.find('\f', clear + 1), std::string::npos);
}

TEST_F(ShowFileTest, LastPageIsNotPromptedAway) {
  session.ansi = 0;
  // Exactly one full page with nothing after it. No key is sent, and the exact comparison leaves
  // no room for a prompt.
  WriteNumbered("short.txt", 21);
  ShowFile("short.txt", 0, 0);
  EXPECT_EQ(Received(), SentLines(1, 21));
}

struct OnePieceCase {
  const char* name;
  std::string text;
  bool onePiece;
};

// GoogleTest finds this by argument type and prints the case's name in failures instead of the raw
// bytes of the struct.
void PrintTo(const OnePieceCase& c, std::ostream* os) { *os << c.name; }

class CursorMovingTest : public ShowFileTest, public ::testing::WithParamInterface<OnePieceCase> {};

TEST_P(CursorMovingTest, SentInOnePieceOrLineByLine) {
  session.ansi = 0;
  WriteFile("art.ans", GetParam().text);
  ShowFile("art.ans", 0, 0);
  std::string received = Received();
  if (GetParam().onePiece) {
    std::string joined;
    // A file sent in one piece loses every CR and LF and gets a single zero byte at its end:
    // "one\n\x1b[Cright\n\x1b[0m" arrives as "one\x1b[Cright\x1b[0m\0".
    for (char c : GetParam().text)
      if (c != '\r' && c != '\n') joined += c;
    EXPECT_EQ(received, joined + std::string(1, '\0'));
    EXPECT_EQ(session.cursorRow, 3);
  } else {
    EXPECT_NE(received.find(std::string(1, '\0') + "\r\n"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CursorMovingTest,
    ::testing::Values(
        OnePieceCase{"CursorUp", "\x1b[2;5fHello\r\nthere\r\n\x1b[AWorld\r\n", true},
        OnePieceCase{"LowerCaseSave", "one\r\n\x1b[s\x1b[10;1ftwo\x1b[u\r\nthree", true},
        OnePieceCase{"RightAfterLf", "one\n\x1b[Cright\n\x1b[0m", true},
        // Only the moves without a count are looked for.
        OnePieceCase{"CountedMove", "one\n\x1b[10Cright\n", false},
        OnePieceCase{"ColoursOnly", "\x1b[1;31mred\r\n\x1b[2Jclear\r\n\x1b[5;5Hat\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowFileTest, MissingFileIsReportedWithAPause) {
  session.ansi = 0;
  // The same arguments clear and pause for a file that exists; for a missing one the output is the
  // message alone.
  ShowFile("nothere.ans", 1, 1);
  EXPECT_EQ(Received(), "\r\nFile not found!\a\r\n");
  EXPECT_EQ(ClockSecondsSinceMidnight(), kNoon + 1);  // 36 ticks of 1/18.2 s
}

// Whatever cannot be opened for reading is "not found", by either way of
// showing; a name in another letter case is found.
TEST_F(ShowFileTest, NotFoundExactlyWhereTheFileCannotBeOpened) {
  session.ansi = 0;
  WriteFile("screens/Weap.ans", "Sword\r\n");
  WriteFile("screens/empty.ans", "");
  // A directory and a blank name count as missing, while an empty file counts as found although it
  // has no text to send.
  struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"nothere.ans", false}, {"screens", false},          {"  ", false},
      {"nodir\\weap.ans", false}, {"SCREENS\\WEAP.ANS", true}, {" screens\\empty.ans ", true},
  };
  for (const Case& c : cases) {
    for (int stream = 0; stream <= 1; ++stream) {
      if (stream == 1)
        StreamFile(c.name, 0, 0);
      else
        ShowFile(c.name, 0, 1);
      // Received returns what came since the previous call, so each pass judges its own output
      // only.
      std::string received = Received();
      EXPECT_EQ(received.find("File not found!") == std::string::npos, c.found)
          << c.name << (stream == 1 ? " streamed" : " shown");
      if (c.found && std::string(c.name).find("WEAP") != std::string::npos) {
        EXPECT_NE(received.find("Sword"), std::string::npos) << c.name;
      }
    }
  }
}

// The news is streamed in the same open that refuses a link: a link swapped
// in after the door looked at the name shows nothing of what it points at.
TEST_F(ShowFileTest, StreamingAFileOfTheDoorsOwnNeverFollowsALink) {
  session.ansi = 0;
  WriteFile("outside.txt", "SECRET\r\n");
  WriteFile("news.ans", "Today's news\r\n");
  ASSERT_EQ(symlink("outside.txt", "linked.ans"), 0);
  // A plain open of a FIFO for reading blocks until somebody opens it for writing, which nobody
  // does here, so such an open would hang the test.
  ASSERT_EQ(mkfifo("fifo.ans", 0600), 0);
  StreamFile("linked.ans", 0, 0, Links::kRefuse);
  std::string received = Received();
  EXPECT_EQ(received.find("SECRET"), std::string::npos);
  EXPECT_NE(received.find("File not found!"), std::string::npos);
  StreamFile("fifo.ans", 0, 0, Links::kRefuse);  // never waits on a writer
  EXPECT_NE(Received().find("File not found!"), std::string::npos);
  StreamFile("news.ans", 0, 0, Links::kRefuse);
  EXPECT_EQ(Received(), "Today's news\r\n");
  StreamFile("linked.ans", 0, 0);  // a screen the sysop links in is still shown
  EXPECT_EQ(Received(), "SECRET\r\n");
}

TEST_F(ShowFileTest, ClearsFirstAndPausesAfter) {
  session.ansi = 0;
  WriteNumbered("two.txt", 2);
  Send("\r");
  ShowFile("two.txt", 1, 1);
  // The extra 1 is the form feed in front; the cut leaves out the prompt that follows the two
  // lines.
  EXPECT_EQ(Received().substr(0, 1 + SentLines(1, 2).size()), "\f" + SentLines(1, 2));
  EXPECT_EQ(LocalScreen().RowText(1), Padded(Numbered(1)));
}

class StreamFileTest : public PromptTest {
 protected:
  // Packets keep the block boundaries visible, which a joined stream of bytes would hide.
  void SetUp() override { Start(Wire::Packets); }
  std::string SixHundredBytes() {
    std::string bytes;
    // 256 is not a multiple of 26, so the blocks start with different letters (a, w, s) and a
    // repeated or swapped block cannot compare equal.
    for (int i = 0; i < 600; ++i) bytes += static_cast<char>('a' + i % 26);
    WriteFile("big.ans", bytes);
    return bytes;
  }
};

// Screens come through the screens' memory, the door's own files (the news)
// from the file as they go out: both the same to the caller.
TEST_F(StreamFileTest, SentInBlocksOf256) {
  std::string bytes = SixHundredBytes();
  for (Links links : {Links::kFollow, Links::kRefuse}) {
    EXPECT_FALSE(StreamFile("big.ans", 0, 1, links));
    EXPECT_EQ(NextPacket(), bytes.substr(0, 256));
    EXPECT_EQ(NextPacket(), bytes.substr(256, 256));
    EXPECT_EQ(NextPacket(), bytes.substr(512));
    EXPECT_EQ(NextPacket(), "");
    EXPECT_EQ(LocalScreen().windowBottom, 23);
  }
}

TEST_F(StreamFileTest, BlankStopsItOnlyWhenInterruptible) {
  std::string bytes = SixHundredBytes();
  for (Links links : {Links::kFollow, Links::kRefuse}) {
    Send(" ");
    EXPECT_FALSE(StreamFile("big.ans", 0, 0, links));
    std::string all;
    for (std::string p; !(p = NextPacket()).empty();) all += p;
    EXPECT_EQ(all, bytes);

    EXPECT_TRUE(StreamFile("big.ans", 0, 1, links));
    EXPECT_EQ(NextPacket(), "");

    Send("k");
    QueueLocalKey("x");
    EXPECT_TRUE(StreamFile("big.ans", 0, 1, links));
    EXPECT_EQ(NextPacket(), "");
    EXPECT_FALSE(LocalKeyReady());
  }
}

// The news goes out as it is read: what was sent before a read fails has
// reached the caller, and nothing appended after the open is sent.
TEST_F(StreamFileTest, TheDoorsOwnFileIsReadAsItGoesOut) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += static_cast<char>('a' + i % 26);
  WriteFile("news.ans", bytes);
  FilesFailAfter(3, EIO);  // the open, the first chunk, then the second chunk
  EXPECT_EQ(harness::DoorErrorNumber([] { StreamFile("news.ans", 0, 0, Links::kRefuse); }), 57);
  FilesFailAfter(0, 0);
  std::string sent;
  for (std::string p; !(p = NextPacket()).empty();) sent += p;
  EXPECT_EQ(sent, bytes.substr(0, 8192));
}

TEST_F(PromptTest, FileMissing) {
  WriteFile("screens/weap.ans", "x");
  // The result is -1 for missing and 0 for present, so a nonzero value means there is no such
  // file. An empty name counts as missing.
  EXPECT_EQ(FileMissing(""), -1);
  EXPECT_EQ(FileMissing("nothere.ans"), -1);
  EXPECT_EQ(FileMissing("screens\\weap.ans"), 0);
  EXPECT_EQ(FileMissing("SCREENS\\WEAP.ANS"), 0);
}

}  // namespace
