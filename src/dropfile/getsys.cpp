// Placeholder until this module is written; every operation is a no-op.
#include "dropfile/dropfile.h"

void GetSys(int) {}
void PutSys() {}
void CheckDropFile(const std::string&, int) {}
bool CanOpenFile(const std::string&) { return false; }
