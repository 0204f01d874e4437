/*
 * Supplies a base comparison that answers true without looking at the other object.
 */
#include "engine/core/scene/NiLODData.h"

NI_IMPLEMENT_TYPE(NiLODData, NiObject);

bool NiLODData::EqualsObject(const NiObject*) const {
    return true;
}
