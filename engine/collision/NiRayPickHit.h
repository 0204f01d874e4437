#pragma once
// One result of a ray pick: what was met, where, and how far along the ray. Owned by the
// picker that found it.

#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiAVObject;

class NiRayPickHit {
public:
    // Every field but the object starts at zero; the triangle test fills them in.
    explicit NiRayPickHit(NiAVObject* pkObject);
    ~NiRayPickHit();

    NiRayPickHit(const NiRayPickHit&) = delete;
    NiRayPickHit& operator=(const NiRayPickHit&) = delete;

    // The geometry hit, or in bound mode the object whose bound was met.
    NiPointer<NiAVObject> m_spObject;
    // World or model space, by the picker's space option.
    NiVec3 m_kPoint;
    // Ray parameter: point = origin + distance * direction.
    float m_fDistance = 0.0f;
    std::uint16_t m_usTriangle = 0;
    // The triangle's vertex indices in the order the geometry data gives them.
    std::uint16_t m_ausVertex[3] = {0, 0, 0};
    NiVec2 m_kTexture;
    NiVec3 m_kNormal;
    NiRgba m_kColor;
};
