/*
 * Owns one heap text and carries it through cloning, streaming, comparison and description, after
 * the base part each time. A text handed in is copied, so the object never shares its buffer with
 * the caller or with a clone.
 */
#include "engine/core/extradata/NiStringExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiStringExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiStringExtraData);

NiStringExtraData::~NiStringExtraData() {
    delete[] m_pString;
}

void NiStringExtraData::SetValue(const char* pcValue) {
    // Copied before the old text is freed, so a caller may pass the pointer that GetValue
    // returned.
    char* pcCopy = CopyText(pcValue);
    delete[] m_pString;
    m_pString = pcCopy;
}

void NiStringExtraData::FillClone(NiStringExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    // Goes through SetValue so that the clone gets its own buffer; sharing the pointer would free
    // it twice.
    pkClone->SetValue(m_pString);
}

void NiStringExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    delete[] m_pString;
    kStream.ReadCString(m_pString);
}

void NiStringExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    kStream.WriteCString(m_pString);
}

bool NiStringExtraData::EqualsObject(const NiObject* pkOther) const {
    return NiExtraData::EqualsObject(pkOther) &&
           SameText(m_pString, static_cast<const NiStringExtraData*>(pkOther)->m_pString);
}

void NiStringExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("m_pString", m_pString));
}
