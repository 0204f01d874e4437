/*
 * Gives particles random velocity kicks, spaced in time by a period derived from the frequency.
 * Advance first checks the time since the last kick, then for each block has GatherKicks list the
 * particles in reach with their kick sizes, draws three random values for each of them and adds
 * the scaled result to their velocities. Only the frequency is streamed, compared and copied;
 * SetFrequency must set it so that the period follows.
 */
#include "engine/particles/fields/NiPSysTurbulenceFieldModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiPSysTurbulenceFieldModifier, NiPSysFieldModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysTurbulenceFieldModifier);

void NiPSysTurbulenceFieldModifier::SetFrequency(float fValue) {
    m_fFrequency = fValue;
    // A frequency of 4 gives a period of 0.25 s; the lower bound also keeps zero and negative
    // values out of the division.
    m_fPeriod = fValue < 0.0001f ? SLOWEST_PERIOD : 1.0f / fValue;
}

void NiPSysTurbulenceFieldModifier::Advance(float fTime, NiPSysData* pkData) {
    // The gate runs first: a step inside the period is no kick even when the field could
    // not act anyway.
    if (m_fLastKickTime <= fTime && fTime < m_fLastKickTime + m_fPeriod) return;
    // The next period counts from this step, not from when the kick fell due, so missed kicks are
    // not made up: with period 0.25, a kick at 0 and steps of 0.1, the next ones come at 0.3 and
    // 0.6.
    m_fLastKickTime = fTime;

    Particles kParticles;
    // The kick time is already taken, so a field that gains its object after this return still
    // waits out the period.
    if (m_fMagnitude == 0.0f || !m_pkFieldObj || !GetParticles(pkData, kParticles)) return;
    const NiVec3 kCentre = FieldTransform().m_kTranslate;

    // Per block: the kicks and who is in reach, then the draws of those in reach in one
    // batch, in particle order.
    Block kBlock;
    float afKick[Block::SIZE];
    std::uint32_t auiReached[Block::SIZE];
    float afDraws[3 * Block::SIZE];
    for (std::uint32_t uiFirst = 0; uiFirst < kParticles.uiCount; uiFirst += Block::SIZE) {
        LoadBlock(kParticles, uiFirst, kCentre, fTime, kBlock);
        const std::uint32_t uiReached = GatherKicks(kBlock, afKick, auiReached);
        // Drawing only for those in reach matters for repeatability: extra draws would shift the
        // generator's sequence for whatever draws next.
        DrawSignedBatch(afDraws, 3 * uiReached);
        NiParticleInfo* pkInfos = kParticles.pkInfos + uiFirst;
        for (std::uint32_t k = 0; k < uiReached; ++k) {
            // The lists are packed by k while auiReached[k] gives the place in the block; k = 1
            // uses draws 3, 4 and 5.
            pkInfos[auiReached[k]].m_kVelocity +=
                NiVec3(afDraws[3 * k], afDraws[3 * k + 1], afDraws[3 * k + 2]) * afKick[k];
        }
    }
}

std::uint32_t NiPSysTurbulenceFieldModifier::GatherKicks(const Block& kBlock, float* pfKicks,
                                                         std::uint32_t* puiReached) const {
    const std::uint32_t uiCount = kBlock.uiCount;
    const float fMagnitude = m_fMagnitude;
    const float fAttenuation = m_fAttenuation;
    const bool bUseMaxDistance = m_bUseMaxDistance;
    std::uint32_t uiReached = 0;
    // Without attenuation the kick needs no distance, so the reach is tested on squares and no
    // roots are taken.
    if (fAttenuation == 0.0f) {
        const float fMaxDistanceSqr = m_fMaxDistanceSqr;
        for (std::uint32_t j = 0; j < uiCount; ++j) {
            if (bUseMaxDistance && kBlock.afDistanceSqr[j] > fMaxDistanceSqr) continue;
            pfKicks[uiReached] = fMagnitude;
            puiReached[uiReached++] = j;
        }
        return uiReached;
    }
    const float fMaxDistance = m_fMaxDistance;
    float afDistance[Block::SIZE];
    SquareRoots(kBlock.afDistanceSqr, afDistance, uiCount);
    // The divisor is linear in the distance, not a power of it: magnitude 6, attenuation 0.5 and
    // distance 4 give 6 / 3 = 2, and the centre gets the full 6.
    for (std::uint32_t j = 0; j < uiCount; ++j) pfKicks[j] = fMagnitude / (fAttenuation * afDistance[j] + 1.0f);
    // Those out of reach are dropped; the others move down in place.
    for (std::uint32_t j = 0; j < uiCount; ++j) {
        if (bUseMaxDistance && afDistance[j] > fMaxDistance) continue;
        // uiReached never exceeds j, so this write cannot destroy a kick still to be read.
        pfKicks[uiReached] = pfKicks[j];
        puiReached[uiReached++] = j;
    }
    return uiReached;
}

void NiPSysTurbulenceFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::ReadFromStream(kStream);
    float fFrequency = 0.0f;
    kStream.ReadValue(fFrequency);
    SetFrequency(fFrequency);
}

void NiPSysTurbulenceFieldModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysFieldModifier::WriteToStream(kStream);
    kStream.WriteValue(m_fFrequency);
}

bool NiPSysTurbulenceFieldModifier::EqualsObject(const NiObject* pkOther) const {
    return NiPSysFieldModifier::EqualsObject(pkOther) &&
           m_fFrequency == static_cast<const NiPSysTurbulenceFieldModifier*>(pkOther)->m_fFrequency;
}

void NiPSysTurbulenceFieldModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysFieldModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("Frequency", m_fFrequency));
}

void NiPSysTurbulenceFieldModifier::FillClone(NiPSysTurbulenceFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysFieldModifier::FillClone(pkClone, kContext);
    // The last kick time is left out, as it belongs to the running original and not to its
    // settings.
    pkClone->SetFrequency(m_fFrequency);
}
