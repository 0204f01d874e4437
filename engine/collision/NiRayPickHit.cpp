/*
 * Constructs and destroys pick records where NiAVObject is a complete type.
 */
#include "engine/collision/NiRayPickHit.h"

#include "engine/core/scene/NiAVObject.h"

NiRayPickHit::NiRayPickHit(NiAVObject* pkObject) : m_spObject(pkObject) {}

NiRayPickHit::~NiRayPickHit() = default;
