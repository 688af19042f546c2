// The game's entry and outer loop: identity, door start-up, terminal tests,
// title, daily maintenance, the player file, then one area after another.
#pragma once

void PlayMorrowvane();
// The RIP package offer (sent by Zmodem).
void OfferRipPackage();
