/*
 * Registers the type of the abstract accumulator with NiObject as base.
 */
#include "engine/core/accumulators/NiAccumulator.h"

NI_IMPLEMENT_TYPE(NiAccumulator, NiObject);
