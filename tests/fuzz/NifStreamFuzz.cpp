// Loads the input as a NIF stream through the engine's registered creators, then uses
// what it made as a game would (tests/support/engine/NifGraphUse.h).

#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"
#include "tests/support/engine/NifGraphUse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NiStaticData::Startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    if (uiSize > 0xFFFFFFFFu) return 0;
    NiObjectStream kStream;
    if (kStream.LoadFromBuffer(pucData, static_cast<std::uint32_t>(uiSize))) fuzz_support::UseLoadedGraph(kStream);
    return 0;
}
