#pragma once
// The base of the scene objects that change how other objects are drawn: lights and
// projected textures. An effect reaches the geometry below every node that lists it
// (its affected nodes) except below the nodes named as unaffected; where the effect sits
// in the graph only decides its transform.
//
// The pairing with nodes holds no references: the node's effect list and the effect's
// affected-node list are kept in step by NiNode::LinkEffect/UnlinkEffect and AddTarget/
// DetachTarget, from either side, and both sides undo it when they die.

#include "engine/core/containers/NiTPointerList.h"
#include "engine/core/scene/NiAVObject.h"

#include <cstdint>

class NiNode;

class NiDynamicEffect : public NiAVObject {
public:
    NI_DECLARE_TYPE

    enum EffectType : std::uint32_t {
        AMBIENT_LIGHT = 0,
        DIR_LIGHT = 1,
        POINT_LIGHT = 2,
        SPOT_LIGHT = 3,
        TEXTURE_EFFECT = 4,
        // The types up to here are lights.
        MAX_LIGHT_TYPE = SPOT_LIGHT,
    };

    static constexpr std::uint32_t SWITCH_VERSION = 0x0A010066;          // 10.1.0.102
    static constexpr std::uint32_t OLD_LIGHT_LIST_VERSION = 0x04010000;  // 4.1.0.0
    static constexpr std::uint32_t UNAFFECTED_VERSION = 0x0A00010E;      // 10.0.1.14

    using NodeList = NiTPointerList<NiNode*>;

    NiDynamicEffect();
    // Leaves every affected node and forgets the unaffected ones.
    ~NiDynamicEffect() override;

    virtual EffectType GetEffectType() const = 0;

    // An effect that is off is still listed by the effect states; the renderer leaves it out.
    bool GetSwitch() const { return m_bOn; }
    void SetSwitch(bool bOn) { m_bOn = bOn; }
    // Process-wide, in order of making: the effect states sort by it.
    std::uint32_t GetIndex() const { return m_uiIndex; }
    // Raised each time the effect's world data change.
    std::uint32_t GetRevisionID() const { return m_uiRevID; }
    void IncrementRevisionID() { ++m_uiRevID; }
    // A value of the application's own, copied with the effect and never saved.
    std::uint32_t GetUserValue() const { return m_uiUserValue; }
    void SetUserValue(std::uint32_t uiValue) { m_uiUserValue = uiValue; }

    // --- Nodes ---------------------------------------------------------------------------
    const NodeList& GetAffectedNodeList() const { return m_kAffectedNodes; }
    // The node goes to the front of the affected list and lists this effect.
    void AddTarget(NiNode* pkNode);
    void DetachTarget(NiNode* pkNode);
    void DetachAllTargets();
    bool IsAffectedNode(const NiNode* pkNode) const;

    const NodeList& GetUnaffectedNodeList() const { return m_kUnaffectedNodes; }
    // The effect stops below this node; listed once, at the front.
    void AttachUnaffectedNode(NiNode* pkNode);
    void DetachUnaffectedNode(NiNode* pkNode);
    void ClearUnaffectedNodes();
    bool IsUnaffectedNode(const NiNode* pkNode) const;

    // --- NiObject ------------------------------------------------------------------------
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // The switch, user value and revision; the copied nodes attach the copied effects.
    void FillClone(NiDynamicEffect* pkClone, NiCloneContext& kContext);

    bool m_bOn = true;
    std::uint32_t m_uiIndex;
    std::uint32_t m_uiUserValue = 0;
    std::uint32_t m_uiRevID = 1;
    NodeList m_kAffectedNodes;
    NodeList m_kUnaffectedNodes;

private:
    static std::uint32_t ms_uiIndexCounter;
};
