/*
 * Routes updates and culling to one child chosen by index, and keeps count of which children have
 * seen the latest update. In update-only-active mode each update pass raises m_uiUpdateNumber and
 * stores it for the active child alone, so a child whose stored number differs is behind.
 * CatchUpChild repairs such a child with a full update from the saved time and controller flag.
 * Without that mode the update passes go to NiNode and leave the numbers alone. Changes to the
 * child list go through ForgetChildAt, so that a new child is not taken for an updated one.
 */
#include "engine/core/scene/NiSwitchNode.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiSwitchNode, NiNode);
NI_IMPLEMENT_CREATE_AND_CLONE(NiSwitchNode);

NiSwitchNode::NiSwitchNode() = default;

bool NiSwitchNode::SetIndex(std::int32_t iIndex) {
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. With three slots, -1 to 2 are accepted.
    if (iIndex < -1 || (iIndex >= 0 && static_cast<std::uint32_t>(iIndex) >= GetArrayCount())) return false;
    m_iIndex = iIndex;
    return true;
}

NiAVObject* NiSwitchNode::GetActiveChild() const {
    return m_iIndex < 0 ? nullptr : GetAt(static_cast<std::uint32_t>(m_iIndex));
}

void NiSwitchNode::SetUpdateOnlyActive(bool bOnlyActive) {
    m_usSwitchFlags = static_cast<std::uint16_t>(bOnlyActive ? (m_usSwitchFlags | UPDATE_ONLY_ACTIVE_MASK)
                                                             : (m_usSwitchFlags & ~UPDATE_ONLY_ACTIVE_MASK));
}

void NiSwitchNode::SetChildUpdateNumber(std::uint32_t uiIndex, std::uint32_t uiNumber) {
    if (uiIndex >= m_kChildUpdateNumbers.size()) {
        // A slot past the end already reads as 0, so storing 0 there needs no growth.
        if (uiNumber == 0) return;
        m_kChildUpdateNumbers.resize(uiIndex + 1, 0);
    }
    m_kChildUpdateNumbers[uiIndex] = uiNumber;
    TrimChildUpdateNumbers();
}

void NiSwitchNode::TrimChildUpdateNumbers() {
    // The array ends with its last non-zero entry, as the children array ends with its
    // last filled slot.
    while (!m_kChildUpdateNumbers.empty() && m_kChildUpdateNumbers.back() == 0) m_kChildUpdateNumbers.pop_back();
}

void NiSwitchNode::CatchUpChild(std::uint32_t uiIndex, NiAVObject* pkChild) {
    // Only equality counts: a child several updates behind gets one full update, not one per
    // missed pass.
    if (GetChildUpdateNumber(uiIndex) == m_uiUpdateNumber) return;
    SetChildUpdateNumber(uiIndex, m_uiUpdateNumber);
    pkChild->PropagateUpdate(m_fSavedTime, m_bSavedRunControllers);
}

void NiSwitchNode::CatchUpChildren() {
    for (std::uint32_t i = 0; i < GetArrayCount(); ++i) {
        if (NiAVObject* pkChild = GetAt(i)) CatchUpChild(i, pkChild);
    }
}

bool NiSwitchNode::IsActiveChildCurrent() const {
    return m_iIndex >= 0 && GetChildUpdateNumber(static_cast<std::uint32_t>(m_iIndex)) == m_uiUpdateNumber;
}

NiAVObject* NiSwitchNode::CatchUpActiveChild() {
    NiAVObject* pkChild = GetActiveChild();
    if (pkChild) CatchUpChild(static_cast<std::uint32_t>(m_iIndex), pkChild);
    return pkChild;
}

void NiSwitchNode::AcceptVisible(NiCuller& kCuller) {
    if (NiAVObject* pkChild = CatchUpActiveChild()) pkChild->SubmitToCuller(kCuller);
}

// --- Children ------------------------------------------------------------------------------

bool NiSwitchNode::AddChild(NiAVObject* pkChild, bool bFirstEmpty) {
    if (!NiNode::AddChild(pkChild, bFirstEmpty)) return false;
    // The slot is known only once the base class has placed the child, so it is looked up
    // afterwards.
    ForgetChildAt(FindChildIndex(pkChild));
    return true;
}

