/*
 * Wraps one flag as a named, streamable value; the name and its rules come from the base class.
 */
#pragma once
// Extra data holding one boolean, stored as a byte.

#include "engine/core/extradata/NiExtraData.h"

class NiBooleanExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiBooleanExtraData() = default;
    // Explicit, so that a bool, or a pointer that converts to one, does not silently become an
    // extra data object.
    explicit NiBooleanExtraData(bool value) : m_bValue(value) {}

    bool GetValue() const { return m_bValue; }
    void SetValue(bool value) { m_bValue = value; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiBooleanExtraData* pkClone, NiCloneContext& kContext);

private:
    bool m_bValue = false;
};
