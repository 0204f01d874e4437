#pragma once
// The engine core library: its start-up makes the shared static objects of the engine
// core and registers the stream creators of its classes; its shut-down releases them.

#include "engine/core/library/NiLibraryHook.h"

#include <cstdint>

class NiCoreLibrary {
public:
    // Each does nothing when the library is already in the state asked for.
    static void Startup();
    static void Shutdown();
    static bool IsStarted();

    // Class names the core library's creators answer to, aliases included, in
    // registration order.
    static std::uint32_t GetCreatorCount();
    static const char* GetCreatorName(std::uint32_t uiIndex);

    static std::uint32_t ms_uiHookCount;

    NiCoreLibrary() = delete;
};

// Included through the engine's object base, so any program that links an engine class
// registers the core library as the main library before its entry runs.
inline const NiLibraryHook g_kNiCoreLibraryHook(NiCoreLibrary::ms_uiHookCount, NiLibraryHook::Role::MAIN,
                                               &NiCoreLibrary::Startup, &NiCoreLibrary::Shutdown);
