/*
 * Maps the kind number of a stored collision volume to the function that builds it. Fill registers
 * the creators, Find hands one out and Clear empties the table again, all on one static array.
 * Five of the kinds share a template that constructs the volume and lets it read its own record,
 * while the old sphere record has a creator that converts it.
 */
#include "engine/collision/volumes/NiVolumeCreateTable.h"

#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiUnionVolume.h"
#include "engine/core/stream/NiObjectStream.h"

NiVolumeCreateTable::CreateFunction NiVolumeCreateTable::ms_apfnCreators[SIZE] = {};

namespace {

template <class Volume>
NiCollisionVolume* CreateAndRead(NiObjectStream& kStream) {
    auto* pkVolume = new Volume();
    pkVolume->ReadFromStream(kStream);
    return pkVolume;
}

// Kind 3: three vectors and three floats, of which a sphere keeps the first vector as
// its centre and the last float as its radius. It is written back as a sphere.
constexpr std::uint32_t OLD_RECORD_FLOATS = 3 * 3 + 3;
// 3 * 3 + 3 makes 12 floats, so the radius sits at index 11.
constexpr std::uint32_t OLD_RECORD_RADIUS = OLD_RECORD_FLOATS - 1;

NiCollisionVolume* CreateSphereFromOldRecord(NiObjectStream& kStream) {
    float afRecord[OLD_RECORD_FLOATS] = {};
    // The whole record is read although only indices 0, 1, 2 and 11 are used, so that the stream
    // stands just past it afterwards.
    kStream.ReadArray(afRecord, OLD_RECORD_FLOATS);
    return new NiSphereVolume(NiVec3(afRecord[0], afRecord[1], afRecord[2]), afRecord[OLD_RECORD_RADIUS]);
}

}  // namespace

void NiVolumeCreateTable::Fill() {
    Set(NiCollisionVolume::SPHERE_BV, &CreateAndRead<NiSphereVolume>);
    Set(NiCollisionVolume::BOX_BV, &CreateAndRead<NiBoxVolume>);
    Set(NiCollisionVolume::CAPSULE_BV, &CreateAndRead<NiCapsuleVolume>);
    Set(NiCollisionVolume::OLD_SPHERE_RECORD_BV, &CreateSphereFromOldRecord);
    Set(NiCollisionVolume::UNION_BV, &CreateAndRead<NiUnionVolume>);
    Set(NiCollisionVolume::HALFSPACE_BV, &CreateAndRead<NiHalfSpaceVolume>);
}

void NiVolumeCreateTable::Clear() {
    for (CreateFunction& pfnCreate : ms_apfnCreators) pfnCreate = nullptr;
}

NiVolumeCreateTable::CreateFunction NiVolumeCreateTable::Find(std::uint32_t uiKind) {
    // The kind is unsigned, so one comparison bounds the index.
    return uiKind < SIZE ? ms_apfnCreators[uiKind] : nullptr;
}

void NiVolumeCreateTable::Set(std::uint32_t uiKind, CreateFunction pfnCreate) {
    if (uiKind < SIZE) ms_apfnCreators[uiKind] = pfnCreate;
}
