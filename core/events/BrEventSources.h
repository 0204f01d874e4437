#pragma once
// The maker's process-wide event sources and the registry of live sources.

#include "core/containers/BrList.h"
#include "core/events/BrEventSource.h"

class BrClock;

// Raised after the screen items of a frame are drawn.
class BrOverlaySource final : public BrEventSource, public BrEventSourceBase {};
// Raised after the scene of a frame is drawn.
class BrWorldDrawnSource final : public BrEventSource, public BrEventSourceBase {};
// Never raised; the performance-test scene listens to it.
class BrReloadSettingsSource final : public BrEventSource, public BrEventSourceBase {};

extern BrList<BrEventSource>* g_pkEventSourceRegistry;
extern BrClock* g_pkClock;
extern BrOverlaySource* g_pkOverlaySource;
extern BrWorldDrawnSource* g_pkWorldDrawnSource;
extern BrReloadSettingsSource* g_pkReloadSettingsSource;

// The registry first, then the clock, overlay, world-drawn and reload-settings sources.
// False when a slot could not give the memory; what was made stays made.
bool BrCreateEventSources();
// In the reverse order, the registry last.
void BrDestroyEventSources();
