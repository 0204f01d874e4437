#pragma once
// Emits from random points of a ball about the emitter object's origin: a radius drawn
// over [0, radius] and two angles, the second (from +z) running over the full turn rather
// than half of it, so the points are not spread evenly.
//
// File form after the volume emitter's fields: radius (f32).

#include "engine/particles/emitters/NiPSysVolumeEmitter.h"

class NiPSysSphereEmitter : public NiPSysVolumeEmitter {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysSphereEmitter() = default;
    NiPSysSphereEmitter(const char* pcName, std::uint32_t uiOrder) : NiPSysVolumeEmitter(pcName, uiOrder) {}

    void PickVolumePoint(const NiXform& kTransform, NiVec3& rkPosition, NiVec3& rkVelocity) override;

    float GetRadius() const { return m_fRadius; }
    void SetRadius(float fValue) { m_fRadius = fValue; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysSphereEmitter* pkClone, NiCloneContext& kContext);

    float m_fRadius = 0.0f;
};
