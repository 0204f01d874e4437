#include "core/random/RandomNumber.h"

#include "core/random/BrRandom.h"

namespace {
// Constant initialisation: draws made by static initialisers already see the seed.
constinit BrRandom g_kRandomNumber(1);
}  // namespace

std::int32_t RandomNumber() {
    return g_kRandomNumber.Next();
}

void RandomNumbers(std::int32_t* piValues, std::uint32_t uiCount) {
    g_kRandomNumber.NextBatch(piValues, uiCount);
}

void SeedRandomNumber(std::uint32_t uiSeed) {
    g_kRandomNumber = BrRandom(uiSeed);
}
