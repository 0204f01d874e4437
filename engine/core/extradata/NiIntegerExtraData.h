/*
 * Adds one signed 32-bit integer to the base extra data, with plain access to it and the overrides
 * for cloning, streaming, comparing and describing.
 */
#pragma once
// Extra data holding one signed integer.

#include "engine/core/extradata/NiExtraData.h"

class NiIntegerExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiIntegerExtraData() = default;
    explicit NiIntegerExtraData(std::int32_t value) : m_iValue(value) {}

    std::int32_t GetValue() const { return m_iValue; }
    void SetValue(std::int32_t value) { m_iValue = value; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // Takes the concrete class, so the derived field can be set directly after the base part.
    void FillClone(NiIntegerExtraData* pkClone, NiCloneContext& kContext);

private:
    std::int32_t m_iValue = 0;
};
