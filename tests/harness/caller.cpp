// The scripted caller's prompts and answers.
#include "harness/caller.h"

#include <chrono>
#include <thread>

namespace harness {
namespace {
const std::string kMenu = "Your selection: ";
const std::string kCrier = "Yesterday's News: ";
}  // namespace

const std::vector<std::string>& LondonServices() {
  static const std::vector<std::string> services = {"weapons", "items", "crier", "inn",
                                                    "kellies", "bar", "fight"};
  return services;
}

void ScriptedCaller::MaybeHangUp() {
  if (steps_ != hangUpAt_) return;
  hangUpAt_ = -1;
  // A hang-up before the door's first byte may fall before the program runs
  // at all, where no program can catch it: the call begins with that byte.
  door_.ReadUntilAny({"Testing your terminal"}, 0, timeoutMs_);
  door_.ReadUntilAny({"\x01\x02\x03"}, door_.output().size(), hangUpDelayMs_);
  door_.HangUp();
}

int ScriptedCaller::Await(const std::vector<std::string>& prompts) {
  MaybeHangUp();
  int found = door_.ReadUntilAny(prompts, mark_, timeoutMs_);
  if (found < 0) {
    failure_ = "no \"" + prompts.front() + "\" after " + std::to_string(steps_) + " steps";
    return -1;
  }
  return found;
}

void ScriptedCaller::Type(const std::string& keys) {
  // A "press a key" wait drops what was typed before it began; the prompt
  // comes just before the wait, so give the door a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  mark_ = door_.output().size();
  door_.Send(keys);
  ++steps_;
  MaybeHangUp();
}

bool ScriptedCaller::Answer(const std::string& prompt, const std::string& keys) {
  if (Await({prompt}) < 0) return false;
  Type(keys);
  return true;
}

bool ScriptedCaller::ToLondon() {
  if (!Answer("RipTerm? (y/N): ", "n") || !Answer("to continue... ", "\r")) return false;
  int found = Await({"(Y or N): ", kMenu});
  if (found < 0) return false;
  if (found == 1) return true;
  Type("y");
  return Answer("TOO long... ", "n") && Answer("to Continue", "\r") && Await({kMenu}) == 0;
}

bool ScriptedCaller::Service(const std::string& what, const std::string& words) {
  if (what == "crier")
    return Answer(kMenu, "H") && Answer(kCrier, "H") && Answer("to Continue", "\r") && Answer(kCrier, "M") &&
           Answer("> ", words + "\r") && Answer("> ", "\r") && Answer(kCrier, "X") &&
           Await({kMenu}) == 0;
  if (what == "inn")
    return Answer(kMenu, "T") && Answer("for a rest? ", "Y") && Answer(" to continue.", "\r") &&
           Await({kMenu}) == 0;
  if (what == "kellies")
    return Answer(kMenu, "K") && Answer(kMenu, "B") && Answer(kMenu, "O") &&
           Answer("Press a key...", "x") && Gains() && Await({kMenu}) == 0;
  if (what == "bar")
    return Answer(kMenu, "B") && Answer("to Continue", "\r") && Await({kMenu}) == 0;
  if (what == "weapons") {
    // The cheapest weapon; a refusal (too dear, already owned) waits for a key.
    if (!Answer(kMenu, "W") || !Answer("to Continue", "\r") ||
        !Answer("Your choice or Q to quit: ", "1\r"))
      return false;
    return React({{"Agreed? (y/N): ", "y"}, {"in lack for that", "x"}, {"already using", "x"}},
                 {kMenu}) == 0;
  }
  if (what == "items")
    return Answer(kMenu, "I") && Answer("Your choice or Q to quit: ", "Q\r") && Await({kMenu}) == 0;
  if (what == "fight") {
    if (!Answer(kMenu, "F")) return false;
    int end = React({{"Press ENTER to continue...", "\r"},
                     {">ttack", "A"},
                     {"Press a key...", "x"},
                     {"You passed a level!!", "\r"},
                     {"to proceed...", "\r"},
                     {"to Continue", "\r"}},
                    {kMenu, "reloads."});
    ended_ = end == 1;
    return end >= 0;
  }
  failure_ = "no service " + what;
  return false;
}

int ScriptedCaller::React(const std::vector<std::pair<std::string, std::string>>& answers,
                          const std::vector<std::string>& ends, int maxSteps) {
  std::vector<std::string> prompts = ends;
  for (const auto& a : answers) prompts.push_back(a.first);
  for (int step = 0; step <= maxSteps; ++step) {
    int found = Await(prompts);
    if (found < 0) return -1;
    if (found < static_cast<int>(ends.size())) return found;
    Type(answers[static_cast<size_t>(found) - ends.size()].second);
  }
  failure_ = "no end after " + std::to_string(maxSteps) + " answers";
  return -1;
}

bool ScriptedCaller::Gains() {
  int found = Await({"You passed a level!!", "to proceed..."});
  if (found < 0) return false;
  Type("\r");
  return found == 1 || Answer("to proceed...", "\r");
}

bool ScriptedCaller::Quit() { return Answer(kMenu, "Q") && Await({"reloads."}) == 0; }

bool ScriptedCaller::Round(const std::string& words) {
  for (const std::string& s : LondonServices()) {
    if (!Service(s, words)) return false;
    if (ended_) return true;
  }
  return Quit();
}

std::string PlayerFileProblem(const std::string& bytes) {
  constexpr size_t kRecord = 128, kRecords = 21, kMaxText = kRecord - 2;
  if (bytes.size() != kRecord * kRecords)
    return "size " + std::to_string(bytes.size()) + " instead of " +
           std::to_string(kRecord * kRecords);
  for (size_t r = 1; r <= kRecords; ++r) {
    std::string record = bytes.substr((r - 1) * kRecord, kRecord);
    size_t word = static_cast<unsigned char>(record[0]) |
                  static_cast<size_t>(static_cast<unsigned char>(record[1])) << 8;
    const bool text = r == 1 || r == 2 || r == 9 || r == 10;
    const bool either = r >= 12 && r <= 14;  // a new player's "0", later a number
    size_t valueEnd = 2;
    if (text || (either && word <= kMaxText)) {
      if (word > kMaxText) return "record " + std::to_string(r) + ": text length " +
                                  std::to_string(word);
      valueEnd = 2 + word;
      for (size_t i = 2; i < valueEnd; ++i)
        if (text && static_cast<unsigned char>(record[i]) < 32)
          return "record " + std::to_string(r) + ": control character in its text";
    }
    for (size_t i = valueEnd; i < kRecord; ++i)
      if (record[i] != '\0')
        return "record " + std::to_string(r) + ": byte " + std::to_string(i) +
               " after its value is not zero";
  }
  std::string area = bytes.substr(kRecord + 2, static_cast<unsigned char>(bytes[kRecord]));
  if (area.size() != 1 || area[0] < '1' || area[0] > '5') return "area \"" + area + "\"";
  return "";
}

std::string NewsFileProblem(const std::string& text, bool (*allowed)(const std::string& line)) {
  if (!text.empty() && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") != 0)
    return "the file does not end in CR LF";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return text.substr(start);
    std::string line = text.substr(start, end - start);
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos ||
        !allowed(line))
      return line.empty() ? "(an empty line)" : line;
    start = end + 2;
  }
  return "";
}

}  // namespace harness
