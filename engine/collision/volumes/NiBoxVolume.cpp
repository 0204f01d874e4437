/*
 * Moves, streams, copies and compares an oriented box, and finds the normal of one of its faces,
 * edges or corners. Writing puts the kind before the box's own record; reading starts after it,
 * since the kind was consumed to choose the class. UpdateWorld derives the box from the model each
 * time, so repeated updates build up no error.
 */
#include "engine/collision/volumes/NiBoxVolume.h"

#include "engine/core/math/NiXform.h"

#include <cmath>

NiVec3 NiBoxVolume::FeatureNormal(int iSign0, int iSign1, int iSign2, const NiVec3& kDirection) const {
    const int aiSign[3] = {iSign0, iSign1, iSign2};
    const bool bAnyDirection = kDirection.Equals(NiVec3::ZERO);
    NiVec3 kNormal = NiVec3::ZERO;
    int iCounted = 0;
    for (int k = 0; k < 3; ++k) {
        const NiVec3& kAxis = m_kBox.m_akAxis[k];
        // An axis perpendicular to the direction is left out: on world axes, signs (1, 1, 0) with
        // direction (1, 0, 0) give (1, 0, 0), not the edge's diagonal.
        const bool bFacing = bAnyDirection || std::fabs(kDirection.Dot(kAxis)) > FEATURE_EPSILON;
        if (bFacing && (aiSign[k] == 1 || aiSign[k] == -1)) {
            kNormal += kAxis * static_cast<float>(aiSign[k]);
            ++iCounted;
        }
    }
    // Skipping a single axis keeps it bit for bit as stored.
    if (iCounted != 1) Vector3Normalise(kNormal);
    return kNormal;
}

bool NiBoxVolume::ReadFromStream(NiObjectStream& kStream) {
    return m_kBox.ReadFromStream(kStream);
}

void NiBoxVolume::WriteToStream(NiObjectStream& kStream) const {
    WriteKind(kStream);
    m_kBox.WriteToStream(kStream);
}

void NiBoxVolume::UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) {
    const auto* pkModel = AsKind<NiBoxVolume>(kModel);
    if (!pkModel) return;
    const NiOrientedBox& kBox = pkModel->m_kBox;
    m_kBox.m_kCenter = kTransform.Apply(kBox.m_kCenter);
    // Scale goes into the extents alone, so rotation leaves the axes as long as they were.
    for (int k = 0; k < 3; ++k) {
        m_kBox.m_akAxis[k] = kTransform.m_kRotate.MulVec(kBox.m_akAxis[k]);
        m_kBox.m_afExtent[k] = kTransform.m_fScale * kBox.m_afExtent[k];
    }
}

NiCollisionVolume* NiBoxVolume::CreateDefault() const {
    return new NiBoxVolume();
}

NiCollisionVolume* NiBoxVolume::Clone() const {
    return new NiBoxVolume(m_kBox);
}

void NiBoxVolume::CopyFrom(const NiCollisionVolume& kOther) {
    if (const auto* pkOther = AsKind<NiBoxVolume>(kOther)) m_kBox = pkOther->m_kBox;
}

bool NiBoxVolume::Equals(const NiCollisionVolume& kOther) const {
    const auto* pkOther = AsKind<NiBoxVolume>(kOther);
    return pkOther && m_kBox.Equals(pkOther->m_kBox);
}

void NiBoxVolume::Describe(const char* pcLabel, NiDescription& kLines) const {
    DescribeKind(pcLabel, "BOX_BV", kLines);
}
