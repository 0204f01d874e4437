/*
 * Spreads the measuring of a particle system's bound over several steps. Advance asks SliceCount
 * how many slices apply, measures the current one from particles or meshes, and passes the sphere
 * to CompleteSlice, which merges it with the remembered ones and moves on. The slice spheres and
 * the current slice persist between steps, so SliceCount must run before they are used. The list
 * holds at least as many spheres as there are slices.
 */
#include "engine/particles/modifiers/NiPSysBoundUpdateModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/system/NiMeshPSysData.h"

#include <algorithm>
#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysBoundUpdateModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysBoundUpdateModifier);

namespace {

// A missing radius array measures as radius 0, a missing size array as size 1. A negative
// product (a radius varied below 0) is drawn as large as its magnitude.
float Extent(const NiPSysData& kData, std::uint32_t i) {
    const float fRadius = kData.GetRadii() ? kData.GetRadii()[i] : 0.0f;
    const float fSize = kData.GetSizes() ? kData.GetSizes()[i] : 1.0f;
    // A size of 1.5 with a radius of -2 gives an extent of 3.
    return std::fabs(fSize * fRadius);
}

// Grows the box to take in the cube of half-size fExtent round the point.
void TakeIn(NiVec3& rkMin, NiVec3& rkMax, const NiVec3& kPoint, float fExtent) {
    rkMin.x = std::min(rkMin.x, kPoint.x - fExtent);
    rkMin.y = std::min(rkMin.y, kPoint.y - fExtent);
    rkMin.z = std::min(rkMin.z, kPoint.z - fExtent);
    rkMax.x = std::max(rkMax.x, kPoint.x + fExtent);
    rkMax.y = std::max(rkMax.y, kPoint.y + fExtent);
    rkMax.z = std::max(rkMax.z, kPoint.z + fExtent);
}

// The bound of the node's first mesh, whatever slice is measured; a default bound without one.
NiSphereBound FirstMeshBound(const NiNode& kNode) {
    // Empty slots are passed over, so the first mesh need not be in slot 0.
    for (std::uint32_t i = 0; i < kNode.GetArrayCount(); ++i) {
        if (const NiAVObject* pkMesh = kNode.GetAt(i)) return pkMesh->GetWorldBound();
    }
    return NiSphereBound();
}

}  // namespace

// Starts with one sphere to match a skip of 0, which still means one slice.
NiPSysBoundUpdateModifier::NiPSysBoundUpdateModifier() : m_kSliceSpheres(1) {}

NiPSysBoundUpdateModifier::NiPSysBoundUpdateModifier(const char* pcName, std::uint32_t uiOrder)
    : NiPSysModifier(pcName, uiOrder), m_kSliceSpheres(1) {}

void NiPSysBoundUpdateModifier::SetUpdateSkip(std::uint16_t usSkip) {
    // The unsigned file value 65535 becomes -1 here, which is CHOOSE_SKIP. Any negative skip gets
    // a single sphere below.
    m_sUpdateSkip = static_cast<std::int16_t>(usSkip);
    m_kSliceSpheres.assign(static_cast<std::size_t>(std::max<std::int32_t>(1, m_sUpdateSkip)), NiSphereBound());
    if (m_usCurrentSlice >= m_kSliceSpheres.size()) m_usCurrentSlice = 0;
}

// --- The step -------------------------------------------------------------------------------

std::uint32_t NiPSysBoundUpdateModifier::SliceCount(const NiPSysData& kData, std::uint32_t uiPerSlice) {
    // A capacity of 120 at 50 per slice chooses a skip of 3. This replaces the -1, so the choice
    // is made once and later saves write the chosen value.
    if (m_sUpdateSkip == CHOOSE_SKIP) SetUpdateSkip(static_cast<std::uint16_t>(kData.GetVertexCount() / uiPerSlice + 1));
    const std::int32_t iBySize = kData.GetActiveVertexCount() / static_cast<std::int32_t>(uiPerSlice) + 1;
    // 120 live particles allow 3 slices, but a skip of 2 limits them to 2; a skip of 0 is raised
    // to 1. The result cannot exceed the number of spheres made by SetUpdateSkip.
    const std::int32_t iSlices = std::max(1, std::min<std::int32_t>(m_sUpdateSkip, iBySize));
    // Fewer slices than last step: the slice count shrank below the current slice.
    if (m_usCurrentSlice >= iSlices) m_usCurrentSlice = 0;
    return static_cast<std::uint32_t>(iSlices);
}

