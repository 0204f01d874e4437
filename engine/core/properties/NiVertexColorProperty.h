/*
 * Pairs a source mode with a lighting mode and carries a flags word beside them. Each setter
 * stores its value and then calls NoteChange, even when the value is the same as before. One
 * default instance is shared through static functions.
 */
#pragma once
// How vertex colours take part in lighting. The flags word is the renderer's business.

#include "engine/core/properties/NiProperty.h"

class NiVertexColorProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // The values are written to files as 32-bit numbers, so existing modes must keep their
    // numbers. SOURCE_NUM_MODES is the count, 3, and not a mode.
    enum SourceMode : std::uint32_t { SOURCE_IGNORE, SOURCE_EMISSIVE, SOURCE_AMB_DIFF, SOURCE_NUM_MODES };
    enum LightingMode : std::uint32_t { LIGHTING_E, LIGHTING_E_A_D, LIGHTING_NUM_MODES };

    std::uint32_t GetPropertyType() const override { return VERTEX_COLOR; }

    SourceMode GetSourceMode() const { return m_eSource; }
    void SetSourceMode(SourceMode eSource) { m_eSource = eSource; NoteChange(); }
    LightingMode GetLightingMode() const { return m_eLighting; }
    void SetLightingMode(LightingMode eLighting) { m_eLighting = eLighting; NoteChange(); }
    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t usFlags) { m_usFlags = usFlags; NoteChange(); }

    static void CreateDefault();
    static void ReleaseDefault();
    // Null until CreateDefault has run.
    static NiVertexColorProperty* GetDefault() { return ms_pkDefault; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // The modes only; the flags word is not compared.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiVertexColorProperty* pkClone, NiCloneContext& kContext);

private:
    // These initial values describe the default instance too, since CreateDefault sets nothing
    // further.
    std::uint16_t m_usFlags = 0;
    SourceMode m_eSource = SOURCE_IGNORE;
    LightingMode m_eLighting = LIGHTING_E_A_D;

    static NiVertexColorProperty* ms_pkDefault;
};
