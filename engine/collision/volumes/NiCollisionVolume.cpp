/*
 * Holds what the volume kinds share: creating one from a stream, and writing its kind and its
 * description line. CreateFromStream reads the kind, looks up a creator for it and lets that read
 * the fields; the caller owns the result.
 */
#include "engine/collision/volumes/NiCollisionVolume.h"

#include "engine/collision/volumes/NiVolumeCreateTable.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstring>

NiCollisionVolume* NiCollisionVolume::CreateFromStream(NiObjectStream& kStream) {
    std::uint32_t uiKind = 0;
    if (!kStream.ReadValue(uiKind)) return nullptr;
    // The kind is unsigned here, so a stored -1 arrives as 4294967295 and is refused too.
    if (uiKind >= KIND_COUNT) {
        kStream.ReportDamage("NIF file has a collision volume of an unknown kind.");
        return nullptr;
    }
    const NiVolumeCreateTable::CreateFunction pfnCreate = NiVolumeCreateTable::Find(uiKind);
    if (!pfnCreate) {
        kStream.ReportDamage("NIF file has a collision volume and no collision library reads it.");
        return nullptr;
    }
    NiCollisionVolume* pkVolume = pfnCreate(kStream);
    // A creator may hand back a half-read volume; it is deleted here, so callers get a whole one
    // or null.
    if (kStream.IsDamaged()) {
        delete pkVolume;
        return nullptr;
    }
    return pkVolume;
}

void NiCollisionVolume::DescribeKind(const char* pcLabel, const char* pcKeyword, NiDescription& kLines) {
    kLines.Add(NiFormatText(pcLabel, 4 + std::strlen(pcKeyword), "%s = %s", NiTextOrEmpty(pcLabel), pcKeyword));
}

void NiCollisionVolume::WriteKind(NiObjectStream& kStream) const {
    kStream.WriteValue(static_cast<std::uint32_t>(GetKind()));
}
