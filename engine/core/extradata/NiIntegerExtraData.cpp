/*
 * Copies, streams, compares and describes one signed 32-bit integer on top of the base extra data,
 * whose part is handled first each time.
 */
#include "engine/core/extradata/NiIntegerExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiIntegerExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiIntegerExtraData);

void NiIntegerExtraData::FillClone(NiIntegerExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->m_iValue = m_iValue;
}

void NiIntegerExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    // Reads the 32 bits that WriteToStream puts after the base fields; a different width or order
    // would shift whatever follows.
    kStream.ReadValue(m_iValue);
}

void NiIntegerExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    kStream.WriteValue(m_iValue);
}

bool NiIntegerExtraData::EqualsObject(const NiObject* pkOther) const {
    // The cast is reached only when the base comparison has succeeded, so that test must stay on
    // the left.
    return NiExtraData::EqualsObject(pkOther) && m_iValue == static_cast<const NiIntegerExtraData*>(pkOther)->m_iValue;
}

void NiIntegerExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeInt("m_iValue", m_iValue));
}
