#pragma once
// Extra data holding an array of floats.

#include "engine/core/containers/NiTStreamArray.h"
#include "engine/core/extradata/NiExtraData.h"

class NiFloatsExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    std::uint32_t GetCount() const { return m_pfValue.GetCount(); }
    const float* GetValues() const { return m_pfValue.GetData(); }
    // Copies the values (none for a count of 0).
    void SetValues(const float* pValues, std::uint32_t uiCount) { m_pfValue.Assign(pValues, uiCount); }
    // False (nothing stored) for an index not below the count.
    bool SetValue(std::uint32_t uiIndex, float fValue) { return m_pfValue.SetAt(uiIndex, fValue); }
    // 0 for an index not below the count.
    float GetValue(std::uint32_t uiIndex) const { return m_pfValue.GetAt(uiIndex); }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiFloatsExtraData* pkClone, NiCloneContext& kContext);

private:
    NiTStreamArray<float> m_pfValue;
};
