#pragma once
// The highest of a run of 16-bit indices read from a file, found without a branch per index:
// a load checks only that one against the table the indices point into.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

// 0 for no indices.
inline std::uint16_t NiHighestIndex(std::span<const std::uint16_t> kIndices) {
    std::uint16_t usHighest = 0;
    std::size_t i = 0;
#if defined(__GNUC__)
    // Four registers of eight running maxima each take 32 indices a step, so that no step
    // waits for the one before it. They are four named values, not an array: GCC keeps an
    // array indexed in a loop in memory, and every step then waits on a store to the stack.
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(std::uint16_t);
    constexpr std::size_t kStep = 4 * kLanes;
    const std::uint16_t* pusIndices = kIndices.data();
    const auto Load = [pusIndices](std::size_t uiAt) {
        Lanes kLoaded;
        std::memcpy(&kLoaded, pusIndices + uiAt, sizeof(kLoaded));
        return kLoaded;
    };
    const auto Max = [](Lanes kA, Lanes kB) { return kA > kB ? kA : kB; };
    Lanes kHighest0 = {};
    Lanes kHighest1 = {};
    Lanes kHighest2 = {};
    Lanes kHighest3 = {};
    for (; i + kStep <= kIndices.size(); i += kStep) {
        kHighest0 = Max(Load(i), kHighest0);
        kHighest1 = Max(Load(i + kLanes), kHighest1);
        kHighest2 = Max(Load(i + 2 * kLanes), kHighest2);
        kHighest3 = Max(Load(i + 3 * kLanes), kHighest3);
    }
    const Lanes kHighest = Max(Max(kHighest0, kHighest1), Max(kHighest2, kHighest3));
    for (std::size_t j = 0; j < kLanes; ++j) usHighest = std::max(usHighest, kHighest[j]);
#endif
    for (; i < kIndices.size(); ++i) usHighest = std::max(usHighest, kIndices[i]);
    return usHighest;
}
