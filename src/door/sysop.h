// The sysop's keys on the local keyboard while InputField waits: time and
// level, the switches, the display, the shell, the chat, the PCBoard flags.
#pragma once

#include <cstdint>

enum class SysopKeyResult { None, EndField };

// Looks a key code up in the sysop key table; EndField when the sysop's ESC
// ends a running chat.
SysopKeyResult HandleSysopKey(int code);
void SysopChat();
void SysopShell();
void ToggleLocalDisplay();
// -1 becomes 0, anything else -1.
int16_t ToggledSwitch(int16_t value);
