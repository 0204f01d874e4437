#include "engine/collision/intersect/NiVolumeTestTable.h"

#include "engine/collision/intersect/NiHalfSpaceTests.h"
#include "engine/collision/intersect/NiTriangleTests.h"
#include "engine/collision/intersect/NiUnionTests.h"
#include "engine/collision/intersect/NiVolumePairTests.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiUnionVolume.h"

NiVolumeTestTable::PairTest NiVolumeTestTable::ms_apfnPairTests[KIND_COUNT * KIND_COUNT] = {};
NiVolumeTestTable::TriangleTest NiVolumeTestTable::ms_apfnTriangleTests[KIND_COUNT] = {};

namespace {

// Table entries take any volume; the typed tests get their own classes, checked by a
// dynamic cast so that a volume reporting a kind it is not answers no rather than being
// read as the wrong class.
template <class A, class B, bool (*Test)(float, A&, const NiVec3&, B&, const NiVec3&)>
bool PairEntry(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
               const NiVec3& kVelocityB) {
    A* pkA = dynamic_cast<A*>(&kA);
    B* pkB = dynamic_cast<B*>(&kB);
    return pkA && pkB && Test(fSpan, *pkA, kVelocityA, *pkB, kVelocityB);
}

template <class Volume, bool (*Test)(float, Volume&, const NiVec3&, const NiVec3&, const NiVec3&, const NiVec3&,
                                     const NiVec3&)>
bool TriangleEntry(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity, const NiVec3& kP0,
                   const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity) {
    Volume* pkVolume = dynamic_cast<Volume*>(&kVolume);
    return pkVolume && Test(fSpan, *pkVolume, kVelocity, kP0, kP1, kP2, kTriangleVelocity);
}

using Sphere = const NiSphereVolume;
using Box = const NiBoxVolume;
using Capsule = const NiCapsuleVolume;
using HalfSpace = const NiHalfSpaceVolume;

constexpr int Slot(int iKindA, int iKindB) { return iKindA * NiVolumeTestTable::KIND_COUNT + iKindB; }

}  // namespace

void NiVolumeTestTable::Fill() {
    constexpr int SPHERE = NiCollisionVolume::SPHERE_BV;
    constexpr int BOX = NiCollisionVolume::BOX_BV;
    constexpr int CAPSULE = NiCollisionVolume::CAPSULE_BV;
    constexpr int UNION = NiCollisionVolume::UNION_BV;
    constexpr int HALFSPACE = NiCollisionVolume::HALFSPACE_BV;

    Clear();
    PairTest* apfnPair = ms_apfnPairTests;
    apfnPair[Slot(SPHERE, SPHERE)] = &PairEntry<Sphere, Sphere, &NiVolumePairTests::SphereSphere>;
    apfnPair[Slot(BOX, SPHERE)] = &PairEntry<Box, Sphere, &NiVolumePairTests::BoxSphere>;
    apfnPair[Slot(BOX, BOX)] = &PairEntry<Box, Box, &NiVolumePairTests::BoxBox>;
    apfnPair[Slot(BOX, CAPSULE)] = &PairEntry<Box, Capsule, &NiVolumePairTests::BoxCapsule>;
    apfnPair[Slot(CAPSULE, SPHERE)] = &PairEntry<Capsule, Sphere, &NiVolumePairTests::CapsuleSphere>;
    apfnPair[Slot(CAPSULE, CAPSULE)] = &PairEntry<Capsule, Capsule, &NiVolumePairTests::CapsuleCapsule>;
    for (int iKind : {SPHERE, BOX, CAPSULE, HALFSPACE}) {
        apfnPair[Slot(UNION, iKind)] = &PairEntry<NiUnionVolume, NiCollisionVolume, &NiUnionTests::UnionAny>;
    }
    apfnPair[Slot(UNION, UNION)] = &PairEntry<NiUnionVolume, NiUnionVolume, &NiUnionTests::UnionUnion>;
    apfnPair[Slot(HALFSPACE, SPHERE)] = &PairEntry<HalfSpace, Sphere, &NiHalfSpaceTests::HalfSpaceSphere>;
    apfnPair[Slot(HALFSPACE, BOX)] = &PairEntry<HalfSpace, Box, &NiHalfSpaceTests::HalfSpaceBox>;
    apfnPair[Slot(HALFSPACE, CAPSULE)] = &PairEntry<HalfSpace, Capsule, &NiHalfSpaceTests::HalfSpaceCapsule>;
    apfnPair[Slot(HALFSPACE, HALFSPACE)] =
        &PairEntry<HalfSpace, HalfSpace, &NiHalfSpaceTests::HalfSpaceHalfSpace>;

    ms_apfnTriangleTests[SPHERE] = &TriangleEntry<Sphere, &NiTriangleTests::SphereTriangle>;
    ms_apfnTriangleTests[BOX] = &TriangleEntry<Box, &NiTriangleTests::BoxTriangle>;
    ms_apfnTriangleTests[CAPSULE] = &TriangleEntry<Capsule, &NiTriangleTests::CapsuleTriangle>;
    ms_apfnTriangleTests[UNION] = &TriangleEntry<NiUnionVolume, &NiUnionTests::UnionTriangle>;
    ms_apfnTriangleTests[HALFSPACE] = &TriangleEntry<HalfSpace, &NiHalfSpaceTests::HalfSpaceTriangle>;
}

void NiVolumeTestTable::Clear() {
    for (PairTest& pfnTest : ms_apfnPairTests) pfnTest = nullptr;
    for (TriangleTest& pfnTest : ms_apfnTriangleTests) pfnTest = nullptr;
}

NiVolumeTestTable::PairTest NiVolumeTestTable::FindPair(int iKindA, int iKindB) {
    if (iKindA < 0 || iKindA >= KIND_COUNT || iKindB < 0 || iKindB >= KIND_COUNT) return nullptr;
    return ms_apfnPairTests[Slot(iKindA, iKindB)];
}

NiVolumeTestTable::TriangleTest NiVolumeTestTable::FindTriangle(int iKind) {
    return iKind >= 0 && iKind < KIND_COUNT ? ms_apfnTriangleTests[iKind] : nullptr;
}

bool NiCollisionVolume::TestIntersection(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA,
                                         NiCollisionVolume& kB, const NiVec3& kVelocityB) {
    if (NiVolumeTestTable::PairTest pfnTest = NiVolumeTestTable::FindPair(kA.GetKind(), kB.GetKind())) {
        return pfnTest(fSpan, kA, kVelocityA, kB, kVelocityB);
    }
    if (NiVolumeTestTable::PairTest pfnTest = NiVolumeTestTable::FindPair(kB.GetKind(), kA.GetKind())) {
        return pfnTest(fSpan, kB, kVelocityB, kA, kVelocityA);
    }
    return false;
}

bool NiCollisionVolume::TestTriangle(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity,
                                     const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                     const NiVec3& kTriangleVelocity) {
    NiVolumeTestTable::TriangleTest pfnTest = NiVolumeTestTable::FindTriangle(kVolume.GetKind());
    return pfnTest && pfnTest(fSpan, kVolume, kVelocity, kP0, kP1, kP2, kTriangleVelocity);
}
