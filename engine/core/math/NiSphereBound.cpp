/*
 * Builds, merges, moves and classifies bounding spheres. Fit makes a sphere from points, Merge
 * widens one to take in another, Transform carries one through an NiXform, and WhichSide compares
 * the center's plane distance with the radius. Streaming packs center and radius into four floats,
 * and a failed read leaves the bound unchanged.
 */
#include "engine/core/math/NiSphereBound.h"

#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiPlaneEq.h"
#include "engine/core/math/NiXform.h"

#include <algorithm>
#include <cmath>

namespace {

NiVec3 ComponentMin(const NiVec3& kA, const NiVec3& kB) {
    return NiVec3(std::min(kA.x, kB.x), std::min(kA.y, kB.y), std::min(kA.z, kB.z));
}

NiVec3 ComponentMax(const NiVec3& kA, const NiVec3& kB) {
    return NiVec3(std::max(kA.x, kB.x), std::max(kA.y, kB.y), std::max(kA.z, kB.z));
}

}  // namespace

void NiSphereBound::Fit(const NiVec3* pkPoints, int iCount) {
    if (iCount <= 0 || !pkPoints) {
        Set(NiVec3::ZERO, 0.0f);
        return;
    }
    NiVec3 kMin = pkPoints[0];
    NiVec3 kMax = pkPoints[0];
    for (int i = 1; i < iCount; ++i) {
        kMin = ComponentMin(kMin, pkPoints[i]);
        kMax = ComponentMax(kMax, pkPoints[i]);
    }
    m_kCenter = (kMin + kMax) * 0.5f;
    // Squares are compared so that one root is enough. Points (0,0,0), (2,0,0) and (0,2,0) give
    // center (1,1,0) and radius sqrt(2).
    float fMaxSqr = 0.0f;
    for (int i = 0; i < iCount; ++i) {
        fMaxSqr = std::max(fMaxSqr, pkPoints[i].Vec3Subtract(m_kCenter).SqrLength());
    }
    m_fRadius = std::sqrt(fMaxSqr);
}

void NiSphereBound::Merge(const NiSphereBound& kOther) {
    const NiVec3 kDiff = m_kCenter.Vec3Subtract(kOther.m_kCenter);
    const float fDistSqr = kDiff.SqrLength();
    const float fRadiusDiff = kOther.m_fRadius - m_fRadius;
    const float fRadiusDiffSqr = fRadiusDiff * fRadiusDiff;

    // One sphere contains the other when the radii differ by at least the center distance; equal
    // spheres also end here.
    if (fRadiusDiff >= 0.0f && fRadiusDiffSqr >= fDistSqr) {
        *this = kOther;
        return;
    }
    if (fRadiusDiff < 0.0f && fDistSqr <= fRadiusDiffSqr) return;

    const float fDist = std::sqrt(fDistSqr);
    // Skips the division when the centers nearly coincide. Otherwise, radius 1 at x = 0 merged
    // with radius 3 at x = 4 has fDist 4 and fRadiusDiff 2, so the center moves to x = 3 and the
    // radius becomes 4, spanning -1 to 7.
    if (fDist > 1e-6f) {
        m_kCenter = kOther.m_kCenter + kDiff * ((fDist - fRadiusDiff) / (2.0f * fDist));
    }
    m_fRadius = (fDist + kOther.m_fRadius + m_fRadius) * 0.5f;
}

void NiSphereBound::Transform(const NiSphereBound& kBound, const NiXform& kTransform) {
    m_kCenter = kTransform.Apply(kBound.m_kCenter);
    m_fRadius = kTransform.m_fScale * kBound.m_fRadius;
}

NiSphereBound::Side NiSphereBound::WhichSide(const NiPlaneEq& kPlane) const {
    // The plane's normal must have unit length for this to compare with the radius. A sphere that
    // just touches the plane counts as wholly on its side.
    const float fDistance = kPlane.Distance(m_kCenter);
    if (fDistance <= -m_fRadius) return NEGATIVE_SIDE;
    if (fDistance >= m_fRadius) return POSITIVE_SIDE;
    return BOTH_SIDES;
}

char* NiSphereBound::Describe(const char* pcLabel) const {
    return NiFormatText(pcLabel, sizeof(" = (, , ) , ") + 4 * NI_G_FLOAT_ROOM, "%s = (%g, %g, %g) , %g",
                        NiTextOrEmpty(pcLabel), m_kCenter.x, m_kCenter.y, m_kCenter.z, m_fRadius);
}

bool NiSphereBound::ReadFromStream(NiByteStream& kStream) {
    float af[4];
    if (!NiReadFloats(kStream, af, 4)) return false;
    Set(NiVec3(af[0], af[1], af[2]), af[3]);
    return true;
}

bool NiSphereBound::WriteToStream(NiByteStream& kStream) const {
    const float af[4] = {m_kCenter.x, m_kCenter.y, m_kCenter.z, m_fRadius};
    return NiWriteFloats(kStream, af, 4);
}
