// Ready-made pauses and the two ways of showing a screen file.
#pragma once

#include <string>

#include "platform/files.h"

void PressEnter();
void ContinueOrExit();
void ShowFile(const std::string& fileName, int pauseAfter, int mode);
// kRefuse for a file of the door's own (the news): read in the same open that
// refuses a link, so what is sent is never a file a link was swapped in for,
// and read a block at a time as it goes out, so that a paper of any size
// holds only a chunk of it in memory. True when a key stopped it.
bool StreamFile(const std::string& fileName, int afterMode, int interruptible,
                Links links = Links::kFollow);
int FileMissing(const std::string& fileName);  // 0 found, -1 missing or empty name
