#include "engine/animation/data/NiMorphData.h"

#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiKeyArrayStream.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/system/NiSystem.h"

#include <cstdio>
#include <cstring>
#include <utility>

NI_IMPLEMENT_TYPE(NiMorphData, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiMorphData);

namespace {
// From this version targets carry a name and a weight instead of weight keys.
constexpr std::uint32_t kNamedTargetVersion = 0x0A010068;  // 10.1.0.104
// Least bytes a target takes in either layout: two u32 before the vertices.
constexpr std::uint64_t kTargetHeadBytes = 8;

std::unique_ptr<char[]> CopyText(const char* pcText) {
    if (!pcText) return nullptr;
    const std::size_t uiLength = std::strlen(pcText);
    auto pcCopy = std::make_unique<char[]>(uiLength + 1);
    std::memcpy(pcCopy.get(), pcText, uiLength + 1);
    return pcCopy;
}

bool ReadVertices(NiObjectStream& kStream, NiVec3* pkVertices, std::uint32_t uiCount) {
    static const unsigned int kauiSizes[] = {4};
    return uiCount == 0 || kStream.Read(pkVertices, uiCount * 12u, kauiSizes, 1);
}
}  // namespace

static_assert(sizeof(NiVec3) == 12);

void NiMorphData::SetTargets(std::uint32_t uiTargets, std::uint32_t uiVertsPerTarget) {
    auto pkTargets = uiTargets ? std::make_unique<MorphTarget[]>(uiTargets) : nullptr;
    for (std::uint32_t i = 0; i < uiTargets; ++i) {
        if (uiVertsPerTarget) pkTargets[i].m_pkVertices = std::make_unique<NiVec3[]>(uiVertsPerTarget);
    }
    m_pkTargets = std::move(pkTargets);
    m_uiNumTargets = uiTargets;
    m_uiNumVertsPerTarget = uiVertsPerTarget;
}

float NiMorphData::GetTargetWeight(std::uint32_t uiIndex) const {
    const MorphTarget* pkTarget = GetTarget(uiIndex);
    return pkTarget ? pkTarget->m_fWeight : 0.0f;
}

void NiMorphData::SetTargetWeight(std::uint32_t uiIndex, float fWeight) {
    if (MorphTarget* pkTarget = GetTarget(uiIndex)) pkTarget->m_fWeight = fWeight;
}

const char* NiMorphData::GetTargetName(std::uint32_t uiIndex) const {
    const MorphTarget* pkTarget = GetTarget(uiIndex);
    return pkTarget ? pkTarget->m_pcName.get() : nullptr;
}

void NiMorphData::SetTargetName(std::uint32_t uiIndex, const char* pcName) {
    if (MorphTarget* pkTarget = GetTarget(uiIndex)) pkTarget->m_pcName = CopyText(pcName);
}

NiVec3* NiMorphData::GetTargetVertices(std::uint32_t uiIndex) const {
    const MorphTarget* pkTarget = GetTarget(uiIndex);
    return pkTarget ? pkTarget->m_pkVertices.get() : nullptr;
}

void NiMorphData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    std::uint32_t uiTargets = 0;
    std::uint32_t uiVerts = 0;
    std::uint8_t ucRelative = 0;
    if (!kStream.ReadValue(uiTargets) || !kStream.ReadValue(uiVerts) || !kStream.ReadValue(ucRelative)) return;
    // Every target holds at least its two header words and its vertices: a count the
    // file cannot back is refused before anything is allocated.
    const std::uint64_t ulPerTarget = kTargetHeadBytes + 12u * static_cast<std::uint64_t>(uiVerts);
    const std::uint64_t ulBytesLeft = kStream.GetBytesLeft();
    if (uiTargets > 0 && (ulPerTarget > ulBytesLeft || uiTargets > ulBytesLeft / ulPerTarget)) {
        kStream.ReportDamage("NIF file gives morph data more targets or vertices than it holds.");
        return;
    }
    SetTargets(uiTargets, uiVerts);
    m_bRelativeTargets = ucRelative == 1;
    for (std::uint32_t i = 0; i < uiTargets; ++i) {
        if (!ReadTarget(kStream, i, m_pkTargets[i])) return;
    }
}

