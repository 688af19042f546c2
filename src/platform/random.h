// The game's random generator: uniform reals in [0, 1), reseeded where the
// game says so. Tests seed it to replay a session.
#pragma once

#include <cstdint>

double Rnd();
void Randomize(uint64_t seed);
// MORROWVANE_SEED in the environment seeds the generator and is mixed into
// every later Randomize, so a session under the test clock replays exactly.
void RandomInitFromEnvironment();
// Back to the stream a fresh process starts with, no MORROWVANE_SEED mixed in.
void RandomReset();
