// Ready-made pauses and the two ways of showing a screen file.
#pragma once

#include <string>

void PressEnter();
void ContinueOrExit();
void ShowFile(const std::string& fileName, int pauseAfter, int mode);
void StreamFile(const std::string& fileName, int afterMode, int interruptible);
int FileMissing(const std::string& fileName);  // 0 found, -1 missing or empty name
