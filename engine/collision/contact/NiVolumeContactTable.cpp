/*
 * Routes a contact query to the code for the kinds of volume involved. Fill stores one function
 * per supported pair or triangle case, wrapped in PairEntry or TriangleEntry so that all share one
 * signature. NiCollisionVolume::FindIntersection and FindTriangle, defined here beside the table,
 * look up the entry by GetKind and call it. Most mixed pairs are stored in one order only, and
 * FindIntersection makes up for that by exchanging the sides. Fill has to run before the first
 * query that expects an answer.
 */
#include "engine/collision/contact/NiVolumeContactTable.h"

#include "engine/collision/contact/NiBoxContactSweeps.h"
#include "engine/collision/contact/NiHalfSpaceContacts.h"
#include "engine/collision/contact/NiTriangleContacts.h"
#include "engine/collision/contact/NiUnionContacts.h"
#include "engine/collision/contact/NiVolumePairContacts.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiUnionVolume.h"

// constinit: the start-up hook, a static in another file, may fill the table before dynamic
// initialisation reaches this one.
constinit NiVolumeKindTable<NiVolumeContactTable::PairContact, NiVolumeContactTable::TriangleContact>
    NiVolumeContactTable::ms_kTable;

namespace {

// Table entries take any volume; the typed queries get their own classes, checked by a
// dynamic cast so that a volume reporting a kind it is not answers no rather than being
// read as the wrong class.
template <class A, class B,
          bool (*Query)(float, A&, const NiVec3&, B&, const NiVec3&, float&, NiVec3&, bool, NiVec3&, NiVec3&)>
bool PairEntry(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
               const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA,
               NiVec3& kNormalB) {
    // A and B may be const classes, as with the aliases below, or plain ones, as with unions,
    // whose queries change the union's hit child. With B as NiCollisionVolume the cast is to the
    // base class itself and lets every kind through.
    A* pkA = dynamic_cast<A*>(&kA);
    B* pkB = dynamic_cast<B*>(&kB);
    // The null checks come first, so the query is never given a reference made from a failed cast.
    return pkA && pkB &&
           Query(fSpan, *pkA, kVelocityA, *pkB, kVelocityB, fTime, kPoint, bWantNormals, kNormalA, kNormalB);
}

// The one-volume form of PairEntry: the triangle comes as three corners and a velocity, so only
// the volume needs a cast.
template <class Volume, bool (*Query)(float, Volume&, const NiVec3&, const NiVec3&, const NiVec3&, const NiVec3&,
                                      const NiVec3&, float&, NiVec3&, bool, NiVec3&, NiVec3&)>
bool TriangleEntry(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity, const NiVec3& kP0,
                   const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity, float& fTime,
                   NiVec3& kPoint, bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal) {
    Volume* pkVolume = dynamic_cast<Volume*>(&kVolume);
    return pkVolume && Query(fSpan, *pkVolume, kVelocity, kP0, kP1, kP2, kTriangleVelocity, fTime, kPoint,
                             bWantNormals, kVolumeNormal, kTriangleNormal);
}

using Sphere = const NiSphereVolume;
using Box = const NiBoxVolume;
using Capsule = const NiCapsuleVolume;
using HalfSpace = const NiHalfSpaceVolume;

}  // namespace

