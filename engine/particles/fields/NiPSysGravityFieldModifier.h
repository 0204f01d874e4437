#pragma once
// Accelerates particles along a direction turned with the field object, by the
// magnitude. With an attenuation the pull falls with the distance from the field raised
// to the attenuation, but never rises above the full magnitude near the field.
//
// File form after the field's fields: direction (three f32); the unit direction is
// derived.

#include "engine/core/math/NiVec3.h"
#include "engine/particles/fields/NiPSysFieldModifier.h"

class NiPSysGravityFieldModifier : public NiPSysFieldModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysGravityFieldModifier() = default;
    NiPSysGravityFieldModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysFieldModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    const NiVec3& GetDirection() const { return m_kDirection; }
    // Also recomputes the unit direction.
    void SetDirection(const NiVec3& kDirection);
    const NiVec3& GetUnitDirection() const { return m_kUnitDirection; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysGravityFieldModifier* pkClone, NiCloneContext& kContext);

    NiVec3 m_kDirection{0.0f, -1.0f, 0.0f};
    NiVec3 m_kUnitDirection{0.0f, -1.0f, 0.0f};
};
