/*
 * Picks the active child of a switch node from its level-of-detail data and keeps that data in
 * step with the node's world transform. While culling, the camera's view goes through SelectLevel,
 * which stores the index before the base class submits anything. Old files hold the ranges inline
 * and newer ones link to a data object, so loading splits on the file version.
 */
#include "engine/core/scene/NiLODNode.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiRangeLODData.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiLODNode, NiSwitchNode);
NI_IMPLEMENT_CREATE_AND_CLONE(NiLODNode);

NiLODNode::NiLODNode() {
    m_iIndex = 0;
}

std::int32_t NiLODNode::SelectLevel(const NiCameraView& kCamera) {
    if (!m_bLODActive || !m_spLODData) return m_iIndex;
    std::int32_t iIndex = m_spLODData->GetLODLevel(kCamera, *this);
    const std::uint32_t uiSize = GetArrayCount();
    // An index past the end becomes the last slot, and empty slots are then stepped over downward:
    // with three slots and the last one empty, level 5 becomes 2 and then 1. An empty array, or no
    // filled slot at or below the pick, gives -1.
    if (iIndex >= 0 && static_cast<std::uint32_t>(iIndex) >= uiSize) iIndex = static_cast<std::int32_t>(uiSize) - 1;
    while (iIndex >= 0 && !GetAt(static_cast<std::uint32_t>(iIndex))) --iIndex;
    m_iIndex = iIndex;
    return m_iIndex;
}

void NiLODNode::AcceptVisible(NiCuller& kCuller) {
    // Without a camera the index of the last selection stays in force.
    if (const NiCamera* pkCamera = kCuller.GetCamera()) SelectLevel(pkCamera->GetCameraView());
    NiSwitchNode::AcceptVisible(kCuller);
}

void NiLODNode::ComputeWorldTransform() {
    NiAVObject::ComputeWorldTransform();
    if (m_spLODData) m_spLODData->UpdateWorldBound(*this);
}

void NiLODNode::ApplyParentTransform(const NiXform& kParentWorld) {
    NiNode::ApplyParentTransform(kParentWorld);
    // The base pass writes the world transform without calling ComputeWorldTransform, so the data
    // must be refreshed here as well, and after it.
    if (m_spLODData) m_spLODData->UpdateWorldBound(*this);
}

// --- Stream, compare, describe, copy -------------------------------------------------------

void NiLODNode::ReadFromStream(NiObjectStream& kStream) {
    NiSwitchNode::ReadFromStream(kStream);
    if (kStream.GetFileVersion() >= LOD_DATA_OBJECT_VERSION) {
        // Only the id is taken here; ResolveLinks fetches the object under the same version test,
        // and the two tests must match.
        kStream.ReadLinkId();
        return;
    }
    NiPointer<NiRangeLODData> spRanges = new NiRangeLODData();
    spRanges->ReadRangesFromStream(kStream);
    m_spLODData = spRanges.Get();
}

void NiLODNode::ResolveLinks(NiObjectStream& kStream) {
    NiSwitchNode::ResolveLinks(kStream);
    if (kStream.GetFileVersion() >= LOD_DATA_OBJECT_VERSION) {
        m_spLODData = NiDynamicCast<NiLODData>(kStream.NextLinkedReference());
    }
}

bool NiLODNode::RegisterForSave(NiObjectStream& kStream) {
    if (!NiSwitchNode::RegisterForSave(kStream)) return false;
    if (m_spLODData) m_spLODData->RegisterForSave(kStream);
    return true;
}

void NiLODNode::WriteToStream(NiObjectStream& kStream) {
    NiSwitchNode::WriteToStream(kStream);
    kStream.WriteLink(m_spLODData);
}

bool NiLODNode::EqualsObject(const NiObject* pkOther) const {
    if (!NiSwitchNode::EqualsObject(pkOther)) return false;
    const NiLODData* pkMine = m_spLODData;
    const NiLODData* pkTheirs = static_cast<const NiLODNode*>(pkOther)->m_spLODData;
    if (!pkMine || !pkTheirs) return pkMine == pkTheirs;
    // The types are compared first, because the base comparison of the data accepts any object.
    return pkMine->GetTypeObject() == pkTheirs->GetTypeObject() && pkMine->EqualsObject(pkTheirs);
}

void NiLODNode::DescribeFields(NiDescription& kLines) const {
    NiSwitchNode::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    if (m_spLODData) {
        m_spLODData->DescribeFields(kLines);
    } else {
        kLines.Add(NiDescribeLine("NULL LOD Data"));
    }
}

void NiLODNode::FillClone(NiLODNode* pkClone, NiCloneContext& kContext) {
    NiSwitchNode::FillClone(pkClone, kContext);
    // The data are copied rather than shared: they hold values derived from one node's world
    // transform, and two nodes would overwrite each other's.
    pkClone->m_spLODData = m_spLODData ? m_spLODData->CopyLODData() : nullptr;
    pkClone->m_bLODActive = m_bLODActive;
}
