#pragma once
// A node that shows exactly one of its children, the active one. In update-only-active
// mode the updates go to the active child alone; the others fall behind and are brought
// up to date, with the last update's time and controller flag, the next time culling or
// a bound capture needs them. Each child slot remembers the update number it last saw.

#include "engine/core/scene/NiNode.h"

#include <cstdint>
#include <vector>

class NiSwitchNode : public NiNode {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint16_t UPDATE_ONLY_ACTIVE_MASK = 0x0001;
    // Files older than this keep the switch flags in the scene-object flags word.
    static constexpr std::uint32_t OWN_FLAGS_VERSION = 0x0A000102;  // 10.0.1.2

    NiSwitchNode();

    // -1 for none. An index outside -1 ... size - 1 is refused (false, nothing changed).
    bool SetIndex(std::int32_t iIndex);
    std::int32_t GetIndex() const { return m_iIndex; }
    // The child the active index names; null for none or an empty slot.
    NiAVObject* GetActiveChild() const;
    bool GetUpdateOnlyActive() const { return (m_usSwitchFlags & UPDATE_ONLY_ACTIVE_MASK) != 0; }
    void SetUpdateOnlyActive(bool bOnlyActive);

    // Brings every child that missed updates up to date.
    void CatchUpChildren();
    // The active child, brought up to date first when it missed updates: what culling
    // hands on. Null for no active child.
    NiAVObject* CatchUpActiveChild();

    // Bookkeeping of the lazy updates.
    std::uint32_t GetUpdateNumber() const { return m_uiUpdateNumber; }
    // 0 for a child that was never updated through this node.
    std::uint32_t GetChildUpdateNumber(std::uint32_t uiIndex) const {
        return uiIndex < m_kChildUpdateNumbers.size() ? m_kChildUpdateNumbers[uiIndex] : 0;
    }

    // --- NiNode ------------------------------------------------------------------------
    bool AddChild(NiAVObject* pkChild, bool bFirstEmpty = false) override;
    NiPointer<NiAVObject> RemoveChild(NiAVObject* pkChild) override;
    NiPointer<NiAVObject> RemoveChildAt(std::uint32_t uiIndex) override;
    NiPointer<NiAVObject> ReplaceChildAt(std::uint32_t uiIndex, NiAVObject* pkChild) override;
    NiPointer<NiAVObject> ReplaceChildAt(std::uint32_t uiIndex, NiPointer<NiAVObject>&& spChild) override;

    // Submits the active child alone, caught up first, whatever the update mode.
    void AcceptVisible(NiCuller& kCuller) override;
    void RunControllers(float fTime) override;
    void CaptureModelBound() override;
    void PropagateUpdate(float fTime, bool bRunControllers) override;
    void PropagateSelectiveUpdate(float fTime) override;
    void PropagateRigidUpdate(float fTime) override;
    void ComputeWorldBound() override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiSwitchNode* pkClone, NiCloneContext& kContext);

    // The update number a switch starts from, and starts again from whenever its
    // children change.
    static constexpr std::uint32_t FIRST_UPDATE_NUMBER = 1;

    // After the children changed at a slot: the numbers start again and the slot forgets
    // its child.
    void ForgetChildAt(std::uint32_t uiIndex);
    void SetChildUpdateNumber(std::uint32_t uiIndex, std::uint32_t uiNumber);
    void TrimChildUpdateNumbers();
    void CatchUpChild(std::uint32_t uiIndex, NiAVObject* pkChild);
    // Whether the active child saw the last update. The selective passes update one that
    // did not in full: they alone would leave what they skip as it was, and mark it seen.
    bool IsActiveChildCurrent() const;

    std::uint16_t m_usSwitchFlags = UPDATE_ONLY_ACTIVE_MASK;
    std::int32_t m_iIndex = -1;
    float m_fSavedTime = 0.0f;
    std::uint32_t m_uiUpdateNumber = FIRST_UPDATE_NUMBER;
    std::vector<std::uint32_t> m_kChildUpdateNumbers;
    bool m_bSavedRunControllers = true;
};
