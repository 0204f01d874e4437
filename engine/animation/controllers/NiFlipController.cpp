/*
 * Turns an interpolated number into an index into a list of textures and puts that texture on one
 * map of a texturing property. AdvanceTo does this through TextureIndexFor and keeps the index for
 * GetTargetValue. For files of the old layout, which give a start time and a duration per texture,
 * BuildOldKeys makes step keys that produce the same kind of index.
 */
#include "engine/animation/controllers/NiFlipController.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamLinkOf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

NI_IMPLEMENT_TYPE(NiFlipController, NiFloatInterpController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiFlipController);

void NiFlipController::SetAffectedMap(std::uint32_t uiAffectedMap) {
    m_uiAffectedMap = uiAffectedMap;
    // The cached key is the text of the old map number; GetTargetKey makes a new one when next
    // asked. Pointers it returned earlier end here.
    m_pcTargetKey.reset();
}

void NiFlipController::SetTexture(NiTexture* pkTexture, std::uint32_t uiIndex) {
    // The highest index is refused because the capacity needed, uiIndex + 1, would wrap to 0.
    if (uiIndex == std::numeric_limits<std::uint32_t>::max()) return;
    if (uiIndex >= m_kTextures.GetCapacity()) m_kTextures.SetCapacity(uiIndex + 1);
    m_kTextures.SetAt(uiIndex, pkTexture);
}

std::uint32_t NiFlipController::TextureIndexFor(float fValue) {
    // The small addition makes up for values just under a whole number: 2.995 becomes 3.005 and
    // gives index 3, where plain truncation would give 2.
    const double dValue = static_cast<double>(fValue) + 0.01;
    // A NaN fails both range tests below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(dValue)) return 0;
    // 2^63: the first value past the 64-bit range, and the lowest value in it negated.
    constexpr double dLimit = 9223372036854775808.0;
    std::int64_t iIndex = 0;
    if (dValue >= dLimit) {
        iIndex = std::numeric_limits<std::int64_t>::max();
    } else if (dValue <= -dLimit) {
        iIndex = std::numeric_limits<std::int64_t>::min();
    } else {
        iIndex = static_cast<std::int64_t>(dValue);
    }
    // Keeps the low 32 bits. A value of -1.5 truncates to -1 and becomes 4294967295, which
    // AdvanceTo limits to the last texture; the lowest 64-bit value becomes 0, the first.
    return static_cast<std::uint32_t>(iIndex);
}

void NiFlipController::AdvanceTo(float fTime) {
    float fValue = 0.0f;
    if (!ComputeUpdateValue(fTime, fValue)) return;
    const std::uint32_t uiCount = m_kTextures.GetSize();
    // Also keeps uiCount - 1 below from wrapping.
    if (uiCount == 0) return;
    std::uint32_t uiIndex = TextureIndexFor(fValue);
    if (uiIndex >= uiCount) uiIndex = uiCount - 1;
    // Stored before the property is looked up, so GetTargetValue reports the index even when no
    // map could be changed.
    m_uiIndex = uiIndex;

    const NiTexturingProperty* pkProperty = TargetAs<NiTexturingProperty>();
    if (!pkProperty) return;
    NiTexturingProperty::Map* pkMap =
        m_uiAffectedMap < NiTexturingProperty::MAP_SLOT_COUNT ? pkProperty->GetMap(m_uiAffectedMap) : nullptr;
    // Unsigned on purpose: values below the base wrap past every shader-map count.
    if (!pkMap) pkMap = pkProperty->GetShaderMap(m_uiAffectedMap - SHADER_MAP_BASE);
    if (pkMap) pkMap->SetTexture(m_kTextures.ElementAt(uiIndex));
}

bool NiFlipController::AcceptsTarget(NiObjectNET* pkTarget) const {
    return NiDynamicCast<NiTexturingProperty>(static_cast<NiObject*>(pkTarget)) != nullptr;
}

void NiFlipController::GetTargetValue(float& rfValue) const {
    rfValue = static_cast<float>(m_uiIndex);
}

const char* NiFlipController::GetTargetKey() const {
    // Made on first use and kept, so the returned pointer stays valid until the affected map is
    // set again.
    if (!m_pcTargetKey) {
        m_pcTargetKey = std::make_unique<char[]>(TARGET_KEY_SIZE);
        std::snprintf(m_pcTargetKey.get(), TARGET_KEY_SIZE, "%d", static_cast<int>(m_uiAffectedMap));
    }
    return m_pcTargetKey.get();
}

NiBlendInterpolator* NiFlipController::MakeBlendInterpolator(std::uint16_t usIndex, bool bManagerControlled,
                                                             bool bAccumulate, float fWeightThreshold,
                                                             std::uint8_t ucArraySize) {
    NiBlendInterpolator* pkBlend = NiFloatInterpController::MakeBlendInterpolator(
        usIndex, bManagerControlled, bAccumulate, fWeightThreshold, ucArraySize);
    // Indices cannot be averaged: mixing 0 and 4 equally would give 2, a texture neither source
    // asked for.
    pkBlend->SetOnlyUseHighestWeight(true);
    return pkBlend;
}

