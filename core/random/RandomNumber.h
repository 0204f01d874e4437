#pragma once
// The one process-wide generator that stands for the run-time library's random function:
// every user that draws "the C run-time's rand" draws from this one sequence, so what one
// user sees depends on everything else that drew before it. It is the maker's recurrence
// (BrRandom), not glibc's rand, whose range and sequence differ.
//
// The game's pre-initialisation seeds it once; until then it runs from seed 1, as the
// run-time's generator does. Tests seed it explicitly.

#include <cstdint>

// The next value, 0 to 32767.
std::int32_t RandomNumber();
// The next uiCount values, as that many RandomNumber calls give them.
void RandomNumbers(std::int32_t* piValues, std::uint32_t uiCount);
// Restarts the sequence from the seed.
void SeedRandomNumber(std::uint32_t uiSeed);
