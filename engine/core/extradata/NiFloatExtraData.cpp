/*
 * Copies, streams, compares and describes a single float on top of what the base extra data does;
 * the base part comes first in each of these steps.
 */
#include "engine/core/extradata/NiFloatExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiFloatExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiFloatExtraData);

void NiFloatExtraData::FillClone(NiFloatExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->m_fValue = m_fValue;
}

void NiFloatExtraData::ReadFromStream(NiObjectStream& kStream) {
    // The base fields precede the float in the file, the same order as in WriteToStream; swapping
    // them would misread both.
    NiExtraData::ReadFromStream(kStream);
    kStream.ReadValue(m_fValue);
}

void NiFloatExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    kStream.WriteValue(m_fValue);
}

bool NiFloatExtraData::EqualsObject(const NiObject* pkOther) const {
    // An exact comparison: 0.0 equals -0.0, but a NaN makes the object unequal even to itself.
    return NiExtraData::EqualsObject(pkOther) && m_fValue == static_cast<const NiFloatExtraData*>(pkOther)->m_fValue;
}

void NiFloatExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("m_fValue", m_fValue));
}