void NiFlipController::ReadFromStream(NiObjectStream& kStream) {
    NiFloatInterpController::ReadFromStream(kStream);
    kStream.ReadValue(m_uiAffectedMap);
    const bool bOldLayout = HasOldKeyData(kStream);
    float fStartTime = 0.0f;
    float fDuration = 0.0f;
    // In the old layout the two times stand between the map number and the texture links, so they
    // must be read even though only BuildOldKeys uses them.
    if (bOldLayout) {
        kStream.ReadValue(fStartTime);
        kStream.ReadValue(fDuration);
    }
    const std::uint32_t uiCount = kStream.ReadLinkIdArray();
    // The keys need the number of textures, known only after the link ids. Nothing is built from a
    // damaged stream.
    if (bOldLayout && !kStream.IsDamaged()) BuildOldKeys(fStartTime, fDuration, uiCount);
}

void NiFlipController::BuildOldKeys(float fStartTime, float fDuration, std::uint32_t uiCount) {
    NiPointer<NiFloatData> spData = new NiFloatData();
    if (uiCount > 0) {
        // One key more than there are textures, to mark the end of the last one. Start 1, duration
        // 0.5 and 3 textures give times 1, 1.5, 2 and 2.5 with values 0, 1, 2 and 2.
        auto* pkKeys = static_cast<NiFloatKey*>(NiGetKeyOperations(ContentFloat, KeyStep).m_pfnNewArray(uiCount + 1));
        // Repeated additions, as the times were always made.
        float fTime = fStartTime;
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            pkKeys[i].m_fTime = fTime;
            pkKeys[i].m_fValue = static_cast<float>(i);
            fTime += fDuration;
        }
        pkKeys[uiCount].m_fTime = fTime;
        pkKeys[uiCount].m_fValue = static_cast<float>(uiCount - 1);
        spData->SetKeys(pkKeys, uiCount + 1, KeyStep);
        // The range runs to the closing key, so the last texture gets its full duration; in the
        // example above it is 1 to 2.5.
        SetKeyRange(fStartTime, fTime);
    }
    NiPointer<NiInterpolator> spInterpolator = new NiFloatInterpolator(spData);
    spInterpolator->CollapseConstantKeys();
    m_spInterpolator = spInterpolator;
}

void NiFlipController::ResolveLinks(NiObjectStream& kStream) {
    NiFloatInterpController::ResolveLinks(kStream);
    const std::uint32_t uiCount = kStream.NextLinkCount();
    m_kTextures.SetCapacity(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiPointer<NiTexture> spTexture;
        if (!NiNextLinkedReferenceOf(kStream, spTexture, "NIF file links a flip controller to an object that is not a texture.")) {
            // Stops at the first link of the wrong class; the textures set so far stay and the
            // later slots are not filled.
            return;
        }
        m_kTextures.SetAt(i, std::move(spTexture));
    }
}

bool NiFlipController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiFloatInterpController::RegisterForSave(kStream)) return false;
    const std::uint32_t uiCount = m_kTextures.GetSize();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (NiTexture* pkTexture = m_kTextures.ElementAt(i)) pkTexture->RegisterForSave(kStream);
    }
    return true;
}

void NiFlipController::WriteToStream(NiObjectStream& kStream) {
    NiFloatInterpController::WriteToStream(kStream);
    // Only the newer layout is written, without start time and duration; those have become keys of
    // the interpolator.
    kStream.WriteValue(m_uiAffectedMap);
    const std::uint32_t uiCount = m_kTextures.GetSize();
    kStream.WriteValue(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) kStream.WriteLink(m_kTextures.ElementAt(i));
}

bool NiFlipController::EqualsObject(const NiObject* pkOther) const {
    if (!NiFloatInterpController::EqualsObject(pkOther)) return false;
    return m_uiAffectedMap == static_cast<const NiFlipController*>(pkOther)->m_uiAffectedMap;
}

void NiFlipController::DescribeFields(NiDescription& kLines) const {
    NiFloatInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiFlipController::FillClone(NiFlipController* pkClone, NiCloneContext& kContext) {
    NiFloatInterpController::FillClone(pkClone, kContext);
    pkClone->m_uiAffectedMap = m_uiAffectedMap;
    const std::uint32_t uiCount = m_kTextures.GetSize();
    // At least the one entry a new controller has room for.
    pkClone->m_kTextures.SetCapacity(std::max(uiCount, 1u));
    // The clone shares the textures themselves; only the list is its own.
    for (std::uint32_t i = 0; i < uiCount; ++i) pkClone->m_kTextures.SetAt(i, m_kTextures.ElementAt(i));
}
