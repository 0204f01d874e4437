#pragma once
// The yes/no intersection tests behind NiCollisionVolume::TestIntersection and
// NiCollisionVolume::TestTriangle: 36 pair entries indexed by kind A * 6 + kind B and 6
// triangle entries indexed by the volume's kind. The collision library fills the tables
// at start-up and clears them at shut-down; until then every test answers no.
//
// Filled pair entries: sphere/sphere, box/sphere, box/box, box/capsule, capsule/sphere,
// capsule/capsule, union/any kind, union/union, half-space/sphere, half-space/box,
// half-space/capsule, half-space/half-space. The other orders are reached through the
// exchanged entry. Triangle entries: every kind but 3.

class NiCollisionVolume;
class NiVec3;

class NiVolumeTestTable {
public:
    using PairTest = bool (*)(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                              const NiVec3& kVelocityB);
    using TriangleTest = bool (*)(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity,
                                  const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                  const NiVec3& kTriangleVelocity);

    static constexpr int KIND_COUNT = 6;

    static void Fill();
    static void Clear();

    // Null for kinds outside 0 to 5 and for empty entries.
    static PairTest FindPair(int iKindA, int iKindB);
    static TriangleTest FindTriangle(int iKind);

private:
    static PairTest ms_apfnPairTests[KIND_COUNT * KIND_COUNT];
    static TriangleTest ms_apfnTriangleTests[KIND_COUNT];
};
