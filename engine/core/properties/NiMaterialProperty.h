#pragma once
// Material colours, shininess and alpha. Each material has a process-wide index and a
// revision that every change raises, by which the renderer tells a changed material.

#include "engine/core/math/NiRgb.h"
#include "engine/core/properties/NiProperty.h"

class NiMaterialProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiMaterialProperty();
    // Lets the renderer forget its data of this material first.
    ~NiMaterialProperty() override;

    std::uint32_t GetPropertyType() const override { return MATERIAL; }

    // The setters store only: whoever changes a value of a material already in use
    // raises the revision with the change.
    const NiRgb& GetAmbientColor() const { return m_amb; }
    void SetAmbientColor(const NiRgb& kColor) { m_amb = kColor; NoteChange(); }
    const NiRgb& GetDiffuseColor() const { return m_diff; }
    void SetDiffuseColor(const NiRgb& kColor) { m_diff = kColor; NoteChange(); }
    const NiRgb& GetSpecularColor() const { return m_spec; }
    void SetSpecularColor(const NiRgb& kColor) { m_spec = kColor; NoteChange(); }
    const NiRgb& GetEmittance() const { return m_emit; }
    void SetEmittance(const NiRgb& kColor) { m_emit = kColor; NoteChange(); }
    float GetShineness() const { return m_fShine; }
    void SetShineness(float fShine) { m_fShine = fShine; NoteChange(); }
    float GetAlpha() const { return m_fAlpha; }
    void SetAlpha(float fAlpha) { m_fAlpha = fAlpha; NoteChange(); }

    std::uint32_t GetIndex() const { return m_uiIndex; }
    std::uint32_t GetRevisionID() const { return m_uiRevID; }
    void IncrementRevisionID() {
        ++m_uiRevID;
        NoteChange();
    }
    void* GetRendererData() const { return m_pvRendererData; }
    void SetRendererData(void* pvData) { m_pvRendererData = pvData; }

    static void CreateDefault();
    static void ReleaseDefault();
    static NiMaterialProperty* GetDefault() { return ms_pkDefault; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // Values only: the copy keeps its own index and revision.
    void FillClone(NiMaterialProperty* pkClone, NiCloneContext& kContext);

private:
    std::uint32_t m_uiIndex;
    NiRgb m_amb{0.5f, 0.5f, 0.5f};
    NiRgb m_diff{0.5f, 0.5f, 0.5f};
    NiRgb m_spec;
    NiRgb m_emit;
    float m_fShine = 4.0f;
    float m_fAlpha = 1.0f;
    std::uint32_t m_uiRevID = 1;
    void* m_pvRendererData = nullptr;

    static std::uint32_t ms_uiIndexCounter;
    static NiMaterialProperty* ms_pkDefault;
};
