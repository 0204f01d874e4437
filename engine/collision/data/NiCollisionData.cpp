#include "engine/collision/data/NiCollisionData.h"

#include "engine/collision/obbtree/NiOBBTree.h"
#include "engine/collision/volumes/NiCollisionVolume.h"
#include "engine/core/geometry/NiTriBasedGeom.h"
#include "engine/core/geometry/NiTriBasedGeomData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriStrips.h"
#include "engine/core/math/NiProcessor.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>
#include <iterator>
#include <vector>

NI_IMPLEMENT_TYPE(NiCollisionData, NiCollisionObject);

namespace {

const char* const kPropagationKeywords[] = {"PROPAGATE_ON_SUCCESS", "PROPAGATE_ON_FAILURE", "PROPAGATE_ALWAYS",
                                            "PROPAGATE_NEVER"};
const char* const kCollisionKeywords[] = {"USE_OBB", "USE_TRI", "USE_ABV", "NOTEST", "USE_NIBOUND"};

template <std::size_t N>
char* DescribeKeyword(const char* pcLabel, std::uint32_t uiValue, const char* const (&apcKeywords)[N]) {
    char acLine[128];
    std::snprintf(acLine, sizeof(acLine), "%s = %s", pcLabel, uiValue < N ? apcKeywords[uiValue] : "UNKNOWN!!!");
    return NiDescribeLine(acLine);
}

// The split threshold of the trees built when a mesh first needs one.
constexpr int kOnDemandSplitThreshold = 1;

NiGeometryData* GeometryDataOf(NiAVObject* pkObject) {
    auto* pkGeometry = NiDynamicCast<NiGeometry>(pkObject);
    return pkGeometry ? pkGeometry->GetModelData() : nullptr;
}

// What each old collision type, read into the propagation word, stands for: its
// propagation mode and whether it tests at all (then with the volume when there is one,
// else with the tree).
struct OldCollisionType {
    std::uint32_t m_ePropagationMode;
    bool m_bTests;
};
constexpr OldCollisionType kOldCollisionTypes[] = {
    {NiCollisionData::PROPAGATE_NEVER, true},
    {NiCollisionData::PROPAGATE_NEVER, false},
    {NiCollisionData::PROPAGATE_ON_SUCCESS, true},
    {NiCollisionData::PROPAGATE_ALWAYS, true},
    {NiCollisionData::PROPAGATE_ALWAYS, false},
};

}  // namespace

NiCollisionData::NiCollisionData() = default;

NiCollisionData::~NiCollisionData() {
    // The tree's leaves point into the world vertices.
    m_pkOBBTree.reset();
}

NiObject* NiCollisionData::CreateForStream() {
    return new NiCollisionData();
}

NiObject* NiCollisionData::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiCollisionData();
    FillClone(pkClone, kContext);
    pkClone->m_ePropagationMode = m_ePropagationMode;
    pkClone->m_eCollisionMode = m_eCollisionMode;
    if (m_pkModelABV) pkClone->SetModelABV(m_pkModelABV->Clone());
    // The clone has no scene object yet, so no mesh to build over: it builds its tree when
    // the cloned object takes it. A copy of a record still waiting to build waits as well.
    pkClone->m_bTreeWanted = m_pkOBBTree != nullptr || m_bTreeWanted;
    return pkClone;
}

void NiCollisionData::SetModelABV(NiCollisionVolume* pkVolume) {
    // A volume this record holds already is kept, not deleted under the caller.
    if (pkVolume == m_pkWorldABV.get()) static_cast<void>(m_pkWorldABV.release());
    if (pkVolume != m_pkModelABV.get()) m_pkModelABV.reset(pkVolume);
    m_pkWorldABV.reset();
    if (!pkVolume) return;
    m_pkWorldABV.reset(pkVolume->CreateDefault());
    if (m_pkSceneObject && m_pkWorldABV) m_pkWorldABV->UpdateWorld(*pkVolume, m_pkSceneObject->GetWorldTransform());
}

void NiCollisionData::SetCollisionMode(std::uint32_t eMode) {
    m_eCollisionMode = eMode;
    MarkGeometryData();
}

void NiCollisionData::SetSceneObject(NiAVObject* pkSceneObject) {
    NiCollisionObject::SetSceneObject(pkSceneObject);
    MarkGeometryData();
    if (m_bTreeWanted && pkSceneObject) {
        m_bTreeWanted = false;
        if (!m_pkWorldVertex) {
            EnsureWorldVertices();
            UpdateWorldVertices();
        }
        BuildOBBTree(kOnDemandSplitThreshold);
    }
}

