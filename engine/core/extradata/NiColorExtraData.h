/*
 * Wraps one colour as a named, streamable value and defines the version at which its stored layout
 * grew from three floats to four.
 */
#pragma once
// Extra data holding a colour with alpha.

#include "engine/core/extradata/NiExtraData.h"
#include "engine/core/math/NiRgba.h"

class NiColorExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Files before this store no alpha, which loads as 1.
    static constexpr std::uint32_t ALPHA_VERSION = 0x0500000E;

    NiColorExtraData() = default;
    explicit NiColorExtraData(const NiRgba& kColor) : m_kColor(kColor) {}

    const NiRgba& GetColor() const { return m_kColor; }
    // The components are stored as given, without clamping to 0..1.
    void SetColor(float fR, float fG, float fB, float fA) { m_kColor = NiRgba(fR, fG, fB, fA); }
    void SetColor(const NiRgba& kColor) { m_kColor = kColor; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiColorExtraData* pkClone, NiCloneContext& kContext);

private:
    // Opaque black, the same values the reader starts from before it fills in what the file holds.
    NiRgba m_kColor{0.0f, 0.0f, 0.0f, 1.0f};
};
