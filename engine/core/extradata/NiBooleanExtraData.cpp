/*
 * Clones, streams, compares and describes a single flag, each time letting the base handle the
 * name first. The reader and writer must both keep the flag after the base data, or older and
 * newer files would no longer line up.
 */
#include "engine/core/extradata/NiBooleanExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiBooleanExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBooleanExtraData);

void NiBooleanExtraData::FillClone(NiBooleanExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->m_bValue = m_bValue;
}

void NiBooleanExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    kStream.ReadBool(m_bValue);
}

void NiBooleanExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    kStream.WriteBool(m_bValue);
}

bool NiBooleanExtraData::EqualsObject(const NiObject* pkOther) const {
    // The && matters: the cast is reached only once the base comparison has accepted the other
    // object.
    return NiExtraData::EqualsObject(pkOther) && m_bValue == static_cast<const NiBooleanExtraData*>(pkOther)->m_bValue;
}

void NiBooleanExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("m_bValue", m_bValue));
}
