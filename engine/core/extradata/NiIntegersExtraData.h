#pragma once
// Extra data holding an array of signed integers.

#include "engine/core/containers/NiTStreamArray.h"
#include "engine/core/extradata/NiExtraData.h"

class NiIntegersExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    std::uint32_t GetCount() const { return m_piValue.GetCount(); }
    const std::int32_t* GetValues() const { return m_piValue.GetData(); }
    // Copies the values (none for a count of 0).
    void SetValues(const std::int32_t* pValues, std::uint32_t uiCount) { m_piValue.Assign(pValues, uiCount); }
    // False (nothing stored) for an index not below the count.
    bool SetValue(std::uint32_t uiIndex, std::int32_t iValue) { return m_piValue.SetAt(uiIndex, iValue); }
    // 0 for an index not below the count.
    std::int32_t GetValue(std::uint32_t uiIndex) const { return m_piValue.GetAt(uiIndex); }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiIntegersExtraData* pkClone, NiCloneContext& kContext);

private:
    NiTStreamArray<std::int32_t> m_piValue;
};
