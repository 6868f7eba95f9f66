/// @file
/// tuv_rand: a seeded random number generator for games — the same seed
/// gives the same numbers on the desktop and in the browser, so a level or
/// a replay made from a seed comes out alike on both. One generator for the
/// program, main thread only. Unseeded it starts from a fixed seed; seed it
/// with the time for numbers that differ from run to run:
/// @code
///   tuv_rand_seed((unsigned)time(nullptr));
///   int die = tuv_rand_int(1, 6);
///   if (tuv_rand_float() < 0.25f) drop_bonus();
/// @endcode
#pragma once

/// Starts the sequence again from seed.
void tuv_rand_seed(unsigned seed);
/// A whole number from lo to hi, both included, each equally likely; lo
/// when hi is not above lo.
int tuv_rand_int(int lo, int hi);
/// A number in [0, 1): 0 possible, 1 never; steps of 2^-24.
float tuv_rand_float();
