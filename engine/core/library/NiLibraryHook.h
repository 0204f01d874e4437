#pragma once
// The static hook through which an engine library registers its start-up and shut-down
// with NiStaticData. Every hook of one library shares the library's hook counter, so the
// library is registered by the first hook constructed and never again.

#include "engine/core/library/NiStaticData.h"

#include <cstdint>

class NiLibraryHook {
public:
    enum class Role { MAIN, FURTHER };

    NiLibraryHook(std::uint32_t& ruiHookCount, Role eRole, NiStaticData::LibraryFunction pfnStartup,
                  NiStaticData::LibraryFunction pfnShutdown) {
        if (ruiHookCount++ != 0) return;
        if (eRole == Role::MAIN) {
            NiStaticData::SetMainLibrary(pfnStartup, pfnShutdown);
        } else {
            NiStaticData::AddLibrary(pfnStartup, pfnShutdown);
        }
    }
    // A further library at its rank (NiStaticData::RANK_...).
    NiLibraryHook(std::uint32_t& ruiHookCount, std::uint32_t uiRank, NiStaticData::LibraryFunction pfnStartup,
                  NiStaticData::LibraryFunction pfnShutdown) {
        if (ruiHookCount++ != 0) return;
        NiStaticData::AddLibrary(pfnStartup, pfnShutdown, uiRank);
    }
};
