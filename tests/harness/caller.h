// A scripted caller for long and crowded runs: answers prompts as they come
// (each looked for only in what arrived after the last answer), walks a new
// or returning player to London and plays London's services. Every step has
// a deadline and reports failure instead of hanging.
#pragma once

#include <string>
#include <vector>

#include "harness/harness.h"

namespace harness {

class ScriptedCaller {
 public:
  explicit ScriptedCaller(DoorRun& door, int stepTimeoutMs = 60000)
      : door_(door), timeoutMs_(stepTimeoutMs) {}

  // Waits for prompt, then types keys. False when the prompt did not come.
  bool Answer(const std::string& prompt, const std::string& keys);
  // Waits for one of prompts; its index, or -1.
  int Await(const std::vector<std::string>& prompts);
  void Type(const std::string& keys);

  // From the start of the call to London's menu, whether the player file
  // exists already or not (a caller sharing it may have made it meanwhile).
  bool ToLondon();
  // One of London's services, from London's menu back to it; `what` is
  // one of LondonServices(). `words` is the crier's announcement. A fight
  // may end the call (the player died): ended() tells.
  bool Service(const std::string& what, const std::string& words = "");
  // Every service in turn, then "Q" and the goodbye (unless a fight ended
  // the call first).
  bool Round(const std::string& words);
  // Answers whichever of `answers` (prompt, keys) comes first until one of
  // `ends` comes; the index of that end, -1 when nothing came in time or
  // after maxSteps answers.
  int React(const std::vector<std::pair<std::string, std::string>>& answers,
            const std::vector<std::string>& ends, int maxSteps = 200);
  bool ended() const { return ended_; }
  bool Quit();
  // After a gain: the level-up's key if there is one, then "Hit ENTER".
  bool Gains();

  // Closes the line delayMs after the n-th answer (0: before the first):
  // the caller drops carrier there, and every later step fails.
  void HangUpAfter(int answers, int delayMs) {
    hangUpAt_ = answers;
    hangUpDelayMs_ = delayMs;
  }

  // Steps answered so far, and what the last failing step waited for.
  int steps() const { return steps_; }
  const std::string& failure() const { return failure_; }

 private:
  DoorRun& door_;
  int timeoutMs_;
  size_t mark_ = 0;
  int steps_ = 0;
  bool ended_ = false;
  int hangUpAt_ = -1, hangUpDelayMs_ = 0;
  void MaybeHangUp();
  std::string failure_;
};

// What is wrong with a player file's bytes, "" when nothing: 21 records of
// 128 bytes, texts where texts belong, every byte after a value zero.
std::string PlayerFileProblem(const std::string& bytes);
// Every line of a news file ends in CR LF and is one `allowed` accepts;
// the first line that is not, "" when all are.
std::string NewsFileProblem(const std::string& text, bool (*allowed)(const std::string& line));

// London's services in the order Round plays them.
const std::vector<std::string>& LondonServices();

}  // namespace harness
