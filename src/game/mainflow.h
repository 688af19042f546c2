// The game's entry and outer loop: identity, door start-up, terminal tests,
// title, daily maintenance, the player file, then one area after another.
#pragma once

#include <string>

void PlayMorrowvane();
// The RIP package offer (sent by Zmodem).
void OfferRipPackage();
// Start-up pieces: the ANSI and RIP probes (leave ansi and color on), and
// the version a RIPscrip terminal reported ("RIPSCRIP015400" -> 15400, 0
// for anything else).
void TerminalTests();
int RipVersion(const std::string& reply);
