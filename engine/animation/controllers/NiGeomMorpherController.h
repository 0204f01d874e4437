#pragma once
// Blends the morph targets of an NiMorphData into its geometry's vertex positions: each
// drawn frame, the weighted sum of the targets, each weight from the target's own float
// interpolator (named by the target's name, so that sequences can drive each weight).
// AdvanceTo only notes that the weights must be applied again; ApplyDeferred, which the
// geometry runs before it is drawn, writes the positions.
//
// File form: the interpolator controller's fields; u16 morpher flags (files before 10.0.1.2
// keep them in bits 5 to 10 of the old flag word); link to the NiMorphData; from 4.0.0.2 a
// byte "always update"; from 10.1.0.104 u32 interpolator count and the interpolator links.

#include "engine/animation/controllers/NiInterpController.h"
#include "engine/animation/data/NiMorphData.h"
#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>
#include <vector>

class NiGeometryData;
class NiVec3;

class NiGeomMorpherController : public NiInterpController {
public:
    NI_DECLARE_TYPE

    // Morpher flag bits.
    static constexpr std::uint16_t UPDATE_NORMAL_MASK = 0x0001;
    // Weights smaller than this in magnitude add nothing.
    static constexpr float WEIGHT_EPSILON = 0.001f;

    NiGeomMorpherController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // The target geometry's positions, which the morph overwrites; null without them.
    virtual NiVec3* GetMorphVertices() const;
    // The target data's bounding sphere becomes the one around every morph target.
    virtual void UpdateMorphBound();

    NiMorphData* GetMorphData() const { return m_spMorphData; }
    // One empty interpolator slot per target; the bound is fitted again when asked.
    void SetMorphData(NiMorphData* pkData, bool bUpdateBound);
    std::uint16_t GetMorpherFlags() const { return m_usMorphFlags; }
    void SetMorpherFlags(std::uint16_t usFlags) { m_usMorphFlags = usFlags; }
    bool GetAlwaysUpdate() const { return m_bAlwaysUpdate; }
    void SetAlwaysUpdate(bool bAlways) { m_bAlwaysUpdate = bAlways; }
    // The weights wait to be applied at the next draw.
    bool IsDirty() const { return m_bDirty; }

    std::uint16_t CountInterpolators() const override;
    const char* GetInterpolatorKey(std::uint16_t usIndex) const override;
    // The first target whose name matches ignoring letter case; INVALID_INDEX for none.
    std::uint16_t FindInterpolatorIndex(const char* pcKey) const override;
    NiInterpolator* GetInterpolatorAt(std::uint16_t usIndex) const override;
    void SetInterpolatorAt(NiInterpolator* pkInterpolator, std::uint16_t usIndex) override;
    void RefreshKeyRange() override;
    const char* GetTargetKey() const override { return nullptr; }
    NiInterpolator* MakePoseInterpolator(std::uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, std::uint16_t usIndex) override;
    NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t usIndex, bool bManagerControlled, bool bAccumulate,
                                               float fWeightThreshold, std::uint8_t ucArraySize) override;
    void EnsureTimeRange(float fStart, float fEnd) override;
    bool AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t usIndex) const override;

    // Only a geometry is taken; any other target detaches the controller.
    void AttachTo(NiObjectNET* pkTarget) override;
    void AdvanceTo(float fTime) override;
    void ApplyDeferred() override;
    bool DrivesVertices() const override { return true; }
    bool HasValidTarget() const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void FinishClone(NiCloneContext& kContext) override;

private:
    NiGeometryData* GetTargetData() const;
    void UpdateMorph(NiGeometryData& kData);

    std::uint16_t m_usMorphFlags = 0;
    NiPointer<NiMorphData> m_spMorphData;
    // One per morph target.
    std::vector<NiPointer<NiInterpolator>> m_kInterpolators;
    bool m_bDirty = false;
    bool m_bAlwaysUpdate = false;
    // A geometry larger than the targets is reported once, not every frame.
    bool m_bReportedMismatch = false;
};
