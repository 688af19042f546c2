// Placeholder until this module is written; every operation is a no-op.
#include "door/display/display.h"

void ClearLines(int, int, int, int) {}