void NiCollisionData::MarkGeometryData() {
    if (m_eCollisionMode != USE_OBB && m_eCollisionMode != USE_TRI) return;
    if (NiGeometryData* pkData = GeometryDataOf(m_pkSceneObject)) {
        pkData->SetKeepFlags(static_cast<std::uint8_t>(pkData->GetKeepFlags() | TRIANGLE_KEEP_FLAGS));
    }
}

void NiCollisionData::RefreshWorldData() {
    if (m_pkModelABV && m_pkWorldABV && m_pkSceneObject) {
        m_pkWorldABV->UpdateWorld(*m_pkModelABV, m_pkSceneObject->GetWorldTransform());
    }
    m_bWorldVerticesNeedUpdate = true;
}

void NiCollisionData::AdoptLegacyRecord(const NiCollisionLegacyRecord& kRecord) {
    SetSceneObject(kRecord.m_pkSceneObject);
    m_ePropagationMode = kRecord.m_uiPropagationMode;
    if (kRecord.m_uiHasBoundingVolume != 0 && kRecord.m_pkStream) {
        SetModelABV(NiCollisionVolume::CreateFromStream(*kRecord.m_pkStream));
    }
}

void NiCollisionData::UpgradeFromVersion(std::uint32_t uiVersion, std::uint32_t) {
    if (uiVersion >= BOTH_MODES_VERSION || m_ePropagationMode >= std::size(kOldCollisionTypes)) return;
    const OldCollisionType& kOld = kOldCollisionTypes[m_ePropagationMode];
    m_ePropagationMode = kOld.m_ePropagationMode;
    if (kOld.m_bTests) SetCollisionMode(m_pkModelABV ? USE_ABV : USE_OBB);
}

// --- World vertices and the OBB tree --------------------------------------------------------

void NiCollisionData::EnsureWorldVertices() {
    if (m_pkWorldVertex || !NiDynamicCast<NiTriBasedGeom>(m_pkSceneObject)) return;
    auto* pkData = NiDynamicCast<NiTriBasedGeomData>(GeometryDataOf(m_pkSceneObject));
    if (!pkData || pkData->GetVertexCount() == 0) return;
    m_usNumVertices = pkData->GetVertexCount();
    m_usNumTriangles = pkData->GetTriangleCount();
    m_pkWorldVertex = std::make_unique<NiVec3[]>(m_usNumVertices);
    m_bWorldVerticesNeedUpdate = true;
}

void NiCollisionData::RemakeWorldVertices() {
    // The tree points into the old array: it goes first.
    m_pkOBBTree.reset();
    m_pkWorldVertex.reset();
    m_usNumVertices = 0;
    EnsureWorldVertices();
}

void NiCollisionData::UpdateWorldVertices() {
    if (!m_pkWorldVertex || !m_bWorldVerticesNeedUpdate) return;
    NiGeometryData* pkData = GeometryDataOf(m_pkSceneObject);
    if (!pkData || !pkData->GetVertices()) return;
    bool bRebuildTree = false;
    if (pkData->GetVertexCount() != m_usNumVertices) {
        // The tree is built again over the new array.
        bRebuildTree = m_pkOBBTree != nullptr;
        RemakeWorldVertices();
        if (!m_pkWorldVertex) return;
    }
    NiXformPointArray(m_usNumVertices, pkData->GetVertices(), m_pkWorldVertex.get(),
                      &m_pkSceneObject->GetWorldTransform());
    m_bWorldVerticesNeedUpdate = false;
    if (bRebuildTree) BuildOBBTree(m_iSplitThreshold);
}

