// The sysop's side of a live door for tests: `morrowvane-sysop watch` on a
// pty of its own, its screen rendered by the real terminal (terminal.h),
// and the tool's other commands run to their end. Every wait has a deadline.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/terminal.h"

namespace harness {

struct ToolResult {
  int exitCode = -1;  // -1: killed after the time-out
  std::string out, err;
};
// morrowvane-sysop --dir gameDir args..., its stdout and stderr captured.
ToolResult RunSysopTool(const std::string& gameDir, const std::vector<std::string>& args,
                        int timeoutMs = 15000);

class WatchConsole {
 public:
  // `watch node` on a pty of rows x cols.
  WatchConsole(const std::string& gameDir, int node, int rows = 25, int cols = 80);
  ~WatchConsole();  // kills a watch still running
  WatchConsole(const WatchConsole&) = delete;
  WatchConsole& operator=(const WatchConsole&) = delete;

  // Reads until the screen satisfies the test, the watch ended or the time
  // is up; returns whether it did.
  bool WaitFor(const std::function<bool(const CallerScreen&)>& test, int timeoutMs = 15000);
  bool WaitForText(const std::string& text, int timeoutMs = 15000);
  void Send(const std::string& bytes);  // typed on the sysop's keyboard
  // The exit code once the watch has ended (-1 when it had to be killed).
  int Wait(int timeoutMs = 15000);
  void Kill();  // SIGKILL, as a sysop's terminal that dies
  void Signal(int signal);  // SIGSTOP: a console that hangs
  const CallerScreen& screen() const { return screen_; }
  const std::string& received() const { return received_; }  // all bytes, raw
  const std::string& errors() const { return errors_; }

 private:
  void Pump(int timeoutMs);
  pid_t pid_ = -1;
  int masterFd_ = -1;
  int errFd_ = -1;
  int status_ = -1;
  CallerScreen screen_;
  std::string received_, errors_;
};

}  // namespace harness
