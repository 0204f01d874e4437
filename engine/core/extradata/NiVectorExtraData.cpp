#include "engine/core/extradata/NiVectorExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>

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
    for (int i = 0; i < 4; ++i) pkClone->m_afVector[i] = m_afVector[i];
}

void NiVectorExtraData::ReadFromStream(NiObjectStream& kStream) {
    NiExtraData::ReadFromStream(kStream);
    m_afVector[3] = 0.0f;
    kStream.ReadArray(m_afVector, kStream.GetFileVersion() >= W_VERSION ? 4 : 3);
}

void NiVectorExtraData::WriteToStream(NiObjectStream& kStream) {
    NiExtraData::WriteToStream(kStream);
    kStream.WriteArray(m_afVector, 4);
}

bool NiVectorExtraData::EqualsObject(const NiObject* pkOther) const {
    if (!NiExtraData::EqualsObject(pkOther)) return false;
    const float* pfOther = static_cast<const NiVectorExtraData*>(pkOther)->m_afVector;
    for (int i = 0; i < 4; ++i) {
        if (m_afVector[i] != pfOther[i]) return false;
    }
    return true;
}

void NiVectorExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    // Four "%5.3f" of at most 48 characters each (the widest float), brackets and commas.
    constexpr std::size_t uiSize = sizeof("Vector = (,,,)") + 4 * 48;
    char* pcLine = new char[uiSize];
    std::snprintf(pcLine, uiSize, "Vector = (%5.3f,%5.3f,%5.3f,%5.3f)", static_cast<double>(m_afVector[0]),
                  static_cast<double>(m_afVector[1]), static_cast<double>(m_afVector[2]),
                  static_cast<double>(m_afVector[3]));
    kLines.Add(pcLine);
}
