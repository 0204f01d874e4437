#pragma once
// Emits from random points of a cylinder about the emitter object's z axis, centred on
// its origin: a radius drawn over [0, radius] (not evenly over the area), an angle over
// the full turn and a height.
//
// File form after the volume emitter's fields: radius, height (f32).

#include "engine/particles/emitters/NiPSysVolumeEmitter.h"

class NiPSysCylinderEmitter : public NiPSysVolumeEmitter {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysCylinderEmitter() = default;
    NiPSysCylinderEmitter(const char* pcName, std::uint32_t uiOrder) : NiPSysVolumeEmitter(pcName, uiOrder) {}

    void PickVolumePoint(const NiXform& kTransform, NiVec3& rkPosition, NiVec3& rkVelocity) override;

    float GetRadius() const { return m_fRadius; }
    void SetRadius(float fValue) { m_fRadius = fValue; }
    float GetHeight() const { return m_fHeight; }
    void SetHeight(float fValue) { m_fHeight = fValue; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysCylinderEmitter* pkClone, NiCloneContext& kContext);

    float m_fRadius = 0.0f;
    float m_fHeight = 0.0f;
};
