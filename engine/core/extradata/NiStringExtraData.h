/*
 * Adds one owned text to the base extra data; setting it stores a copy, and the destructor frees
 * that copy.
 */
#pragma once
// Extra data holding one text.

#include "engine/core/extradata/NiExtraData.h"

class NiStringExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiStringExtraData() = default;
    explicit NiStringExtraData(const char* pcValue) : m_pString(CopyText(pcValue)) {}
    ~NiStringExtraData() override;

    // Null when absent.
    const char* GetValue() const { return m_pString; }
    // Ends the life of the pointer that an earlier GetValue returned, so callers must fetch it
    // again.
    void SetValue(const char* pcValue);

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiStringExtraData* pkClone, NiCloneContext& kContext);

private:
    // Allocated with new[] and owned by this object.
    char* m_pString = nullptr;
};
