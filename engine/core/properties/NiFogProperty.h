#pragma once
// Fog: on or off, how its density is computed, how deep it reaches and its colour.

#include "engine/core/math/NiRgb.h"
#include "engine/core/properties/NiProperty.h"

class NiFogProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    enum FogFunction : std::uint16_t { FOG_Z_LINEAR, FOG_RANGE_SQ, FOG_VERTEX_ALPHA, FOG_MAX_MODES };

    static constexpr std::uint16_t FOG_MASK = 0x0001;
    static constexpr std::uint16_t FOG_FUNC_MASK = 0x0006;
    static constexpr unsigned int FOG_FUNC_POS = 1;
    // Files from here to the moved flags word keep the new bit layout in the property
    // flags word; older ones another.
    static constexpr std::uint32_t NEW_FLAGS_VERSION = 0x05000016;  // 5.0.0.22

    std::uint32_t GetPropertyType() const override { return FOG; }

    bool GetFog() const { return GetBit(m_usFlags, FOG_MASK); }
    void SetFog(bool bFog) { SetBit(m_usFlags, bFog, FOG_MASK); }
    FogFunction GetFogFunction() const {
        return static_cast<FogFunction>(GetField(m_usFlags, FOG_FUNC_MASK, FOG_FUNC_POS));
    }
    void SetFogFunction(FogFunction eFunction) { SetField(m_usFlags, eFunction, FOG_FUNC_MASK, FOG_FUNC_POS); }
    float GetDepth() const { return m_fDepth; }
    void SetDepth(float fDepth) { m_fDepth = fDepth; NoteChange(); }
    const NiRgb& GetFogColor() const { return m_kColor; }
    void SetFogColor(const NiRgb& kColor) { m_kColor = kColor; NoteChange(); }
    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t usFlags) { m_usFlags = usFlags; NoteChange(); }

    static void CreateDefault();
    static void ReleaseDefault();
    static NiFogProperty* GetDefault() { return ms_pkDefault; }
    // The colour the renderer gives the device's fog before any fog property is drawn
    // (black unless set).
    static const NiRgb& GetDefaultColor() { return ms_kDefaultColor; }
    static void SetDefaultColor(const NiRgb& kColor) { ms_kDefaultColor = kColor; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiFogProperty* pkClone, NiCloneContext& kContext);

private:
    std::uint16_t m_usFlags = 0;
    float m_fDepth = 1.0f;
    NiRgb m_kColor;

    static NiFogProperty* ms_pkDefault;
    static NiRgb ms_kDefaultColor;
};
