// The ready-made pauses (PressEnter, ContinueOrExit) and the two ways of
// showing a screen file: ShowFile line by line with paging (or in one piece
// when the file moves the cursor about), StreamFile in 256-byte blocks.
#include "door/prompts.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "door/display/display.h"
#include "door/dostime.h"
#include "door/input.h"
#include "door/session.h"
#include "door/status.h"
#include "dropfile/dropfile.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/text.h"

namespace {

constexpr int kPromptRow = 23;
constexpr int kLinesPerPage = 21;
constexpr int64_t kStreamBlock = 256;
// A cursor-moving file is sent as one text held in memory; a larger file is
// shown line by line instead.
constexpr int64_t kMaxOnePieceBytes = 1 << 20;


// A screen file read once. opened is false exactly where CanOpenFile is;
// a read that fails after the open is kept for Bytes(), so that it is
// raised where the file is used, after the screen was prepared for it.
struct ScreenFile {
  bool opened = false;
  std::string path;  // on the host, for error texts
  std::string bytes;
  std::exception_ptr readError;

  explicit ScreenFile(const std::string& name, Links links = Links::kFollow) {
    try {
      // The screens' memory looks at a file through its name: only a file
      // that may be a link is read that way.
      opened = links == Links::kFollow ? ReadKnownFileIfOpenable(name, bytes, &path)
                                       : ReadFileIfOpenable(name, bytes, &path, links);
    } catch (const DoorError&) {
      opened = true;
      readError = std::current_exception();
    }
  }
  const std::string& Bytes() const {
    if (readError) std::rethrow_exception(readError);
    return bytes;
  }
};

void FileNotFound() {
  NewLines(1);
  DisplayText("File not found!", {.fg = 12, .beep = 1, .newline = 1, .centre = 1});
  DelaySeconds(2);
}

// Cursor up, down, right, left and save-cursor, in either letter case.
bool MovesCursor(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    for (size_t at = line.find('\x1b'); at != std::string::npos; at = line.find('\x1b', at + 1)) {
      if (at + 2 >= line.size() || line[at + 1] != '[') continue;
      const char c = AsciiUpper(line[at + 2]);
      if (c == 'A' || c == 'B' || c == 'C' || c == 'D' || c == 'S') return true;
    }
  }
  return false;
}

void SendInOnePiece(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  if (IsOn(session.localDisplay)) {
    LocalWrite(text);
    LocalNewLine();
  }
  if (!LocalSession()) SerialSend(text + std::string(1, '\0'));
  session.cursorRow = static_cast<int16_t>(std::clamp<size_t>(lines.size(), 1, kPromptRow));
}

void SendLineByLine(const std::vector<std::string>& lines) {
  int count = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    ServiceCarrierEvent();
    if (IsOn(session.localDisplay)) {
      LocalSetColor(15, 0);
      LocalWrite(lines[i]);
      LocalNewLine();
    }
    if (!LocalSession()) SerialSend(lines[i] + std::string(1, '\0') + chars::kLineBreak);
    session.cursorRow = static_cast<int16_t>(session.cursorRow + 1);
    session.cursorCol = 1;
    ++count;
    // The last page is not cleared away before the caller has seen it.
    if (count > kLinesPerPage && i + 1 < lines.size()) {
      ContinueOrExit();
      if (Upper(session.answer) == "E") return;
      count = 1;
      ClearScreen(0);
    }
  }
}

// In a remote session the caller's Q, X or blank stops the stream; so does
// any local key, in any session.
bool StreamInterrupted() {
  if (!LocalSession()) {
    int c = SerialReadChar();
    if (c == 'Q' || c == 'q' || c == 'X' || c == 'x' || c == ' ') return true;
  }
  if (LocalKeyReady()) {
    ReadLocalKey();
    return true;
  }
  return false;
}

}  // namespace

