/*
 * Makes and destroys the process-wide sources around the registry that lists them. The registry
 * has to exist first, because a source's constructor enters it only when the global pointer is
 * set. Creation fills just the pointers that are still null, so a repeated call tries again only
 * what is missing.
 */
#include "core/events/BrEventSources.h"

#include "core/events/BrClock.h"
#include "core/memory/BrAlloc.h"

BrList<BrEventSource>* g_pkEventSourceRegistry = nullptr;
BrClock* g_pkClock = nullptr;
BrOverlaySource* g_pkOverlaySource = nullptr;
BrWorldDrawnSource* g_pkWorldDrawnSource = nullptr;
BrReloadSettingsSource* g_pkReloadSettingsSource = nullptr;

namespace {

// The allocator slots (category 1) of the registry, its list nodes and the sources.
constexpr std::uint32_t kRegistrySub = 4;
constexpr std::uint32_t kRegistryNodeSub = 5;
constexpr std::uint32_t kSourceSub = 3;

// Makes the source unless it is there already.
template <typename T>
void CreateSource(T*& rpkSource) {
    if (rpkSource == nullptr) {
        rpkSource = BrNew<T>(1, kSourceSub);
    }
}

}  // namespace

bool BrCreateEventSources() {
    if (g_pkEventSourceRegistry == nullptr) {
        g_pkEventSourceRegistry = BrNew<BrList<BrEventSource>>(1, kRegistrySub, 1, kRegistryNodeSub);
    }
    CreateSource(g_pkClock);
    CreateSource(g_pkOverlaySource);
    CreateSource(g_pkWorldDrawnSource);
    CreateSource(g_pkReloadSettingsSource);
    return g_pkEventSourceRegistry != nullptr && g_pkClock != nullptr && g_pkOverlaySource != nullptr &&
           g_pkWorldDrawnSource != nullptr && g_pkReloadSettingsSource != nullptr;
}

void BrDestroyEventSources() {
    // The registry outlives the sources because each source's destructor removes itself from it
    // through the global pointer. The slot numbers have to match those used at creation.
    BrDeleteObject(1, kSourceSub, g_pkReloadSettingsSource);
    BrDeleteObject(1, kSourceSub, g_pkWorldDrawnSource);
    BrDeleteObject(1, kSourceSub, g_pkOverlaySource);
    BrDeleteObject(1, kSourceSub, g_pkClock);
    BrDeleteObject(1, kRegistrySub, g_pkEventSourceRegistry);
}
