/*
 * Carries an array of floats through cloning, streaming, comparison and description, leaving the
 * storage and the element work to the stream array member and the common part to the base class.
 */
#include "engine/core/extradata/NiFloatsExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiFloatsExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiFloatsExtraData);

void NiFloatsExtraData::FillClone(NiFloatsExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->m_pfValue = m_pfValue;
}

void NiFloatsExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    // Load must stay the mirror of the Save in WriteToStream, after the base fields.
    m_pfValue.Load(kStream);
}

void NiFloatsExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    m_pfValue.Save(kStream);
}

bool NiFloatsExtraData::EqualsObject(const NiObject* pkOther) const {
    return NiExtraData::EqualsObject(pkOther) && m_pfValue == static_cast<const NiFloatsExtraData*>(pkOther)->m_pfValue;
}

void NiFloatsExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    // The count is described under a name of its own, although no such field exists here; it comes
    // from the array.
    kLines.Add(NiDescribeUInt("m_uiSize", m_pfValue.GetCount()));
    m_pfValue.Describe(kLines, "m_pfValue", NiDescribeFloat);
}
