/*
 * Holds the one installed hook pointer; it starts out null.
 */
#include "engine/core/geometry/NiGeometryBatchHook.h"

constinit NiGeometryBatchHook* NiGeometryBatchHook::ms_pkInstalled = nullptr;
