/*
 * Routes a yes/no collision query on two volumes, or on a volume and a triangle, to the typed test
 * for their kinds. Fill stores one wrapper per supported combination; a wrapper casts its
 * arguments down to the classes its test takes, then calls it. TestIntersection looks up the pair
 * by the kinds the volumes report and, when that order has no entry, tries the reverse order with
 * volumes and velocities exchanged. TestTriangle needs one lookup, by the volume's kind. A
 * combination without an entry answers no, the same answer as a real miss.
 */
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

// The table's header leaves the volume header out; the two kind counts must still agree.
static_assert(NiVolumeTestTable::KIND_COUNT == NiCollisionVolume::KIND_COUNT);

// constinit: the start-up hook, a static in another file, may fill the table before dynamic
// initialisation reaches this one.
constinit NiVolumeKindTable<NiVolumeTestTable::PairTest, NiVolumeTestTable::TriangleTest>
    NiVolumeTestTable::ms_kTable;

namespace {

// Table entries take any volume; the typed tests get their own classes, checked by a
// dynamic cast so that a volume reporting a kind it is not answers no rather than being
// read as the wrong class.
template <class A, class B, bool (*Test)(float, A&, const NiVec3&, B&, const NiVec3&)>
bool PairEntry(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
               const NiVec3& kVelocityB) {
    // The pointer form of the cast gives null on a mismatch, where the reference form would throw.
    A* pkA = dynamic_cast<A*>(&kA);
    // For the UnionAny entries B is NiCollisionVolume itself, so this cast cannot fail and the
    // second volume arrives with its kind still unresolved.
    B* pkB = dynamic_cast<B*>(&kB);
    return pkA && pkB && Test(fSpan, *pkA, kVelocityA, *pkB, kVelocityB);
}

// Test is a template argument, so each instantiation is a plain function that fits a TriangleTest
// pointer and needs no stored state.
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

}  // namespace

void NiVolumeTestTable::Fill() {
    constexpr int SPHERE = NiCollisionVolume::SPHERE_BV;
    constexpr int BOX = NiCollisionVolume::BOX_BV;
    constexpr int CAPSULE = NiCollisionVolume::CAPSULE_BV;
    constexpr int UNION = NiCollisionVolume::UNION_BV;
    constexpr int HALFSPACE = NiCollisionVolume::HALFSPACE_BV;

    // Emptying first means a repeated Fill keeps nothing from an earlier one.
    ms_kTable.Clear();
    // The aliases carry const because A& and B& must match the typed test's parameters exactly;
    // the union tests take non-const volumes and so name their classes directly.
    ms_kTable.SetPair(SPHERE, SPHERE, &PairEntry<Sphere, Sphere, &NiVolumePairTests::SphereSphere>);
    // Mixed pairs are stored in the order of the test's own parameters. A (sphere, box) query
    // finds no entry at first and gets here once its arguments are exchanged.
    ms_kTable.SetPair(BOX, SPHERE, &PairEntry<Box, Sphere, &NiVolumePairTests::BoxSphere>);
    ms_kTable.SetPair(BOX, BOX, &PairEntry<Box, Box, &NiVolumePairTests::BoxBox>);
    ms_kTable.SetPair(BOX, CAPSULE, &PairEntry<Box, Capsule, &NiVolumePairTests::BoxCapsule>);
    ms_kTable.SetPair(CAPSULE, SPHERE, &PairEntry<Capsule, Sphere, &NiVolumePairTests::CapsuleSphere>);
    ms_kTable.SetPair(CAPSULE, CAPSULE, &PairEntry<Capsule, Capsule, &NiVolumePairTests::CapsuleCapsule>);
    // One instantiation serves these four kinds, as UnionAny takes its second volume by the base
    // class. UNION is left out because it has its own entry below.
    for (int iKind : {SPHERE, BOX, CAPSULE, HALFSPACE}) {
        ms_kTable.SetPair(UNION, iKind, &PairEntry<NiUnionVolume, NiCollisionVolume, &NiUnionTests::UnionAny>);
    }
    ms_kTable.SetPair(UNION, UNION, &PairEntry<NiUnionVolume, NiUnionVolume, &NiUnionTests::UnionUnion>);
    ms_kTable.SetPair(HALFSPACE, SPHERE, &PairEntry<HalfSpace, Sphere, &NiHalfSpaceTests::HalfSpaceSphere>);
    ms_kTable.SetPair(HALFSPACE, BOX, &PairEntry<HalfSpace, Box, &NiHalfSpaceTests::HalfSpaceBox>);
    ms_kTable.SetPair(HALFSPACE, CAPSULE, &PairEntry<HalfSpace, Capsule, &NiHalfSpaceTests::HalfSpaceCapsule>);
    ms_kTable.SetPair(HALFSPACE, HALFSPACE, &PairEntry<HalfSpace, HalfSpace, &NiHalfSpaceTests::HalfSpaceHalfSpace>);

    ms_kTable.SetTriangle(SPHERE, &TriangleEntry<Sphere, &NiTriangleTests::SphereTriangle>);
    ms_kTable.SetTriangle(BOX, &TriangleEntry<Box, &NiTriangleTests::BoxTriangle>);
    ms_kTable.SetTriangle(CAPSULE, &TriangleEntry<Capsule, &NiTriangleTests::CapsuleTriangle>);
    ms_kTable.SetTriangle(UNION, &TriangleEntry<NiUnionVolume, &NiUnionTests::UnionTriangle>);
    ms_kTable.SetTriangle(HALFSPACE, &TriangleEntry<HalfSpace, &NiHalfSpaceTests::HalfSpaceTriangle>);
}

void NiVolumeTestTable::Clear() {
    ms_kTable.Clear();
}

// The order of the kinds matters: a caller that gets null has to try the exchanged order itself,
// as TestIntersection does.
NiVolumeTestTable::PairTest NiVolumeTestTable::FindPair(int iKindA, int iKindB) {
    return ms_kTable.FindPair(iKindA, iKindB);
}

NiVolumeTestTable::TriangleTest NiVolumeTestTable::FindTriangle(int iKind) {
    return ms_kTable.FindTriangle(iKind);
}

bool NiCollisionVolume::TestIntersection(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA,
                                         NiCollisionVolume& kB, const NiVec3& kVelocityB) {
    if (NiVolumeTestTable::PairTest pfnTest = NiVolumeTestTable::FindPair(kA.GetKind(), kB.GetKind())) {
        return pfnTest(fSpan, kA, kVelocityA, kB, kVelocityB);
    }
    // Each velocity must move with its volume. The relative velocity then changes sign together
    // with the roles, so the question asked stays the same.
    if (NiVolumeTestTable::PairTest pfnTest = NiVolumeTestTable::FindPair(kB.GetKind(), kA.GetKind())) {
        return pfnTest(fSpan, kB, kVelocityB, kA, kVelocityA);
    }
    return false;
}

bool NiCollisionVolume::TestTriangle(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity,
                                     const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                     const NiVec3& kTriangleVelocity) {
    // A triangle query has no second order to fall back on, so a null entry is at once a no.
    NiVolumeTestTable::TriangleTest pfnTest = NiVolumeTestTable::FindTriangle(kVolume.GetKind());
    return pfnTest && pfnTest(fSpan, kVolume, kVelocity, kP0, kP1, kP2, kTriangleVelocity);
}