void PressEnter() {
  if (session.cursorRow == kPromptRow) NewLines(1);
  int16_t row = session.cursorRow, col = session.cursorCol;
  if (IsOn(session.ansi)) {
    ClrEol(kPromptRow, 1, 0);
    DisplayText(" Press (%}ENTER}) to Continue ", {.fg = 12, .row = kPromptRow, .col = 1, .centre = 1, .colourCodes = 1});
  } else {
    if (session.cursorRow < kPromptRow) NewLines(1);
    DisplayText(std::string(27, ' ') + " Press (ENTER) to Continue ", {.fg = 15});
  }
  session.suppressNewline = 1;
  InputField({.maxLen = 80, .promptFg = 11, .echo = false});
  if (IsOn(session.ansi)) {
    ClrEol(kPromptRow, 1, 0);
    session.cursorRow = row;
    session.cursorCol = col;
  }
}

void ContinueOrExit() {
  if (session.cursorRow == kPromptRow)
    NewLines(1);
  else
    ClrEol(kPromptRow, 1, 0);
  int16_t row = session.cursorRow, col = session.cursorCol;
  if (IsOn(session.ansi)) {
    DisplayText(" Press (%}ENTER}) to Continue or (%}E}) to Exit ", {.fg = 12, .row = kPromptRow, .col = 1, .centre = 1, .colourCodes = 1});
  } else {
    if (session.cursorRow < kPromptRow) NewLines(1);
    DisplayText(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", {.fg = 15, .newline = 1});
  }
  session.suppressNewline = 1;
  InputField({.maxLen = 1, .echoFg = 10, .autoEnter = true, .promptFg = 11, .echo = false});
  if (IsOn(session.ansi)) {
    ClrEol(kPromptRow, 1, 0);
    session.cursorRow = row;
    session.cursorCol = col;
  }
}

void ShowFile(const std::string& fileName, int pauseAfter, int mode) {
  ScreenFile screen(Trim(fileName));
  if (!screen.opened) {
    FileNotFound();
    return;
  }
  if (mode == 1)
    ClearScreen(0);
  else
    DisplayText("", {.fg = 15, .row = 1, .col = 1});

  const std::string& bytes = screen.Bytes();
  TextFile file = SplitTextLines(bytes, screen.path);
  if (static_cast<int64_t>(bytes.size()) <= kMaxOnePieceBytes && MovesCursor(file.lines))
    SendInOnePiece(file.lines);
  else
    SendLineByLine(file.lines);
  if (pauseAfter == 1) PressEnter();
}

namespace {
void SendBlock(std::string_view block) {
  if (IsOn(session.localDisplay)) LocalWrite(block);
  if (!LocalSession()) {
    SerialSend(block);
    SerialFlush();  // a block at a time, so a key can stop the file where it is
  }
}
}  // namespace

bool StreamFile(const std::string& fileName, int afterMode, int interruptible, Links links) {
  bool stopped = false;
  if (links == Links::kFollow) {
    ScreenFile screen(Trim(fileName), links);
    if (!screen.opened) {
      FileNotFound();
      return false;
    }
    LocalSetWindow(1, 25);
    const std::string& bytes = screen.Bytes();
    int64_t size = static_cast<int64_t>(bytes.size());
    for (int64_t pos = 0; pos <= size;) {
      if (interruptible == 1 && StreamInterrupted()) {
        stopped = true;
        break;
      }
      ServiceCarrierEvent();
      bool last = pos + kStreamBlock >= size;
      SendBlock(std::string_view(bytes.data() + pos,
                                 static_cast<size_t>(last ? size - pos : kStreamBlock)));
      if (last) break;
      pos += kStreamBlock;
    }
  } else {
    // The door's own files (the paper) grow without bound: read as they go out.
    FileBlocks file(Trim(fileName), links);
    if (!file.opened()) {
      FileNotFound();
      return false;
    }
    LocalSetWindow(1, 25);
    for (;;) {
      if (interruptible == 1 && StreamInterrupted()) {
        stopped = true;
        break;
      }
      ServiceCarrierEvent();
      SendBlock(file.Next(static_cast<size_t>(kStreamBlock)));
      if (file.AtEnd()) break;
    }
  }
  LocalSetWindow(1, kPromptRow);
  if (afterMode == 1) PressEnter();
  return stopped;
}

int FileMissing(const std::string& fileName) {
  if (fileName.empty()) return -1;
  return PathExists(fileName) ? 0 : -1;
}
