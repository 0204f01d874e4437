#include "engine/collision/contact/NiUnionContacts.h"

#include "engine/collision/volumes/NiUnionVolume.h"

namespace {

// The position of the union's first child that finds a contact, -1 when none does.
template <class Finds>
int FirstChildThatFinds(const NiUnionVolume& kUnion, Finds&& kFinds) {
    for (std::uint32_t i = 0; i < kUnion.GetChildCount(); ++i) {
        NiCollisionVolume* pkChild = kUnion.GetChild(i);
        if (pkChild && kFinds(*pkChild)) return static_cast<int>(i);
    }
    return -1;
}

// Whether a child found a contact; if so it becomes the union's hit child.
bool KeepHit(NiUnionVolume& kUnion, int iHit) {
    if (iHit < 0) return false;
    kUnion.SetHitChild(iHit);
    return true;
}

}  // namespace

bool NiUnionContacts::UnionAny(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                               const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                               NiVec3& kNormalA, NiVec3& kNormalB) {
    return KeepHit(kA, FirstChildThatFinds(kA, [&](NiCollisionVolume& kChild) {
                       return NiCollisionVolume::FindIntersection(fSpan, kChild, kVelocityA, kB, kVelocityB, fTime,
                                                                  kPoint, bWantNormals, kNormalA, kNormalB);
                   }));
}

bool NiUnionContacts::UnionUnion(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiUnionVolume& kB,
                                 const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                                 NiVec3& kNormalA, NiVec3& kNormalB) {
    int iHitB = -1;
    const int iHitA = FirstChildThatFinds(kA, [&](NiCollisionVolume& kChildA) {
        iHitB = FirstChildThatFinds(kB, [&](NiCollisionVolume& kChildB) {
            return NiCollisionVolume::FindIntersection(fSpan, kChildA, kVelocityA, kChildB, kVelocityB, fTime, kPoint,
                                                       bWantNormals, kNormalA, kNormalB);
        });
        return iHitB >= 0;
    });
    // A's hit child first: a union meeting itself keeps B's.
    return KeepHit(kA, iHitA) && KeepHit(kB, iHitB);
}

bool NiUnionContacts::UnionTriangle(float fSpan, NiUnionVolume& kUnion, const NiVec3& kVelocity, const NiVec3& kP0,
                                    const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity,
                                    float& fTime, NiVec3& kPoint, bool bWantNormals, NiVec3& kVolumeNormal,
                                    NiVec3& kTriangleNormal) {
    return KeepHit(kUnion, FirstChildThatFinds(kUnion, [&](NiCollisionVolume& kChild) {
                       return NiCollisionVolume::FindTriangle(fSpan, kChild, kVelocity, kP0, kP1, kP2,
                                                              kTriangleVelocity, fTime, kPoint, bWantNormals,
                                                              kVolumeNormal, kTriangleNormal);
                   }));
}
