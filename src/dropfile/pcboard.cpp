// Placeholder until this module is written; every operation is a no-op.
#include "dropfile/dropfile.h"

void ReadPcboardSys() {}
void WritePcboardSys() {}
void ReadUsersSys() {}
void WriteUsersSys() {}
void ReadPcboardDat() {}
