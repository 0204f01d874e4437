#pragma once
// Starts and stops the engine libraries. The core library is the main library; the
// animation, particle, renderer and collision libraries are further libraries. Each
// registers its start-up and shut-down pair from a static hook (NiLibraryHook) before the
// program entry runs, and the program entry calls Startup and Shutdown around its life.

#include <cstdint>

class NiStaticData {
public:
    using LibraryFunction = void (*)();

    static constexpr std::uint32_t MAX_LIBRARIES = 16;

    static void SetMainLibrary(LibraryFunction pfnStartup, LibraryFunction pfnShutdown);
    // False, with a debug message, when the table of further libraries is full.
    static bool AddLibrary(LibraryFunction pfnStartup, LibraryFunction pfnShutdown);

    // The main library first, then the further libraries in registration order. Each
    // library guards itself against a second start.
    static void Startup();
    // The further libraries in registration order (not reversed), then the main library.
    static void Shutdown();

    static bool AreSystemServicesStarted();
    static std::uint32_t GetLibraryCount();

    NiStaticData() = delete;
};
