#pragma once
// Emits from random points of a box centred on the emitter object: width along x, height
// along y, depth along z. The first draw goes to the depth and the third to the width.
//
// File form after the volume emitter's fields: width, height, depth (f32).

#include "engine/particles/emitters/NiPSysVolumeEmitter.h"

class NiPSysBoxEmitter : public NiPSysVolumeEmitter {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysBoxEmitter() = default;
    NiPSysBoxEmitter(const char* pcName, std::uint32_t uiOrder) : NiPSysVolumeEmitter(pcName, uiOrder) {}

    void PickVolumePoint(const NiXform& kTransform, NiVec3& rkPosition, NiVec3& rkVelocity) override;

    float GetWidth() const { return m_fWidth; }
    void SetWidth(float fValue) { m_fWidth = fValue; }
    float GetHeight() const { return m_fHeight; }
    void SetHeight(float fValue) { m_fHeight = fValue; }
    float GetDepth() const { return m_fDepth; }
    void SetDepth(float fValue) { m_fDepth = fValue; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysBoxEmitter* pkClone, NiCloneContext& kContext);

    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fDepth = 0.0f;
};
