// Running another program with the caller's line as its standard input and
// output (the Zmodem sender): argv entries handed over as they are, never
// through a shell, and waited for without spinning.
#pragma once

#include <string>
#include <vector>

// Runs `program` (a path; argv[0] is the path itself) with `args`, stdin
// on inFd, stdout on outFd and stderr on /dev/null. The descriptors are
// blocking while it runs and get their flags back afterwards. Returns the
// exit status, 128 + the signal that ended it, or -1 when the program is
// missing or not executable (nothing is run then).
int RunOnLine(const std::string& program, const std::vector<std::string>& args, int inFd,
              int outFd);
