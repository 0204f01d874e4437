#pragma once
// The base of every animation controller: the links that put it in its target's chain,
// the flag word and time settings every controller streams, the hooks the scene graph
// calls, and the time model that turns application time into controller time.
//
// Contract for subclasses (the animation library's controllers):
// - AdvanceTo (time) first checks the managed bit: a managed controller sets its scaled
//   time to INVALID_TIME and takes its values from the sequence's blend interpolators.
//   Otherwise it returns when ShouldSkipUpdate (time) is true, and else applies its value
//   at GetScaledTime(), which ShouldSkipUpdate has just computed.
// - A subclass that keeps its own time turns SetComputeScaledTime(false); ShouldSkipUpdate
//   then only tests the active bit and the last time.
// - HasValidTarget says whether the target has the class the controller drives.
// - MakeClone makes the subclass's object and calls FillClone, which copies the chain on.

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

    enum AnimType : std::uint16_t { APP_TIME = 0, APP_INIT = 1 };
    // Cycle type 3 behaves as CLAMP.
    enum CycleType : std::uint16_t { LOOP = 0, REVERSE = 1, CLAMP = 2 };

    // Marks a time or value not yet set; every test against it is exact.
    static constexpr float INVALID_TIME = -3.4028235e38f;
    // Files before 10.0.1.16 do not mark the data of vertex-driven geometry as changing
    // every frame; their controllers do it when they are loaded.
    static constexpr std::uint32_t VOLATILE_DATA_VERSION = 0x0A000110;
    // The longest chain a file may give one object; the copy, save and describe walks
    // along a chain stay shallow below it.
    static constexpr std::uint32_t MAX_LOADED_CHAIN = 1024;

    NiTimeController();
    ~NiTimeController() override;

    // Sets the active bit and restarts the time state: the next scaling starts afresh
    // (APP_INIT at the phase, from `fTime`; APP_TIME from the application time).
    virtual void Activate(float fTime);
    // Clears the active bit and restarts the time state.
    virtual void Deactivate();
    // Brings the controller to `fTime` and applies its value to the target.
    virtual void AdvanceTo(float fTime) = 0;
    // Leaves the old target's chain and enters the head of the new one's (null: detached).
    virtual void AttachTo(NiObjectNET* pkTarget);
    virtual bool DrivesTransform() const { return false; }
    virtual bool DrivesVertices() const { return false; }
    // The controller time for an application time; advances the time state.
    virtual float ScaleTime(float fTime);
    // Work put off until the target is drawn.
    virtual void ApplyDeferred() {}
    // Whether the controller is linked when its owner is written.
    virtual bool ShouldSave() const { return true; }
    // Whether the target has the class the controller needs.
    virtual bool HasValidTarget() const = 0;

    // True when an update at `fTime` has nothing to do: inactive, the same time again, or
    // (while scaled times are computed) the same scaled time as the last update. Otherwise
    // the new scaled time is kept for GetScaledTime.
    bool ShouldSkipUpdate(float fTime);

    // Activates, at `fTime`, every controller of the object, of its properties and of
    // everything below it when it is a node, heads of chains first.
    static void StartAnimations(NiObjectNET* pkObject, float fTime);

    // The cycle, clamp and direction steps of ScaleTime for a time already weighted and
    // phased: what the shared one-entry cache stores. An unset range (lo INVALID_TIME
    // negated, hi INVALID_TIME) gives INVALID_TIME.
    static float CycleTime(float fTime, float fLo, float fHi, std::uint16_t usCycleType, bool bPlayBackwards);

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool TakesLinkedReferences() const override { return true; }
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

    AnimType GetAnimType() const { return static_cast<AnimType>(m_usFlags & ANIM_TYPE_MASK); }
    void SetAnimType(AnimType eType) { SetBits(ANIM_TYPE_MASK, static_cast<std::uint16_t>(eType)); }
    // 0 to 3; 3 behaves as CLAMP.
    std::uint16_t GetCycleType() const { return static_cast<std::uint16_t>((m_usFlags & CYCLE_TYPE_MASK) >> 1); }
    void SetCycleType(std::uint16_t usType) { SetBits(CYCLE_TYPE_MASK, static_cast<std::uint16_t>(usType << 1)); }
    bool GetActive() const { return (m_usFlags & ACTIVE_MASK) != 0; }
    void SetActive(bool bActive) { SetBits(ACTIVE_MASK, bActive ? ACTIVE_MASK : 0); }
    bool GetPlayBackwards() const { return (m_usFlags & PLAY_BACKWARDS_MASK) != 0; }
    void SetPlayBackwards(bool bBackwards) { SetBits(PLAY_BACKWARDS_MASK, bBackwards ? PLAY_BACKWARDS_MASK : 0); }
    bool IsManaged() const { return (m_usFlags & MANAGED_MASK) != 0; }
    void SetManaged(bool bManaged) { SetBits(MANAGED_MASK, bManaged ? MANAGED_MASK : 0); }

    // The time state: not streamed, not compared.
    float GetStartTime() const { return m_fStartTime; }
    float GetLastTime() const { return m_fLastTime; }
    float GetWeightedLastTime() const { return m_fWeightedLastTime; }
    // The controller time of the last update that was not skipped; INVALID_TIME for none.
    float GetScaledTime() const { return m_fScaledTime; }
    void SetScaledTime(float fTime) { m_fScaledTime = fTime; }
    bool GetComputeScaledTime() const { return m_bComputeScaledTime; }
    void SetComputeScaledTime(bool bCompute) { m_bComputeScaledTime = bCompute; }

protected:
    // Copies the streamed settings; the next controller is copied along the chain and the
    // target becomes the copy of the source's target when one of its exact class exists.
    void FillClone(NiTimeController* pkClone, NiCloneContext& kContext);
    // Marks the target's geometry data as changing every frame when this controller
    // rewrites its vertices.
    void MarkTargetDataVolatile();
    // Advances the time state to an application time and gives the weighted, phased time
    // that the cycle steps start from.
    float AdvanceTimeState(float fTime);

    std::uint16_t m_usFlags = DEFAULT_FLAGS;
    float m_fFrequency = 1.0f;
    float m_fPhase = 0.0f;
    float m_fLoKeyTime;
    float m_fHiKeyTime;
    float m_fStartTime = INVALID_TIME;
    float m_fLastTime = INVALID_TIME;
    float m_fWeightedLastTime = 0.0f;
    float m_fScaledTime = INVALID_TIME;
    bool m_bComputeScaledTime = true;
    // Not counted: the target's chain holds the controller, not the reverse.
    NiObjectNET* m_pTarget = nullptr;
    NiPointer<NiTimeController> m_spNext;

private:
    void SetBits(std::uint16_t usMask, std::uint16_t usBits) {
        m_usFlags = static_cast<std::uint16_t>((m_usFlags & ~usMask) | (usBits & usMask));
    }
};
