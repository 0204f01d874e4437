#pragma once
// The base of the four lights: a dimmer and three colours. A light shines along its
// local +X axis.

#include "engine/core/effects/NiDynamicEffect.h"
#include "engine/core/math/NiRgb.h"

class NiLight : public NiDynamicEffect {
public:
    NI_DECLARE_TYPE

    NiLight() = default;
    // Lets the renderer forget its data of this light first.
    ~NiLight() override;

    float GetDimmer() const { return m_fDimmer; }
    void SetDimmer(float fDimmer) { m_fDimmer = fDimmer; }
    const NiRgb& GetAmbientColor() const { return m_kAmb; }
    void SetAmbientColor(const NiRgb& kColor) { m_kAmb = kColor; }
    const NiRgb& GetDiffuseColor() const { return m_kDiff; }
    void SetDiffuseColor(const NiRgb& kColor) { m_kDiff = kColor; }
    const NiRgb& GetSpecularColor() const { return m_kSpec; }
    void SetSpecularColor(const NiRgb& kColor) { m_kSpec = kColor; }
    // The renderer's own; it builds and frees it.
    void* GetRendererData() const { return m_pvRendererData; }
    void SetRendererData(void* pvData) { m_pvRendererData = pvData; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiLight* pkClone, NiCloneContext& kContext);

private:
    float m_fDimmer = 1.0f;
    NiRgb m_kAmb{1.0f, 1.0f, 1.0f};
    NiRgb m_kDiff{1.0f, 1.0f, 1.0f};
    NiRgb m_kSpec{1.0f, 1.0f, 1.0f};
    void* m_pvRendererData = nullptr;
};
