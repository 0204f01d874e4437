#include "engine/core/scene/NiScreenLODData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiCameraView.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstdio>

NI_IMPLEMENT_TYPE(NiScreenLODData, NiLODData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiScreenLODData);

namespace {

// Closer than this the camera sits on the bound's center.
constexpr float kMinDistance = 1e-6f;

void ReadBound(NiObjectStream& kStream, NiSphereBound& rkBound) {
    float af[4] = {};
    kStream.ReadArray(af, 4);
    rkBound.Set(NiVec3(af[0], af[1], af[2]), af[3]);
}

void WriteBound(NiObjectStream& kStream, const NiSphereBound& kBound) {
    const float af[4] = {kBound.m_kCenter.x, kBound.m_kCenter.y, kBound.m_kCenter.z, kBound.m_fRadius};
    kStream.WriteArray(af, 4);
}

}  // namespace

NiScreenLODData::~NiScreenLODData() {
    delete[] m_pfProportions;
}

void NiScreenLODData::SetProportionCount(std::uint32_t uiCount) {
    if (uiCount == m_uiProportionCount) return;
    float* pfProportions = uiCount ? new float[uiCount]() : nullptr;
    for (std::uint32_t i = 0; i < std::min(uiCount, m_uiProportionCount); ++i) pfProportions[i] = m_pfProportions[i];
    delete[] m_pfProportions;
    m_pfProportions = pfProportions;
    m_uiProportionCount = uiCount;
}

bool NiScreenLODData::SetProportion(std::uint32_t uiIndex, float fProportion) {
    if (uiIndex >= m_uiProportionCount) return false;
    m_pfProportions[uiIndex] = fProportion;
    return true;
}

float NiScreenLODData::GetProportion(std::uint32_t uiIndex) const {
    return uiIndex < m_uiProportionCount ? m_pfProportions[uiIndex] : 0.0f;
}

float NiScreenLODData::ComputeScreenSize(const NiSphereBound& kWorldBound, const NiCameraView& kCamera) {
    const float fDistance = (kWorldBound.m_kCenter - kCamera.GetWorldLocation()).Length();
    const float fRadius = kWorldBound.m_fRadius;
    if (fRadius > fDistance || fDistance <= kMinDistance) return -1.0f;
    const NiViewVolume& kFrustum = kCamera.m_kFrustum;
    const float fSize = kFrustum.IsOrthographic() ? fRadius : fRadius / fDistance;
    const float fWidthScale = 2.0f / (kFrustum.m_fRight - kFrustum.m_fLeft);
    const float fHeightScale = 2.0f / (kFrustum.m_fTop - kFrustum.m_fBottom);
    return std::max(fWidthScale, fHeightScale) * fSize * kCamera.m_fLODAdjust;
}

std::int32_t NiScreenLODData::GetLevelForScreenSize(float fSize) const {
    for (std::uint32_t i = 0; i < m_uiProportionCount; ++i) {
        if (fSize >= m_pfProportions[i]) return static_cast<std::int32_t>(i);
    }
    return static_cast<std::int32_t>(m_uiProportionCount);
}

std::int32_t NiScreenLODData::GetLODLevel(const NiCameraView& kCamera, NiLODNode&) {
    const float fSize = ComputeScreenSize(m_kWorldBound, kCamera);
    // A camera inside the bound always sees the finest level.
    if (fSize < 0.0f) return 0;
    return GetLevelForScreenSize(fSize);
}

void NiScreenLODData::UpdateWorldBound(NiLODNode& kNode) {
    const NiXform& kWorld = kNode.GetWorldTransform();
    if (m_kBound.m_fRadius != 0.0f) {
        m_kWorldBound.Transform(m_kBound, kWorld);
        return;
    }
    kNode.CatchUpChildren();
    m_kWorldBound.m_fRadius = 0.0f;
    for (std::uint32_t i = 0; i < kNode.GetArrayCount(); ++i) {
        NiAVObject* pkChild = kNode.GetAt(i);
        if (!pkChild) continue;
        // The first real bound is taken as it is, so the old center adds no point.
        const NiSphereBound& kChildBound = pkChild->GetWorldBound();
        if (m_kWorldBound.m_fRadius == 0.0f) {
            m_kWorldBound = kChildBound;
        } else {
            m_kWorldBound.Merge(kChildBound);
        }
    }
    m_kBound.Transform(m_kWorldBound, kWorld.Invert());
}

NiLODData* NiScreenLODData::CopyLODData() const {
    auto* pkCopy = new NiScreenLODData();
    pkCopy->m_kBound = m_kBound;
    pkCopy->SetProportionCount(m_uiProportionCount);
    for (std::uint32_t i = 0; i < m_uiProportionCount; ++i) pkCopy->m_pfProportions[i] = m_pfProportions[i];
    return pkCopy;
}

std::int32_t NiScreenLODData::GetForcedLevel(std::int32_t iLevel) const {
    if (iLevel < 0) return 0;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(static_cast<std::uint32_t>(iLevel), m_uiProportionCount));
}

// --- Stream, compare, describe, copy -------------------------------------------------------

void NiScreenLODData::ReadFromStream(NiObjectStream& kStream) {
    NiLODData::ReadFromStream(kStream);
    ReadBound(kStream, m_kBound);
    ReadBound(kStream, m_kWorldBound);
    SetProportionCount(0);
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, sizeof(float))) return;
    SetProportionCount(uiCount);
    kStream.ReadArray(m_pfProportions, uiCount);
}

void NiScreenLODData::WriteToStream(NiObjectStream& kStream) {
    NiLODData::WriteToStream(kStream);
    WriteBound(kStream, m_kBound);
    WriteBound(kStream, m_kWorldBound);
    kStream.WriteValue(m_uiProportionCount);
    kStream.WriteArray(m_pfProportions, m_uiProportionCount);
}

bool NiScreenLODData::EqualsObject(const NiObject* pkOther) const {
    const auto* pkScreen = NiDynamicCast<NiScreenLODData>(pkOther);
    if (!pkScreen || !m_kBound.Equals(pkScreen->m_kBound) || !m_kWorldBound.Equals(pkScreen->m_kWorldBound) ||
        m_uiProportionCount != pkScreen->m_uiProportionCount) {
        return false;
    }
    for (std::uint32_t i = 0; i < m_uiProportionCount; ++i) {
        if (m_pfProportions[i] != pkScreen->m_pfProportions[i]) return false;
    }
    return true;
}

void NiScreenLODData::DescribeFields(NiDescription& kLines) const {
    NiLODData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(m_kBound.Describe("Bound"));
    kLines.Add(m_kWorldBound.Describe("World Bound"));
    for (std::uint32_t i = 0; i < m_uiProportionCount; ++i) {
        char acLine[64];
        std::snprintf(acLine, sizeof(acLine), "Proportion[%u] = %g", i, m_pfProportions[i]);
        kLines.Add(NiDescribeLine(acLine));
    }
}

void NiScreenLODData::FillClone(NiScreenLODData* pkClone, NiCloneContext& kContext) {
    NiLODData::FillClone(pkClone, kContext);
    pkClone->m_kBound = m_kBound;
    pkClone->SetProportionCount(m_uiProportionCount);
    for (std::uint32_t i = 0; i < m_uiProportionCount; ++i) pkClone->m_pfProportions[i] = m_pfProportions[i];
}
