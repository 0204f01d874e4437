#pragma once
// The yes/no intersection tests behind NiCollisionVolume::TestIntersection and
// NiCollisionVolume::TestTriangle, kept in an NiVolumeKindTable. The collision library
// fills the table at start-up and clears it at shut-down; until then every test answers no.
//
// Filled pair entries: sphere/sphere, box/sphere, box/box, box/capsule, capsule/sphere,
// capsule/capsule, union/any kind, union/union, half-space/sphere, half-space/box,
// half-space/capsule, half-space/half-space. The other orders are reached through the
// exchanged entry. Triangle entries: every kind but 3.

#include "engine/collision/volumes/NiVolumeKindTable.h"

class NiCollisionVolume;
class NiVec3;

class NiVolumeTestTable {
public:
    using PairTest = bool (*)(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                              const NiVec3& kVelocityB);
    using TriangleTest = bool (*)(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity,
                                  const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                  const NiVec3& kTriangleVelocity);

    static constexpr int KIND_COUNT = NiVolumeKindTable<PairTest, TriangleTest>::KIND_COUNT;

    static void Fill();
    static void Clear();

    // Null for kinds outside 0 to 5 and for empty entries.
    static PairTest FindPair(int iKindA, int iKindB);
    static TriangleTest FindTriangle(int iKind);

private:
    static NiVolumeKindTable<PairTest, TriangleTest> ms_kTable;
};
