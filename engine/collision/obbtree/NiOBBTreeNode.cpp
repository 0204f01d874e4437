/*
 * Holds the steps that the query descents share: bringing world boxes up to date, testing them
 * over the motion interval and handing a contact to the objects' callbacks. RefreshAndOverlap has
 * to come before FindBoxContact, which reads the world boxes without refreshing them. The answer
 * of ReportContact is passed back up as the descent's result.
 */
#include "engine/collision/obbtree/NiOBBTreeNode.h"

#include "engine/collision/data/NiCollisionData.h"
#include "engine/collision/obbtree/NiCollisionReport.h"
#include "engine/collision/obbtree/NiOBBTree.h"
#include "engine/core/scene/NiAVObject.h"

#include <utility>

NiOBBTreeNode::~NiOBBTreeNode() = default;

bool NiOBBTreeNode::TestCollision(NiOBBTreeNode*, NiAVObject*, NiAVObject*, int, int, int, int) { return false; }

int NiOBBTreeNode::FindCollisions(NiOBBTreeNode*, NiAVObject*, NiAVObject*, NiAVObject*, NiAVObject*, int, int, int,
                                  int, bool&) {
    return 0;
}

int NiOBBTreeNode::PickTriangles(const NiVec3&, const NiVec3&, NiRayPicker&, bool&, NiAVObject*, int) { return 0; }

void NiOBBTreeNode::RefreshWorldBox(int iStamp, const NiXform& kWorld) {
    // A node met many times under one stamp is transformed once. A transform changed without a new
    // stamp goes unnoticed here.
    if (iStamp == m_iStamp) return;
    m_kBox.UpdateWorld(kWorld);
    m_iStamp = iStamp;
}

void NiOBBTreeNode::RefreshFromOwner(int iStamp, NiAVObject* pkOwner) {
    // With no owner the world box and the stamp stay as they were.
    if (pkOwner) RefreshWorldBox(iStamp, pkOwner->GetWorldTransform());
}

bool NiOBBTreeNode::RefreshAndOverlap(NiOBBTreeNode& kOther, NiAVObject* pkOwner0, NiAVObject* pkOwner1, int iStamp0,
                                      int iStamp1) {
    RefreshFromOwner(iStamp0, pkOwner0);
    kOther.RefreshFromOwner(iStamp1, pkOwner1);
    return m_kBox.TestSweptOverlap(kOther.m_kBox, m_pkTree->GetTimeSpan(), m_pkTree->GetVelocity(),
                                   kOther.m_pkTree->GetVelocity());
}

NiCollisionReport NiOBBTreeNode::StartReport(NiAVObject* pkObject0, NiAVObject* pkObject1, NiAVObject* pkOwner0,
                                             NiAVObject* pkOwner1) {
    NiCollisionReport kReport;
    kReport.m_pkObject0 = pkObject0;
    kReport.m_pkObject1 = pkObject1;
    kReport.m_pkOwner0 = pkOwner0;
    kReport.m_pkOwner1 = pkOwner1;
    return kReport;
}

int NiOBBTreeNode::FindBoxContact(NiOBBTreeNode* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                                  NiAVObject* pkOwner0, NiAVObject* pkOwner1, bool& bCollided) {
    NiCollisionReport kReport = StartReport(pkObject0, pkObject1, pkOwner0, pkOwner1);
    const NiVec3& kVelocity0 = m_pkTree->GetVelocity();
    const NiVec3& kVelocity1 = pkOther->m_pkTree->GetVelocity();
    // With both trees at rest nothing is tested again: the caller has already found the overlap,
    // and the point is midway between the centres, x = 3 for centres at 2 and 4.
    if (kVelocity0 == NiVec3::ZERO && kVelocity1 == NiVec3::ZERO) {
        kReport.m_fTime = 0.0f;
        kReport.m_kPoint = (m_kBox.m_kWorld.m_kCenter + pkOther->m_kBox.m_kWorld.m_kCenter) * 0.5f;
    } else if (!m_kBox.FindSweptContact(pkOther->m_kBox, m_pkTree->GetTimeSpan(), kVelocity0, kVelocity1,
                                        kReport.m_fTime, kReport.m_kPoint)) {
        return 0;
    }
    bCollided = true;
    kReport.m_kNormal0 = m_kBox.GetNormalAt(kReport.m_kPoint);
    kReport.m_kNormal1 = pkOther->m_kBox.GetNormalAt(kReport.m_kPoint);
    return ReportContact(kReport);
}

namespace {

// The object's collision callback, or its owner's when the object has no collision data.
NiCollisionData::Callback CallbackOf(NiAVObject* pkObject, NiAVObject* pkOwner) {
    auto* pkData = NiDynamicCast<NiCollisionData>(pkObject->GetCollisionObject());
    // The owner is asked when the object has no collision data. Data without a callback still
    // counts, and then nothing is called.
    if (!pkData && pkOwner) pkData = NiDynamicCast<NiCollisionData>(pkOwner->GetCollisionObject());
    return pkData ? pkData->GetCollideCallback() : nullptr;
}

}  // namespace

int NiOBBTreeNode::ReportContact(NiCollisionReport& kReport) {
    int iResult0 = 0;
    if (kReport.m_pkObject0) {
        if (NiCollisionData::Callback pfnCallback = CallbackOf(kReport.m_pkObject0, kReport.m_pkOwner0)) {
            iResult0 = pfnCallback(kReport);
        }
    }
    // The second callback runs even if the first asked to stop.
    int iResult1 = 0;
    if (kReport.m_pkObject1) {
        if (NiCollisionData::Callback pfnCallback = CallbackOf(kReport.m_pkObject1, kReport.m_pkOwner1)) {
            // Each callback finds its own object as object 0. The report is the caller's and stays
            // exchanged afterwards.
            std::swap(kReport.m_pkObject0, kReport.m_pkObject1);
            std::swap(kReport.m_kNormal0, kReport.m_kNormal1);
            iResult1 = pfnCallback(kReport);
        }
    }
    if (iResult0 == 0 && iResult1 == 0) return 0;
    // 2 outranks the rest: answers 1 and 2 give 2, while 0 and 1 give 1. A missing callback counts
    // as 0.
    if (iResult0 == 2 || iResult1 == 2) return 2;
    return 1;
}
