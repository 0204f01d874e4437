/*
 * Adds one float to the base extra data, with plain access to it and the overrides for cloning,
 * streaming, comparing and describing.
 */
#pragma once
// Extra data holding one float.

#include "engine/core/extradata/NiExtraData.h"

class NiFloatExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiFloatExtraData() = default;
    explicit NiFloatExtraData(float value) : m_fValue(value) {}

    float GetValue() const { return m_fValue; }
    void SetValue(float value) { m_fValue = value; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // Takes the concrete class, so the derived field can be set directly once the base has filled
    // its own part.
    void FillClone(NiFloatExtraData* pkClone, NiCloneContext& kContext);

private:
    float m_fValue = 0.0f;
};
