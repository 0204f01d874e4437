#pragma once
// A point light narrowed to a cone about the light's world +X axis.

#include "engine/core/effects/NiPointLight.h"
#include "engine/core/math/NiVec3.h"

class NiSpotLight : public NiPointLight {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    EffectType GetEffectType() const override { return SPOT_LIGHT; }

    float GetSpotAngle() const { return m_fSpotAngle; }
    void SetSpotAngle(float fAngle) { m_fSpotAngle = fAngle; }
    float GetSpotExponent() const { return m_fSpotExponent; }
    void SetSpotExponent(float fExponent) { m_fSpotExponent = fExponent; }
    // Column 0 of the world rotation, as of the last world update.
    const NiVec3& GetWorldDirection() const { return m_kWorldDir; }

    // The point light's update, then the direction: the revision rises twice.
    void ComputeWorldTransform() override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiSpotLight* pkClone, NiCloneContext& kContext);

private:
    NiVec3 m_kWorldDir{1.0f, 0.0f, 0.0f};
    float m_fSpotAngle = 0.0f;
    float m_fSpotExponent = 1.0f;
};
