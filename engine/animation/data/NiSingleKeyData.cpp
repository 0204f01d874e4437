/*
 * Forwards loading, saving, comparing, copying and cutting to the one key array, running the
 * NiObject part first wherever there is one. Concrete classes add only their key content and the
 * creation of empty objects.
 */
#include "engine/animation/data/NiSingleKeyData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NiSingleKeyData* NiSingleKeyData::MakeRangeCopy(float fStart, float fEnd) const {
    // The virtual call gives the copy the concrete class, and with it the key content its array is
    // built for.
    NiSingleKeyData* pkCopy = CreateEmpty();
    m_kKeys.CopyRangeInto(pkCopy->m_kKeys, fStart, fEnd);
    return pkCopy;
}

void NiSingleKeyData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    m_kKeys.Read(kStream);
}

void NiSingleKeyData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    m_kKeys.Write(kStream);
}

bool NiSingleKeyData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    return m_kKeys.Equals(static_cast<const NiSingleKeyData*>(pkOther)->m_kKeys);
}

void NiSingleKeyData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(GetTypeObject()->GetName()));
    kLines.Add(NiDescribeUInt("m_uiNumKeys", m_kKeys.GetCount()));
}

void NiSingleKeyData::FillClone(NiSingleKeyData* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    m_kKeys.CopyInto(pkClone->m_kKeys);
}
