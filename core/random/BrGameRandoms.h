#pragma once
// The game's twelve process-wide generators, one per user that must replay the same
// choices from program start: each is seeded with 100 before main runs and never reseeded.
// Users that make their own generators at run time (the music manager) do not belong here.

#include "core/random/BrRandom.h"

#include <cstdint>

enum class BrGameRandom : std::uint32_t {
    LocatorGroup,       // group choice of locator binding
    LocatorChoice,      // locator choice of locator binding
    RoleGroup,          // group choice of interaction role requirements
    RoleCandidate,      // candidate choice of interaction role requirements
    DeathBehaviour,
    StaffWaitingBehaviour,
    TreatmentBehaviour,
    WaitingBehaviour,
    Stats,              // the random offset of stats, shared by every stat
    FloorDirt,          // litter amounts
    SandboxDiseases,    // the sandbox shuffle of disease names
    Traffic,            // the traffic generator
    Count
};

inline constexpr std::uint32_t kGameRandomSeed = 100;

extern BrRandom g_akGameRandoms[static_cast<std::uint32_t>(BrGameRandom::Count)];

inline BrRandom& BrGetGameRandom(BrGameRandom eWhich) {
    return g_akGameRandoms[static_cast<std::uint32_t>(eWhich)];
}
