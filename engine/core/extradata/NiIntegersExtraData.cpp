/*
 * Carries an array of signed integers through cloning, streaming, comparison and description,
 * leaving the storage and the element work to the stream array member and the common part to the
 * base class.
 */
#include "engine/core/extradata/NiIntegersExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiIntegersExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiIntegersExtraData);

void NiIntegersExtraData::FillClone(NiIntegersExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    pkClone->m_piValue = m_piValue;
}

void NiIntegersExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    // Load must stay the mirror of the Save in WriteToStream, after the base fields.
    m_piValue.Load(kStream);
}

void NiIntegersExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    m_piValue.Save(kStream);
}

bool NiIntegersExtraData::EqualsObject(const NiObject* pkOther) const {
    // The base comparison guards the cast: the arrays are looked at only when it succeeds.
    return NiExtraData::EqualsObject(pkOther) &&
           m_piValue == static_cast<const NiIntegersExtraData*>(pkOther)->m_piValue;
}

void NiIntegersExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiSize", m_piValue.GetCount()));
    m_piValue.Describe(kLines, "m_piValue", NiDescribeInt);
}
