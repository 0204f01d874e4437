#include "engine/collision/contact/NiUnionContacts.h"

#include "engine/collision/volumes/NiUnionVolume.h"

bool NiUnionContacts::UnionAny(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                               const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                               NiVec3& kNormalA, NiVec3& kNormalB) {
    for (std::uint32_t i = 0; i < kA.GetChildCount(); ++i) {
        NiCollisionVolume* pkChild = kA.GetChild(i);
        if (pkChild && NiCollisionVolume::FindIntersection(fSpan, *pkChild, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                                           bWantNormals, kNormalA, kNormalB)) {
            kA.SetHitChild(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

bool NiUnionContacts::UnionUnion(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiUnionVolume& kB,
                                 const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                                 NiVec3& kNormalA, NiVec3& kNormalB) {
    for (std::uint32_t i = 0; i < kA.GetChildCount(); ++i) {
        NiCollisionVolume* pkChildA = kA.GetChild(i);
        if (!pkChildA) continue;
        for (std::uint32_t j = 0; j < kB.GetChildCount(); ++j) {
            NiCollisionVolume* pkChildB = kB.GetChild(j);
            if (pkChildB && NiCollisionVolume::FindIntersection(fSpan, *pkChildA, kVelocityA, *pkChildB, kVelocityB,
                                                                fTime, kPoint, bWantNormals, kNormalA, kNormalB)) {
                kA.SetHitChild(static_cast<int>(i));
                kB.SetHitChild(static_cast<int>(j));
                return true;
            }
        }
    }
    return false;
}

bool NiUnionContacts::UnionTriangle(float fSpan, NiUnionVolume& kUnion, const NiVec3& kVelocity, const NiVec3& kP0,
                                    const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity,
                                    float& fTime, NiVec3& kPoint, bool bWantNormals, NiVec3& kVolumeNormal,
                                    NiVec3& kTriangleNormal) {
    for (std::uint32_t i = 0; i < kUnion.GetChildCount(); ++i) {
        NiCollisionVolume* pkChild = kUnion.GetChild(i);
        if (pkChild && NiCollisionVolume::FindTriangle(fSpan, *pkChild, kVelocity, kP0, kP1, kP2, kTriangleVelocity,
                                                       fTime, kPoint, bWantNormals, kVolumeNormal, kTriangleNormal)) {
            kUnion.SetHitChild(static_cast<int>(i));
            return true;
        }
    }
    return false;
}
