/*
 * Sets each live particle's size from its age and remaining life, taking the smaller of a grow
 * ramp and a fade ramp. Advance overwrites the size array and does not multiply into it, so sizes
 * written earlier in the step are lost. Nothing is carried from one call to the next.
 */
#include "engine/particles/modifiers/NiPSysGrowFadeModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiPSysGrowFadeModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysGrowFadeModifier);

namespace {

// No particle shrinks to nothing.
constexpr float kSmallestSize = 0.0001f;

}  // namespace

void NiPSysGrowFadeModifier::Advance(float, NiPSysData* pkData) {
    if (!pkData) return;
    float* pfSizes = pkData->GetSizes();
    const NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    if (!pfSizes || !pkInfos) return;
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    for (std::uint32_t i = 0; i < uiActive; ++i) {
        const NiParticleInfo& rkInfo = pkInfos[i];
        float fGrow = 1.0f;
        // Outside the ramp the factor stays 1. With a grow time of 2, a particle aged 0.5 gets
        // 0.25.
        if (rkInfo.m_usGeneration == m_usGrowGeneration && m_fGrowTime > rkInfo.m_fAge && m_fGrowTime != 0.0f) {
            fGrow = rkInfo.m_fAge / m_fGrowTime;
        }
        const float fLeft = rkInfo.m_fLifeSpan - rkInfo.m_fAge;
        float fFade = 1.0f;
        // The zero test is needed here: past its life span a particle has a negative fLeft, so a
        // fade time of 0 passes the comparison before it and would be divided by.
        if (rkInfo.m_usGeneration == m_usFadeGeneration && m_fFadeTime > fLeft && m_fFadeTime != 0.0f) {
            fFade = fLeft / m_fFadeTime;
        }
        // The smaller factor counts, not the product. With life span 3 and both times 2, age 1.5
        // gives 0.75 twice and a size of 0.75.
        const float fSize = fGrow < fFade ? fGrow : fFade;
        // Also lifts the negative fade of a particle older than its life span.
        pfSizes[i] = fSize < kSmallestSize ? kSmallestSize : fSize;
    }
}

void NiPSysGrowFadeModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadValue(m_fGrowTime);
    kStream.ReadValue(m_usGrowGeneration);
    kStream.ReadValue(m_fFadeTime);
    kStream.ReadValue(m_usFadeGeneration);
}

void NiPSysGrowFadeModifier::WriteToStream(NiObjectStream& kStream) {
    // The base fields come first, and the order and widths below have to stay those of
    // ReadFromStream.
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteValue(m_fGrowTime);
    kStream.WriteValue(m_usGrowGeneration);
    kStream.WriteValue(m_fFadeTime);
    kStream.WriteValue(m_usFadeGeneration);
}

bool NiPSysGrowFadeModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkGrowFade = static_cast<const NiPSysGrowFadeModifier*>(pkOther);
    return m_fGrowTime == pkGrowFade->m_fGrowTime && m_usGrowGeneration == pkGrowFade->m_usGrowGeneration &&
           m_fFadeTime == pkGrowFade->m_fFadeTime && m_usFadeGeneration == pkGrowFade->m_usFadeGeneration;
}

void NiPSysGrowFadeModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("Grow Time", m_fGrowTime));
    kLines.Add(NiDescribeUShort("Grow Generation", m_usGrowGeneration));
    kLines.Add(NiDescribeFloat("Fade Time", m_fFadeTime));
    kLines.Add(NiDescribeUShort("Fade Generation", m_usFadeGeneration));
}

void NiPSysGrowFadeModifier::FillClone(NiPSysGrowFadeModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    pkClone->m_fGrowTime = m_fGrowTime;
    pkClone->m_usGrowGeneration = m_usGrowGeneration;
    pkClone->m_fFadeTime = m_fFadeTime;
    pkClone->m_usFadeGeneration = m_usFadeGeneration;
}