void NiSwitchNode::ForgetChildAt(std::uint32_t uiIndex) {
    // A child that is up to date stays so under the new first number; every other one is
    // marked behind, since its old number could come round again before it catches up.
    for (std::uint32_t i = 0; i < m_kChildUpdateNumbers.size(); ++i) {
        // At update number 7 with stored numbers 7, 5, 7, a change at slot 0 leaves 0, 0, 1 and an
        // update number of 1.
        const bool bCurrent = i != uiIndex && m_kChildUpdateNumbers[i] == m_uiUpdateNumber;
        m_kChildUpdateNumbers[i] = bCurrent ? FIRST_UPDATE_NUMBER : 0;
    }
    m_uiUpdateNumber = FIRST_UPDATE_NUMBER;
    TrimChildUpdateNumbers();
}

NiPointer<NiAVObject> NiSwitchNode::RemoveChild(NiAVObject* pkChild) {
    const std::uint32_t uiIndex = FindChildIndex(pkChild);
    if (uiIndex == NiTCountedArray<NiAVObject>::INVALID_INDEX) return nullptr;
    return RemoveChildAt(uiIndex);
}

NiPointer<NiAVObject> NiSwitchNode::RemoveChildAt(std::uint32_t uiIndex) {
    ForgetChildAt(uiIndex);
    NiPointer<NiAVObject> spChild = NiNode::RemoveChildAt(uiIndex);
    // Clearing the index keeps a child added to the emptied slot later from becoming active
    // without a call to SetIndex.
    if (!GetActiveChild()) m_iIndex = -1;
    return spChild;
}

NiPointer<NiAVObject> NiSwitchNode::ReplaceChildAt(std::uint32_t uiIndex, NiAVObject* pkChild) {
    // The active index stays, so a replacement in the active slot is the new active child. Its
    // number is now 0, which forces a full update before it is culled.
    ForgetChildAt(uiIndex);
    return NiNode::ReplaceChildAt(uiIndex, pkChild);
}

NiPointer<NiAVObject> NiSwitchNode::ReplaceChildAt(std::uint32_t uiIndex, NiPointer<NiAVObject>&& spChild) {
    ForgetChildAt(uiIndex);
    return NiNode::ReplaceChildAt(uiIndex, std::move(spChild));
}

// --- Updates -------------------------------------------------------------------------------

void NiSwitchNode::RunControllers(float fTime) {
    if (!GetUpdateOnlyActive()) {
        NiNode::RunControllers(fTime);
        return;
    }
    // With no active child this pass does nothing at all, RunControllersEx included.
    if (NiAVObject* pkChild = GetActiveChild()) {
        RunControllersEx(fTime, true);
        pkChild->RunControllers(fTime);
    }
}

void NiSwitchNode::PropagateUpdate(float fTime, bool bRunControllers) {
    m_fSavedTime = fTime;
    m_bSavedRunControllers = bRunControllers;
    if (!GetUpdateOnlyActive()) {
        NiNode::PropagateUpdate(fTime, bRunControllers);
        return;
    }
    // Raising the number puts all children behind at once without touching them; the active one is
    // marked current again below.
    ++m_uiUpdateNumber;
    if (bRunControllers) RunControllersEx(fTime, true);
    ComputeWorldTransform();
    if (NiAVObject* pkChild = GetActiveChild()) {
        pkChild->PropagateUpdate(fTime, bRunControllers);
        SetChildUpdateNumber(static_cast<std::uint32_t>(m_iIndex), m_uiUpdateNumber);
        m_kWorldBound = pkChild->GetWorldBound();
    }
}

void NiSwitchNode::PropagateSelectiveUpdate(float fTime) {
    m_fSavedTime = fTime;
    if (!GetUpdateOnlyActive()) {
        NiNode::PropagateSelectiveUpdate(fTime);
        return;
    }
    // This has to be asked before the number is raised, because afterwards no child's stored
    // number would match.
    const bool bChildCurrent = IsActiveChildCurrent();
    ++m_uiUpdateNumber;
    RunControllersEx(fTime, GetSelectiveUpdatePropertyControllers());
    ComputeWorldTransform();
    if (NiAVObject* pkChild = GetActiveChild()) {
        if (bChildCurrent) {
            pkChild->RunSelectiveUpdate(fTime);
        } else {
            // The selective passes save the time but not the controller flag, so this flag is the
            // one from the last PropagateUpdate.
            pkChild->PropagateUpdate(fTime, m_bSavedRunControllers);
        }
        SetChildUpdateNumber(static_cast<std::uint32_t>(m_iIndex), m_uiUpdateNumber);
        m_kWorldBound = pkChild->GetWorldBound();
    }
}

