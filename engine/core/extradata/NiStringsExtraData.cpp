/*
 * Carries a list of texts through cloning, streaming, comparison and description, leaving the work
 * on the texts to the text array and the common part to the base class.
 */
#include "engine/core/extradata/NiStringsExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiStringsExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiStringsExtraData);

void NiStringsExtraData::FillClone(NiStringsExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    // Copies the texts themselves, because the text array frees what it holds and cannot be
    // shared.
    pkClone->m_kTexts.CopyFrom(m_kTexts.m_ppcValue, m_kTexts.m_uiSize);
}

void NiStringsExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    m_kTexts.Read(kStream);
}

void NiStringsExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    m_kTexts.Write(kStream);
}

bool NiStringsExtraData::EqualsObject(const NiObject* pkOther) const {
    // The cast is reached only when the base comparison has succeeded.
    return NiExtraData::EqualsObject(pkOther) &&
           m_kTexts.Equals(static_cast<const NiStringsExtraData*>(pkOther)->m_kTexts);
}

void NiStringsExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiSize", m_kTexts.m_uiSize));
    m_kTexts.Describe(kLines);
}
