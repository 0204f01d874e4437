#pragma once
// A particle system: particles whose model data is a NiPSysData, moved by an ordered list of
// modifiers. Its update controller steps it once per frame, after every other controller of
// the system has run: the batch added since the last step joins the live particles, the
// system restarts when asked to or when time ran backwards, and every active modifier
// advances in list order.
//
// Modifiers are kept in ascending order value, a modifier coming after those of equal
// order; the name map finds them by name for the modifier controllers. The list holds the
// references; the map holds plain pointers.
//
// With world space set, the particle positions are world coordinates: the world transform
// keeps only its scale and the bound is the data's bound scaled.
//
// File form after the particles' fields: world space u8, modifier count u32, one link per
// modifier in list order.

#include "engine/core/containers/NiTPointerList.h"
#include "engine/core/containers/NiTStringPointerMap.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/geometry/NiParticles.h"
#include "engine/core/object/NiComparisonsUnderWay.h"
#include "engine/core/object/NiPointer.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

#include <cstdint>

class NiParticleSystem : public NiParticles {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    using ModifierList = NiTPointerList<NiPointer<NiPSysModifier>>;
    static constexpr std::uint32_t MODIFIER_MAP_BUCKETS = 37;
    // The last update time before the first step and after a restart.
    static constexpr float UNSET_TIME = -3.4028235e38f;

    NiParticleSystem();
    explicit NiParticleSystem(NiPSysData* pkData, bool bWorldSpace = true);
    ~NiParticleSystem() override;

    // One step of the system at `fTime`; nothing without data.
    virtual void StepParticles(float fTime);

    // Inserted before the first modifier of greater order and entered in the name map
    // under its name (replacing an entry of that name; a modifier without a name is listed
    // only); the modifier's system becomes this one. Null is ignored.
    void AddModifier(NiPSysModifier* pkModifier);
    // The same, taking over the caller's reference where the modifier goes last (the list
    // counts one it inserts before another again).
    void AddModifier(NiPointer<NiPSysModifier>&& spModifier);
    NiPSysModifier* GetModifierByName(const char* pcName) const;
    const ModifierList& GetModifiers() const { return m_kModifierList; }
    std::uint32_t GetModifierCount() const { return m_kModifierList.GetSize(); }

    // Empties the data and tells every modifier and every modifier controller.
    void Restart();
    // Every modifier, active or not, prepares the new particle at `usIndex`.
    void InitializeNewParticle(std::uint16_t usIndex);

    NiPSysData* GetPSysData() const;
    bool GetWorldSpace() const { return m_bWorldSpace; }
    void SetWorldSpace(bool bWorldSpace) { m_bWorldSpace = bWorldSpace; }
    float GetLastUpdateTime() const { return m_fLastUpdateTime; }
    bool GetResetRequested() const { return m_bResetRequested; }
    // The next step restarts the system.
    void SetResetRequested(bool bRequested) { m_bResetRequested = bRequested; }

    // --- NiAVObject ----------------------------------------------------------------------

    // Always selectively updated, never rigid.
    void ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) override;
    // The world transform comes first, so that emitters and modifiers running in the
    // controllers see this frame's placement.
    void PropagateUpdate(float fTime, bool bRunControllers) override;
    void PropagateSelectiveUpdate(float fTime) override;
    void PropagateRigidUpdate(float fTime) override;
    void ComputeWorldTransform() override;
    void ComputeWorldBound() override;

    // --- NiObject ------------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    // A system whose data is not particle-system data, or that links a modifier to an
    // object that is not one, fails the load; a system without data loads, and a null
    // modifier link is skipped.
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Modifiers are matched by name.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    // The copy's name map is filled here, from the copies of the mapped modifiers.
    void FinishClone(NiCloneContext& kContext) override;

protected:
    // Geometry members, world space, last update time, the modifiers' and the data's
    // copies; the reset request is not copied.
    void FillClone(NiParticleSystem* pkClone, NiCloneContext& kContext);
    // The update of a selective pass: the world transform first when the pass moves it.
    void SelectiveUpdate(float fTime);
    bool EqualsWhileComparing(const NiObject* pkOther) const;

    bool m_bWorldSpace = true;
    ModifierList m_kModifierList;
    NiTStringPointerMap<NiPSysModifier*> m_kModifierMap;
    float m_fLastUpdateTime = UNSET_TIME;
    bool m_bResetRequested = false;
    // The objects this system is being compared with, innermost last.
    NiComparisonsUnderWay<NiObject> m_kComparingWith;
};
