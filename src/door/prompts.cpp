// Placeholder until this module is written; every operation is a no-op.
#include "door/prompts.h"

void PressEnter() {}
void ContinueOrExit() {}
void ShowFile(const std::string&, int, int) {}
void StreamFile(const std::string&, int, int) {}
int FileMissing(const std::string&) { return -1; }
