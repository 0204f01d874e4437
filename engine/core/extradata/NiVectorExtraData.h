#pragma once
// Extra data holding four components (x, y, z, w).

#include "engine/core/extradata/NiExtraData.h"

class NiVectorExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Files before this store no w, which loads as 0.
    static constexpr std::uint32_t W_VERSION = 0x0500000E;

    NiVectorExtraData() = default;
    NiVectorExtraData(float fX, float fY, float fZ, float fW) : m_afVector{fX, fY, fZ, fW} {}

    // x, y, z, w.
    const float* GetValue() const { return m_afVector; }
    void SetValue(float fX, float fY, float fZ, float fW);

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiVectorExtraData* pkClone, NiCloneContext& kContext);

private:
    float m_afVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
