#pragma once
// The contact queries behind NiCollisionVolume::FindIntersection and
// NiCollisionVolume::FindTriangle, kept in an NiVolumeKindTable. The collision library
// fills the table at start-up and clears it at shut-down; until then every query answers no.
//
// Filled pair entries: sphere/sphere, box/sphere, box/box, box/capsule, capsule/sphere,
// capsule/capsule, union/any kind, union/union, half-space/sphere, half-space/box,
// half-space/capsule, half-space/half-space. The other orders are reached through the
// exchanged entry. Triangle entries: every kind but 3.

#include "engine/collision/volumes/NiVolumeKindTable.h"

class NiCollisionVolume;
class NiVec3;

class NiVolumeContactTable {
public:
    using PairContact = bool (*)(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                                 const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                                 NiVec3& kNormalA, NiVec3& kNormalB);
    using TriangleContact = bool (*)(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity,
                                     const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                     const NiVec3& kTriangleVelocity, float& fTime, NiVec3& kPoint,
                                     bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal);

    static constexpr int KIND_COUNT = NiVolumeKindTable<PairContact, TriangleContact>::KIND_COUNT;

    static void Fill();
    static void Clear();

    // Null for kinds outside 0 to 5 and for empty entries.
    static PairContact FindPair(int iKindA, int iKindB);
    static TriangleContact FindTriangle(int iKind);

private:
    static NiVolumeKindTable<PairContact, TriangleContact> ms_kTable;
};
