/*
 * Tests a union volume against another volume, another union or a triangle by trying its children
 * with the union's own velocity. The index found by the search goes to KeepHitChild, which records
 * it in the union and gives the result, so the unions are passed as non-const.
 */
#include "engine/collision/intersect/NiUnionTests.h"

#include "engine/collision/volumes/NiUnionVolume.h"

bool NiUnionTests::UnionAny(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                            const NiVec3& kVelocityB) {
    return kA.KeepHitChild(kA.FirstChildWhere([&](NiCollisionVolume& kChild) {
                       return NiCollisionVolume::TestIntersection(fSpan, kChild, kVelocityA, kB, kVelocityB);
                   }));
}

bool NiUnionTests::UnionUnion(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiUnionVolume& kB,
                              const NiVec3& kVelocityB) {
    // Each child of A that is tried overwrites iHitB, so it pairs with iHitA only because the
    // search ends at the first child of A that hits. It stays -1 when A has no children.
    int iHitB = -1;
    const int iHitA = kA.FirstChildWhere([&](NiCollisionVolume& kChildA) {
        iHitB = kB.FirstChildWhere([&](NiCollisionVolume& kChildB) {
            return NiCollisionVolume::TestIntersection(fSpan, kChildA, kVelocityA, kChildB, kVelocityB);
        });
        return iHitB >= 0;
    });
    // A's hit child first: a union tested against itself keeps B's.
    return kA.KeepHitChild(iHitA) && kB.KeepHitChild(iHitB);
}

bool NiUnionTests::UnionTriangle(float fSpan, NiUnionVolume& kUnion, const NiVec3& kVelocity, const NiVec3& kP0,
                                 const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity) {
    return kUnion.KeepHitChild(kUnion.FirstChildWhere([&](NiCollisionVolume& kChild) {
                       return NiCollisionVolume::TestTriangle(fSpan, kChild, kVelocity, kP0, kP1, kP2,
                                                              kTriangleVelocity);
                   }));
}