bool NiMorphData::ReadTarget(NiObjectStream& kStream, std::uint32_t uiIndex, MorphTarget& rkTarget) {
    if (kStream.GetFileVersion() >= kNamedTargetVersion) {
        char* pcName = nullptr;
        kStream.ReadCString(pcName);
        rkTarget.m_pcName.reset(pcName);
        kStream.ReadValue(rkTarget.m_fWeight);
    } else {
        std::uint32_t uiCount = 0;
        std::uint32_t uiKind = 0;
        if (!kStream.ReadValue(uiCount) || !kStream.ReadValue(uiKind)) return false;
        NiAnimKey* pkKeys = nullptr;
        std::uint32_t uiKeys = 0;
        KeyKind eKind = KeyNone;
        std::uint8_t ucStride = 0;
        if (!NiReadKeysOfKind(kStream, ContentFloat, uiCount, uiKind, pkKeys, uiKeys, eKind, ucStride)) return false;
        NiPointer<NiFloatInterpolator> spInterpolator = new NiFloatInterpolator();
        spInterpolator->ReplaceKeys(pkKeys, uiKeys, eKind);
        spInterpolator->CollapseConstantKeys();
        rkTarget.m_spInterpolator = spInterpolator;
        char acName[256];
        std::snprintf(acName, sizeof(acName), "MT %u", uiIndex);
        rkTarget.m_pcName = CopyText(acName);
    }
    return ReadVertices(kStream, rkTarget.m_pkVertices.get(), m_uiNumVertsPerTarget);
}

void NiMorphData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteValue(m_uiNumTargets);
    kStream.WriteValue(m_uiNumVertsPerTarget);
    kStream.WriteValue(static_cast<std::uint8_t>(m_bRelativeTargets ? 1 : 0));
    static const unsigned int kauiSizes[] = {4};
    for (std::uint32_t i = 0; i < m_uiNumTargets; ++i) {
        const MorphTarget& kTarget = m_pkTargets[i];
        kStream.WriteCString(kTarget.m_pcName.get());
        kStream.WriteValue(kTarget.m_fWeight);
        if (m_uiNumVertsPerTarget) kStream.Write(kTarget.m_pkVertices.get(), m_uiNumVertsPerTarget * 12u, kauiSizes, 1);
    }
}

bool NiMorphData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiMorphData*>(pkOther);
    if (m_uiNumTargets != pkData->m_uiNumTargets || m_uiNumVertsPerTarget != pkData->m_uiNumVertsPerTarget ||
        m_bRelativeTargets != pkData->m_bRelativeTargets) {
        return false;
    }
    for (std::uint32_t i = 0; i < m_uiNumTargets; ++i) {
        const MorphTarget& kMine = m_pkTargets[i];
        const MorphTarget& kTheirs = pkData->m_pkTargets[i];
        for (std::uint32_t j = 0; j < m_uiNumVertsPerTarget; ++j) {
            const NiVec3& kA = kMine.m_pkVertices[j];
            const NiVec3& kB = kTheirs.m_pkVertices[j];
            if (kA.x != kB.x || kA.y != kB.y || kA.z != kB.z) return false;
        }
        const char* pcMine = kMine.m_pcName.get();
        const char* pcTheirs = kTheirs.m_pcName.get();
        if (!pcMine || !pcTheirs) {
            if (pcMine || pcTheirs) return false;
        } else if (NiStricmp(pcMine, pcTheirs) != 0) {
            return false;
        }
    }
    return true;
}

void NiMorphData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiMorphData"));
    kLines.Add(NiDescribeUInt("m_uiNumTargets", m_uiNumTargets));
    kLines.Add(NiDescribeUInt("m_uiNumVertsPerTarget", m_uiNumVertsPerTarget));
    kLines.Add(NiDescribeHeader("MorphTargets"));
    for (std::uint32_t i = 0; i < m_uiNumTargets; ++i) kLines.Add(NiDescribeString("m_pcName", m_pkTargets[i].m_pcName.get()));
}
