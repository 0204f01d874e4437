/*
 * Pairs an owned buffer with its size; SetData changes both together so that they cannot drift
 * apart.
 */
#pragma once
// Extra data holding raw bytes.

#include "engine/core/extradata/NiExtraData.h"

class NiBinaryExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiBinaryExtraData() = default;
    ~NiBinaryExtraData() override;

    // The object keeps ownership. The pointer is good only until SetData replaces the block or the
    // object is destroyed, and it is null when there are no bytes.
    const unsigned char* GetData() const { return m_pucData; }
    std::uint32_t GetSize() const { return m_uiSize; }
    // Takes the bytes, which were made with new[].
    void SetData(unsigned char* pucData, std::uint32_t uiSize);

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiBinaryExtraData* pkClone, NiCloneContext& kContext);

private:
    // Released with delete[], so it must come from new[].
    unsigned char* m_pucData = nullptr;
    std::uint32_t m_uiSize = 0;
};
