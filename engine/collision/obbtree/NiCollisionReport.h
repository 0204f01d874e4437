#pragma once
// What a contact between two OBB trees hands to the objects' collision callbacks. Each
// callback sees its own object as object 0 and its own box normal as normal 0.

#include "engine/core/math/NiVec3.h"

class NiAVObject;

struct NiCollisionReport {
    NiAVObject* m_pkObject0 = nullptr;
    NiAVObject* m_pkObject1 = nullptr;
    // The objects whose meshes the trees were built from.
    NiAVObject* m_pkOwner0 = nullptr;
    NiAVObject* m_pkOwner1 = nullptr;
    float m_fTime = 0.0f;
    NiVec3 m_kPoint = NiVec3::ZERO;
    NiVec3 m_kNormal0 = NiVec3::ZERO;
    NiVec3 m_kNormal1 = NiVec3::ZERO;
    // The leaves' three world-vertex pointers for a triangle contact, null for a box contact.
    const NiVec3* const* m_ppkTriangle0 = nullptr;
    const NiVec3* const* m_ppkTriangle1 = nullptr;
};
