#pragma once
// Extra data holding a list of texts.

#include "engine/core/extradata/NiExtraData.h"
#include "engine/core/extradata/NiTextArray.h"

class NiStringsExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiStringsExtraData() = default;

    std::uint32_t GetCount() const { return m_kTexts.m_uiSize; }
    // Null for an index not below the count, or an absent text.
    const char* GetValue(std::uint32_t uiIndex) const {
        return uiIndex < m_kTexts.m_uiSize ? m_kTexts.m_ppcValue[uiIndex] : nullptr;
    }
    // Copies the texts.
    void SetValues(const char* const* ppcTexts, std::uint32_t uiCount) { m_kTexts.CopyFrom(ppcTexts, uiCount); }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiStringsExtraData* pkClone, NiCloneContext& kContext);

private:
    NiTextArray m_kTexts;
};
