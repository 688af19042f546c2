// InputField: the caller's line and the local keyboard edited into
// `answer`, with echo, backspace and word wrap, over the door's one wait
// (wait.h), which runs the limits, the status line and the sysop's keys
// between keys.
#include "door/input.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "door/display/display.h"
#include "door/session.h"
#include "door/wait.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"

namespace {

constexpr int kLastColumn = 80;
constexpr size_t kMaxWrappedLines = 20;
// A field without maxLen still ends somewhere: the wrapped lines and the one
// being typed. Beyond it a character only rings the bell.
constexpr size_t kUnlimitedFieldChars = (kMaxWrappedLines + 1) * kLastColumn;

// What one InputField call is editing.
struct Field {
  const InputOptions& options;
  int startCol;
  std::vector<std::string> wrapped;
};

size_t TypedLength(const Field& f) {
  size_t n = session.answer.size();
  for (const std::string& l : f.wrapped) n += l.size();
  return n;
}

bool FieldFull(const Field& f) {
  size_t typed = TypedLength(f);
  if (f.options.maxLen > 0) return typed >= static_cast<size_t>(f.options.maxLen);
  return typed >= kUnlimitedFieldChars;
}

void EchoText(const Field& f, const std::string& text, int row, int col, int newline) {
  DisplayText(text, {.fg = f.options.echoFg, .bg = f.options.echoBg, .row = row, .col = col, .newline = newline});
}

void ShowLocalCursorAtEngine() {
  if (IsOn(session.localDisplay)) LocalLocate(session.cursorRow, session.cursorCol);
}

void Backspace(Field& f) {
  std::string& answer = session.answer;
  if (!answer.empty()) {
    // Without echo nothing of the answer is on the screen to rub out.
    if (f.options.echo) {
      int row = session.cursorRow, col = session.cursorCol;
      if (col > 1) {
        --col;
      } else if (row > 1) {
        --row;
        col = kLastColumn;
      }
      if (IsOn(session.localDisplay)) LocalPutCell(row, col, ' ', 0x07);
      session.cursorRow = static_cast<int16_t>(row);
      session.cursorCol = static_cast<int16_t>(col);
      if (!LocalSession()) SerialSend("\b \b");
    }
    answer.pop_back();
    ShowLocalCursorAtEngine();
  }
  if (answer.empty() && !f.wrapped.empty()) {
    answer = f.wrapped.back();
    f.wrapped.pop_back();
    int base = f.wrapped.empty() ? f.startCol : 1;
    session.cursorCol = static_cast<int16_t>(std::min<size_t>(base + answer.size(), kLastColumn));
    session.cursorRow = static_cast<int16_t>(std::max(1, session.cursorRow - 1));
    DisplayText("", {.fg = 15, .row = session.cursorRow, .col = session.cursorCol});
  }
}

// At column 80 the last word moves to a new line; without a blank (or with
// the wrapped lines all used) the cursor stays at column 80.
void WrapLastWord(Field& f) {
  std::string& answer = session.answer;
  size_t k = answer.rfind(' ');
  if (k == std::string::npos || f.wrapped.size() >= kMaxWrappedLines) return;
  std::string carried = answer.substr(k + 1);
  f.wrapped.push_back(answer.substr(0, k + 1));
  int col = std::max<int>(1, session.cursorCol - static_cast<int>(carried.size()));
  session.cursorCol = static_cast<int16_t>(col);
  EchoText(f, std::string(carried.size(), ' '), session.cursorRow, session.cursorCol, 1);
  EchoText(f, carried, session.cursorRow, session.cursorCol, 0);
  answer = carried;
}

enum class Step { Continue, Done };

Step TypedChar(Field& f, char c) {
  if (FieldFull(f)) {
    DisplayText("", {.fg = 15, .beep = 1});
    return Step::Continue;
  }
  if (f.options.echo) {
    EchoText(f, std::string(1, c), 0, 0, 0);
    session.answer.push_back(c);
    if (session.cursorCol >= kLastColumn) WrapLastWord(f);
  } else {
    session.answer.push_back(c);
  }
  const int maxLen = f.options.maxLen;
  if (maxLen > 0 && f.options.autoEnter && TypedLength(f) >= static_cast<size_t>(maxLen))
    return Step::Done;
  return Step::Continue;
}

Step EditingStep(Field& f, int c) {
  if (c == chars::kBackspace) {
    Backspace(f);
    return Step::Continue;
  }
  if (c == chars::kCr) return Step::Done;
  if (c >= 32 && c <= 127) return TypedChar(f, static_cast<char>(c));
  return Step::Continue;
}

// One key of the wait as the editing steps see it: 0 for none of theirs.
int EditingChar(const WaitKey& key) {
  return key.text.size() == 1 ? static_cast<unsigned char>(key.text[0]) : 0;
}

}  // namespace

std::string InputField(const InputOptions& options) {
  LocalShowCursor(true);
  session.answer.clear();
  int64_t timeoutMs = std::llabs(static_cast<int64_t>(options.timeout)) * 1000;
  int64_t deadlineMs = options.timeout != 0 ? ClockMillis() + timeoutMs + 1 : -1;
  DisplayText(options.prompt, {.fg = options.promptFg, .bg = options.promptBg, .row = options.promptRow, .col = options.promptCol, .colourCodes = 1});
  // Taken after the prompt: a line taken back by backspace ends where it was typed.
  Field f{options, session.cursorCol, {}};

  const WaitEnd end =
      Wait({.from = KeySource::Both, .deadlineMs = deadlineMs, .sysopKeys = true},
           [&f](const WaitKey& key) {
             return EditingStep(f, EditingChar(key)) == Step::Done ? WaitStep::Done
                                                                   : WaitStep::Continue;
           });
  if (end == WaitEnd::SysopEndedField) {
    session.answer = std::string(1, chars::kEsc);
    return session.answer;
  }
  if (end == WaitEnd::Deadline) {
    session.answer = "-1";
    return session.answer;
  }

  if (session.suppressNewline == 1)
    session.suppressNewline = 0;
  else
    NewLines(1);
  std::string whole;
  for (const std::string& l : f.wrapped) whole += l;
  session.answer = whole + session.answer;
  return session.answer;
}

void PollRemote() { session.answer = TakeCallerSideKey(); }

void PurgeInput(int mode) {
  if (mode != 2) SerialPurgeInput();
  if (mode != 1) FlushKeyboard();
}

void FlushKeyboard() {
  while (!ReadLocalKey().empty()) {
  }
}

int KeyCode(const std::string& key) {
  int lo = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  int hi = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  return lo + hi * 256;
}