void NiCollisionData::BuildOBBTree(int iSplitThreshold) {
    if (m_pkOBBTree) return;
    const bool bStrips = NiDynamicCast<NiTriStrips>(m_pkSceneObject) != nullptr;
    if (!bStrips && !NiDynamicCast<NiTriShape>(m_pkSceneObject)) return;
    EnsureWorldVertices();
    auto* pkData = NiDynamicCast<NiTriBasedGeomData>(GeometryDataOf(m_pkSceneObject));
    if (!m_pkWorldVertex || !pkData || !pkData->GetVertices()) return;
    // An array made for data since replaced is made again for this data, so that the list is
    // checked against the vertices the tree reads.
    if (pkData->GetVertexCount() != m_usNumVertices) RemakeWorldVertices();
    if (!m_pkWorldVertex) return;

    std::vector<std::uint16_t> kList;
    kList.reserve(3u * pkData->GetTriangleCount());
    for (std::uint16_t us = 0; us < pkData->GetTriangleCount(); ++us) {
        std::uint16_t us0 = 0, us1 = 0, us2 = 0;
        if (!pkData->GetTriangleIndices(us, us0, us1, us2)) return;
        // A strip turns with triangles that have two equal corners; they cover nothing.
        if (bStrips && (us0 == us1 || us1 == us2 || us0 == us2)) continue;
        // The leaves would read past the world vertices.
        if (us0 >= m_usNumVertices || us1 >= m_usNumVertices || us2 >= m_usNumVertices) return;
        kList.insert(kList.end(), {us0, us1, us2});
    }
    if (kList.empty()) return;
    m_iSplitThreshold = iSplitThreshold;
    m_pkOBBTree = std::make_unique<NiOBBTree>(static_cast<std::uint16_t>(kList.size() / 3), kList.data(),
                                              pkData->GetVertices(), m_pkWorldVertex.get(), iSplitThreshold);
}

// --- Stream ----------------------------------------------------------------------------------

void NiCollisionData::ReadFromStream(NiObjectStream& kStream) {
    NiCollisionObject::ReadFromStream(kStream);
    // Older files hold the old collision type in the propagation word; the upgrade
    // translates it.
    if (!kStream.ReadValue(m_ePropagationMode)) return;
    if (kStream.GetFileVersion() >= BOTH_MODES_VERSION && !kStream.ReadValue(m_eCollisionMode)) return;
    std::uint8_t ucHasVolume = 0;
    if (!kStream.ReadValue(ucHasVolume)) return;
    if (ucHasVolume != 0) SetModelABV(NiCollisionVolume::CreateFromStream(kStream));
}

void NiCollisionData::ResolveLinks(NiObjectStream& kStream) {
    NiCollisionObject::ResolveLinks(kStream);
    if (kStream.GetFileVersion() < KEEP_MARK_VERSION) MarkGeometryData();
}

void NiCollisionData::CompleteLoad(NiObjectStream& kStream) {
    NiCollisionObject::CompleteLoad(kStream);
    // The scene object may have been linked after this record, before its data was.
    if (kStream.GetFileVersion() < KEEP_MARK_VERSION) MarkGeometryData();
}

void NiCollisionData::WriteToStream(NiObjectStream& kStream) {
    NiCollisionObject::WriteToStream(kStream);
    kStream.WriteValue(m_ePropagationMode);
    kStream.WriteValue(m_eCollisionMode);
    kStream.WriteValue(static_cast<std::uint8_t>(m_pkModelABV ? 1 : 0));
    if (m_pkModelABV) m_pkModelABV->WriteToStream(kStream);
}

bool NiCollisionData::EqualsObject(const NiObject* pkOther) const {
    if (!NiCollisionObject::EqualsObject(pkOther)) return false;
    const auto* pkData = NiDynamicCast<NiCollisionData>(const_cast<NiObject*>(pkOther));
    if (!pkData) return false;
    if (m_eCollisionMode != pkData->m_eCollisionMode || m_ePropagationMode != pkData->m_ePropagationMode) return false;
    // Only the kinds: the volumes' own values are not part of the record's identity.
    if (!m_pkModelABV || !pkData->m_pkModelABV) return !m_pkModelABV && !pkData->m_pkModelABV;
    return m_pkModelABV->GetKind() == pkData->m_pkModelABV->GetKind();
}

void NiCollisionData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    DescribeMoreFields(kLines);
}

void NiCollisionData::DescribeMoreFields(NiDescription& kLines) const {
    NiCollisionObject::DescribeMoreFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(DescribeKeyword("m_ePropagationMode", m_ePropagationMode, kPropagationKeywords));
    kLines.Add(DescribeKeyword("m_eCollisionMode", m_eCollisionMode, kCollisionKeywords));
    if (m_pkModelABV) m_pkModelABV->Describe("m_pkModelABV->Type", kLines);
    kLines.Add(NiDescribeVec3("m_kLocalVelocity", m_kLocalVelocity));
    kLines.Add(NiDescribeVec3("m_kWorldVelocity", m_kWorldVelocity));
}
