#pragma once
// The older path animation: moves its scene object along a curve of position keys and,
// with follow, turns it to face along the curve, writing the object's local translation
// and rotation directly. It keeps the same curve and options as the path interpolator
// (NiPathCurve), which replaces it when files older than 10.1.0.104 are loaded.
//
// File form: the time controller's fields; u16 flags (files before 10.0.1.2 keep them in
// the time controller's flag word, from bit 5 up); the curve's options and its two data
// links.

#include "engine/animation/interpolators/NiPathCurve.h"
#include "engine/core/object/NiTimeController.h"

class NiPathController : public NiTimeController {
public:
    NI_DECLARE_TYPE

    NiPathController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NiPathCurve& GetPath() { return m_kPath; }
    const NiPathCurve& GetPath() const { return m_kPath; }

    void AdvanceTo(float fTime) override;
    bool DrivesTransform() const override { return true; }
    bool HasValidTarget() const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    void FillClone(NiPathController* pkClone, NiCloneContext& kContext);

private:
    NiPathCurve m_kPath;
};
