// The sysop's keys on the local keyboard while InputField waits: time and
// level, the switches, the display, the shell, the chat, the PCBoard flags;
// and what the game shows the sysop alone.
#pragma once

#include <cstdint>
#include <span>

enum class SysopKeyResult { None, EndField };

// Looks a key code up in the sysop key table; EndField when the sysop's ESC
// ends a running chat.
SysopKeyResult HandleSysopKey(int code);
void SysopChat();
void SysopShell();
void ToggleLocalDisplay();
// -1 becomes 0, anything else -1.
int16_t ToggledSwitch(int16_t value);
// Lines for the sysop's eyes only: the local screen's text window cleared
// and the lines written on it in grey; the caller's screen is left alone.
void ShowSysopLines(std::span<const char* const> lines);
// The local speaker's bell, for the sysop.
void SysopBeep();
