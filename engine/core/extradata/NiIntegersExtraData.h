#pragma once
// Extra data holding an array of signed integers.

#include "engine/core/extradata/NiExtraData.h"

class NiIntegersExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiIntegersExtraData() = default;
    ~NiIntegersExtraData() override;

    std::uint32_t GetCount() const { return m_uiSize; }
    const std::int32_t* GetValues() const { return m_piValue; }
    // Copies the values (none for a count of 0).
    void SetValues(const std::int32_t* pfValues, std::uint32_t uiCount);
    // False (nothing stored) for an index not below the count.
    bool SetValue(std::uint32_t uiIndex, std::int32_t iValue);
    // 0 for an index not below the count.
    std::int32_t GetValue(std::uint32_t uiIndex) const;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiIntegersExtraData* pkClone, NiCloneContext& kContext);

private:
    std::uint32_t m_uiSize = 0;
    std::int32_t* m_piValue = nullptr;
};
