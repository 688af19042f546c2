// For the benches that count system calls: a child stopped under ptrace
// (PTRACE_TRACEME and a stop of its own) run from one system call's entry to
// the next, the tracer deciding at each entry whether to stop there. x86_64
// only; the benches print -1 elsewhere.
#pragma once

#if defined(__x86_64__)
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>

class SyscallTracer {
 public:
  // pid: a child that has stopped (waited for) after asking to be traced.
  explicit SyscallTracer(pid_t pid) : pid_(pid) {
    ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  }
  // Runs the child until stopAt says so at a system call's entry (true), or
  // until the child ends (false). Signals other than the tracer's own traps
  // go on to the child.
  bool RunUntil(const std::function<bool(const user_regs_struct&)>& stopAt) {
    int status = 0;
    int signal = 0;
    while (ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(signal)) == 0 &&
           waitpid(pid_, &status, 0) == pid_ && WIFSTOPPED(status)) {
      signal = 0;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        // The exec's own SIGTRAP is the tracer's; anything else goes on.
        if (WSTOPSIG(status) != SIGTRAP && WSTOPSIG(status) != SIGSTOP) signal = WSTOPSIG(status);
        continue;
      }
      const bool entry = entering_;
      entering_ = !entering_;
      if (!entry) continue;
      user_regs_struct regs;
      ptrace(PTRACE_GETREGS, pid_, nullptr, &regs);
      if (stopAt(regs)) return true;
    }
    return false;
  }

 private:
  pid_t pid_;
  bool entering_ = true;
};
#endif
