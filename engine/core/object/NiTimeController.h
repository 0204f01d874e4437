#pragma once
// The base of every animation controller: the links that put it in its target's chain,
// the flag word and time settings every controller streams, and the hooks the scene
// graph calls. The animation library adds the time model (activation, scaling, cycles)
// and the concrete controllers.

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiObjectNET;

class NiTimeController : public NiObject {
public:
    NI_DECLARE_TYPE

    // Flag word bits.
    static constexpr std::uint16_t ANIM_TYPE_MASK = 0x0001;
    static constexpr std::uint16_t CYCLE_TYPE_MASK = 0x0006;
    static constexpr std::uint16_t ACTIVE_MASK = 0x0008;
    static constexpr std::uint16_t PLAY_BACKWARDS_MASK = 0x0010;
    static constexpr std::uint16_t MANAGED_MASK = 0x0020;
    // Clamp, active, forward, application time.
    static constexpr std::uint16_t DEFAULT_FLAGS = 0x000C;
    // The longest chain a file may give one object; the copy, save and describe walks
    // along a chain stay shallow below it.
    static constexpr std::uint32_t MAX_LOADED_CHAIN = 1024;

    NiTimeController();
    ~NiTimeController() override;

    // Brings the controller to `fTime` and applies its value to the target.
    virtual void AdvanceTo(float fTime) = 0;
    // Leaves the old target's chain and enters the head of the new one's (null: detached).
    virtual void AttachTo(NiObjectNET* pkTarget);
    virtual bool DrivesTransform() const { return false; }
    virtual bool DrivesVertices() const { return false; }
    // Work put off until the target is drawn.
    virtual void ApplyDeferred() {}
    // Whether the controller is linked when its owner is written.
    virtual bool ShouldSave() const { return true; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

    NiObjectNET* GetTarget() const { return m_pTarget; }
    // Only the back pointer: the chain is the target's business (AttachTo does both).
    void SetTarget(NiObjectNET* pkTarget) { m_pTarget = pkTarget; }
    NiTimeController* GetNextController() const { return m_spNext; }
    void SetNextController(NiTimeController* pkNext) { m_spNext = pkNext; }
    // Controllers from this one to the end of the chain, this one included.
    std::uint32_t CountChain() const;

    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t usFlags) { m_usFlags = usFlags; }
    float GetFrequency() const { return m_fFrequency; }
    void SetFrequency(float fFrequency) { m_fFrequency = fFrequency; }
    float GetPhase() const { return m_fPhase; }
    void SetPhase(float fPhase) { m_fPhase = fPhase; }
    float GetLoKeyTime() const { return m_fLoKeyTime; }
    float GetHiKeyTime() const { return m_fHiKeyTime; }
    void SetKeyRange(float fLo, float fHi) {
        m_fLoKeyTime = fLo;
        m_fHiKeyTime = fHi;
    }

protected:
    // Copies the streamed settings; the next controller is copied along the chain and the
    // target becomes the copy of the source's target when one of its exact class exists.
    void FillClone(NiTimeController* pkClone, NiCloneContext& kContext);

    std::uint16_t m_usFlags = DEFAULT_FLAGS;
    float m_fFrequency = 1.0f;
    float m_fPhase = 0.0f;
    float m_fLoKeyTime;
    float m_fHiKeyTime;
    // Not counted: the target's chain holds the controller, not the reverse.
    NiObjectNET* m_pTarget = nullptr;
    NiPointer<NiTimeController> m_spNext;
};
