#pragma once
// An interpolator controller with exactly one interpolator slot, which any index and any
// identifier text name.
//
// File form: the interpolator controller's fields; files newer than 10.1.0.103 follow them
// with the interpolator link (older files stored key data in the controller itself).

#include "engine/animation/controllers/NiInterpController.h"
#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/core/object/NiPointer.h"

class NiSingleInterpController : public NiInterpController {
public:
    NI_DECLARE_TYPE

    // Whether the object has the class the controller drives.
    virtual bool AcceptsTarget(NiObjectNET* pkTarget) const = 0;

    std::uint16_t CountInterpolators() const override { return 1; }
    const char* GetInterpolatorKey(std::uint16_t) const override { return nullptr; }
    std::uint16_t FindInterpolatorIndex(const char*) const override { return 0; }
    NiInterpolator* GetInterpolatorAt(std::uint16_t) const override { return m_spInterpolator; }
    void SetInterpolatorAt(NiInterpolator* pkInterpolator, std::uint16_t) override {
        m_spInterpolator = pkInterpolator;
    }
    const char* GetTargetKey() const override { return nullptr; }
    void EnsureTimeRange(float fStart, float fEnd) override;
    // Unless managed, the key range becomes the interpolator's.
    void RefreshKeyRange() override;
    bool HasValidTarget() const override { return AcceptsTarget(GetTarget()); }

    NiInterpolator* GetInterpolator() const { return m_spInterpolator; }
    void SetInterpolator(NiInterpolator* pkInterpolator) { m_spInterpolator = pkInterpolator; }

    void ReadFromStream(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    NiSingleInterpController() = default;
    void FillClone(NiSingleInterpController* pkClone, NiCloneContext& kContext);
    // True when the update at `fTime` must run: always while managed (the scaled time then
    // tells the blend to use its sequences' times), else while active when the time changed
    // or the interpolator follows something that moves while the time stands still.
    bool PrepareUpdate(float fTime);
    // Files before 10.1.0.104 kept the key data in the controller: the reader of such a
    // controller reads the link after its own fields and resolves it after the base's links.
    // The data becomes a key-based interpolator of its kind with constant keys collapsed;
    // data the controller does not take is a load error.
    static bool HasOldKeyData(const NiObjectStream& kStream);
    void ReadOldKeyDataLink(NiObjectStream& kStream);
    void ResolveOldKeyData(NiObjectStream& kStream);

    NiPointer<NiInterpolator> m_spInterpolator;
};
