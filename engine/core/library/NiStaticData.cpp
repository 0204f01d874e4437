/*
 * Keeps one main library and a rank-sorted array of further libraries, each a pair of plain
 * functions, and runs them at program start and end. Static hooks fill the table before Startup
 * walks it. A library added after that walk is not started by it, though Shutdown would still run
 * its shut-down function.
 */
#include "engine/core/library/NiStaticData.h"

#include "platform/PlatformMessage.h"

namespace {

struct Library {
    NiStaticData::LibraryFunction pfnStartup;
    NiStaticData::LibraryFunction pfnShutdown;
    std::uint32_t uiRank;
};

// Constant-initialised: library hooks write here during static initialisation, in any
// order relative to this file.
constinit Library s_kMainLibrary{};
constinit Library s_akLibraries[NiStaticData::MAX_LIBRARIES]{};
constinit std::uint32_t s_uiLibraryCount = 0;
constinit bool s_bSystemServicesStarted = false;

// A null function is skipped, so a library may leave out either half, and an unset main library
// does no harm.
void Run(NiStaticData::LibraryFunction pfnFunction) {
    if (pfnFunction) pfnFunction();
}

}  // namespace

void NiStaticData::SetMainLibrary(LibraryFunction pfnStartup, LibraryFunction pfnShutdown) {
    s_kMainLibrary = {pfnStartup, pfnShutdown};
}

bool NiStaticData::AddLibrary(LibraryFunction pfnStartup, LibraryFunction pfnShutdown, std::uint32_t uiRank) {
    if (s_uiLibraryCount >= MAX_LIBRARIES) {
        platform::DebugOutput("NiStaticData: the table of engine libraries is full; library not added\n");
        return false;
    }
    // After every library of the same or a lower rank.
    std::uint32_t uiPlace = s_uiLibraryCount;
    // Insertion from the end: with ranks 0, 2, 3 in place, adding rank 1 moves 3 and 2 up one slot
    // and lands in slot 1. The strict comparison stops at an equal rank, which keeps registration
    // order among equals.
    while (uiPlace > 0 && s_akLibraries[uiPlace - 1].uiRank > uiRank) {
        s_akLibraries[uiPlace] = s_akLibraries[uiPlace - 1];
        --uiPlace;
    }
    s_akLibraries[uiPlace] = {pfnStartup, pfnShutdown, uiRank};
    ++s_uiLibraryCount;
    return true;
}

void NiStaticData::Startup() {
    // The system services (files, clock, locks) need no start-up of their own here.
    s_bSystemServicesStarted = true;
    Run(s_kMainLibrary.pfnStartup);
    for (std::uint32_t i = 0; i < s_uiLibraryCount; ++i) Run(s_akLibraries[i].pfnStartup);
}

void NiStaticData::Shutdown() {
    for (std::uint32_t i = 0; i < s_uiLibraryCount; ++i) Run(s_akLibraries[i].pfnShutdown);
    Run(s_kMainLibrary.pfnShutdown);
    // Lowered last, so each library's shut-down still sees the services as started.
    s_bSystemServicesStarted = false;
}

bool NiStaticData::AreSystemServicesStarted() {
    return s_bSystemServicesStarted;
}

std::uint32_t NiStaticData::GetLibraryCount() {
    return s_uiLibraryCount;
}

std::uint32_t NiStaticData::GetLibraryRank(std::uint32_t uiIndex) {
    return uiIndex < s_uiLibraryCount ? s_akLibraries[uiIndex].uiRank : RANK_LAST;
}

NiStaticData::LibraryFunction NiStaticData::GetLibraryStartup(std::uint32_t uiIndex) {
    return uiIndex < s_uiLibraryCount ? s_akLibraries[uiIndex].pfnStartup : nullptr;
}
