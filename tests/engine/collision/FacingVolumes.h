#pragma once
// One volume of each kind the dispatch tables know, placed on the x axis facing another
// volume: the table tests of intersections and contacts run every pair of these.

#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiUnionVolume.h"

#include <cmath>
#include <memory>

namespace facing_volumes {

using VolumePtr = std::unique_ptr<NiCollisionVolume>;

inline const char* const kKindNames[] = {"sphere", "box", "capsule", "3", "union", "half-space"};
inline constexpr int kKinds[] = {NiCollisionVolume::SPHERE_BV, NiCollisionVolume::BOX_BV,
                                 NiCollisionVolume::CAPSULE_BV, NiCollisionVolume::UNION_BV,
                                 NiCollisionVolume::HALFSPACE_BV};

enum class CapsuleLie { AlongY, AcrossByFacing };

// A volume of the kind centred at x on the x axis whose surface reaches one unit from x
// towards the other volume: towards +x when iFacing is +1, -x when it is -1. Capsules lie
// along y, or (AcrossByFacing) along y facing +x and along z facing -x, so that two facing
// capsules lie across each other and their nearest points are single points.
inline VolumePtr MakeFacingVolume(int iKind, float fX, int iFacing, CapsuleLie eCapsules) {
    const NiVec3 kCenter(fX, 0, 0);
    const float fHalf = std::sqrt(0.5f);
    switch (iKind) {
        case NiCollisionVolume::SPHERE_BV:
            return std::make_unique<NiSphereVolume>(kCenter, 1.0f);
        case NiCollisionVolume::BOX_BV:
            // Turned an eighth about x, so its reach along x stays one.
            return std::make_unique<NiBoxVolume>(
                NiOrientedBox(kCenter, NiVec3(1, 0, 0), NiVec3(0, fHalf, fHalf), NiVec3(0, -fHalf, fHalf), 1, 2, 3));
        case NiCollisionVolume::CAPSULE_BV: {
            const bool bAlongZ = eCapsules == CapsuleLie::AcrossByFacing && iFacing < 0;
            return std::make_unique<NiCapsuleVolume>(kCenter, bAlongZ ? NiVec3(0, 0, 1) : NiVec3(0, 1, 0), 2.0f,
                                                     1.0f);
        }
        case NiCollisionVolume::UNION_BV: {
            // A first child far behind, so that only the second one can meet the other side.
            auto pkUnion = std::make_unique<NiUnionVolume>();
            pkUnion->AddChild(new NiSphereVolume(NiVec3(fX - 100.0f * static_cast<float>(iFacing), 0, 0), 1.0f));
            pkUnion->AddChild(new NiSphereVolume(kCenter, 1.0f));
            return pkUnion;
        }
        case NiCollisionVolume::HALFSPACE_BV:
            // The solid side lies behind the plane one unit ahead.
            return std::make_unique<NiHalfSpaceVolume>(NiVec3(fX + static_cast<float>(iFacing), 0, 0),
                                                      NiVec3(static_cast<float>(-iFacing), 0, 0));
        default:
            return nullptr;
    }
}

inline int ExpectedHitChild(int iKind) { return iKind == NiCollisionVolume::UNION_BV ? 1 : 0; }

inline void ResetHitChild(NiCollisionVolume& kVolume) {
    if (auto* pkUnion = dynamic_cast<NiUnionVolume*>(&kVolume)) pkUnion->SetHitChild(0);
}

}  // namespace facing_volumes
