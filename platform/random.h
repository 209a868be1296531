// The process-wide pseudo-random generator: integers 0 ... 32767, seeded once from the clock at start-up.
// The same seed gives the same sequence. User-interface thread (guarded anyway).
#pragma once

namespace platform {

/// Starts a new sequence.
void SeedRandom(unsigned seed);

/// The next number of the sequence, 0 ... 32767.
int Random();

}  // namespace platform
