#pragma once
// The box of one OBB tree node: fitted once in the mesh's model space, and carried into
// world space by the owning object's transform whenever a query finds it stale.
//
// The swept tests run over the motion interval [0, T] of the first box's tree. Each box
// moves with its own tree's constant velocity; only the relative velocity decides whether
// the boxes can meet, while the contact point places each box where it is at the contact
// time. With T = 0 or equal velocities both tests are the static separating-axis test.
//
// The fifteen candidate axes, in the order they are tried (ties keep the earlier): a0, a1,
// a2, b0, b1, b2, then a_i x b_j for i, j = 0..2 with j running fastest. Cross axes are not
// normalised; distances and radii are measured along the same unnormalised vector.

#include "engine/collision/shapes/NiOrientedBox.h"

class NiXform;

class NiOBBTreeBox {
public:
    NiOrientedBox m_kModel;
    NiOrientedBox m_kWorld;

    // Both boxes become the given model box.
    void SetModel(const NiOrientedBox& kModel);

    // World centre = R (model centre) s + T, world axes = R (model axes), extents times s.
    void UpdateWorld(const NiXform& kWorld);

    // False only when some axis keeps the world boxes apart at both ends of the interval
    // (then they are apart all through it: the distance along an axis moves linearly).
    bool TestSweptOverlap(const NiOBBTreeBox& kOther, float fTimeSpan, const NiVec3& kVelocity,
                          const NiVec3& kOtherVelocity) const;

    // The latest entry time over the axes that separate at the start, and a point where the
    // boxes touch then. False when an axis separates them for the whole interval. Boxes
    // overlapping at the start give time 0 and the midpoint of the two world centres.
    bool FindSweptContact(const NiOBBTreeBox& kOther, float fTimeSpan, const NiVec3& kVelocity,
                          const NiVec3& kOtherVelocity, float& fTime, NiVec3& kPoint) const;

    // The world box's normal at a world point: the thin axis of a flat box, otherwise the
    // point's offset scaled by the inverse squared extents, in world space and unit length.
    NiVec3 GetNormalAt(const NiVec3& kPoint) const;
    // Slab test of the world box against a ray without far end; a ray starting inside hits.
    bool IntersectsRay(const NiVec3& kOrigin, const NiVec3& kDirection) const;
};
