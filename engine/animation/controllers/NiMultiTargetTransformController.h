#pragma once
// Animates the local transforms of many scene objects of one model at once: one slot per
// object, each with an embedded transform blend that the model's sequences fill. Binding
// creates it on the model root, marked managed.
//
// Every embedded blend carries one reference of the controller's own, so releasing every
// other reference never frees it; the controller lets go of it when it goes.
//
// File form: the interpolator controller's fields, the target count (u16), then one link
// per slot to its scene object (-1 for a free slot). The blends are not stored.

#include "engine/animation/controllers/NiInterpController.h"
#include "engine/core/object/NiComparisonsUnderWay.h"
#include "engine/core/object/NiPointer.h"

#include <vector>

class NiAVObject;
class NiBlendTransformInterpolator;

class NiMultiTargetTransformController : public NiInterpController {
public:
    NI_DECLARE_TYPE

    NiMultiTargetTransformController() = default;
    ~NiMultiTargetTransformController() override;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // Replaces every slot: `usCount` default blends and no targets.
    void SetTargetCount(std::uint16_t usCount);
    // The first free slot gets the object; 0xFFFF when every slot is used.
    std::uint16_t AddTarget(NiAVObject* pkTarget);
    NiAVObject* GetTargetAt(std::uint16_t usIndex) const;
    NiBlendTransformInterpolator* GetBlendInterpolatorAt(std::uint16_t usIndex) const;

    // Each slot whose object takes selective updates gets its blend's transform at `fTime`
    // (no skip test, no time scaling: the blends use their sequences' times).
    void AdvanceTo(float fTime) override;
    bool DrivesTransform() const override { return true; }
    bool HasValidTarget() const override;

    std::uint16_t CountInterpolators() const override { return m_usNumInterps; }
    // The slot's target name.
    const char* GetInterpolatorKey(std::uint16_t usIndex) const override;
    // The first slot whose target carries exactly that name.
    std::uint16_t FindInterpolatorIndex(const char* pcKey) const override;
    NiInterpolator* GetInterpolatorAt(std::uint16_t usIndex) const override;
    // The blends are the controller's own: nothing changes.
    void SetInterpolatorAt(NiInterpolator*, std::uint16_t) override {}
    void RefreshKeyRange() override;
    const char* GetTargetKey() const override { return nullptr; }
    NiInterpolator* MakePoseInterpolator(std::uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator*, std::uint16_t) override {}
    // The slot's embedded blend, whatever the other arguments.
    NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t usIndex, bool bManagerControlled, bool bAccumulate,
                                               float fWeightThreshold, std::uint8_t ucArraySize) override;
    void EnsureTimeRange(float fStart, float fEnd) override;
    bool AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t usIndex) const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

private:
    // Source values evaluated before any of them is mixed (see AdvanceTo).
    static constexpr unsigned int BATCH_VALUES = 32;

    void ReleaseSlots();

    std::vector<NiBlendTransformInterpolator*> m_pkBlendInterps;
    // Scene objects are held by the scene, not by the controller; null is a free slot.
    std::vector<NiAVObject*> m_ppkTargets;
    std::uint16_t m_usNumInterps = 0;
    // The controllers this one is being compared with, innermost last: a target that leads
    // back to the same pair is then compared by name only, so the comparison ends.
    NiComparisonsUnderWay<NiMultiTargetTransformController> m_kComparingWith;
};
