/*
 * Colours live particles by sampling a keyed colour curve at age divided by life span.
 * SetColorData takes the curve and caches its first and last key times; Advance clamps to those
 * times and hands the fractions to ColorValuesAt in batches. The pointer and the two times have to
 * change together, so the constructor, ResolveLinks and FillClone go through SetColorData. Loading
 * has two steps: ReadFromStream reads the link id, and ResolveLinks later turns it into the
 * pointer.
 */
#include "engine/particles/modifiers/NiPSysColorModifier.h"

#include "engine/animation/data/NiColorData.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamLinkOf.h"

#include <algorithm>
#include <utility>

NI_IMPLEMENT_TYPE(NiPSysColorModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysColorModifier);

NiPSysColorModifier::NiPSysColorModifier() = default;

NiPSysColorModifier::NiPSysColorModifier(const char* pcName, std::uint32_t uiOrder, NiColorData* pkData)
    : NiPSysModifier(pcName, uiOrder) {
    SetColorData(pkData);
}

NiPSysColorModifier::~NiPSysColorModifier() = default;

NiColorData* NiPSysColorModifier::GetColorData() const {
    return m_spColorData;
}

void NiPSysColorModifier::SetColorData(NiColorData* pkData) {
    m_spColorData = pkData;
    // Reset before the early returns, so that null data or data without keys leaves a range of 0
    // to 0 and not that of the previous curve.
    m_fFirstKeyTime = 0.0f;
    m_fLastKeyTime = 0.0f;
    if (!pkData) return;
    std::uint32_t uiCount = 0;
    KeyKind eKind;
    std::uint8_t ucStride = 0;
    const NiAnimKey* pkKeys = pkData->GetKeys(uiCount, eKind, ucStride);
    if (!pkKeys || uiCount == 0) return;
    // Only the two end keys are read, so the range holds for keys sorted by time. It is a
    // snapshot: after a change to the data's keys, SetColorData has to be called again.
    m_fFirstKeyTime = NiAnimKey::GetKeyAt(pkKeys, 0, ucStride)->m_fTime;
    m_fLastKeyTime = NiAnimKey::GetKeyAt(pkKeys, uiCount - 1, ucStride)->m_fTime;
}

void NiPSysColorModifier::Advance(float, NiPSysData* pkData) {
    if (!pkData || !m_spColorData) return;
    NiRgba* pkColors = pkData->GetColors();
    const NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    std::uint32_t uiCount = 0;
    KeyKind eKind;
    std::uint8_t ucStride = 0;
    const NiAnimKey* pkKeys = m_spColorData->GetKeys(uiCount, eKind, ucStride);
    if (!pkColors || !pkInfos || !pkKeys || uiCount == 0) return;

    // The life fractions of a batch first, then the batch's colours in one call.
    constexpr std::uint32_t BATCH = 256;
    float afTimes[BATCH];
    float afSpans[BATCH];
    const float fFirst = m_fFirstKeyTime;
    const float fLast = m_fLastKeyTime;
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    for (std::uint32_t uiStart = 0; uiStart < uiActive; uiStart += BATCH) {
        // The last batch may be short: 600 live particles give batches of 256, 256 and 88.
        const std::uint32_t uiBatch = std::min(BATCH, uiActive - uiStart);
        const NiParticleInfo* pkBatch = pkInfos + uiStart;
        // Gathered first, so that the divisions run four at a time.
        for (std::uint32_t i = 0; i < uiBatch; ++i) {
            afTimes[i] = pkBatch[i].m_fAge;
            afSpans[i] = pkBatch[i].m_fLifeSpan;
        }
        for (std::uint32_t i = 0; i < uiBatch; ++i) {
            float fX = afTimes[i] / afSpans[i];
            // The negated comparisons also catch a NaN: age 0 over life span 0 becomes the first
            // key's time. With keys from 0.2 to 0.8, age 1 of 4 stays at 0.25, while age 3.6 of 4
            // gives 0.9 and is held at 0.8.
            if (!(fFirst < fX)) fX = fFirst;
            if (!(fLast > fX)) fX = fLast;
            afTimes[i] = fX;
        }
        ColorValuesAt(afTimes, uiBatch, pkColors + uiStart, pkKeys, eKind, uiCount, ucStride);
    }
}

void NiPSysColorModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadLinkId();
}

void NiPSysColorModifier::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    NiPointer<NiColorData> spData;
    NiNextLinkedReferenceOf(kStream, spData, "NIF file links a colour modifier to an object that is not colour data.");
    // Held first, so that setting it again only reads its key range.
    m_spColorData = std::move(spData);
    SetColorData(m_spColorData);
}

bool NiPSysColorModifier::RegisterForSave(NiObjectStream& kStream) {
    if (!NiPSysModifier::RegisterForSave(kStream)) return false;
    // WriteToStream stores only a link, so the data itself is registered here.
    if (m_spColorData) m_spColorData->RegisterForSave(kStream);
    return true;
}

void NiPSysColorModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteLink(m_spColorData);
}

bool NiPSysColorModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having refused objects of another type. The key times
    // are left out because they follow from the data.
    return EqualObjects(m_spColorData, static_cast<const NiPSysColorModifier*>(pkOther)->m_spColorData);
}

void NiPSysColorModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    if (m_spColorData) m_spColorData->DescribeFields(kLines);
}

void NiPSysColorModifier::FillClone(NiPSysColorModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    // The setter gives the copy its key times along with the shared data.
    pkClone->SetColorData(m_spColorData);
}
