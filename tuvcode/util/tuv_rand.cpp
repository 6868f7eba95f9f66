// tuv_rand: the framework's seeded random numbers. Owns one generator, the
// standard 32-bit Mersenne Twister, whose sequence the C++ standard fixes;
// the reductions to a range are this file's own (the standard library's
// distributions differ between libraries), so a seed gives the same numbers
// on every platform. Never touches rand(): the game's own numbers stay as
// they are.
#include "tuv_rand.h"

#include <cstdint>
#include <random>

struct _TuvRand {
    std::mt19937 engine;  // the sequence; std::mt19937's own default seed until seeded
};

static _TuvRand _rand;

// Values a 32-bit draw can take.
static const uint64_t _RAND_SPAN = uint64_t(1) << 32;

void tuv_rand_seed(unsigned seed) { _rand.engine.seed((uint32_t)seed); }

int tuv_rand_int(int lo, int hi) {
    if (hi <= lo) return lo;
    const uint64_t span = (uint64_t)((int64_t)hi - lo) + 1;  // 2 to 2^32
    uint64_t u = _rand.engine();
    if (span < _RAND_SPAN) {
        // Draws at or above the last whole multiple of span would favour
        // the low values: drawn again.
        const uint64_t limit = _RAND_SPAN - _RAND_SPAN % span;
        while (u >= limit) u = _rand.engine();
        u %= span;
    }
    return (int)((int64_t)lo + (int64_t)u);
}

float tuv_rand_float() { return (float)(_rand.engine() >> 8) * (1.0f / 16777216.0f); }
