#pragma once
// The renderer library's start-up and shut-down, which the engine runs from its system start
// and shut-down (a program that includes this header registers them). Start-up runs once and
// lists the display formats the adapter catalog enumerates: X8R8G8B8, R5G6B5, X1R5G5B5.
// It then makes the shader system's pools, the vertex data conversion table, the shader
// registry, the program creator table with the creators ("vsh" and "psh" assembly, "vso" and
// "pso" compiled code, "hlsl" source) and installs the texture-effect coordinate generators.
// Shut-down, only after a start-up, removes the creators (source, compiled, assembly), unbinds
// them and drops their table, destroys the registry and the conversion table, frees the pools
// and releases the adapter catalog.

#include "engine/core/library/NiLibraryHook.h"

#include <cstdint>

class NiDX9RendererLibrary {
public:
    static void Startup();
    static void Shutdown();
    static bool IsStarted();
    // Adds a display format to the adapter catalog's list unless listed already.
    static void AddDisplayFormat(std::uint32_t uiD3DFormat);

    static std::uint32_t ms_uiHookCount;
    NiDX9RendererLibrary() = delete;
};

inline const NiLibraryHook g_kNiDX9RendererLibraryHook(NiDX9RendererLibrary::ms_uiHookCount,
                                                       NiLibraryHook::Role::FURTHER, &NiDX9RendererLibrary::Startup,
                                                       &NiDX9RendererLibrary::Shutdown);
