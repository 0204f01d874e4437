/*
 * Adds distance falloff to a light. The position is not stored here but read from the world
 * translation, so it is as fresh as the last world update. The attenuation setters only change the
 * fields and leave the revision alone.
 */
#pragma once
// Light from the light's world position, falling off with constant, linear and quadratic
// attenuation.

#include "engine/core/effects/NiLight.h"

class NiPointLight : public NiLight {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    EffectType GetEffectType() const override { return POINT_LIGHT; }

    float GetConstantAttenuation() const { return m_fAtten0; }
    void SetConstantAttenuation(float fAtten) { m_fAtten0 = fAtten; }
    float GetLinearAttenuation() const { return m_fAtten1; }
    void SetLinearAttenuation(float fAtten) { m_fAtten1 = fAtten; }
    float GetQuadraticAttenuation() const { return m_fAtten2; }
    void SetQuadraticAttenuation(float fAtten) { m_fAtten2 = fAtten; }
    // The world translation.
    const NiVec3& GetWorldLocation() const { return GetWorldTranslate(); }

    // Raises the revision.
    void ComputeWorldTransform() override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPointLight* pkClone, NiCloneContext& kContext);

private:
    // With the usual divisor c + l*d + q*d*d, the defaults 0, 1, 0 give 4 at distance 4, so a
    // quarter of the light arrives.
    float m_fAtten0 = 0.0f;
    float m_fAtten1 = 1.0f;
    float m_fAtten2 = 0.0f;
};
