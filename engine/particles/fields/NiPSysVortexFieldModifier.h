#pragma once
// Swirls particles round an axis through the field object: each particle is pushed along
// the circle about the axis on which it lies, by magnitude x dt, divided by its distance
// raised to the attenuation. A particle on the axis or at the field's position is not
// pushed; a zero axis switches the field off.
//
// File form after the field's fields: direction (three f32), the axis.

#include "engine/core/math/NiVec3.h"
#include "engine/particles/fields/NiPSysFieldModifier.h"

class NiPSysVortexFieldModifier : public NiPSysFieldModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysVortexFieldModifier() = default;
    NiPSysVortexFieldModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysFieldModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    const NiVec3& GetDirection() const { return m_kDirection; }
    void SetDirection(const NiVec3& kDirection) { m_kDirection = kDirection; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysVortexFieldModifier* pkClone, NiCloneContext& kContext);

    NiVec3 m_kDirection;

private:
    // The tangent of each particle's circle about the unit axis (the axis crossed with the
    // particle's offset from it), in columns, with its length.
    static void Tangents(const Block& kBlock, const NiVec3& kAxis, float* pfX, float* pfY, float* pfZ,
                         float* pfLengths);
};
