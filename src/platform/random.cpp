// A small PCG32 generator: the same stream for the same seed on every host.
#include "platform/random.h"

#include <cstdlib>
#include <string>

namespace {
constexpr uint64_t kStartState = 0x853c49e6748fea9bULL;
uint64_t state = kStartState;
const uint64_t kIncrement = 0xda3e39cb94b95bdbULL;
uint64_t baseSeed = 0;  // MORROWVANE_SEED, mixed into every reseed

uint32_t Next() {
  uint64_t old = state;
  state = old * 6364136223846793005ULL + kIncrement;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

void Seed(uint64_t seed) {
  state = 0;
  Next();
  state += seed;
  Next();
}
}  // namespace

double Rnd() { return Next() / 4294967296.0; }

void Randomize(uint64_t seed) { Seed(seed ^ baseSeed); }

void RandomInitFromEnvironment() {
  if (const char* s = std::getenv("MORROWVANE_SEED")) {
    baseSeed = std::strtoull(s, nullptr, 10);
    Seed(baseSeed);
  }
}

void RandomReset() {
  state = kStartState;
  baseSeed = 0;
}
