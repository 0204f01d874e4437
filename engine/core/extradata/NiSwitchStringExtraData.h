#pragma once
// Extra data holding a list of texts and the index of the chosen one (-1 for none).

#include "engine/core/extradata/NiExtraData.h"
#include "engine/core/extradata/NiTextArray.h"

class NiSwitchStringExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiSwitchStringExtraData() = default;

    std::uint32_t GetCount() const { return m_kTexts.m_uiSize; }
    // Null for an index not below the count, or an absent text.
    const char* GetValue(std::uint32_t uiIndex) const {
        return uiIndex < m_kTexts.m_uiSize ? m_kTexts.m_ppcValue[uiIndex] : nullptr;
    }
    // Copies the texts.
    void SetValues(const char* const* ppcTexts, std::uint32_t uiCount) { m_kTexts.CopyFrom(ppcTexts, uiCount); }

    std::int32_t GetIndex() const { return m_iIndex; }
    void SetIndex(std::int32_t iIndex) { m_iIndex = iIndex; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiSwitchStringExtraData* pkClone, NiCloneContext& kContext);

private:
    NiTextArray m_kTexts;
    std::int32_t m_iIndex = -1;
};
