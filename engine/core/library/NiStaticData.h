#pragma once
// Starts and stops the engine libraries. The core library is the main library; the
// animation, particle, renderer and collision libraries are further libraries. Each
// registers its start-up and shut-down pair from a static hook (NiLibraryHook) before the
// program entry runs, and the program entry calls Startup and Shutdown around its life.
//
// Static initialisation runs the hooks in no fixed order across files and libraries, so
// each further library registers with its rank and the table is kept in rank order;
// libraries of one rank keep their registration order.

#include <cstdint>

class NiStaticData {
public:
    using LibraryFunction = void (*)();

    static constexpr std::uint32_t MAX_LIBRARIES = 16;

    // The ranks of the further libraries, in start-up order.
    static constexpr std::uint32_t RANK_ANIMATION = 0;
    static constexpr std::uint32_t RANK_PARTICLES = 1;
    static constexpr std::uint32_t RANK_RENDERER = 2;
    static constexpr std::uint32_t RANK_COLLISION = 3;
    // After every ranked library.
    static constexpr std::uint32_t RANK_LAST = 0xFFFFFFFF;

    static void SetMainLibrary(LibraryFunction pfnStartup, LibraryFunction pfnShutdown);
    // False, with a debug message, when the table of further libraries is full.
    static bool AddLibrary(LibraryFunction pfnStartup, LibraryFunction pfnShutdown,
                           std::uint32_t uiRank = RANK_LAST);

    // The main library first, then the further libraries in rank order. Each library
    // guards itself against a second start.
    static void Startup();
    // The further libraries in rank order (not reversed), then the main library.
    static void Shutdown();

    static bool AreSystemServicesStarted();
    static std::uint32_t GetLibraryCount();
    // The further library at a place of the start-up order: its rank and start-up
    // routine (RANK_LAST and null beyond the count).
    static std::uint32_t GetLibraryRank(std::uint32_t uiIndex);
    static LibraryFunction GetLibraryStartup(std::uint32_t uiIndex);

    NiStaticData() = delete;
};
