// London, area "1": the hub with its shops, inn, bar, Kellie's, the Town
// Crier and the way out.
#pragma once

void London();
