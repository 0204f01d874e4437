/*
 * Adds to each live particle's velocity its offset from the field object's position, scaled by the
 * magnitude and the time since its last update. Advance takes a plain loop when the divisor would
 * be 1 for all particles and no maximum distance applies; otherwise it runs the base's block
 * helpers, with the radial type as the scale of the attenuation. The radial type is the one value
 * this kind adds to the stream, the comparison and the copy.
 */
#include "engine/particles/fields/NiPSysRadialFieldModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysRadialFieldModifier, NiPSysFieldModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysRadialFieldModifier);

void NiPSysRadialFieldModifier::Advance(float fTime, NiPSysData* pkData) {
    Particles kParticles;
    if (m_fMagnitude == 0.0f || !m_pkFieldObj || !GetParticles(pkData, kParticles)) return;
    const NiVec3 kCentre = FieldTransform().m_kTranslate;
    const float fMagnitude = m_fMagnitude;

    // A radial type of 0 makes the divisor max(1, 0) = 1, the same as no attenuation, so both
    // cases can share this loop.
    if (!m_bUseMaxDistance && (m_fAttenuation == 0.0f || m_fRadialType == 0.0f)) {
        // A particle updated at t gains rel x 0.
        for (std::uint32_t i = 0; i < kParticles.uiCount; ++i) {
            NiParticleInfo& rkInfo = kParticles.pkInfos[i];
            // The offset is not normalised: magnitude 2 and 0.1 s turn an offset of (5, 0, 0) into
            // a gain of (1, 0, 0).
            rkInfo.m_kVelocity += (kParticles.pkPositions[i] - kCentre) * (fMagnitude * (fTime - rkInfo.m_fLastUpdate));
        }
        return;
    }

    const float fHalfAttenuation = m_fAttenuation * 0.5f;
    const float fRadialType = m_fRadialType;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    const float fMaxDistanceSqr = m_fMaxDistanceSqr;
    Block kBlock;
    float afBase[Block::SIZE];
    float afPower[Block::SIZE];
    std::int32_t aiKeep[Block::SIZE];
    for (std::uint32_t uiFirst = 0; uiFirst < kParticles.uiCount; uiFirst += Block::SIZE) {
        LoadBlock(kParticles, uiFirst, kCentre, fTime, kBlock);
        const std::uint32_t uiCount = kBlock.uiCount;
        // With magnitude 10, 0.1 s, attenuation 1 and radial type 2, a particle at distance 5 gets
        // 1 / (2 x 5) = 0.1, which its offset then turns into a push 0.5 long.
        AttenuatedPushes(kBlock, fMagnitude, fHalfAttenuation, fRadialType, afBase, afPower);
        // The offsets become the pushes, in place.
        for (std::uint32_t j = 0; j < uiCount; ++j) {
            aiKeep[j] = ActsOn(kBlock, j, bUseMaxDistance, fMaxDistanceSqr);
            // Overwriting the offsets is possible because ActsOn reads only the deltas and squared
            // distances, and LoadBlock refills the columns for the next block.
            kBlock.afX[j] *= afPower[j];
            kBlock.afY[j] *= afPower[j];
            kBlock.afZ[j] *= afPower[j];
        }
        AddToVelocities(kParticles, kBlock, kBlock.afX, kBlock.afY, kBlock.afZ, aiKeep);
    }
}

void NiPSysRadialFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::ReadFromStream(kStream);
    kStream.ReadValue(m_fRadialType);
}

void NiPSysRadialFieldModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::WriteToStream(kStream);
    kStream.WriteValue(m_fRadialType);
}

bool NiPSysRadialFieldModifier::EqualsObject(const NiObject* pkOther) const {
    // The base comparison guards the cast, so it has to run first.
    return NiPSysFieldModifier::EqualsObject(pkOther) &&
           m_fRadialType == static_cast<const NiPSysRadialFieldModifier*>(pkOther)->m_fRadialType;
}

void NiPSysRadialFieldModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysFieldModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("RadialType", m_fRadialType));
}

void NiPSysRadialFieldModifier::FillClone(NiPSysRadialFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysFieldModifier::FillClone(pkClone, kContext);
    pkClone->m_fRadialType = m_fRadialType;
}
