// Placeholder until this module is written; every operation is a no-op.
#include "door/status.h"

#include "door/exit.h"

void StatusLine() {}
void SysopHelp() {}
void CheckTimeouts(int32_t&) {}
void CarrierLost() { ExitDoor("N"); }
void UpdateTimeAccounts() {}
void ServiceCarrierEvent() {}
void OpenLineAsAtStartup() {}