// Registers every supported query. The kinds given to SetPair and the classes given to PairEntry
// must be in the same order, or the casts fail and the pair answers no.
void NiVolumeContactTable::Fill() {
    constexpr int SPHERE = NiCollisionVolume::SPHERE_BV;
    constexpr int BOX = NiCollisionVolume::BOX_BV;
    constexpr int CAPSULE = NiCollisionVolume::CAPSULE_BV;
    constexpr int UNION = NiCollisionVolume::UNION_BV;
    constexpr int HALFSPACE = NiCollisionVolume::HALFSPACE_BV;

    // Starting from an empty table makes a second call give the same result as the first.
    ms_kTable.Clear();
    ms_kTable.SetPair(SPHERE, SPHERE, &PairEntry<Sphere, Sphere, &NiVolumePairContacts::SphereSphere>);
    // Only box first is stored. A sphere against a box finds no entry of its own and comes here
    // through the exchange in FindIntersection.
    ms_kTable.SetPair(BOX, SPHERE, &PairEntry<Box, Sphere, &NiVolumePairContacts::BoxSphere>);
    ms_kTable.SetPair(BOX, BOX, &PairEntry<Box, Box, &NiBoxContactSweeps::BoxBox>);
    ms_kTable.SetPair(BOX, CAPSULE, &PairEntry<Box, Capsule, &NiVolumePairContacts::BoxCapsule>);
    ms_kTable.SetPair(CAPSULE, SPHERE, &PairEntry<Capsule, Sphere, &NiVolumePairContacts::CapsuleSphere>);
    ms_kTable.SetPair(CAPSULE, CAPSULE, &PairEntry<Capsule, Capsule, &NiVolumePairContacts::CapsuleCapsule>);
    // Fills the union's whole row, so any other kind can meet a union. The union itself is skipped
    // because it gets UnionUnion below, which tracks a hit child on both sides.
    for (int iKind = 0; iKind < KIND_COUNT; ++iKind) {
        if (iKind == UNION) continue;
        ms_kTable.SetPair(UNION, iKind, &PairEntry<NiUnionVolume, NiCollisionVolume, &NiUnionContacts::UnionAny>);
    }
    ms_kTable.SetPair(UNION, UNION, &PairEntry<NiUnionVolume, NiUnionVolume, &NiUnionContacts::UnionUnion>);
    // A half-space against a union has no entry in this row; it is reached through the union's row
    // with the sides exchanged.
    ms_kTable.SetPair(HALFSPACE, SPHERE, &PairEntry<HalfSpace, Sphere, &NiHalfSpaceContacts::HalfSpaceSphere>);
    ms_kTable.SetPair(HALFSPACE, BOX, &PairEntry<HalfSpace, Box, &NiHalfSpaceContacts::HalfSpaceBox>);
    ms_kTable.SetPair(HALFSPACE, CAPSULE, &PairEntry<HalfSpace, Capsule, &NiHalfSpaceContacts::HalfSpaceCapsule>);
    ms_kTable.SetPair(HALFSPACE, HALFSPACE, &PairEntry<HalfSpace, HalfSpace, &NiHalfSpaceContacts::HalfSpaceHalfSpace>);

    // Triangle entries need no second order, as the volume is always the first side.
    ms_kTable.SetTriangle(SPHERE, &TriangleEntry<Sphere, &NiTriangleContacts::SphereTriangle>);
    ms_kTable.SetTriangle(BOX, &TriangleEntry<Box, &NiBoxContactSweeps::BoxTriangle>);
    ms_kTable.SetTriangle(CAPSULE, &TriangleEntry<Capsule, &NiTriangleContacts::CapsuleTriangle>);
    ms_kTable.SetTriangle(UNION, &TriangleEntry<NiUnionVolume, &NiUnionContacts::UnionTriangle>);
    ms_kTable.SetTriangle(HALFSPACE, &TriangleEntry<HalfSpace, &NiHalfSpaceContacts::HalfSpaceTriangle>);
}

void NiVolumeContactTable::Clear() {
    ms_kTable.Clear();
}

// Looks up the given order only; trying the other one is left to FindIntersection.
NiVolumeContactTable::PairContact NiVolumeContactTable::FindPair(int iKindA, int iKindB) {
    return ms_kTable.FindPair(iKindA, iKindB);
}

NiVolumeContactTable::TriangleContact NiVolumeContactTable::FindTriangle(int iKind) {
    return ms_kTable.FindTriangle(iKind);
}

bool NiCollisionVolume::FindIntersection(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA,
                                         NiCollisionVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                         NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    // The order as given is tried first, so a stored pair is called without any exchange.
    if (NiVolumeContactTable::PairContact pfnContact = NiVolumeContactTable::FindPair(kA.GetKind(), kB.GetKind())) {
        return pfnContact(fSpan, kA, kVelocityA, kB, kVelocityB, fTime, kPoint, bWantNormals, kNormalA, kNormalB);
    }
    // Volumes, velocities and normals are all exchanged together, so each normal still reaches the
    // caller's variable for its own volume. For a sphere A and a box B, the box/sphere query
    // writes its first normal, the box's, into kNormalB. Time and point belong to both sides and
    // stay as they are.
    if (NiVolumeContactTable::PairContact pfnContact = NiVolumeContactTable::FindPair(kB.GetKind(), kA.GetKind())) {
        return pfnContact(fSpan, kB, kVelocityB, kA, kVelocityA, fTime, kPoint, bWantNormals, kNormalB, kNormalA);
    }
    // Neither order has an entry: the pair is unsupported or the table is not filled.
    return false;
}

bool NiCollisionVolume::FindTriangle(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity,
                                     const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                     const NiVec3& kTriangleVelocity, float& fTime, NiVec3& kPoint,
                                     bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal) {
    // A kind without a triangle entry gives null, which counts as no contact.
    NiVolumeContactTable::TriangleContact pfnContact = NiVolumeContactTable::FindTriangle(kVolume.GetKind());
    return pfnContact && pfnContact(fSpan, kVolume, kVelocity, kP0, kP1, kP2, kTriangleVelocity, fTime, kPoint,
                                    bWantNormals, kVolumeNormal, kTriangleNormal);
}
