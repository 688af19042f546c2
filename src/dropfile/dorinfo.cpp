// Placeholder until this module is written; every operation is a no-op.
#include "dropfile/dropfile.h"

void ReadDorinfo() {}
void WriteDorinfo() {}