void NiSwitchNode::PropagateRigidUpdate(float fTime) {
    m_fSavedTime = fTime;
    if (!GetUpdateOnlyActive()) {
        NiNode::PropagateRigidUpdate(fTime);
        return;
    }
    const bool bChildCurrent = IsActiveChildCurrent();
    ++m_uiUpdateNumber;
    RunControllersEx(fTime, GetSelectiveUpdatePropertyControllers());
    ComputeWorldTransform();
    if (NiAVObject* pkChild = GetActiveChild()) {
        if (!bChildCurrent) {
            // A child that was behind is updated in full even if it takes no selective updates,
            // since its transforms may date from an earlier pass.
            pkChild->PropagateUpdate(fTime, m_bSavedRunControllers);
        } else if (pkChild->GetSelectiveUpdate()) {
            pkChild->PropagateRigidUpdate(fTime);
        }
        // A current child without selective update was skipped on purpose, yet it counts as having
        // seen this pass; otherwise the next cull would update it in full.
        SetChildUpdateNumber(static_cast<std::uint32_t>(m_iIndex), m_uiUpdateNumber);
        m_kWorldBound = pkChild->GetWorldBound();
    }
}

void NiSwitchNode::ComputeWorldBound() {
    if (!GetUpdateOnlyActive()) {
        NiNode::ComputeWorldBound();
        return;
    }
    if (NiAVObject* pkChild = GetActiveChild()) {
        m_kWorldBound = pkChild->GetWorldBound();
    } else {
        m_kWorldBound.m_fRadius = 0.0f;
    }
}

void NiSwitchNode::CaptureModelBound() {
    if (!GetUpdateOnlyActive()) {
        NiNode::CaptureModelBound();
        return;
    }
    // Goes through all children, not just the active one, so each is caught up before its own
    // bound is captured.
    for (std::uint32_t i = 0; i < GetArrayCount(); ++i) {
        NiAVObject* pkChild = GetAt(i);
        if (!pkChild) continue;
        CatchUpChild(i, pkChild);
        pkChild->CaptureModelBound();
    }
    // In this mode the world bound is a copy of the active child's, so the model bound covers that
    // child and not the union of all.
    m_kModelBound.Transform(m_kWorldBound, m_kWorld.Invert());
}

// --- Stream, compare, describe, copy -------------------------------------------------------

void NiSwitchNode::ReadFromStream(NiObjectStream& kStream) {
    NiNode::ReadFromStream(kStream);
    if (kStream.GetFileVersion() >= OWN_FLAGS_VERSION) {
        kStream.ReadValue(m_usSwitchFlags);
    } else {
        // The switch flags sit above the low byte of the old word: 0x0100 there becomes 0x0001,
        // the update-only-active bit.
        m_usSwitchFlags = static_cast<std::uint16_t>(kStream.GetSceneObjectFlags() >> 8);
    }
    // Stored as read: the children are not linked yet. An index that names no child is
    // never used.
    kStream.ReadValue(m_iIndex);
}

void NiSwitchNode::WriteToStream(NiObjectStream& kStream) {
    NiNode::WriteToStream(kStream);
    kStream.WriteValue(m_usSwitchFlags);
    kStream.WriteValue(m_iIndex);
}

bool NiSwitchNode::EqualsObject(const NiObject* pkOther) const {
    if (!NiNode::EqualsObject(pkOther)) return false;
    const auto* pkSwitch = static_cast<const NiSwitchNode*>(pkOther);
    // Only the update-only-active bit is compared, though the whole flags word is streamed and
    // cloned.
    return m_iIndex == pkSwitch->m_iIndex && GetUpdateOnlyActive() == pkSwitch->GetUpdateOnlyActive();
}

void NiSwitchNode::DescribeFields(NiDescription& kLines) const {
    NiNode::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeInt("m_iIndex", m_iIndex));
    kLines.Add(NiDescribeBool("m_bUpdateOnlyActive", GetUpdateOnlyActive()));
}

void NiSwitchNode::FillClone(NiSwitchNode* pkClone, NiCloneContext& kContext) {
    NiNode::FillClone(pkClone, kContext);
    // The update numbers and the saved time are not copied, so the clone's children count as
    // behind and get a full update when first needed.
    pkClone->m_usSwitchFlags = m_usSwitchFlags;
    pkClone->m_iIndex = m_iIndex;
}
