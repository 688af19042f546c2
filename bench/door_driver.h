// For the benchmarks that need the whole game: the real door binary on a pty
// in a copy of the built game directory, driven to London's menu as a new
// caller would be, with its CPU time read from /proc (nanoseconds).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace benchdoor {

// A fresh copy of the build's game directory with DOOR.CFG and DOOR.SYS
// for a caller called `name`; "" when it cannot be made.
std::string MakeGameCopy(const std::string& name = "BENCH CALLER");
void RemoveGameCopy(const std::string& dir);
// Another node's DOOR.CFG and DOOR.SYS in `sub` (upper case, made if need
// be) of the game directory, for a caller called `name` on `node`; the
// DOOR.CFG's path as the door's command line gives it, "" on failure.
std::string AddNode(const std::string& dir, const std::string& sub, const std::string& name,
                    int node);

// A pty of 25 rows and 80 columns, as a caller's terminal; false on failure.
bool OpenCallerPty(int& master, int& slave);
// In a forked child: the pty's slave becomes its controlling terminal and
// its stdin and stdout, stderr goes to /dev/null, and it moves to dir
// (_exit(126) when it cannot), as a board starts a door.
void TakePtyAsStdio(int slave, const std::string& dir);

class Door {
 public:
  ~Door();
  // testClock: the door's clock stands still and jumps over its waits.
  // errno tells why when it fails (openpty, fork).
  bool Start(const std::string& dir, bool testClock, const std::string& config = "DOOR.CFG");
  bool ReadUntil(const std::string& text, int timeoutMs = 10000);
  // Reads what the door has sent without waiting, answering the ANSI probe;
  // false once the line is gone.
  bool Pump();
  void Send(const std::string& keys);
  bool ToLondon();  // a new caller's first call, to London's menu
  void ClearOutput() {
    output_.clear();
    scanned_ = 0;
  }
  const std::string& output() const { return output_; }
  double CpuMs() const;  // the door's CPU time so far (schedstat)
  long RssKiB(const char* field) const;  // "VmRSS:", "VmHWM:" from status; "Pss:" from smaps_rollup
  // Quits at London's menu and waits; the peak RSS from wait4, -1 on failure.
  long QuitAndWait();
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  size_t scanned_ = 0;
};

double ProcessCpuMs(pid_t pid);  // from /proc/pid/schedstat
long ProcessRssKiB(pid_t pid, const char* field);  // as Door::RssKiB, -1 when not found

}  // namespace benchdoor
