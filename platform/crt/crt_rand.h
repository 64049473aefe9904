#pragma once
// The runtime's pseudo-random generator as the game was balanced on: a linear
// congruential generator, state * 214013 + 2531011 (mod 2^32), each draw
// giving bits 16..30 of the new state (0..32767). The state starts at 1.
// One generator serves the whole process.

namespace crt {

constexpr int RAND_MAX_VALUE = 0x7FFF;

int rand();
void srand(unsigned int seed);

}  // namespace crt
