#pragma once
// Extra data holding an array of floats.

#include "engine/core/extradata/NiExtraData.h"

class NiFloatsExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiFloatsExtraData() = default;
    ~NiFloatsExtraData() override;

    std::uint32_t GetCount() const { return m_uiSize; }
    const float* GetValues() const { return m_pfValue; }
    // Copies the values (none for a count of 0).
    void SetValues(const float* pfValues, std::uint32_t uiCount);
    // False (nothing stored) for an index not below the count.
    bool SetValue(std::uint32_t uiIndex, float fValue);
    // 0 for an index not below the count.
    float GetValue(std::uint32_t uiIndex) const;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiFloatsExtraData* pkClone, NiCloneContext& kContext);

private:
    std::uint32_t m_uiSize = 0;
    float* m_pfValue = nullptr;
};
