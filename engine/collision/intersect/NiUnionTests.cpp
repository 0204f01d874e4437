#include "engine/collision/intersect/NiUnionTests.h"

#include "engine/collision/volumes/NiUnionVolume.h"

namespace {

// The position of the union's first child that meets the other side, -1 when none does.
template <class Meets>
int FirstChildThatMeets(const NiUnionVolume& kUnion, Meets&& kMeets) {
    for (std::uint32_t i = 0; i < kUnion.GetChildCount(); ++i) {
        NiCollisionVolume* pkChild = kUnion.GetChild(i);
        if (pkChild && kMeets(*pkChild)) return static_cast<int>(i);
    }
    return -1;
}

// Whether a child met; if so it becomes the union's hit child.
bool KeepHit(NiUnionVolume& kUnion, int iHit) {
    if (iHit < 0) return false;
    kUnion.SetHitChild(iHit);
    return true;
}

}  // namespace

bool NiUnionTests::UnionAny(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                            const NiVec3& kVelocityB) {
    return KeepHit(kA, FirstChildThatMeets(kA, [&](NiCollisionVolume& kChild) {
                       return NiCollisionVolume::TestIntersection(fSpan, kChild, kVelocityA, kB, kVelocityB);
                   }));
}

bool NiUnionTests::UnionUnion(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiUnionVolume& kB,
                              const NiVec3& kVelocityB) {
    int iHitB = -1;
    const int iHitA = FirstChildThatMeets(kA, [&](NiCollisionVolume& kChildA) {
        iHitB = FirstChildThatMeets(kB, [&](NiCollisionVolume& kChildB) {
            return NiCollisionVolume::TestIntersection(fSpan, kChildA, kVelocityA, kChildB, kVelocityB);
        });
        return iHitB >= 0;
    });
    // A's hit child first: a union tested against itself keeps B's.
    return KeepHit(kA, iHitA) && KeepHit(kB, iHitB);
}

bool NiUnionTests::UnionTriangle(float fSpan, NiUnionVolume& kUnion, const NiVec3& kVelocity, const NiVec3& kP0,
                                 const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity) {
    return KeepHit(kUnion, FirstChildThatMeets(kUnion, [&](NiCollisionVolume& kChild) {
                       return NiCollisionVolume::TestTriangle(fSpan, kChild, kVelocity, kP0, kP1, kP2,
                                                              kTriangleVelocity);
                   }));
}
