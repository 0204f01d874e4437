/*
 * Carries four floats through cloning, streaming, comparison and description, after the base part
 * each time. Reading depends on the file's version, while writing does not.
 */
#include "engine/core/extradata/NiVectorExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <iterator>

NI_IMPLEMENT_TYPE(NiVectorExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiVectorExtraData);

void NiVectorExtraData::SetValue(float fX, float fY, float fZ, float fW) {
    m_afVector[0] = fX;
    m_afVector[1] = fY;
    m_afVector[2] = fZ;
    m_afVector[3] = fW;
}

void NiVectorExtraData::FillClone(NiVectorExtraData* pkClone, NiCloneContext& kContext) {
    NiExtraData::FillClone(pkClone, kContext);
    std::copy(std::begin(m_afVector), std::end(m_afVector), pkClone->m_afVector);
}

void NiVectorExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    // Cleared first because a read of three values leaves the fourth untouched, and the object may
    // hold an old w. Version 0x0500000D reads 3 values, 0x0500000E reads 4.
    m_afVector[3] = 0.0f;
    kStream.ReadArray(m_afVector, kStream.GetFileVersion() >= W_VERSION ? 4 : 3);
}

void NiVectorExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    // All four are written whatever the version, which is the form read back from W_VERSION on.
    kStream.WriteArray(m_afVector, 4);
}

bool NiVectorExtraData::EqualsObject(const NiObject* pkOther) const {
    // Compared by value, so a NaN component makes the object unequal even to itself.
    return NiExtraData::EqualsObject(pkOther) && std::equal(std::begin(m_afVector), std::end(m_afVector),
                                                            static_cast<const NiVectorExtraData*>(pkOther)->m_afVector);
}

void NiVectorExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(DescribeFourFloats("Vector", m_afVector));
}
