// The caller's walk: every prompt answered once it is on the line, because
// the game purges input before it asks.
#include "harness/play.h"

#include <chrono>
#include <string>

namespace harness {
namespace {
struct Step {
  const char* prompt;
  const char* reply;
};

constexpr const char* kLondonPrompt = "Your selection: ";

// Prompts are matched by a piece that colour changes do not split.
constexpr Step kSteps[] = {
    {"RipTerm? (y/N): ", "n"},
    {"to continue...", "\r"},
    {"Use your current alias?", "y"},
    {"New player instructions?", "n"},
    {") to Continue", "\r"},
    {kLondonPrompt, "Q"},
};

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

bool PlayToLondonAndQuit(DoorRun& door, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  size_t scan = 0;
  for (;;) {
    // The earliest prompt not yet answered.
    const Step* next = nullptr;
    size_t at = std::string::npos;
    for (const Step& step : kSteps) {
      size_t found = door.output().find(step.prompt, scan);
      if (found < at) {
        at = found;
        next = &step;
      }
    }
    if (next != nullptr) {
      door.Send(next->reply);
      scan = at + std::string(next->prompt).size();
      if (std::string(next->prompt) == kLondonPrompt) return true;
      continue;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0 || !door.ReadMore(static_cast<int>(left))) return false;
  }
}

}  // namespace harness
