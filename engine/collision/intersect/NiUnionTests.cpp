#include "engine/collision/intersect/NiUnionTests.h"

#include "engine/collision/volumes/NiUnionVolume.h"

bool NiUnionTests::UnionAny(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                            const NiVec3& kVelocityB) {
    for (std::uint32_t i = 0; i < kA.GetChildCount(); ++i) {
        NiCollisionVolume* pkChild = kA.GetChild(i);
        if (pkChild && NiCollisionVolume::TestIntersection(fSpan, *pkChild, kVelocityA, kB, kVelocityB)) {
            kA.SetHitChild(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

bool NiUnionTests::UnionUnion(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiUnionVolume& kB,
                              const NiVec3& kVelocityB) {
    for (std::uint32_t i = 0; i < kA.GetChildCount(); ++i) {
        NiCollisionVolume* pkChildA = kA.GetChild(i);
        if (!pkChildA) continue;
        for (std::uint32_t j = 0; j < kB.GetChildCount(); ++j) {
            NiCollisionVolume* pkChildB = kB.GetChild(j);
            if (pkChildB && NiCollisionVolume::TestIntersection(fSpan, *pkChildA, kVelocityA, *pkChildB, kVelocityB)) {
                kA.SetHitChild(static_cast<int>(i));
                kB.SetHitChild(static_cast<int>(j));
                return true;
            }
        }
    }
    return false;
}

bool NiUnionTests::UnionTriangle(float fSpan, NiUnionVolume& kUnion, const NiVec3& kVelocity, const NiVec3& kP0,
                                 const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity) {
    for (std::uint32_t i = 0; i < kUnion.GetChildCount(); ++i) {
        NiCollisionVolume* pkChild = kUnion.GetChild(i);
        if (pkChild &&
            NiCollisionVolume::TestTriangle(fSpan, *pkChild, kVelocity, kP0, kP1, kP2, kTriangleVelocity)) {
            kUnion.SetHitChild(static_cast<int>(i));
            return true;
        }
    }
    return false;
}