void NiPSysBoundUpdateModifier::Advance(float, NiPSysData* pkData) {
    if (!pkData) return;
    // Returning here guarantees at least one live particle to the measuring code, which reads
    // particle 0 unconditionally.
    if (pkData->GetActiveVertexCount() == 0) {
        pkData->SetBound(NiSphereBound(NiVec3::ZERO, 0.0f));
        m_usCurrentSlice = 0;
        return;
    }
    if (auto* pkMeshData = NiDynamicCast<NiMeshPSysData>(pkData)) {
        const std::uint32_t uiSlices = SliceCount(*pkData, MESHES_PER_SLICE);
        NiNode* pkNode = pkMeshData->GetMeshNode();
        // Without a node the step ends before CompleteSlice, so the current slice stays where it
        // is.
        if (!pkNode) return;
        const NiSphereBound kSlice = MeasureMeshes(*pkMeshData, m_usCurrentSlice, uiSlices);
        pkNode->SetWorldBound(CompleteSlice(kSlice, uiSlices, *pkData));
        return;
    }
    if (!pkData->GetVertices()) return;
    const std::uint32_t uiSlices = SliceCount(*pkData, PARTICLES_PER_SLICE);
    pkData->SetBound(CompleteSlice(MeasureParticles(*pkData, uiSlices), uiSlices, *pkData));
}

NiSphereBound NiPSysBoundUpdateModifier::MeasureParticles(const NiPSysData& kData, std::uint32_t uiSlices) const {
    const NiVec3* pkPositions = kData.GetVertices();
    const std::uint32_t uiActive = kData.GetActiveVertexCount();
    NiVec3 kMin = pkPositions[0];
    NiVec3 kMax = pkPositions[0];
    // With 3 slices, slice 1 measures particles 1, 4, 7 and so on. The current slice is at most
    // the live count divided by 50, so it holds at least one particle.
    for (std::uint32_t i = m_usCurrentSlice; i < uiActive; i += uiSlices) {
        TakeIn(kMin, kMax, pkPositions[i], Extent(kData, i));
    }
    // Half the diagonal makes the sphere enclose the whole box: sides of 6, 8 and 0 give a radius
    // of 5.
    return NiSphereBound((kMin + kMax) * 0.5f, (kMax - kMin).Length() * 0.5f);
}

NiSphereBound NiPSysBoundUpdateModifier::MeasureMeshes(const NiMeshPSysData& kData, std::uint32_t uiSlice,
                                                       std::uint32_t uiSlices) {
    const NiNode* pkNode = kData.GetMeshNode();
    const std::uint32_t uiActive = kData.GetActiveVertexCount();
    NiSphereBound kSphere = FirstMeshBound(*pkNode);
    for (std::uint32_t i = uiSlice; i < uiActive; i += uiSlices) {
        // Slot i of the node is taken as the mesh of particle i, and an empty slot adds nothing.
        if (const NiAVObject* pkMesh = pkNode->GetAt(i)) kSphere.Merge(pkMesh->GetWorldBound());
    }
    return kSphere;
}

NiSphereBound NiPSysBoundUpdateModifier::CompleteSlice(const NiSphereBound& kSlice, std::uint32_t uiSlices,
                                                       const NiPSysData& kData) {
    m_kSliceSpheres[m_usCurrentSlice] = kSlice;
    // Clears the slices not in use, so that old spheres do not return to the bound when the slice
    // count grows again.
    std::fill(m_kSliceSpheres.begin() + uiSlices, m_kSliceSpheres.end(), NiSphereBound());
    NiSphereBound kResult = kSlice;
    for (std::uint32_t i = 0; i < uiSlices; ++i) {
        // A radius of 0 marks a slice not measured yet or without extent; merging it could stretch
        // the bound towards a meaningless centre.
        if (i != m_usCurrentSlice && m_kSliceSpheres[i].m_fRadius != 0.0f) kResult.Merge(m_kSliceSpheres[i]);
    }
    // When nothing measured has any size, particle 0's extent stands in for the radius.
    if (kResult.m_fRadius == 0.0f) kResult.m_fRadius = Extent(kData, 0);
    // Comes last because the lines above still need the index of the slice just measured.
    if (++m_usCurrentSlice >= uiSlices) m_usCurrentSlice = 0;
    return kResult;
}

// --- Stream, clone, equality ----------------------------------------------------------------

void NiPSysBoundUpdateModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    std::uint16_t usSkip = 0;
    kStream.ReadValue(usSkip);
    // Goes through the setter so that the sphere list is resized together with the skip.
    SetUpdateSkip(usSkip);
}

void NiPSysBoundUpdateModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteValue(static_cast<std::uint16_t>(m_sUpdateSkip));
}

void NiPSysBoundUpdateModifier::FillClone(NiPSysBoundUpdateModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    // The copy receives fresh spheres and none of the measurements gathered so far.
    pkClone->SetUpdateSkip(static_cast<std::uint16_t>(m_sUpdateSkip));
}

bool NiPSysBoundUpdateModifier::EqualsObject(const NiObject* pkOther) const {
    // Compares the setting alone; slice progress and spheres are running state and do not make two
    // modifiers differ.
    return NiPSysModifier::EqualsObject(pkOther) &&
           m_sUpdateSkip == static_cast<const NiPSysBoundUpdateModifier*>(pkOther)->m_sUpdateSkip;
}

void NiPSysBoundUpdateModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeShort("Update Skip", m_sUpdateSkip));
}
