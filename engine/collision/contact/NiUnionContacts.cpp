/*
 * Answers contact queries for unions by handing each child back to the NiCollisionVolume dispatch,
 * so a child that is itself a union is resolved by recursion. The search stops at the first child
 * with a contact, which means that child order, not the smallest time, picks the result.
 */
#include "engine/collision/contact/NiUnionContacts.h"

#include "engine/collision/volumes/NiUnionVolume.h"

bool NiUnionContacts::UnionAny(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                               const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                               NiVec3& kNormalA, NiVec3& kNormalB) {
    // The lambda passes the caller's outputs straight to each child's query, so they hold the
    // values of the last child tried, which is the hit child when there is one.
    return kA.KeepHitChild(kA.FirstChildWhere([&](NiCollisionVolume& kChild) {
                       return NiCollisionVolume::FindIntersection(fSpan, kChild, kVelocityA, kB, kVelocityB, fTime,
                                                                  kPoint, bWantNormals, kNormalA, kNormalB);
                   }));
}

bool NiUnionContacts::UnionUnion(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiUnionVolume& kB,
                                 const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                                 NiVec3& kNormalA, NiVec3& kNormalB) {
    // Stays -1 if A has no children. Otherwise it is rewritten for each child of A, and as the
    // outer search stops at a hit, it ends up matching iHitA: if A's child 0 misses everything and
    // child 1 meets B's child 2, the pair is 1 and 2.
    int iHitB = -1;
    const int iHitA = kA.FirstChildWhere([&](NiCollisionVolume& kChildA) {
        iHitB = kB.FirstChildWhere([&](NiCollisionVolume& kChildB) {
            return NiCollisionVolume::FindIntersection(fSpan, kChildA, kVelocityA, kChildB, kVelocityB, fTime, kPoint,
                                                       bWantNormals, kNormalA, kNormalB);
        });
        return iHitB >= 0;
    });
    // A's hit child first: a union meeting itself keeps B's.
    return kA.KeepHitChild(iHitA) && kB.KeepHitChild(iHitB);
}

bool NiUnionContacts::UnionTriangle(float fSpan, NiUnionVolume& kUnion, const NiVec3& kVelocity, const NiVec3& kP0,
                                    const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity,
                                    float& fTime, NiVec3& kPoint, bool bWantNormals, NiVec3& kVolumeNormal,
                                    NiVec3& kTriangleNormal) {
    // The triangle's corners and velocity are the same for every child; only the volume changes.
    return kUnion.KeepHitChild(kUnion.FirstChildWhere([&](NiCollisionVolume& kChild) {
                       return NiCollisionVolume::FindTriangle(fSpan, kChild, kVelocity, kP0, kP1, kP2,
                                                              kTriangleVelocity, fTime, kPoint, bWantNormals,
                                                              kVolumeNormal, kTriangleNormal);
                   }));
}
