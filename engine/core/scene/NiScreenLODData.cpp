/*
 * Rates a world-space sphere by its radius over its distance from the camera and turns that number
 * into a child index by walking a list of proportions. GetLODLevel reads only the cached
 * m_kWorldBound and ignores the node it is given, so UpdateWorldBound has to run first whenever
 * the node or its children have moved. That refresh starts from the model-space bound when there
 * is one, and otherwise builds both bounds from the children.
 */
#include "engine/core/scene/NiScreenLODData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiCameraView.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/stream/NiStreamMath.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiScreenLODData, NiLODData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiScreenLODData);

namespace {

// Closer than this the camera sits on the bound's center.
constexpr float kMinDistance = 1e-6f;

}  // namespace

// A radius of 2 at distance 10 gives 0.2; a view volume 1 wide and 0.5 high gives scales 2 and 4,
// so the result is 0.8 at a LOD adjust of 1.
float NiScreenLODData::ComputeScreenSize(const NiSphereBound& kWorldBound, const NiCameraView& kCamera) {
    const float fDistance = (kWorldBound.m_kCenter - kCamera.GetWorldLocation()).Length();
    const float fRadius = kWorldBound.m_fRadius;
    // This also keeps the division below away from zero. A camera exactly on the sphere's surface
    // passes and gets a ratio of 1.
    if (fRadius > fDistance || fDistance <= kMinDistance) return -1.0f;
    const NiViewVolume& kFrustum = kCamera.m_kFrustum;
    const float fSize = kFrustum.IsOrthographic() ? fRadius : fRadius / fDistance;
    const float fWidthScale = 2.0f / (kFrustum.m_fRight - kFrustum.m_fLeft);
    const float fHeightScale = 2.0f / (kFrustum.m_fTop - kFrustum.m_fBottom);
    // The larger scale belongs to the narrower side of the view volume.
    return std::max(fWidthScale, fHeightScale) * fSize * kCamera.m_fLODAdjust;
}

std::int32_t NiScreenLODData::GetLevelForScreenSize(float fSize) const {
    // The first match wins, so the proportions select every level only in falling order: with 0.5,
    // 0.2 and 0.1, a size of 0.3 gives 1 and a size of 0.05 gives 3.
    for (std::uint32_t i = 0; i < m_kProportions.GetCount(); ++i) {
        if (fSize >= m_kProportions[i]) return static_cast<std::int32_t>(i);
    }
    return static_cast<std::int32_t>(m_kProportions.GetCount());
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
    // Children that missed updates would bring old world bounds into the merge.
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
    // Storing the result in model space lets later calls take the short path above. If no child
    // had a radius, it stays zero and the children are merged again next time.
    m_kBound.Transform(m_kWorldBound, kWorld.Invert());
}

NiLODData* NiScreenLODData::CopyLODData() const {
    auto* pkCopy = new NiScreenLODData();
    CopyMembersTo(*pkCopy);
    return pkCopy;
}

void NiScreenLODData::CopyMembersTo(NiScreenLODData& kCopy) const {
    kCopy.m_kBound = m_kBound;
    kCopy.m_kWorldBound = m_kWorldBound;
    kCopy.m_kProportions = m_kProportions;
}

std::int32_t NiScreenLODData::GetForcedLevel(std::int32_t iLevel) const {
    if (iLevel < 0) return 0;
    // With three proportions a level of 7 becomes 3, the same index GetLevelForScreenSize gives
    // when no proportion is reached.
    const std::uint32_t uiLevel = std::min(static_cast<std::uint32_t>(iLevel), m_kProportions.GetCount());
    return static_cast<std::int32_t>(uiLevel);
}

// --- Stream, compare, describe, copy -------------------------------------------------------

void NiScreenLODData::ReadFromStream(NiObjectStream& kStream) {
    NiLODData::ReadFromStream(kStream);
    NiStreamLoad(kStream, m_kBound);
    NiStreamLoad(kStream, m_kWorldBound);
    m_kProportions.Load(kStream);
}

void NiScreenLODData::WriteToStream(NiObjectStream& kStream) {
    NiLODData::WriteToStream(kStream);
    NiStreamSave(kStream, m_kBound);
    NiStreamSave(kStream, m_kWorldBound);
    m_kProportions.Save(kStream);
}

bool NiScreenLODData::EqualsObject(const NiObject* pkOther) const {
    const auto* pkScreen = NiDynamicCast<NiScreenLODData>(pkOther);
    return pkScreen && m_kBound.Equals(pkScreen->m_kBound) && m_kWorldBound.Equals(pkScreen->m_kWorldBound) &&
           m_kProportions == pkScreen->m_kProportions;
}

void NiScreenLODData::DescribeFields(NiDescription& kLines) const {
    NiLODData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(m_kBound.Describe("Bound"));
    kLines.Add(m_kWorldBound.Describe("World Bound"));
    m_kProportions.Describe(kLines, "Proportion", NiDescribeFloat);
}

void NiScreenLODData::FillClone(NiScreenLODData* pkClone, NiCloneContext& kContext) {
    NiLODData::FillClone(pkClone, kContext);
    CopyMembersTo(*pkClone);
}
