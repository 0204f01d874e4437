#include "core/events/BrEventSources.h"

#include "core/events/BrClock.h"
#include "core/memory/BrAlloc.h"

BrList<BrEventSource>* g_pkEventSourceRegistry = nullptr;
BrClock* g_pkClock = nullptr;
BrOverlaySource* g_pkOverlaySource = nullptr;
BrWorldDrawnSource* g_pkWorldDrawnSource = nullptr;
BrReloadSettingsSource* g_pkReloadSettingsSource = nullptr;

bool BrCreateEventSources() {
    if (g_pkEventSourceRegistry == nullptr) {
        g_pkEventSourceRegistry = BrNew<BrList<BrEventSource>>(1, 4, 1, 5);
    }
    if (g_pkClock == nullptr) {
        g_pkClock = BrNew<BrClock>(1, 3);
    }
    if (g_pkOverlaySource == nullptr) {
        g_pkOverlaySource = BrNew<BrOverlaySource>(1, 3);
    }
    if (g_pkWorldDrawnSource == nullptr) {
        g_pkWorldDrawnSource = BrNew<BrWorldDrawnSource>(1, 3);
    }
    if (g_pkReloadSettingsSource == nullptr) {
        g_pkReloadSettingsSource = BrNew<BrReloadSettingsSource>(1, 3);
    }
    return g_pkEventSourceRegistry != nullptr && g_pkClock != nullptr && g_pkOverlaySource != nullptr &&
           g_pkWorldDrawnSource != nullptr && g_pkReloadSettingsSource != nullptr;
}

void BrDestroyEventSources() {
    BrDeleteObject(1, 3, g_pkReloadSettingsSource);
    BrDeleteObject(1, 3, g_pkWorldDrawnSource);
    BrDeleteObject(1, 3, g_pkOverlaySource);
    BrDeleteObject(1, 3, g_pkClock);
    BrDeleteObject(1, 4, g_pkEventSourceRegistry);
}
