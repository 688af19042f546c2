// The game's error notice: what the sysop and the caller are told before
// the framework's error report ends the program.
#pragma once

[[noreturn]] void GameErrorNotice(int errorNumber, int location);
