#include "core/random/BrGameRandoms.h"

// Constant initialisation: the generators are seeded before any dynamic initialiser can draw.
constinit BrRandom g_akGameRandoms[static_cast<std::uint32_t>(BrGameRandom::Count)] = {
    BrRandom(kGameRandomSeed), BrRandom(kGameRandomSeed), BrRandom(kGameRandomSeed), BrRandom(kGameRandomSeed),
    BrRandom(kGameRandomSeed), BrRandom(kGameRandomSeed), BrRandom(kGameRandomSeed), BrRandom(kGameRandomSeed),
    BrRandom(kGameRandomSeed), BrRandom(kGameRandomSeed), BrRandom(kGameRandomSeed), BrRandom(kGameRandomSeed),
};
